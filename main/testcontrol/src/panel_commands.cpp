// The panel's node events, state and command dispatcher.
#include <exception>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/panel.h"
#include "testcontrol/post_run_workflows.h"
#include "testcontrol/run_prompt.h"
#include "testcontrol/setup_editors.h"
#include "testcontrol/setup_management.h"
#include "testcontrol/tc_server.h"
#include "testcontrol/test_commands.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace testcontrol {

// Drives the test-control panel: it turns node events, button clicks and keys into commands, and
// turns network status into a status line and enable flags. Clicks, LEDs and most shortcuts end in
// TestControlFunctions, which disables the panel, lets runCommand pick the action by its text,
// reports exceptions and enables the panel again. SetTCNState is the common sink: it reads the
// state of the nodes in net_ and recomputes the buttons and LEDs through EnableButton. Run state
// is shared through net_, chiefly its streaming flag and StreamWasOn, so the order of reading and
// clearing them around a start or stop matters.
const char* const TCNPanel::kLedCaptions[5] = {"F5   Status", "F6 Preview", "F7 Record",
                                               "F8 Monitor", "F9    Next"};

const std::vector<TCNPanel::ToolbarButton>& TCNPanel::ToolbarButtons() {
    static const std::vector<ToolbarButton> buttons = {
        {"Setup", "General Test Configuration", true},
        {"Help", "Help on Test Control", true},
        {"New", "Create New Composite Setup File", false},
        {"Open", "Open Valid Setup File", true},
        {"OpenFromIP", "Open Setup from Ruxa", true},
        {"Export", "Save Test Setup File", true},
        {"", "", true},
        {"Status", "Show Test Status", true},
        {"Initialize", "Initialize Test", true},
        {"", "", true},
        {"Preview", "Start in Preview Mode", false},
        {"Start", "Start Test Run", false},
        {"Realtime", "Live Displays", false},
        {"Stop", "Stop Test", false},
        {"Transfer", "Retrieve Test Data", true},
        {"EndTest", "End Test", true},
        {"", "", true},
        {"ScanOn", "", false},
        {"ScanOff", "", false},
        {"RecordOn", "", false},
        {"RecordOff", "", false},
        {"HHD", "Show Handheld Display", true}};
    return buttons;
}

// The names entered here are the ones whose toolbar flag EnableButton can change later, because it
// looks names up and does not insert them. Each starts enabled until the first SetTCNState;
// entries with an empty key are skipped.
TCNPanel::TCNPanel(FCNodesCollection& net, WorkflowServices& ui) : net_(net), ui_(ui) {
    for (const ToolbarButton& b : ToolbarButtons())
        if (*b.key)
            ToolbarEnabled[b.key] = true;
}

TCNPanel::~TCNPanel() {
    // The listener's slot is emptied and not erased, so the positions that other listeners hold in
    // the vector stay valid. The size check covers a vector that has become shorter since this
    // panel was bound.
    if (bound_ && listener_ < net_.NodeDataAvailable.size())
        net_.NodeDataAvailable[listener_] = nullptr;
    // The network goes back to its default panel only if it still points here; a panel that has
    // since taken over is left in place. Without this, net_ would keep a pointer to a destroyed
    // object.
    if (net_.Panel == this)
        net_.useDefaultPanel();
}

void TCNPanel::changed() {
    if (View)
        View->StateChanged();
}

bool TCNPanel::option(const char* name) {
    return ui_.WorkspaceOption(name);
}

void TCNPanel::showStatus(const std::string& text) {
    net_.Module.ShowTestStatus(*net_.Host, text);
}

bool TCNPanel::handHeldVisible() {
    return net_.Monitors->HandHeldVisible();
}

// Node positions count from 1, so 0 or a position beyond the count means no usable selection.
// Commands that act on one node test this before calling Item.
bool TCNPanel::nodeSelected() const {
    return CurrentNodeIndex() >= 1 && CurrentNodeIndex() <= net_.Count();
}

// Receives node events; index 0 names no node and is dropped. A status change recomputes the whole
// panel state before redrawing the row of the node concerned.
void TCNPanel::NodeDataAvailable(int16_t index, int32_t callbackType) {
    if (index == 0)
        return;
    switch (callbackType) {
    case fcStatusChange:
        SetTCNState();
        RefreshNodeRow(index);
        if (handHeldVisible())
            net_.Monitors->HandHeldUpdateStatus(index);
        break;
    case fcPlotDataAvailable:
        // While the hand-held display is visible it alone receives new plot data, and the live
        // monitors are passed over.
        if (handHeldVisible()) {
            net_.Monitors->HandHeldShowNewData(index);
            break;
        }
        // Only monitors flagged LiveShown are fed; ShowRTPlots sets that flag and HideRTPlots
        // clears it.
        for (int32_t i = 1; i <= net_.Monitors->Count(); ++i)
            if (net_.Monitors->Item(i).LiveShown)
                net_.Monitors->ShowNewData(i, index);
        break;
    case fcRunStopped:
        // Processing of the ended run is handed to LaunchDeferred under a name and not called
        // directly from inside the event handler.
        modTCN::LaunchDeferred(net_, ui_, "ProcessStopRun");
        break;
    default:
        break;
    }
}

// Maps the network status code to a text and a few booleans, then derives each button from those
// booleans. It runs after each command and on status events, so it has to stay correct whatever
// the state was before.
void TCNPanel::SetTCNState() {
    std::string prefix;
    const bool single = net_.SingleNodeMode();
    if (single)
        prefix = "Node #" + std::to_string(net_.SelectedNodeIndex()) + ": ";
    const int16_t code = net_.CurrentStatus();
    std::string run;
    // The run number is taken from node 1. With no nodes, or when the node throws, the string
    // stays empty and the text simply ends after "Run = ".
    if (net_.Count() >= 1) {
        try {
            run = vb::CStr(vb::Variant(net_.Item(1)->RunNumber()));
        } catch (const std::exception&) {
            // A node that cannot answer leaves the number out.
        }
    }
    // These flags are the only thing the button rules below take from the status code. A new
    // status code therefore needs a case that sets them, or it falls to the default and counts as
    // ready.
    bool healthy = true, noTest = false, ready = false, recording = false, previewing = false,
         stoppable = false;
    std::string text;
    switch (code) {
    case -4:
        text = prefix + "No Setup Loaded";
        healthy = false;
        break;
    case -2:
        text = prefix + "Inconsistent Status";
        healthy = false;
        break;
    case -1:
        text = prefix + "Offline";
        healthy = false;
        // Its run can still be stopped (F7): the stop goes when it answers.
        stoppable = net_.RecordingWhenLastHeard() && !net_.StopUnconfirmed();
        break;
    case 0:
        text = prefix + "No Test";
        noTest = true;
        break;
    case 1:
    case 2:
        text = prefix + "Initialized, Next Run = " + run;
        ready = true;
        break;
    case 3:
        text = prefix + "Recording, Run = " + run;
        recording = true;
        break;
    case 4:
        text = prefix + "Previewing, Next Run = " + run;
        previewing = true;
        break;
    default:
        text = prefix;
        ready = true;
        break;
    }
    // With all nodes addressed, a network that is not initialized replaces the text chosen above,
    // even a recording or previewing one. Offline, inconsistent, no-setup and no-test states keep
    // their own text, as does single-node mode.
    if (!single && healthy && !noTest && !net_.Initialized())
        text = "Improperly Initialized";
    // What the status cannot say: a unit gone silent, or a stop it never
    // confirmed (the status stays what it last confirmed).
    for (int16_t n = 1; n <= net_.Count(); ++n)
        if (std::shared_ptr<FCNode> node = net_.Item(n);
            (!single || n == net_.SelectedNodeIndex()) && !node->Concern().empty())
            text += " - " + node->IP + ": " + node->Concern();
    StatusText = text;
    // The text is complete at this point; what follows only decides which commands are usable.
    const bool loaded = modTCN::SetupLoaded(net_);
    showStatus(text);
    const bool initLoaded = net_.Initialized() && loaded;
    auto streaming = [this] { return net_.Streaming(); };
    EnableButton("Setup", true);
    EnableButton("Help", true);
    EnableButton("Open", !streaming());
    EnableButton("Merge", net_.RuxaPresent && !streaming());
    EnableButton("Export", loaded);
    EnableButton("Status", loaded);
    EnableButton("StatusButton", loaded);
    // Initializing is possible from no test or from the ready state, but not while recording or
    // previewing. With code 0 and a loaded setup this button is on, while Start stays off because
    // ready is false.
    EnableButton("Initialize", (noTest || ready) && loaded);
    EnableButton("Start", (ready || previewing) && initLoaded);
    EnableButton("Preview", (ready || recording) && initLoaded);
    EnableButton("Realtime", (recording || previewing) && initLoaded);
    EnableButton("Stop", (recording || previewing) && initLoaded);
    EnableButton("Transfer",
                 !(recording || previewing) && net_.DataAvailable() && loaded && healthy);
    EnableButton("EndTest", ready && initLoaded);
    // A running preview can be stopped from this button even if the network does not count as
    // initialized; starting one from the ready state does need that.
    EnableButton("PreviewButton", (ready || previewing) && loaded && (initLoaded || previewing));
    // Recording and stoppable bypass the initialized test so that a run can still be ended. For
    // example, code -1 with a node last heard recording and no unconfirmed stop gives stoppable,
    // and the button is on as long as a setup is loaded.
    EnableButton("RecordButton", (ready || recording || stoppable) && loaded &&
                                     (initLoaded || recording || stoppable));
    EnableButton("MonitorButton", (recording || previewing) && initLoaded);
    EnableButton("NextButton", (recording || previewing) && streaming());
    EnableButton("HHD", View && View->Visible() && loaded);
    bool add = false, del = false, edit = false;
    // Lists can be edited only with a setup loaded and no streaming. On tabs 4 and 5 adding needs
    // nothing more, while deleting and editing also need at least one entry; on tabs without a
    // case all three buttons stay off.
    const bool free = loaded && !streaming();
    switch (CurrentTab) {
    case 2:
        edit = free && net_.TotalChans->Count() > 0;
        break;
    case 4: {
        const int32_t n = net_.Monitors->Count();
        add = free;
        del = edit = free && n > 0;
        break;
    }
    case 5: {
        const int32_t n = net_.Tasks->Count();
        add = free;
        del = edit = free && n > 0;
        break;
    }
    default:
        break;
    }
    EnableButton("AddButton", add);
    EnableButton("DelButton", del);
    EnableButton("EditButton", edit);
    changed();
}

// Takes two kinds of names: toolbar keys, whose flag is stored, and the names of the five LEDs and
// three list buttons, which are matched in the chain below. A name in neither group is ignored
// without an error.
void TCNPanel::EnableButton(const std::string& name, bool enabled) {
    auto found = ToolbarEnabled.find(name);
    if (found != ToolbarEnabled.end())
        found->second = enabled;
    try {
        if (name == "StatusButton")
            UpdateLed(0, enabled, false);
        else if (name == "PreviewButton")
            UpdateLed(1, enabled, net_.CurrentStatus() == 4);
        else if (name == "RecordButton")
            UpdateLed(2, enabled, net_.CurrentStatus() == 3);
        else if (name == "MonitorButton")
            UpdateLed(3, enabled, net_.Streaming());
        else if (name == "NextButton")
            UpdateLed(4, enabled, false);
        else if (name == "AddButton")
            AddEnabled = enabled;
        else if (name == "DelButton")
            DelEnabled = enabled;
        else if (name == "EditButton")
            EditEnabled = enabled;
    } catch (const std::exception&) {
        // One failing LED leaves the rest of the state update running.
    }
}

// Sets one LED in three places: the main window, this panel and the hand-held display. The index
// must be 0 to 4, in the order of kLedCaptions, since it is used on the arrays unchecked.
void TCNPanel::UpdateLed(int index, bool enabled, bool lit) {
    // The body colour says whether the command is usable; while a command
    // runs the LED is also disabled, so it cannot be pressed again.
    auto set = [this, lit](LedState& led, bool usable) {
        led.visible = true;
        led.colour = usable ? kLedUsableColour : kButtonFaceColour;
        // PanelEnabled is read here, so EnablePanel has to change it before it calls SetTCNState.
        // With a usable command and a disabled panel the LED keeps the usable colour but cannot be
        // pressed.
        led.enabled = usable && PanelEnabled;
        led.lit = lit;
    };
    LedState& main = MainLeds[std::size_t(index)];
    set(main, enabled && ui_.MainFrmEnabled());
    ui_.SetMainLed(index, main.enabled, lit, main.colour);
    set(Leds[std::size_t(index)], enabled);
    net_.Monitors->HandHeldSetLED(index, enabled, lit);
}

void TCNPanel::LedButtonCommand(int index) {
    static const char* const commands[5] = {"Status", "Preview", "Record", "Monitor", "Next"};
    if (index >= 0 && index < 5)
        ControlButton(commands[index]);
}

// Translates LED names to command names; "Monitor" becomes "Realtime" and "Preview" becomes the
// toggling "PreviewButton". "Next" is handled here and does not pass through TestControlFunctions,
// so the panel is not disabled for it.
void TCNPanel::ControlButton(const std::string& cmd) {
    if (cmd == "Status")
        return TestControlFunctions("Status");
    if (cmd == "Monitor")
        return TestControlFunctions("Realtime");
    if (cmd == "Preview")
        return TestControlFunctions("PreviewButton");
    if (cmd == "Record")
        return TestControlFunctions("Record");
    if (cmd != "Next")
        return;
    LiveMonitors& monitors = *net_.Monitors;
    const int32_t count = monitors.Count();
    auto visible = [&monitors](int32_t i) {
        try {
            return monitors.MonitorVisible(i);
        } catch (const std::exception&) {
            // A monitor that cannot answer counts as hidden, so it is neither counted nor brought
            // to the front.
            return false;
        }
    };
    int32_t shown = 0;
    for (int32_t i = 1; i <= count; ++i)
        shown += visible(i) ? 1 : 0;
    if (shown < 2)
        return;
    const bool panelVisible = View && View->Visible();
    // Position 0 stands for the panel itself and 1 to count for the monitors. With three monitors,
    // 1 and 3 visible, and front at 1, the loop skips 2 and raises 3; the next press steps to 4,
    // wraps to 0 and raises the panel if it is visible, otherwise monitor 1.
    int16_t& front = net_.Module.FrontMonitorIndex;
    // At least two monitors are visible, so the loop ends within one round.
    for (;;) {
        front = int16_t(front + 1);
        if (front > count)
            front = 0;
        if (front == 0 ? panelVisible : visible(front))
            break;
    }
    if (front > 0)
        monitors.BringMonitorToFront(front);
    else if (View)
        View->BringToFront();
}

// Shows the checked monitors and marks them to receive data. It does nothing while the hand-held
// display is visible, in line with NodeDataAvailable, which then feeds only that display.
void TCNPanel::ShowRTPlots() {
    if (handHeldVisible())
        return;
    LiveMonitors& monitors = *net_.Monitors;
    if (option("AutoAllChannelTable")) {
        std::string kind = "TableAll";
        if (modTCN::AddLiveMonitor(net_, ui_, kind))
            FillLiveMonitors();
    }
    // Going downwards leaves FrontMonitorIndex at the lowest checked monitor. With 2 and 4
    // checked, 4 is shown first, then 2, and the index ends at 2, where "Next" continues from.
    for (int32_t i = monitors.Count(); i >= 1; --i) {
        MonitorSettings& m = monitors.Item(i);
        m.LiveShown = false;
        if (m.checked) {
            monitors.ShowMonitor(i);
            m.LiveShown = true;
            net_.Module.FrontMonitorIndex = int16_t(i);
        }
    }
}

void TCNPanel::HideRTPlots() {
    if (handHeldVisible())
        return;
    LiveMonitors& monitors = *net_.Monitors;
    for (int32_t i = 1; i <= monitors.Count(); ++i) {
        // The flag is cleared before the window is hidden, so plot data arriving from then on is
        // no longer passed to this monitor.
        monitors.Item(i).LiveShown = false;
        monitors.HideMonitor(i);
    }
}

// Switches the toolbar as a whole and leaves the per-button flags in ToolbarEnabled as they are.
void TCNPanel::EnableToolbar(bool enabled) {
    ToolbarButtonsEnabled = enabled;
    changed();
}

void TCNPanel::EnablePanel(bool enabled) {
    PanelEnabled = enabled;
    ToolbarButtonsEnabled = enabled;
    // Enabling recomputes everything from the current network status, so no earlier LED state has
    // to be saved and restored.
    if (enabled)
        return SetTCNState();
    // Disabling clears only the enabled flags. Colour and lit state stay, so the LEDs still show
    // what is running while a command is being carried out.
    for (std::size_t i = 0; i < 5; ++i) {
        Leds[i].enabled = false;
        MainLeds[i].enabled = false;
        ui_.SetMainLed(int(i), false, MainLeds[i].lit, MainLeds[i].colour);
    }
    changed();
}

void TCNPanel::ToolbarButtonClick(const std::string& key) {
    // TestControlFunctions skips disabling the panel when the hand-held display is visible; this
    // call blocks the toolbar in that case too.
    EnableToolbar(false);
    TestControlFunctions(key);
    EnableToolbar(true);
    SetTCNState();
}

namespace {

// The button argument is 0 for Add, 1 for Del and 2 for Edit. A null result means the tab has no
// such command, and the click then only returns the focus to the list.
const char* tabWord(int16_t tab, int button) {
    // Add, Del and Edit by tab.
    switch (tab) {
    case 2:
        return button == 2 ? "EditLimits" : nullptr;
    case 4:
        return button == 0 ? "AddRT" : button == 1 ? "DeleteRT" : "EditRT";
    case 5:
        return button == 0 ? "AddPR" : button == 1 ? "DeletePR" : "EditPR";
    default:
        return nullptr;
    }
}

} // namespace

void TCNPanel::AddButtonClick() {
    if (const char* word = tabWord(CurrentTab, 0))
        TestControlFunctions(word);
    if (View)
        View->FocusList(CurrentTab);
}

void TCNPanel::DelButtonClick() {
    if (const char* word = tabWord(CurrentTab, 1))
        TestControlFunctions(word);
    if (View)
        View->FocusList(CurrentTab);
}

void TCNPanel::EditButtonClick() {
    if (const char* word = tabWord(CurrentTab, 2))
        TestControlFunctions(word);
    if (View)
        View->FocusList(CurrentTab);
}

void TCNPanel::KeyDown(int keyCode, bool ctrl) {
    const int32_t chan = CurrentChanIndex();
    const bool chanSelected = chan >= 1 && chan <= net_.TotalChans->Count();
    if (keyCode == ' ') {
        // The current tab number serves as the index of the next entry, so tab 2 leads to
        // kTabKeys[2]; tab 5 and above wrap to entry 0. This key works without Ctrl, which is why
        // it comes before the Ctrl test.
        EnterTab(kTabKeys[CurrentTab >= 5 ? 0 : CurrentTab]);
        return;
    }
    if (!ctrl)
        return;
    switch (keyCode) {
    case 'O':
        TestControlFunctions("Open");
        break;
    case 'M':
        if (net_.RuxaPresent)
            TestControlFunctions("Merge");
        break;
    case '1':
        TestControlFunctions("Status");
        break;
    case 'N':
        if (CurrentTab == 1 && nodeSelected())
            net_.Item(CurrentNodeIndex())->Show();
        break;
    case 'E':
        if (CurrentTab == 2 && chanSelected)
            modTCServer::EditNodeTransducers(net_, ui_, chan);
        break;
    case 'I':
        if (CurrentTab == 2 && chanSelected)
            modTCServer::AddChannelFromMasterList(net_, ui_, chan);
        break;
    case 'R':
        if (CurrentTab == 2 && chanSelected)
            modTCServer::EditChannelsOfType(net_, ui_, chan);
        break;
    case 'X':
        if (CurrentTab == 2 && chanSelected)
            modTCServer::SaveChannelToMasterList(net_, chan);
        break;
    case 'T':
        GridVisible = !GridVisible;
        // Showing the grid also puts it in front, and hiding it clears both flags together.
        GridInFront = GridVisible;
        changed();
        break;
    default:
        break;
    }
}

// The frame around every command: note the status, disable the panel, run, report a failure, and
// recompute the state. Both catch blocks fall through to the same ending, so the panel is enabled
// again after a failed command as well.
void TCNPanel::TestControlFunctions(const std::string& cmd) {
    const FCNodesCollection::CommandScope running(net_);
    // Must be read before the command runs, because stop needs to know whether the network was
    // recording and its own TestStop comes before that test.
    const int16_t statusAtEntry = net_.CurrentStatus();
    if (!handHeldVisible())
        EnablePanel(false);
    net_.Host->EndProgress();
    try {
        runCommand(cmd, statusAtEntry);
    } catch (const vb::Error& e) {
        ui_.MessageBox(e.what(), 16, "Tazmero Error");
    } catch (const std::exception& e) {
        // A failing command must not leave the panel disabled.
        ui_.MessageBox(e.what(), 16, "Tazmero Error");
    }
    SetTCNState();
    // The panel was disabled during the SetTCNState above, so the LEDs came out unpressable there;
    // this call sets PanelEnabled and computes them again.
    EnablePanel(true);
}

// Rows count from 1, and the list must be refilled beforehand because the bounds come from its
// current count. The selection is stored before the view is told, so the view can read the new
// row.
void TCNPanel::selectAndShow(int list, int32_t row) {
    // A row past either end selects nothing new: the refill's selection stays.
    PanelList& l = Lists[std::size_t(list)];
    if (row < 1 || row > l.Count())
        return;
    l.selected = row;
    if (View) {
        View->SelectionChanged(list);
        View->EnsureVisible(list, row);
    }
}

// Matches the command text exactly and runs the first branch that fits; an unknown text does
// nothing. Branches that change a list refill it before selecting a row, and exceptions are left
// to TestControlFunctions.
void TCNPanel::runCommand(const std::string& cmd, int16_t statusAtEntry) {
    LiveMonitors& monitors = *net_.Monitors;
    if (cmd == "Reload") {
        modTCN::ReloadAllSetups(net_, ui_);
        UpdateControls();
        EnterTab("Nodes");
    } else if (cmd == "YOL") {
        if (net_.NumSetups != 0 && nodeSelected())
            net_.Host->OpenSetupInYOL(CurrentNodeIndex());
    } else if (cmd == "OST") {
        if (net_.NumSetups != 0)
            net_.Host->RunOstrel();
    } else if (cmd == "SaveAs") {
        SaveSetupAs();
    } else if (cmd == "Export") {
        modTCN::SaveAllSetups(net_);
    } else if (cmd == "Open") {
        modTCN::OpenTestSetup(net_, ui_);
        UpdateControls();
        EnterTab("Nodes");
    } else if (cmd == "Clear") {
        modTCN::ClearTestSetup(net_);
        UpdateControls();
        EnterTab("Nodes");
    } else if (cmd == "OpenFromIP") {
        if (modTCN::LoadSetupFromConnectedRuxa(net_, ui_))
            UpdateControls();
        EnterTab("Nodes");
    } else if (cmd == "Trigger" || cmd == "Show") {
        if (nodeSelected())
            net_.Item(CurrentNodeIndex())->Show();
    } else if (cmd == "Merge") {
        if (modTCN::MergeOvixSetups(net_, ui_))
            UpdateControls();
    } else if (cmd == "AddRT") {
        std::string kind;
        if (modTCN::AddLiveMonitor(net_, ui_, kind)) {
            FillLiveMonitors();
            // The row count after the refill is used as the row to select, which is the last one
            // in the list.
            selectAndShow(4, monitors.Count());
        }
    } else if (cmd == "DeleteRT") {
        int32_t r = CurrentRTIndex();
        modTCN::DeleteLiveMonitor(net_, r);
        FillLiveMonitors();
        // Keeps the selection near the deleted row. If row 3 of 3 was deleted, min(3, 2) selects
        // row 2; if the only row was deleted the result is 0, which selectAndShow ignores.
        selectAndShow(4, std::min(r, monitors.Count()));
    } else if (cmd == "EditRT") {
        const int32_t r = CurrentRTIndex();
        if (monitors.Count() >= 1 && r >= 1 && r <= monitors.Count()) {
            modTCN::EditLiveMonitor(net_, ui_, monitors.Item(r));
            FillLiveMonitors();
        }
    } else if (cmd == "AddPR") {
        std::string mode;
        if (modTCN::AddPostRunTask(net_, ui_, mode)) {
            FillPostRunTasks();
            selectAndShow(5, net_.Tasks->Count());
        }
    } else if (cmd == "DeletePR") {
        int32_t r = CurrentPRIndex();
        modTCN::DeletePostRunTask(net_, r);
        FillPostRunTasks();
        selectAndShow(5, std::min(r, net_.Tasks->Count()));
    } else if (cmd == "EditPR") {
        modTCN::EditPostRunTask(net_, ui_, CurrentPRIndex());
        FillPostRunTasks();
    } else if (cmd == "EditChan") {
        const int32_t c = CurrentChanIndex();
        if (c >= 1 && c <= net_.TotalChans->Count()) {
            modTCServer::EditNodeTransducers(net_, ui_, c);
            FillInputChannels();
        }
    } else if (cmd == "EditLimits") {
        modTCN::EditChannelLimits(net_, ui_);
        FillInputChannels();
    } else if (cmd == "Setup") {
        ui_.ShowOptions(2);
    } else if (cmd == "Help") {
        ui_.ShowHelpTopic("TestControlList");
    } else if (cmd == "EndTest") {
        showStatus("Ending Test...");
        net_.EndTest();
        // The status is queried again after the end of the test, so the node rows are redrawn from
        // what the nodes report now.
        net_.TestStatus();
        RefreshNodeRows();
        EnterTab("Nodes");
    } else if (cmd == "Status") {
        showStatus("Test Status...");
        net_.TestStatus();
        RefreshNodeRows();
        EnterTab("Nodes");
    } else if (cmd == "Initialize") {
        showStatus("Initializing Test...");
        modTCN::InitializeTest(net_);
        RefreshNodeRows();
    } else if (cmd == "Start") {
        showStatus("Starting Test...");
        startRun();
    } else if (cmd == "Preview") {
        showStatus("Starting Preview...");
        // Unlike "PreviewButton", this command starts a preview without looking at the current
        // status and never stops one.
        net_.setStreaming(false);
        net_.TestPreview();
    } else if (cmd == "PreviewButton") {
        previewButton();
    } else if (cmd == "Record") {
        record();
    } else if (cmd == "Realtime") {
        realtime();
    } else if (cmd == "PostRun") {
        net_.PerformPostRunTasks();
    } else if (cmd == "Stop") {
        showStatus("Stopping Test...");
        stop(statusAtEntry);
    } else if (cmd == "Transfer") {
        modTCN::UploadDataFiles(net_, ui_);
    } else if (cmd == "HHD") {
        if (!handHeldVisible() && modTCN::SetupLoaded(net_)) {
            // TestControlFunctions disabled the panel before this branch; it is enabled here
            // already, so the LED states are usable when the display opens and not only after the
            // command returns.
            EnablePanel(true);
            // The program sets its display; a network of a script or a test
            // has none to open.
            if (!monitors.ShowHandHeld())
                ui_.MessageBox("There is no hand-held display to open here.", 0, "Tazmero");
        }
    } else if (cmd == "EditRuns") {
        modTCN::EditRunDescriptions(net_, ui_);
    }
}

// Starts a run with streaming switched off and, if it was on, switches it back on after the start.
// The time base is reset before streaming resumes, so that data does not arrive against the old
// one.
void TCNPanel::startRun() {
    if (option("PromptBeforeStart"))
        ui_.MessageBox("Enter Run Description", 0, "Tazmero");
    const bool streaming = net_.Streaming();
    net_.setStreaming(false);
    int16_t run = 0;
    net_.TestStart("", run);
    if (streaming) {
        net_.ResetTimeBase(false);
        net_.setStreaming(true);
    }
}

// Works as a toggle: status 1 starts a preview, status 4 stops it, and other codes only refresh
// the rows. TestStatus comes first so the choice rests on a new query and not on the last known
// state.
void TCNPanel::previewButton() {
    net_.TestStatus();
    switch (net_.CurrentStatus()) {
    case 1:
        showStatus("Starting Preview...");
        net_.SetBaseTime();
        net_.setStreaming(false);
        net_.TestPreview();
        break;
    case 4:
        // Has to be read before setStreaming(false) below, otherwise it would record streaming as
        // off every time. It is cleared again when the monitors are hidden.
        net_.StreamWasOn = net_.Streaming();
        showStatus("Stopping Preview...");
        if (!option("MonitorsRemain")) {
            HideRTPlots();
            net_.StreamWasOn = false;
        }
        net_.setStreaming(false);
        net_.TestStop();
        break;
    default:
        break;
    }
    RefreshNodeRows();
}

// Also a toggle: it starts a run from status 1 or 4 and stops one at status 3. Other codes only
// refresh the rows, apart from an offline network last heard recording.
void TCNPanel::record() {
    net_.TestStatus();
    int16_t code = net_.CurrentStatus();
    // A unit out of reach that last said it records is stopped as one that
    // records: the stop goes once it answers, and the run is processed when
    // it has ended.
    if (code == -1 && net_.RecordingWhenLastHeard())
        code = 3;
    switch (code) {
    case 1:
    case 4:
        showStatus("Starting Test...");
        net_.StreamWasOn = net_.Streaming();
        if (option("PromptBeforeStart")) {
            // The start is left to the run prompt; this method returns without calling TestStart
            // or refreshing the rows.
            ui_.ShowRunPrompt(net_);
            return;
        }
        {
            int16_t run = 0;
            net_.TestStart("", run);
        }
        break;
    case 3: {
        showStatus("Stopping Record...");
        const bool resume = net_.ResumePreview();
        net_.StreamWasOn = net_.Streaming();
        // Monitors and streaming are shut down only if no preview is to resume and the
        // MonitorsRemain option is off. In the other cases both carry on through the stop.
        if (!resume && !option("MonitorsRemain")) {
            HideRTPlots();
            net_.StreamWasOn = false;
            net_.setStreaming(false);
        }
        net_.TestStop();
        FillInputChannels();
        modTCN::LaunchDeferred(net_, ui_, "ProcessStopRun");
        break;
    }
    default:
        break;
    }
    RefreshNodeRows();
}

// Toggles live monitoring on the streaming flag alone and leaves the run itself untouched.
// Switching it off also clears StreamWasOn, so an earlier note that streaming was on does not
// survive.
void TCNPanel::realtime() {
    if (net_.Streaming()) {
        showStatus("Stopping Monitor...");
        if (!option("MonitorsRemain"))
            HideRTPlots();
        net_.setStreaming(false);
        FillInputChannels();
        net_.StreamWasOn = false;
    } else {
        modTCN::StartMonitors(net_);
    }
    RefreshNodeRows();
}

// Stops streaming and hides the monitors regardless of the MonitorsRemain option, which sets it
// apart from record and previewButton.
void TCNPanel::stop(int16_t statusAtEntry) {
    net_.setStreaming(false);
    HideRTPlots();
    net_.TestStop();
    FillInputChannels();
    // A run whose stop the unit did not confirm may go on: its end is
    // processed once the unit reports it.
    if (statusAtEntry == 3 && net_.Initialized() && !net_.SingleNodeMode() &&
        !net_.StopUnconfirmed())
        net_.PerformPostRunTasks();
    RefreshNodeRows();
}

} // namespace testcontrol
