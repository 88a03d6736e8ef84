/*
 * Carries out the program-level commands of a test: clearing, initializing, saving setups and
 * starting the outside programs. RunProgramCommand maps a command word to these steps and
 * refreshes the panel after those that change the test, while the shared state lives in the
 * FCNodesCollection passed to each function.
 */
#include "testcontrol/test_commands.h"

#include "testcontrol/fc_nodes.h"
#include "testcontrol/setup_files.h"

namespace testcontrol::modTCN {

void ClearTestSetup(FCNodesCollection& net) {
    net.Clear();
    net.TotalChans->Clear();
    net.QufChans->Clear();
    net.TCNTestOpen = false;
    net.Monitors->Clear();
    net.Tasks->Clear();
    net.RuxaPresent = false;
    net.OvixPresent = false;
}

void InitializeTest(FCNodesCollection& net) {
    net.TestInit();
    net.TestStatus();
    net.Panel->UpdateControls();
}

bool CreateNewYOLSetup(FCNodesCollection& net) {
    net.Host->MessageBox("Create New YOL Setup");
    return false;
}

std::string MostRecentTCNFile(FCNodesCollection& net) {
    return net.Host->RecentSetupFile();
}

void SaveAllSetups(FCNodesCollection& net) {
    // Setup slots count from 0, and each document goes back to the file name it carries.
    for (int16_t slot = 0; slot < net.NumSetups; ++slot)
        SaveSetupFile(net, slot, net.Xml(slot)->INIfilename);
    net.TestStatus();
}

// True means the word was recognized, not that anything ran: "YOL" without a valid current node
// still returns true. Words are matched with exact case.
bool RunProgramCommand(FCNodesCollection& net, const std::string& word) {
    if (word == "YOL") {
        const int16_t node = net.CurrentNodeIndex;
        if (net.NumSetups != 0 && node >= 1 && node <= net.Count())
            net.Host->OpenSetupInYOL(node);
    } else if (word == "OST") {
        if (net.NumSetups != 0)
            net.Host->RunOstrel();
    } else if (word == "Clear") {
        ClearTestSetup(net);
        net.Panel->UpdateControls();
        net.Panel->EnterTab("Nodes");
    } else if (word == "Initialize") {
        net.Module.ShowTestStatus(*net.Host, "Initializing Test...");
        InitializeTest(net);
        net.Panel->RefreshNodeRows();
    } else if (word == "CreateNewYOLSetup") {
        ClearTestSetup(net);
        net.Panel->UpdateControls();
        net.Panel->EnterTab("Network");
        CreateNewYOLSetup(net);
    } else {
        return false;
    }
    return true;
}

} // namespace testcontrol::modTCN
