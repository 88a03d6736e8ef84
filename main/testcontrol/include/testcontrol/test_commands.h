// The test-control module's procedures around a whole test: emptying the
// loaded test, initialising it, saving every loaded setup, the most recent
// setup file, and the test-control panel's commands that start the YOL and
// Ostrel programs or reset the test ("YOL", "OST", "Clear", "Initialize",
// "CreateNewYOLSetup").
#pragma once

#include <string>

namespace testcontrol {

class FCNodesCollection;

namespace modTCN {

// Removes every node (closing the Ovix server link), empties the network's
// input and output channel lists, the live monitors and the post-run tasks,
// and marks no test open.
void ClearTestSetup(FCNodesCollection& net);
// Initialises every node, then asks each for its status and refreshes the panel.
void InitializeTest(FCNodesCollection& net);
// There is no new-setup editor for YOL: says so and answers False.
bool CreateNewYOLSetup(FCNodesCollection& net);
// The workspace's most recent setup file ("" when there is none).
std::string MostRecentTCNFile(FCNodesCollection& net);
// Writes every loaded setup back to its own file, then refreshes the status.
void SaveAllSetups(FCNodesCollection& net);
// Runs one of the panel's five program commands; false for any other word.
bool RunProgramCommand(FCNodesCollection& net, const std::string& word);

} // namespace modTCN
} // namespace testcontrol
