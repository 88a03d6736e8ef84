// Whole test setups: opening setup files, merging an Ovix setup into a
// loaded Ruxa setup, comparing the loaded setups with the setups the Ruxa
// units hold (and warning when they differ), loading or querying the setup
// of a unit found on the network, reloading, viewing, and the browse dialogs
// for the YOL and Ostrel programs and for post-run scripts.
#pragma once

#include <string>

namespace testcontrol {

class FCNodesCollection;
class WorkflowServices;
class XMLDoc;
class XMLNode;

namespace modTCN {

// The sections a setup comparison looks at, in order; every other section
// (the program's own among them) may differ.
inline constexpr const char* kComparedSections[] = {
    "Main",     "NetNodes", "ChanItems", "SoftItems", "DataItems", "HardItems",
    "TestInfo", "NODEs",    "CHANs",     "DataModes", "Layers"};

// True when `text` (a setup in INI form) holds what `doc` holds in the
// compared sections; the differences go to the module's SetupDifferences.
bool CompareSetups(FCNodesCollection& net, const XMLDoc& doc, const std::string& text);
bool CompareSetupSection(FCNodesCollection& net, const std::string& name, const XMLDoc& a,
                         const XMLDoc& b);
bool CompareSetupElements(FCNodesCollection& net, const XMLNode* a, const XMLNode* b);
void AddSetupDifference(FCNodesCollection& net, const std::string& line);

// The setup text of the Ruxa unit at `ip` through a temporary node; "" with
// a message when the unit does not answer or holds no setup.
std::string ReadSetupFromUnit(FCNodesCollection& net, const std::string& ip);
// Removes "TestInfo", "NODEs", "CHANs", "DataModes" and "Layers" from slot 0.
void RemoveOvixSections(FCNodesCollection& net);
// Puts the Ovix sections of the file in place of slot 0's and rebuilds.
void MergeOvixSetupFile(FCNodesCollection& net, const std::string& path);
// A setup with a Ruxa or Ovix node is loaded.
bool SetupLoaded(FCNodesCollection& net);

// With the program's dialogs.
bool OpenTestSetup(FCNodesCollection& net, WorkflowServices& ui);
bool MergeOvixSetups(FCNodesCollection& net, WorkflowServices& ui);
bool WarnInconsistentSetup(FCNodesCollection& net, WorkflowServices& ui);
bool LoadSetupFromUnit(FCNodesCollection& net, WorkflowServices& ui, const std::string& ip);
bool LoadSetupFromConnectedRuxa(FCNodesCollection& net, WorkflowServices& ui);
std::string QueryConnectedRuxa(FCNodesCollection& net, WorkflowServices& ui);
// Reads every loaded setup file again, then the status and the warning.
void ReloadAllSetups(FCNodesCollection& net, WorkflowServices& ui);
void ViewSetupText(FCNodesCollection& net, WorkflowServices& ui);
std::string FindYOLExecutable(FCNodesCollection& net, WorkflowServices& ui, int32_t nodeType);
std::string FindOstrelExecutable(FCNodesCollection& net, WorkflowServices& ui);
std::string ChooseScriptFile(WorkflowServices& ui);

} // namespace modTCN
} // namespace testcontrol
