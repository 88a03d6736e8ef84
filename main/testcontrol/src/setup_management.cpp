// The setup operations the panel's commands run: they ask the user through
// the program's dialogs and then load, merge, reload or show setups.
#include <cctype>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <vector>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/setup_files.h"
#include "testcontrol/setup_management.h"
#include "testcontrol/workflow_services.h"

namespace testcontrol::modTCN {

namespace {

// Programs on Linux carry no ".exe": the dialog offers any file first.
const char* const kAnyProgram = "Programs (*)|*";

std::string browse(FCNodesCollection& net, WorkflowServices& ui, FileDialogChoice request) {
    std::string path = ui.ShowOpenDialog(request);
    std::error_code ignored;
    if (!net.InstallDir.empty())
        std::filesystem::current_path(net.InstallDir, ignored);
    return path;
}

// Setups are the only files a unit may name: the program's own files of the
// data folder (masterchannels.xml, RunDescriptions.txt, scripts, the
// workspace) carry none of these extensions.
bool isSetupName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    const std::string ext = name.substr(dot + 1);
    for (const char* setup : {"yol", "ov1", "ini", "tcn"})
        if (strcasecmp(ext.c_str(), setup) == 0)
            return true;
    return false;
}

// The program's own files of the data folder that carry a setup's
// extension: the readers' settings ("AsciiTranslator.INI", ...). A unit's
// setup saved under such a name would take their place.
bool isProgramsOwnFile(const std::string& name) {
    const std::string settings = "translator.ini";
    return name.size() >= settings.size() &&
           strcasecmp(name.c_str() + name.size() - settings.size(), settings.c_str()) == 0;
}

// The file of the data folder a unit's setup is saved in: the name the unit
// gives it when that is a setup's name (folder parts dropped: a unit must
// not place files elsewhere) and no file of the program's own (`refused`
// then holds it), else the unit's own address as a YOL setup.
std::string unitFileName(const std::string& reported, const std::string& ip, std::string& refused) {
    std::string name = reported.substr(reported.find_last_of("/\\") + 1);
    if (isSetupName(name) && !isProgramsOwnFile(name))
        return name;
    if (isSetupName(name))
        refused = name;
    name.clear();
    for (unsigned char c : ip)
        name += std::isalnum(c) || c == '.' || c == '-' ? char(c) : '_';
    return name.empty() ? "" : name + ".yol";
}

// The input box of the units found by discovery; the chosen address, ""
// after Cancel.
std::string askForUnit(FCNodesCollection& net, WorkflowServices& ui, const std::string& caption) {
    std::string proposed = net.RuxaPresent && net.Count() >= 1 ? net.Item(1)->IP : "";
    net.FindRUXAS("");
    InputBoxRequest box;
    box.Caption = caption;
    InputBoxRow row{InputCombo, "Ruxa IP Address", proposed, {}};
    for (int16_t i = 1; i <= net.NumRUXAS(); ++i) {
        std::string entry = net.RUXASerialNum(i) + "   (" + net.RUXAIP(i) + ")";
        row.items.emplace_back(entry, entry);
    }
    box.rows.push_back(std::move(row));
    if (!ui.InputBox(box))
        return "";
    std::string text = box.GetParam(1);
    std::size_t open = text.find('(');
    if (open == std::string::npos)
        return text;
    std::string address = text.substr(open + 1);
    if (!address.empty())
        address.pop_back();
    return address;
}

} // namespace

bool OpenTestSetup(FCNodesCollection& net, WorkflowServices& ui) {
    FileDialogChoice request;
    request.DialogTitle = "Open Test Setup Files";
    request.Filters = {"Ruxa YOL File (*.YOL)|*.yol",
                       "Ovix Ostrel Setup File (*.Ov1;*.INI)|*.ov1;*.ini",
                       "Kavro Test Control Network File (*.TCN)|*.tcn"};
    request.InitDir = net.CurrentTCNDirectory;
    request.FileName = ui.RecentTCNFile();
    std::string path = ui.ShowOpenDialog(request);
    if (path.empty())
        return false;
    if (!net.LoadSetup(path)) {
        ui.MessageBox("Cannot load " + path, 0, "");
        return false;
    }
    WarnInconsistentSetup(net, ui);
    ui.AddRecentTCNFile(path);
    net.TCNTestOpen = true;
    return true;
}

bool MergeOvixSetups(FCNodesCollection& net, WorkflowServices& ui) {
    if (!net.RuxaPresent) {
        ui.MessageBox("Cannot Merge Setups into non-Ruxa file!", 0, "");
        return false;
    }
    if (net.Host->MultipleSetups()) {
        ui.MessageBox("Cannot Merge Setups in Multiple Setup Mode!", 0, "");
        return false;
    }
    FileDialogChoice request;
    request.DialogTitle = "Merge Ovix Setup Files";
    request.Filters = {"Ovix Ostrel Setup File (*.Ov1;*.INI)|*.ov1;*.ini"};
    request.InitDir = net.CurrentTCNDirectory;
    std::string path = ui.ShowOpenDialog(request);
    if (path.empty())
        return false;
    MergeOvixSetupFile(net, path);
    return true;
}

bool WarnInconsistentSetup(FCNodesCollection& net, WorkflowServices& ui) {
    net.ReadSetupFromBox();
    if (net.SetupsMatch())
        return true;
    int16_t status = net.CurrentStatus();
    if (status == -1 || status == 0)
        return false;
    if (!net.RuxaPresent)
        return true;
    const std::string ip = net.Count() >= 1 ? net.Item(1)->IP : "";
    std::string text;
    for (const std::string& line :
         {std::string("WARNING!"),
          std::string("Setup file just loaded does not match the currently programmed test!"),
          std::string(), std::string("Possible Actions:"),
          "1. Load setup from Ruxa IP address: " + ip, std::string(),
          std::string("2. Initialize the system with this setup file."),
          std::string("     If the Initialize button is disabled, make sure all nodes"),
          std::string("     are online and not Previewing or Recording. You will need"),
          std::string("     to individually select each node, first.")})
        text += line + "\r\n";
    ui.MessageBox(text, 0, "Inconsistent Setup");
    return true;
}

bool LoadSetupFromUnit(FCNodesCollection& net, WorkflowServices& ui, const std::string& ip) {
    std::string text = ReadSetupFromUnit(net, ip);
    bool loaded = false;
    if (!text.empty()) {
        std::string refused;
        std::string name = unitFileName(net.Module.UnitSetupFileName, ip, refused);
        if (name.empty()) {
            ui.MessageBox("The Ruxa at " + ip + " names no setup file.", 0, "");
        } else {
            if (!refused.empty())
                ui.MessageBox("The Ruxa at " + ip + " names its setup file " + refused +
                                  ", the name of one of the program's own files. The setup is "
                                  "saved as " +
                                  name + " instead.",
                              0, "");
            std::string path = net.Host->AppDataDir() + "/" + name;
            if (std::string reason; !WriteTextFile(path, text, &reason)) {
                ui.MessageBox("Cannot write " + path + ": " + reason, 0, "");
            } else if (LoadSetupFile(net, path)) {
                loaded = true;
                ui.AddRecentTCNFile(path);
                net.TestStatus();
                net.TCNTestOpen = true;
            }
        }
    }
    net.Panel->UpdateControls();
    return loaded;
}

bool LoadSetupFromConnectedRuxa(FCNodesCollection& net, WorkflowServices& ui) {
    std::string address = askForUnit(net, ui, "Load Setup from Connected Ruxa");
    bool loaded = !address.empty() && LoadSetupFromUnit(net, ui, address);
    if (loaded)
        WarnInconsistentSetup(net, ui);
    return loaded;
}

std::string QueryConnectedRuxa(FCNodesCollection& net, WorkflowServices& ui) {
    return askForUnit(net, ui, "Query Connected Ruxa");
}

void ReloadAllSetups(FCNodesCollection& net, WorkflowServices& ui) {
    const int16_t count = net.NumSetups;
    const std::string directory = net.CurrentTCNDirectory;
    // Every file is read into a document of its own first: one that is
    // damaged or gone leaves the whole loaded network as it is, as reading
    // only some slots again would mix old and new.
    std::vector<std::shared_ptr<XMLDoc>> loaded, fresh;
    for (int16_t i = 0; i < count; ++i) {
        loaded.push_back(net.Xml(i));
        fresh.push_back(std::make_shared<XMLDoc>());
        if (!LoadSetupText(net, *fresh.back(), std::string(loaded.back()->INIfilename))) {
            net.CurrentTCNDirectory = directory;
            return;
        }
    }
    for (int16_t i = 0; i < count; ++i)
        net.setXml(i, fresh[std::size_t(i)]);
    for (int16_t i = 0; i < count; ++i) {
        bool read = false;
        std::string why;
        try {
            read = ReadSetup(net, i);
        } catch (const SetupError& e) {
            why = std::string(": ") + e.what();
        }
        net.NumSetups = count;
        if (read)
            continue;
        // A file the reader refuses goes too: the setup that was loaded
        // stays, in the slots and in the model, and is what Init hands on.
        for (int16_t j = 0; j < count; ++j)
            net.setXml(j, loaded[std::size_t(j)]);
        net.CurrentTCNDirectory = directory;
        RereadAllSetups(net);
        net.TestStatus();
        net.Host->MessageBox("The setup file " + std::string(fresh[std::size_t(i)]->INIfilename) +
                             " could not be read" + (why.empty() ? "." : why) +
                             " It was not loaded; the loaded setup stays.");
        return;
    }
    net.TestStatus();
    WarnInconsistentSetup(net, ui);
}

void ViewSetupText(FCNodesCollection& net, WorkflowServices& ui) {
    WriteDisplayItems(net);
    WriteHandHeldDisplay(net);
    ui.ShowTextWindow(ConvertXMLToINI(*net.Xml(0)));
}

std::string FindYOLExecutable(FCNodesCollection& net, WorkflowServices& ui, int32_t nodeType) {
    FileDialogChoice request;
    request.DialogTitle = nodeType == fcclassic ? "Find YOL for Ruxa Classic" : "Find YOL for Ruxa";
    request.Filters = {kAnyProgram, "Ruxa YOL File (*.EXE)|*.exe"};
    request.InitDir = net.CurrentTCNDirectory;
    return browse(net, ui, request);
}

std::string FindOstrelExecutable(FCNodesCollection& net, WorkflowServices& ui) {
    FileDialogChoice request;
    request.DialogTitle = "Find Ostrel for Ovix";
    request.Filters = {kAnyProgram, "Ostrel for Ovix File (*.EXE)|*.exe"};
    request.InitDir = net.CurrentTCNDirectory;
    return browse(net, ui, request);
}

std::string ChooseScriptFile(WorkflowServices& ui) {
    FileDialogChoice request;
    request.DialogTitle = "Choose Tazmero Script";
    request.Filters = {"Tazmero Plot Script (*.PLT)|*.plt", "Tazmero Analysis Script (*.ANA)|*.ana",
                       "Tazmero Basic Script (*.BAS)|*.bas"};
    request.InitDir = ui.ScriptsDir();
    return ui.ShowOpenDialog(request);
}

} // namespace testcontrol::modTCN
