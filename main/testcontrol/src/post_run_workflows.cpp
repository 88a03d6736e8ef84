#include "testcontrol/post_run_workflows.h"

#include <filesystem>

#include "objects/channels_collection.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/run_prompt.h"
#include "testcontrol/setup_editors.h"
#include "testcontrol/setup_management.h"
#include "testcontrol/workflow_services.h"
#include "tzwin32/user_only.h"

namespace testcontrol::modTCN {

namespace {

void showStatus(FCNodesCollection& net, const std::string& text) {
    net.Module.ShowTestStatus(*net.Host, text);
}

// A transfer name nobody has used: the given one, else with a counter
// before its extension, so that a fixed stem never overwrites an earlier run.
std::string unusedName(const std::string& stem, const std::string& rest) {
    std::error_code ec;
    std::string name = stem + rest;
    for (int k = 1; std::filesystem::exists(name, ec); ++k) {
        std::size_t dot = rest.rfind('.');
        name = stem + rest.substr(0, dot) + "_" + std::to_string(k) + rest.substr(dot);
    }
    return name;
}

// Transfers the current run of every node into the channel list; false
// (after saying so) when a node's transfer failed.
bool transferCurrentRun(FCNodesCollection& net, WorkflowServices& ui, int32_t& base,
                        int32_t& added) {
    objects::ChannelsCollection& list = ui.ChannelsList();
    showStatus(net, "Transferring Test Data...");
    if (ui.ReplaceCurrentFiles())
        list.Clear();
    base = list.Count();
    list.Update();
    for (int32_t n = 1; n <= net.Count(); ++n) {
        std::shared_ptr<FCNode> node = net.Item(n);
        node->ChooseDefaultFileType();
        const std::string rest = "_Node_" + std::to_string(n) + "." + node->TransferType();
        const std::string name = net.TestGetFileStem.empty()
                                     ? ui.NextFreeOutputStem("test") + rest
                                     : unusedName(net.TestGetFileStem, rest);
        // The post-run tasks hold the network's busy mark already.
        if (!node->TransferDataFile(name, fcCurrentRun, false)) {
            ui.MessageBox("Post Run Tasks Cancelled", 0, "");
            net.Host->EndProgress();
            return false;
        }
        for (int16_t k = 1; k <= node->NumTransfers; ++k)
            list.AddFile(node->RecentTransfer(k));
    }
    added = list.Count() - base;
    ui.RefreshChannelList();
    return true;
}

// Why the document of a post-run Script task is not played as the user, ""
// when it may be; `full` gets the path it is played from. A setup may come
// from a unit or a colleague, so it may name a file that someone else wrote
// or can still swap: only the user's own file in places no one else can
// change is played. A relative path is the setup folder's and stays inside
// it. A file that is not there is no such problem: its task fails.
std::string documentProblem(const std::string& filePath, const std::string& setupFolder,
                            std::string& full) {
    namespace fs = std::filesystem;
    full = filePath;
    if (filePath.empty())
        return "";
    const fs::path named(filePath);
    if (named.is_relative()) {
        if (setupFolder.empty())
            return "it is named by a relative path, and the setup comes from no folder";
        const fs::path inside = named.lexically_normal();
        if (!inside.empty() && *inside.begin() == "..")
            return "its relative path climbs out of the setup's folder " + setupFolder;
        full = (fs::path(setupFolder) / inside).string();
    }
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(full, ec)))
        return "";
    return tzwin32::UserOnlyFileProblem(full);
}

} // namespace

std::string StripRunSuffix(const std::string& name) {
    return name.substr(0, name.find(".RN_"));
}

bool AddPostRunTask(FCNodesCollection& net, WorkflowServices& ui, std::string& mode) {
    if (mode.empty()) {
        InputBoxRequest box;
        box.Caption = "Select Post Run Task";
        InputBoxRow row{InputList, "Post Run Task Type", "", {}};
        row.items = {{"Transfer", "Transfer to ChanList"},
                     {"OverPlot", "OverPlot"},
                     {"MultiPlot", "MultiPlot"},
                     {"XYPlot", "XYPlot"},
                     {"Table", "Tabular"},
                     {"Script", "Tazmero Script"}};
        box.rows.push_back(std::move(row));
        if (ui.InputBox(box))
            mode = box.GetParam(1);
    }
    if (mode.empty())
        return false;
    std::string script;
    if (mode == "Script") {
        script = ChooseScriptFile(ui);
        if (script.empty())
            return false;
    }
    PostRunTasks& tasks = *net.Tasks;
    PostRunTaskSettings& task = tasks.Add(mode);
    task.Checked = true;
    if (!script.empty())
        task.SetFilePath(script);
    if (PickPostRunTaskChannels(net, ui, task))
        return true;
    tasks.Remove(tasks.Count());
    return false;
}

void EditPostRunTask(FCNodesCollection& net, WorkflowServices& ui, int32_t index) {
    if (index >= 1 && index <= net.Tasks->Count())
        PickPostRunTaskChannels(net, ui, net.Tasks->Item(index));
}

void DeletePostRunTask(FCNodesCollection& net, int32_t index) {
    if (index >= 1 && index <= net.Tasks->Count())
        net.Tasks->Remove(index);
}

void MovePostRunTask(FCNodesCollection& net, int32_t index, int32_t direction) {
    if (net.Tasks->Count() > 0)
        net.Tasks->Move(index, direction);
}

void RunPostRunTasks(FCNodesCollection& net, WorkflowServices& ui) {
    objects::ChannelsCollection& list = ui.ChannelsList();
    objects::ChannelsCollection& chosen = ui.PostRunChannels();
    int32_t base = list.Count(), added = 0;
    PostRunTasks& tasks = *net.Tasks;
    const int32_t count = tasks.Count();
    for (int32_t i = 1; i <= count && i <= tasks.Count(); ++i) {
        PostRunTaskSettings& task = tasks.Item(i);
        if (!task.Checked)
            continue;
        showStatus(net, "Post Run Task #" + std::to_string(i) + "...");
        const std::string mode = task.TaskMode;
        // Checked before the transfer, so that a refused document costs none,
        // and again just before it plays: a document missing at first may
        // have been put in place meanwhile.
        std::string document = task.FilePath;
        const auto refused = [&] {
            if (mode != "Script")
                return false;
            const std::string why =
                documentProblem(task.FilePath, net.Xml(0)->INIDirectory, document);
            if (why.empty())
                return false;
            ui.MessageBox("The post-run document " + document + " was not played: " + why +
                              ". Post Run Tasks Cancelled",
                          0, "");
            net.Host->EndProgress();
            return true;
        };
        if (refused())
            return;
        if (mode != "None" && added == 0 && !transferCurrentRun(net, ui, base, added))
            return;
        chosen.Clear();
        // In channel-list order; a run's channel matches a task channel of
        // its name without the run suffix.
        for (int32_t k = base + 1; k <= base + added; ++k) {
            auto channel = list.Item(vb::Variant(k));
            const std::string name = StripRunSuffix(channel->text("ChanName"));
            for (const auto& wanted : task.PRChans->items())
                if (name == wanted->ChanName)
                    chosen.Add(vb::Variant(vb::ObjectRef(channel)));
        }
        const int32_t n = chosen.Count();
        if (mode == "OverPlot" && n >= 1)
            ui.OverPlotChannels(chosen);
        else if (mode == "MultiPlot" && n >= 1)
            ui.MultiPlotChannels(chosen);
        else if (mode == "XYPlot" && n >= 2)
            ui.XYPlotChannels(chosen);
        else if (mode == "Table" && n >= 1)
            ui.TableChannels(chosen);
        else if (mode == "Script") {
            // A document that is not there now is not asked for, so that no
            // one can put one in place between the check and the play.
            std::error_code ec;
            const bool there = !document.empty() && std::filesystem::exists(document, ec);
            if (there && refused())
                return;
            if (!there || !ui.PlayPostRunDocument(document, chosen)) {
                ui.MessageBox("Script failed, Post Run Tasks Cancelled", 0, "");
                net.Host->EndProgress();
                return;
            }
        }
    }
    net.Host->EndProgress();
}

void InstallPostRunRunner(FCNodesCollection& net, WorkflowServices& ui) {
    net.PRTasks->Runner = [&net, &ui] { RunPostRunTasks(net, ui); };
}

void LaunchDeferred(FCNodesCollection& net, WorkflowServices& ui, const std::string& word) {
    net.Module.DeferredCommand = word;
    ui.StartLaunchTimer(100,
                        [&net, &ui] { RunLaunchedCommand(net, ui, net.Module.DeferredCommand); });
}

void RunLaunchedCommand(FCNodesCollection& net, WorkflowServices& ui, const std::string& word) {
    net.CurrentStatus();
    if (word != "ProcessStopRun")
        return;
    // A stop the unit did not confirm ended nothing yet: the run is processed
    // when the unit reports its end.
    if (net.StopUnconfirmed()) {
        net.Panel->SetTCNState();
        return;
    }
    net.StreamWasOn = net.Streaming();
    if (!net.ResumePreview() && net.Streaming())
        net.setStreaming(false);
    LiveMonitors& monitors = *net.Monitors;
    int32_t checked = 0;
    for (int32_t i = 1; i <= net.Tasks->Count(); ++i)
        checked += net.Tasks->Item(i).Checked ? 1 : 0;
    const bool tasksRan = net.Initialized() && checked > 0 && !net.SingleNodeMode();
    if (tasksRan) {
        net.setStreaming(false);
        net.PerformPostRunTasks();
    } else if (monitors.HandHeldVisible() && monitors.HandHeld().UploadOnTestStop) {
        net.setStreaming(false);
        UploadDataFiles(net, ui);
    }
    ui.WaitWithEvents(10);
    if (net.ResumePreview()) {
        if (net.StreamWasOn && !net.Streaming()) {
            showStatus(net, "Starting stream...");
            StartMonitors(net);
            ui.WaitWithEvents(10);
        }
        showStatus(net, "Starting Preview...");
        net.TestPreview();
    }
    if (tasksRan)
        ui.KeepPostRunWindowsInView();
    if (monitors.HandHeldVisible()) {
        monitors.HandHeldUpdateStatus(1);
        monitors.HandHeldShowMe();
    }
    // The stream may have stopped with no change of status to tell the
    // LEDs: the Monitor LED is lit only while it runs.
    net.Panel->SetTCNState();
}

} // namespace testcontrol::modTCN
