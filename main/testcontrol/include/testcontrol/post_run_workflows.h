// The post-run task editors, the runner that performs the checked tasks
// after a run, and the stop-of-run processing the panel defers to its
// launch timer.
#pragma once

#include <cstdint>
#include <string>

namespace testcontrol {

class FCNodesCollection;
class WorkflowServices;

namespace modTCN {

// `mode` empty asks the user; it holds the mode added afterwards.
bool AddPostRunTask(FCNodesCollection& net, WorkflowServices& ui, std::string& mode);
void EditPostRunTask(FCNodesCollection& net, WorkflowServices& ui, int32_t index);
void DeletePostRunTask(FCNodesCollection& net, int32_t index);
void MovePostRunTask(FCNodesCollection& net, int32_t index, int32_t direction);

// The name before its first ".RN_" (Load.RN_3 is Load).
std::string StripRunSuffix(const std::string& name);
// Performs every checked task in order; the tasks of the six modes other
// than "None" share one transfer of the current run.
void RunPostRunTasks(FCNodesCollection& net, WorkflowServices& ui);
// Lets the network's post-run tasks run through RunPostRunTasks.
void InstallPostRunRunner(FCNodesCollection& net, WorkflowServices& ui);

void LaunchDeferred(FCNodesCollection& net, WorkflowServices& ui, const std::string& word);
void RunLaunchedCommand(FCNodesCollection& net, WorkflowServices& ui, const std::string& word);

} // namespace modTCN
} // namespace testcontrol
