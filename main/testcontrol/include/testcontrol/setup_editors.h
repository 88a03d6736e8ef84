// Editing what the user arranges in the test-control panel: the live
// monitors (add, pick channels, options, delete, move), a post-run task's
// channels, the run descriptions, the input channels' alarm limits and the
// order of the input channels within their setup group.
#pragma once

#include <cstdint>
#include <string>

namespace testcontrol {

class FCNodesCollection;
class WorkflowServices;
struct MonitorSettings;
struct PostRunTaskSettings;

namespace modTCN {

// One live-monitor kind: its name in "Select Live Monitor" and the rules of
// its channel picker (maximum 0: the ordered list's own bound).
struct LiveMonitorKind {
    const char* kind;
    const char* shownAs;
    bool quvOnly;  // candidates only from Ruxa nodes
    bool sameNode; // every channel picked from one node
    int32_t minimum, maximum;
};
const LiveMonitorKind* FindLiveMonitorKind(const std::string& kind);

// `kind` empty asks the user; it holds the kind added afterwards.
bool AddLiveMonitor(FCNodesCollection& net, WorkflowServices& ui, std::string& kind);
void PickLiveMonitorChannels(FCNodesCollection& net, WorkflowServices& ui,
                             MonitorSettings& monitor);
void EditLiveMonitor(FCNodesCollection& net, WorkflowServices& ui, MonitorSettings& monitor);
void DeleteLiveMonitor(FCNodesCollection& net, int32_t index);
void MoveLiveMonitor(FCNodesCollection& net, int32_t index, int32_t direction);
void HideMonitorOptions(FCNodesCollection& net);

// True when OK was pressed (at once for a "Transfer" task, which has none).
bool PickPostRunTaskChannels(FCNodesCollection& net, WorkflowServices& ui,
                             PostRunTaskSettings& task);
void EditRunDescriptions(FCNodesCollection& net, WorkflowServices& ui);
void EditChannelLimits(FCNodesCollection& net, WorkflowServices& ui);
// Moves input channel `index` one place within its group, in the list and
// in its setup document. Refused (false) across groups, past the ends, and
// for a channel whose setup element holds other channels too.
bool MoveInputChannel(FCNodesCollection& net, int32_t index, int32_t direction);

} // namespace modTCN

namespace modTCServer {
// Exchanges the setup elements of input channels a and b (after the list
// move) and their SetupIndex.
void SwapChannelInSetup(FCNodesCollection& net, int32_t a, int32_t b);
} // namespace modTCServer

} // namespace testcontrol
