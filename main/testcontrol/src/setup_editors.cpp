/*
 * Carries out the user's edits to live monitors, post-run task channels, run descriptions, channel
 * alarm limits and the order of input channels. Dialogs go through WorkflowServices, and a
 * cancelled dialog leaves the existing data as it was. Pickers hand back channel names, which are
 * looked up again in the network's lists to rebuild a monitor's or task's channels in the order
 * picked. A new monitor is added first, then given channels, and removed again if it ends up with
 * none. Moving an input channel changes the channel list and the setup document together, so that
 * each SetupIndex still points to its channel's element.
 */
#include "testcontrol/setup_editors.h"

#include <array>
#include <vector>

#include "objects/kelo_collection.h"
#include "objects/kelo_object.h"
#include "setup_elements.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/workflow_services.h"

namespace testcontrol {
namespace modTCN {

namespace {

// The last two numbers are the fewest and most channels handed to the picker: an XY plot takes 2
// to 4. TableAll has 0 for both because PickLiveMonitorChannels fills it without a picker.
constexpr std::array<LiveMonitorKind, 11> kMonitorKinds = {{
    {"StripChart", "Strip Chart", false, false, 1, 40},
    {"Overlay", "Overlay", false, false, 1, 40},
    {"XYPlot", "XY Plot", false, true, 2, 4},
    {"AngularGauge", "Angular Gauge", false, false, 1, 8},
    {"Annunciator", "Annunciator", false, false, 1, 16},
    {"Table", "Tabular (Selected Channels)", false, false, 1, 0},
    {"TableAll", "Tabular (All Channels)", false, false, 0, 0},
    {"QuvStripChart", "Quv Strip Chart", true, false, 1, 20},
    {"QuvXYPlot", "Quv XY Plot", true, true, 2, 4},
    {"QuvOverlay", "Quv Overlay", true, false, 1, 20},
    {"QuvFFT", "Quv FFT", true, false, 1, 20},
}};

// Decides which form of the options EditLiveMonitor opens. A kind that is neither listed here nor
// a table gets the channel picker instead, so a new plot kind has to be added here as well as to
// kMonitorKinds.
bool isPlotKind(const std::string& kind) {
    for (const char* k : {"XYPlot", "QuvXYPlot", "StripChart", "QuvStripChart", "Overlay",
                          "QuvOverlay", "QuvFFT", "AngularGauge", "Annunciator"})
        if (kind == k)
            return true;
    return false;
}

// The fewest channels a post-run task's picker accepts.
int32_t taskMinimum(const std::string& mode) {
    if (mode == "XYPlot")
        return 2;
    if (mode == "MultiPlot" || mode == "OverPlot" || mode == "Table")
        return 1;
    return 0;
}

} // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed. An unknown
// kind gives null, which callers have to allow for.
const LiveMonitorKind* FindLiveMonitorKind(const std::string& kind) {
    for (const LiveMonitorKind& k : kMonitorKinds)
        if (kind == k.kind)
            return &k;
    return nullptr;
}

// An empty kind is asked for and written back, so the caller learns what was chosen. False means
// that no monitor was added or that the one added was taken out again.
bool AddLiveMonitor(FCNodesCollection& net, WorkflowServices& ui, std::string& kind) {
    if (kind.empty()) {
        InputBoxRequest box;
        box.Caption = "Select Live Monitor";
        InputBoxRow row{InputList, "Live Monitor Type", "", {}};
        for (const LiveMonitorKind& k : kMonitorKinds)
            row.items.emplace_back(k.kind, k.shownAs);
        box.rows.push_back(std::move(row));
        if (ui.InputBox(box))
            kind = box.GetParam(1);
    }
    if (kind.empty())
        return false;
    LiveMonitors& monitors = *net.Monitors;
    // A TableAll monitor holds every checked channel, so a second one would only repeat the first.
    if (kind == "TableAll")
        for (int32_t i = 1; i <= monitors.Count(); ++i)
            if (monitors.Item(i).PlotMode == "TableAll")
                return false;
    MonitorSettings* monitor = monitors.Add(kind);
    if (!monitor)
        return false;
    monitor->checked = true;
    PickLiveMonitorChannels(net, ui, *monitor);
    if (monitor->RTChans->Count() > 0)
        return true;
    // A cancelled pick, or a network that is streaming, can leave the monitor without channels.
    // Removing by Count() relies on Add having put it last.
    monitors.Remove(monitors.Count());
    return false;
}

void PickLiveMonitorChannels(FCNodesCollection& net, WorkflowServices& ui,
                             MonitorSettings& monitor) {
    if (net.Streaming())
        return;
    // No picker here: the list is rebuilt from the channels checked now, in network order, so
    // calling this again brings it up to date.
    if (monitor.PlotMode == "TableAll") {
        monitor.RTChans->Clear();
        for (const auto& chan : net.TotalChans->items())
            if (chan->Checked())
                monitor.RTChans->Add(chan);
        return;
    }
    const LiveMonitorKind* kind = FindLiveMonitorKind(monitor.PlotMode);
    OrderedChoiceRequest pick;
    pick.Caption = "Pick " + monitor.PlotMode + " Channels";
    pick.HelpTopic = "TestControl_LiveMonitors.html#";
    // A PlotMode missing from the table keeps the request's default limits, and its candidates are
    // not narrowed to fcruxa nodes.
    if (kind) {
        pick.MinimumChoices = kind->minimum;
        pick.MaximumChoices = kind->maximum;
    }
    for (const auto& chan : net.TotalChans->items()) {
        if (!chan->Checked() || (kind && kind->quvOnly && chan->NodeType != fcruxa))
            continue;
        // The node name goes along only for kinds that want their channels from one node, such as
        // XYPlot; for an Overlay it is empty.
        pick.candidates.emplace_back(chan->ChanName,
                                     kind && kind->sameNode ? chan->NodeName : std::string());
    }
    for (const auto& chan : monitor.RTChans->items())
        pick.choices.push_back(chan->ChanName);
    if (!ui.OrderedChoice(pick))
        return;
    // Controls are unloaded before the channel list changes and loaded again after it is rebuilt.
    // This comes after the cancel test, so a cancelled pick leaves them alone.
    net.Monitors->UnloadControls(monitor);
    // The ranges set for this monitor, so that channels that stay keep them.
    struct Range {
        std::string name;
        float min, max;
    };
    std::vector<Range> kept;
    for (const auto& chan : monitor.RTChans->items())
        kept.push_back({chan->ChanName, chan->FSMin, chan->FSMax});
    monitor.RTChans->Clear();
    // The picks form the outer loop so that the monitor keeps their order: picking B then A gives
    // B, A even if the network lists A first. A name no longer in the network adds nothing.
    for (const std::string& name : pick.choices)
        for (const auto& chan : net.TotalChans->items()) {
            if (chan->ChanName != name)
                continue;
            auto added = monitor.RTChans->Add(chan);
            for (const Range& r : kept)
                if (r.name == name) {
                    added->FSMin = r.min;
                    added->FSMax = r.max;
                }
        }
    net.Monitors->LoadControls(monitor);
}

// A monitor without channels is sent to the picker first, and if it is still empty there is
// nothing to edit. Nothing more is opened while another options window is showing.
void EditLiveMonitor(FCNodesCollection& net, WorkflowServices& ui, MonitorSettings& monitor) {
    if (monitor.RTChans->Count() == 0)
        PickLiveMonitorChannels(net, ui, monitor);
    LiveMonitors& monitors = *net.Monitors;
    if (monitor.RTChans->Count() == 0 || monitors.OptionsVisible())
        return;
    const std::string caption = "Edit " + monitor.Caption;
    if (isPlotKind(monitor.PlotMode))
        monitors.ShowOptions(monitor, false, caption);
    else if (monitor.PlotMode == "Table" || monitor.PlotMode == "TableAll")
        monitors.ShowOptions(monitor, true, caption);
    else
        PickLiveMonitorChannels(net, ui, monitor);
}

// The index counts from 1; one outside the list is ignored.
void DeleteLiveMonitor(FCNodesCollection& net, int32_t index) {
    if (index >= 1 && index <= net.Monitors->Count())
        net.Monitors->Remove(index);
}

void MoveLiveMonitor(FCNodesCollection& net, int32_t index, int32_t direction) {
    if (net.Monitors->Count() > 0)
        net.Monitors->Move(index, direction);
}

void HideMonitorOptions(FCNodesCollection& net) {
    net.Monitors->HideOptions();
}

// Returns false only when the picker is cancelled, and the task then keeps its channels. A
// Transfer task takes no channels, so it succeeds without asking.
bool PickPostRunTaskChannels(FCNodesCollection& net, WorkflowServices& ui,
                             PostRunTaskSettings& task) {
    if (task.TaskMode == "Transfer")
        return true;
    OrderedChoiceRequest pick;
    pick.Caption = "Pick Channels for " + task.TaskMode;
    pick.HelpTopic = "TestControl_PostRunTasks.html#";
    pick.MinimumChoices = taskMinimum(task.TaskMode);
    for (const auto& chan : net.QufChans->items())
        pick.candidates.emplace_back(chan->ChanName, "");
    for (const auto& chan : task.PRChans->items())
        pick.choices.push_back(chan->ChanName);
    if (!ui.OrderedChoice(pick))
        return false;
    task.PRChans->Clear();
    for (const std::string& name : pick.choices)
        for (const auto& chan : net.QufChans->items())
            if (chan->ChanName == name)
                task.PRChans->Add(chan);
    return true;
}

void EditRunDescriptions(FCNodesCollection& net, WorkflowServices& ui) {
    std::string text = net.Module.RunDescriptionsText;
    if (!ui.EditText("Edit Run Descriptions", text))
        return;
    // The new text takes effect before it is saved, so after a failed write it is still in use and
    // only the file is behind.
    net.Module.RunDescriptionsText = text;
    net.Module.SetRunDescriptions(text);
    if (!net.Module.SaveRunDescriptions(net.Host->AppDataDir(), text))
        ui.MessageBox("Cannot write RunDescriptions.txt in " + net.Host->AppDataDir(), 0, "");
}

void EditChannelLimits(FCNodesCollection& net, WorkflowServices& ui) {
    const auto& chans = net.TotalChans->items();
    if (chans.empty())
        return; // no row to carry the grid's columns
    // The grid edits rows of a temporary collection, which needs a created object as its holder;
    // the channels themselves change only once the grid is accepted.
    auto holder = std::make_shared<objects::keloObject>();
    if (!holder->Create("KeloObject"))
        return;
    auto rows = std::make_shared<objects::keloCollection>();
    rows->Init(holder, "FCChans");
    for (const auto& chan : chans) {
        rows->Add(vb::Variant(std::string("Ruxa::FCChan")));
        auto row = rows->Item(vb::Variant(rows->Count()));
        row->setValue("ChanName", -1, vb::Variant(chan->ChanName));
        row->setValue("LowerLimit", -1, vb::Variant(chan->LowerLimit()));
        row->setValue("UpperLimit", -1, vb::Variant(chan->UpperLimit()));
    }
    // The first row carries the column order for the whole grid, which is why an empty channel
    // list returned early.
    auto first = rows->Item(vb::Variant(int32_t(1)));
    first->Clear("SheetOrder");
    first->setValue("SheetOrder", 0, vb::Variant(std::string("ChanName")));
    first->setValue("SheetOrder", 1, vb::Variant(std::string("LowerLimit")));
    first->setValue("SheetOrder", 2, vb::Variant(std::string("UpperLimit")));
    if (ui.GridEdit(rows, "Edit Channel Alarm Limits",
                    "TestControl_InputChannels.html#AlarmMaxMin")) {
        // Rows count from 1 and channels from 0, so chans[0] reads row 1. This relies on the rows
        // still standing in the order they were added.
        for (std::size_t i = 0; i < chans.size(); ++i) {
            auto row = rows->Item(vb::Variant(int32_t(i + 1)));
            chans[i]->ChanName = vb::CStr(row->value("ChanName"));
            chans[i]->setLowerLimit(vb::CSng(row->value("LowerLimit")));
            chans[i]->setUpperLimit(vb::CSng(row->value("UpperLimit")));
        }
    }
    rows->Clear();
    holder->Delete();
}

// Index and target both count from 1 and must lie in the list: index 1 with direction -1 gives
// target 0 and is refused. All checks come before the first change, so false means nothing moved.
bool MoveInputChannel(FCNodesCollection& net, int32_t index, int32_t direction) {
    FCChansCollection& chans = *net.TotalChans;
    if ((direction != -1 && direction != 1) || chans.Count() == 0)
        return false;
    const int32_t target = index + direction;
    if (index < 1 || index > chans.Count() || target < 1 || target > chans.Count())
        return false;
    const FCChan& a = *chans.Item(index);
    const FCChan& b = *chans.Item(target);
    // Each GroupType has its own section in the setup document, and SwapChannelInSetup swaps
    // children within a single section.
    if (a.GroupType != b.GroupType)
        return false;
    // Channels of one element cannot change places with a neighbour without
    // reordering the element's other channels too.
    if (SharesSetupElement(net, a) || SharesSetupElement(net, b))
        return false;
    chans.Move(index, direction);
    modTCServer::SwapChannelInSetup(net, index, target);
    return true;
}

} // namespace modTCN

namespace modTCServer {

// Expects two channels of the same GroupType, since only the first one's section is looked up.
// Exchanging the indexes follows the swapped elements: channels at 3 and 4 become 4 and 3, each
// still pointing to its own element. Which of the two is named first makes no difference, so it
// can run after the list has moved.
void SwapChannelInSetup(FCNodesCollection& net, int32_t a, int32_t b) {
    FCChan& first = *net.TotalChans->Item(a);
    FCChan& second = *net.TotalChans->Item(b);
    const int32_t p = first.SetupIndex, q = second.SetupIndex;
    if (std::shared_ptr<XMLNode> section =
            SetupDocumentOf(net, first)->SelectedNode(first.GroupType))
        section->SwapChildren(p, q);
    first.SetupIndex = q;
    second.SetupIndex = p;
}

} // namespace modTCServer
} // namespace testcontrol
