// The test-control panel without its form: status line and enabled states
// by network status, the command words against the units' call logs, the
// lists' text, checks, menus, position and the setup-file watch.
#include "fake_drivers.h"
#include "testcontrol/module_services.h"
#include "testcontrol/panel.h"
#include "testcontrol/setup_editors.h"
#include "workflow_support.h"

using namespace workflow_test;
namespace fs = std::filesystem;

namespace {

// The enabled names of the state table, in its order, as one text.
std::string enabledNames(TCNPanel& panel) {
    // "Merge" has no toolbar button: its state shows nowhere.
    static const char* const toolbar[] = {"Setup",      "Help",    "Open",    "Export",   "Status",
                                          "Initialize", "Start",   "Preview", "Realtime", "Stop",
                                          "Transfer",   "EndTest", "HHD"};
    // The order is that of panel.Leds, since the loop below pairs the two by index: 1 is Preview
    // and 2 is Record, as the lit checks in the status test also assume.
    static const char* const leds[] = {"StatusButton", "PreviewButton", "RecordButton",
                                       "MonitorButton", "NextButton"};
    std::string text;
    // The order of the text comes from the array, so it can be compared whole. Each enabled name
    // is followed by a space, which is why the expected texts end in one.
    for (const char* name : toolbar)
        if (panel.ToolbarEnabled.at(name))
            text += std::string(name) + " ";
    for (int i = 0; i < 5; ++i)
        if (panel.Leds[std::size_t(i)].enabled)
            text += std::string(leds[i]) + " ";
    return text;
}

// Joins a panel to a network of fake units, a recording host and queued user answers. Tests set
// the units' state, give the panel a command, then compare the units' call log and what ui
// recorded.
class PanelTest : public WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        host.appData = folder.string();
        // Host and Workflows are connected before Load, so that the panel loads with both in
        // place.
        net.net.Host = &host;
        net.net.Workflows = &ui;
        panel.Load();
    }
    // Two Ovix units (they count as initialised once their setup was read)
    // with run number 7.
    void twoUnits(int16_t status, bool initialised = true) {
        for (const char* name : {"front", "rear"}) {
            net.add(name, fcOvix, fcStandAlone);
            net.units[name].status = status;
            net.units[name].runNumber = 7;
        }
        net.net.NumSetups = 1;
        net.net.OvixPresent = true;
        // Reading the setup is what makes a unit count as initialised. Without it status 1 is
        // shown as "Improperly Initialized", the same row as status -3.
        if (initialised)
            for (const auto& node : net.net.nodes())
                node->ReadSetupFromBox();
        // Throws away the calls logged while setting up, so that a test's next takeLog holds just
        // its own.
        net.takeLog();
    }

    RecordingHost host;
    QueuedWorkflows ui;
    fakes::FakeNetwork net;
    // Declared last because it is built from net and ui: members are constructed in the order of
    // declaration and destroyed in reverse, so both outlive the panel.
    TCNPanel panel{net.net, ui};
};

TEST_F(PanelTest, StatusTextAndEnabledStatesFollowTheNetworkStatus) {
    struct Case {
        int16_t status;
        bool single, initialised;
        const char* text;
        const char* enabled;
    };
    const std::string idle = "Setup Help Open ";
    const std::string loaded = idle + "Export Status ";
    // Statuses 1 and 2 give the same row. The unlisted 99 gives an empty text but the enabled
    // states of 1 and 2, so an unknown status does not lock the panel.
    const Case cases[] = {
        {-4, false, true, "No Setup Loaded", "Setup Help Open "},
        {-3, false, true, "Improperly Initialized",
         "Setup Help Open Export Status Initialize Transfer StatusButton "},
        {-3, true, true,
         "Node #2: ", "Setup Help Open Export Status Initialize Transfer StatusButton "},
        {-2, false, true, "Inconsistent Status", "Setup Help Open Export Status StatusButton "},
        {-1, false, true, "Offline", "Setup Help Open Export Status StatusButton "},
        {0, false, true, "No Test",
         "Setup Help Open Export Status Initialize Transfer StatusButton "},
        {1, false, true, "Initialized, Next Run = 7",
         "Setup Help Open Export Status Initialize Start Preview Transfer EndTest StatusButton "
         "PreviewButton RecordButton "},
        {1, false, false, "Improperly Initialized",
         "Setup Help Open Export Status Initialize Transfer StatusButton "},
        {2, false, true, "Initialized, Next Run = 7",
         "Setup Help Open Export Status Initialize Start Preview Transfer EndTest StatusButton "
         "PreviewButton RecordButton "},
        {3, false, true, "Recording, Run = 7",
         "Setup Help Open Export Status Preview Realtime Stop StatusButton RecordButton "
         "MonitorButton "},
        {3, true, true, "Node #2: Recording, Run = 7",
         "Setup Help Open Export Status Preview Realtime Stop StatusButton RecordButton "
         "MonitorButton "},
        {4, false, true, "Previewing, Next Run = 7",
         "Setup Help Open Export Status Start Realtime Stop StatusButton PreviewButton "
         "MonitorButton "},
        {99, false, true, "",
         "Setup Help Open Export Status Initialize Start Preview Transfer EndTest StatusButton "
         "PreviewButton RecordButton "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.single ? " single" : " all") +
                     (c.initialised ? "" : " uninitialised"));
        // The case -4 needs nothing more than this: with no units added after the Clear, the
        // network has no setup and the text is "No Setup Loaded".
        net.net.Clear();
        if (c.status != -4)
            twoUnits(c.status, c.initialised);
        // Items count from 1. With the first unit unchecked the second is the one left, hence the
        // prefix "Node #2: " in the single cases. At -3 the prefix stands alone, without
        // "Improperly Initialized".
        if (c.single)
            net.net.Item(1)->Checked = false;
        net.net.Module.PanelShown = true;
        panel.SetTCNState();
        EXPECT_EQ(panel.StatusText, c.text);
        EXPECT_EQ(enabledNames(panel), c.enabled);
        EXPECT_EQ(host.statusBox, "Test Status : " + std::string(c.text));
        // Lit only for the running mode; usable LEDs are light yellow.
        EXPECT_EQ(panel.Leds[1].lit, c.status == 4);
        EXPECT_EQ(panel.Leds[2].lit, c.status == 3);
        for (const LedState& led : panel.Leds)
            EXPECT_EQ(led.colour, led.enabled ? kLedUsableColour : kButtonFaceColour);
        EXPECT_EQ(ui.mainLeds[2].enabled, panel.Leds[2].enabled);
    }
    // With the main window's menus disabled its LEDs are grey and disabled;
    // the panel's still follow the network.
    ui.mainFrmEnabled = false;
    // The network is still that of the last case, status 99, where Preview is enabled. That is
    // what lets the panel's LED and the main window's LED differ here.
    panel.SetTCNState();
    EXPECT_TRUE(panel.Leds[1].enabled);
    EXPECT_FALSE(ui.mainLeds[1].enabled);
    EXPECT_EQ(ui.mainLeds[1].colour, kButtonFaceColour);
}

TEST_F(PanelTest, CommandWordsReachTheUnitsInOrder) {
    struct Case {
        int16_t status;
        const char* word;
        const char* log;
    };
    // The log holds one "unit.call" per call, in the order made. The Preview LED is a toggle: at
    // status 1 it starts a preview, at 4 it stops it. An empty log means that the word reached no
    // unit, as for Record at status 0.
    const Case cases[] = {
        {1, "Initialize", "front.TestInit rear.TestInit "},
        // Stand-alone units start last first.
        {1, "Start", "front.StopStream rear.StopStream rear.TestStart(,0) front.TestStart(,1) "},
        {1, "PreviewButton",
         "front.StopStream rear.StopStream front.TestPreview rear.TestPreview "},
        {4, "PreviewButton", "front.StopStream rear.StopStream front.TestStop rear.TestStop "},
        // A previewing network stops before the run starts.
        {4, "Record", "front.TestStop rear.TestStop rear.TestStart(,0) front.TestStart(,1) "},
        {0, "Record", ""},
        {1, "Realtime", "front.StartStream rear.StartStream "},
        {4, "Stop", "front.StopStream rear.StopStream front.TestStop rear.TestStop "},
        {1, "EndTest", "front.EndTest rear.EndTest "},
        {1, "Preview", "front.StopStream rear.StopStream front.TestPreview rear.TestPreview "},
        {1, "New", ""},
        {1, "ScanOn", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " at " + std::to_string(c.status));
        // Every case gets fresh units, so the status set by one command cannot leak into the next.
        net.net.Clear();
        twoUnits(c.status);
        panel.TestControlFunctions(c.word);
        EXPECT_EQ(net.takeLog(), c.log);
        EXPECT_TRUE(panel.PanelEnabled) << "every command enables the panel again";
        EXPECT_TRUE(panel.ToolbarButtonsEnabled);
    }
    // Stopping a preview, the Stop at status 4 above, leaves no work for the timer. Stopping a
    // recording does, as the next test shows.
    EXPECT_TRUE(ui.pendingTimer == nullptr);
    panel.TestControlFunctions("Setup");
    panel.TestControlFunctions("Help");
    EXPECT_EQ(ui.optionTabs, std::vector<int>{2});
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"TestControlList"});
}

TEST_F(PanelTest, RecordWhileRecordingStopsAndDefersTheStopOfRunProcessing) {
    twoUnits(3);
    // Marked as shown beforehand, so that the check below can see the stop clear the flag.
    net.net.Monitors->Add("StripChart")->LiveShown = true;
    panel.ControlButton("Record");
    EXPECT_EQ(net.takeLog(), "front.StopStream rear.StopStream front.TestStop rear.TestStop ");
    // The stop-of-run work is not done inside the click: its command is stored and a 100 ms timer
    // requested. This test checks the request and does not fire the timer.
    EXPECT_EQ(ui.timerMs, 100);
    EXPECT_EQ(net.net.Module.DeferredCommand, "ProcessStopRun");
    EXPECT_FALSE(net.net.Monitors->Item(1).LiveShown) << "monitors do not remain";

    // With "PromptBeforeStart" Record opens the run prompt and starts nothing;
    // Start asks for the description first and then starts.
    net.net.Clear();
    twoUnits(1);
    ui.options["PromptBeforeStart"] = true;
    panel.ControlButton("Record");
    EXPECT_EQ(net.takeLog(), "");
    panel.TestControlFunctions("Start");
    // Must be an ASSERT: back() on an empty vector is undefined, so the test has to end here if no
    // message came.
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Enter Run Description");
    EXPECT_NE(net.takeLog().find("TestStart"), std::string::npos);
}

TEST_F(PanelTest, ListsShowTheNetworkAndARefreshRewritesFourCells) {
    net.add("front", fcruxa, fcMaster);
    net.units["front"].runNumber = 3;
    net.net.NumSetups = 1;
    auto chan = net.net.TotalChans->Add();
    chan->NodeName = "front";
    chan->HdwType = "XDMS_LOLEV";
    chan->ChanName = "Strain_A";
    chan->Units = "ue";
    chan->SampleRate = 2500;
    chan->FSMin = -1000;
    chan->FSMax = 1000.5f;
    chan->setLowerLimit(-900);
    chan->setUpperLimit(900);
    auto out = net.net.QufChans->Add();
    out->NodeName = "front";
    out->NodeType = fcruxa;
    out->ChanName = "TH@Strain_A";
    out->DMType = "TH";
    MonitorSettings* monitor = net.net.Monitors->Add("Overlay");
    monitor->RTChans->Add(chan);
    // Add returns the monitor's own entry. Renaming it to "Copy" leaves the network's channel
    // alone, so list 2 still shows "Strain_A" while the monitor's row reads "Strain_A Copy ".
    monitor->RTChans->Add(chan)->ChanName = "Copy";
    monitor->checked = true;
    net.net.PRTasks->AddTask("Transfer");
    // A script by its whole path, not by a name cut at its second dot ("127.0").
    net.net.PRTasks->AddTask("Script")->SetFilePath("/tmp/scripts/127.0.0.2.bas");
    panel.UpdateControls();
    // ListString joins a row's cells with tabs and ends the row with CR LF, so an empty last cell
    // shows as a tab before the line end, as in the task list below.
    EXPECT_EQ(panel.Lists[1].ListString(),
              "front\tRuxa\tMaster\tInitialized\t3  12:00\t2.0%\t50.0%\r\n");
    // Cells 9 and 10 are taken from the list itself: this checks that the row has eleven columns,
    // matching the grid's eleven headings, but not what the last two say.
    EXPECT_EQ(panel.Lists[2].ListString(),
              "front\tXDMS_LOLEV\tStrain_A\tue\t2500\t-1000\t1000.5\t-900\t900\t" +
                  panel.Lists[2].cells[0][9] + "\t" + panel.Lists[2].cells[0][10] + "\r\n");
    EXPECT_EQ(panel.Lists[3].ListString(), "front\tRuxa\tTH@Strain_A\tTH\r\n");
    EXPECT_EQ(panel.Lists[4].ListString(), "Overlay\tStrain_A Copy \r\n");
    EXPECT_EQ(panel.Lists[4].checks, std::vector<bool>{true});
    EXPECT_EQ(panel.Lists[5].ListString(), "Transfer\t\r\n/tmp/scripts/127.0.0.2.bas\t\r\n");
    EXPECT_FALSE(panel.Lists[3].checkboxes);
    EXPECT_EQ(panel.GridText.substr(0, panel.GridText.find("\r\n")),
              "Node Name\tHardware Type\tChan Name\tUnits\tSampleRate\tFS Min\tFS Max\tAlarm "
              "Min\tAlarm Max\tMonitor Min\tMonitor Max");
    EXPECT_EQ(panel.Caption, "Test Control Module [No File]");

    net.units["front"].status = 3;
    // The unit is numbered from 1 but cells from 0, so unit 1 is cells[0]. While it records, the
    // time after the run number is put in brackets.
    panel.NodeDataAvailable(1, fcStatusChange);
    EXPECT_EQ(panel.Lists[1].cells[0][3], "Recording");
    EXPECT_EQ(panel.Lists[1].cells[0][4], "3  [12:00]");
    // Index 0 names no unit, and the next call carries another kind of event. Nothing is compared
    // afterwards: the calls just have to return.
    panel.NodeDataAvailable(0, fcStatusChange);
    panel.NodeDataAvailable(1, fcHiSpeedDataAvailable);

    // A selected row survives a refill while it exists.
    panel.RowSelected(2, 1);
    panel.UpdateControls();
    EXPECT_EQ(panel.CurrentChanIndex(), 1);
    net.net.TotalChans->Clear();
    // Refills list 2 from the emptied channels, which drops the selection to 0, meaning no row.
    // GridText is not rewritten by this call.
    panel.FillInputChannels();
    EXPECT_EQ(panel.CurrentChanIndex(), 0);
    EXPECT_NE(panel.GridText.find("Strain_A"), std::string::npos) << "the grid keeps its rows";
}

TEST_F(PanelTest, ChecksTheAllBoxAndRowMoves) {
    twoUnits(1);
    // A third unit makes the pick of row 2 visible on both sides: the rows before and after it
    // must be unchecked.
    net.add("third", fcOvix, fcStandAlone);
    for (const char* kind : {"StripChart", "Table", "AngularGauge"})
        net.net.Monitors->Add(kind)->checked = true;
    panel.UpdateControls();

    // A node's check box picks that node alone; the All box checks all again.
    panel.EnterTab("Nodes");
    panel.ItemCheck(1, 2, true);
    EXPECT_EQ(panel.Lists[1].checks, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(panel.AllCheckBox.checked);
    EXPECT_EQ(panel.StatusText.substr(0, 9), "Node #2: ");
    // On the Nodes tab even a click that passes false ends with the box and all the nodes checked,
    // so this box cannot leave the network without a checked node.
    panel.AllCheckBoxClick(false);
    EXPECT_TRUE(panel.AllCheckBox.checked);
    for (const auto& node : net.net.nodes())
        EXPECT_TRUE(node->Checked);

    // Monitors: one unchecked clears the box; clicking it checks all.
    panel.EnterTab("LiveDisplays");
    EXPECT_EQ(panel.CurrentTab, 4);
    EXPECT_TRUE(panel.AllCheckBox.visible);
    panel.ItemCheck(4, 3, false);
    EXPECT_FALSE(net.net.Monitors->Item(3).checked);
    EXPECT_FALSE(panel.AllCheckBox.checked);
    panel.AllCheckBoxClick(true);
    EXPECT_TRUE(net.net.Monitors->Item(3).checked);

    // Alt+Down on the last monitor moves nothing and keeps it selected;
    // on the first it moves it down.
    panel.RowSelected(4, 3);
    panel.MoveRow(1);
    EXPECT_EQ(panel.CurrentRTIndex(), 3);
    EXPECT_EQ(net.net.Monitors->Item(3).PlotMode, "AngularGauge");
    // StripChart moves from row 1 to row 2 and the selection follows it, so a repeated key press
    // would go on moving the same monitor.
    panel.RowSelected(4, 1);
    panel.MoveRow(1);
    EXPECT_EQ(net.net.Monitors->Item(2).PlotMode, "StripChart");
    EXPECT_EQ(panel.CurrentRTIndex(), 2);

    // DeleteRT on the last of three selects row 2 afterwards; on the only
    // one it selects nothing.
    panel.RowSelected(4, 3);
    // The order is now Table, StripChart, AngularGauge. Deleting row 3 leaves two rows, and the
    // selection falls back to the new last one.
    panel.TestControlFunctions("DeleteRT");
    EXPECT_EQ(net.net.Monitors->Count(), 2);
    EXPECT_EQ(panel.CurrentRTIndex(), 2);
    // Removed directly in the network, behind the panel's back, so FillLiveMonitors has to run
    // before a row is selected. StripChart is then the only monitor.
    net.net.Monitors->Remove(1);
    panel.FillLiveMonitors();
    panel.RowSelected(4, 1);
    panel.TestControlFunctions("DeleteRT");
    EXPECT_EQ(panel.CurrentRTIndex(), 0);
    EXPECT_FALSE(panel.AllCheckBox.visible) << "an empty list hides the box";

    // Space steps through the tabs, from 5 back to 1.
    panel.EnterTab("PostRunTasks");
    panel.KeyDown(' ', false);
    EXPECT_EQ(panel.CurrentTabKey, "Nodes");
    EXPECT_TRUE(panel.GridVisible);
    // The second argument stands for the Ctrl key: this is Ctrl+T, which hides the grid shown
    // until now.
    panel.KeyDown('T', true);
    EXPECT_FALSE(panel.GridVisible);
}

TEST_F(PanelTest, ContextMenusPerTabAndRecentSetups) {
    twoUnits(1);
    // An open test is what brings in the entries for monitors and tasks; the same tab 4 is tried
    // without it further down.
    net.net.TCNTestOpen = true;
    panel.UpdateControls();
    // Reads the menu shown last, so it has to be called after ShowListMenu. A separator appears as
    // the key "Space".
    auto keys = [this] {
        std::string text;
        for (const PopupItem& item : ui.menus.back())
            text += item.key + " ";
        return text;
    };
    const std::string common = "Reload Open OpenFromIP Merge Space Export SaveAs Clear Space Copy "
                               "EditRuns Space OST ";
    struct Case {
        int16_t tab;
        bool monitorSelected;
        std::string menu;
    };
    net.net.Monitors->Add("Table");
    panel.FillLiveMonitors();
    const Case cases[] = {
        {1, false, common},
        {3, false, common},
        {4, false, "AddRT Space " + common},
        {4, true, "AddRT DeleteRT EditRT Space " + common},
        {5, false, "AddPR Space " + common},
    };
    for (const Case& c : cases) {
        // Row 0 clears the selection, which removes DeleteRT and EditRT from the menu of tab 4.
        panel.RowSelected(4, c.monitorSelected ? 1 : 0);
        panel.ShowListMenu(c.tab);
        EXPECT_EQ(keys(), c.menu) << "tab " << c.tab;
    }
    net.net.TCNTestOpen = false;
    panel.ShowListMenu(4);
    EXPECT_EQ(keys(), common) << "no setup open: no monitor entries";

    // No menu while streaming; Save As without a selected node shows no dialog.
    net.units["front"].streaming = net.units["rear"].streaming = true;
    // The count is taken first because menus keeps the earlier ones: a refused menu shows as an
    // unchanged size.
    const std::size_t shown = ui.menus.size();
    panel.ShowListMenu(1);
    EXPECT_EQ(ui.menus.size(), shown);
    panel.TestControlFunctions("SaveAs");
    EXPECT_TRUE(ui.fileRequests.empty());
    net.units["front"].streaming = net.units["rear"].streaming = false;

    // Entries 0 and 2 of the recent list: two files numbered 1 and 2;
    // picking 2 loads entry 2, which fails here and says so.
    ui.recentEntries = {"/a.yol", "", "/missing.yol", "", ""};
    // The queued answer is the key of the entry to pick. Empty entries get no line and no number,
    // so the second file shown is recentEntries[2].
    ui.menuAnswers = {"2"};
    panel.ShowListMenu(1);
    const auto& items = ui.menus.back();
    // Guards the indices below: size() is unsigned, so size() - 3 on a shorter menu would wrap
    // round to a huge index.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[items.size() - 3].key, "Recent");
    EXPECT_EQ(items[items.size() - 2].caption, "-1 /a.yol");
    EXPECT_EQ(items.back().key, "2");
    EXPECT_EQ(items.back().caption, "-2 /missing.yol");
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Cannot load /missing.yol");
    EXPECT_EQ(panel.CurrentTabKey, "Nodes");
}

TEST_F(PanelTest, PositionAndColumnWidthsRoundTrip) {
    std::array<std::vector<int32_t>, 6> widths;
    // Three widths for a list of seven columns: one to keep, one 0, and one above 32767, the
    // largest 16-bit signed value. The missing four come back as 0.
    widths[1] = {1500, 0, 40000};
    panel.RecordPosition({120, 240, 9000, 4000}, widths);
    // The rectangle goes in as left, top, width, height but is stored with width second, so index
    // 1 holds 9000 and not 240.
    EXPECT_EQ((ui.testControl[{"TCNPosition", 0}]), 120.0f);
    EXPECT_EQ((ui.testControl[{"TCNPosition", 1}]), 9000.0f) << "left, width, top, height";
    StoredPanelPosition p = panel.ShowPosition();
    EXPECT_EQ(p.left, 120);
    EXPECT_EQ(p.top, 240);
    EXPECT_EQ(p.width, 9000);
    EXPECT_EQ(p.height, 4000);
    ASSERT_EQ(p.columnWidths[1].size(), 7u);
    EXPECT_EQ(p.columnWidths[1][0], 1500);
    EXPECT_EQ(p.columnWidths[1][1], 0) << "a stored 0 keeps the column's width";
    EXPECT_EQ(p.columnWidths[1][2], 0) << "too wide for 16 bits: kept too";
    EXPECT_EQ(p.columnWidths[1][3], 0) << "absent";
    // A stored width of 0 comes back as no width, as if no position had been saved.
    ui.testControl[{"TCNPosition", 1}] = 0;
    EXPECT_FALSE(panel.ShowPosition().width);

    // The 1000 by 500 asked for is laid out as 3000 by 2000: the tab strip ends at 630 + 1370 =
    // 2000. The list starts 300 below the strip's top, at 930. The Edit button ends 100 short of
    // both edges, 2285 + 615 = 2900 and 1525 + 375 = 1900, and the other buttons step left by 665,
    // its width plus 50.
    const PanelLayout small = LayoutPanel(1000, 500, 630, 300);
    EXPECT_EQ(small.tabStrip, (TwipsRect{0, 630, 3000, 1370}));
    EXPECT_EQ(small.list, (TwipsRect{0, 930, 3000, 470}));
    EXPECT_EQ(small.editButton, (TwipsRect{2285, 1525, 615, 375}));
    EXPECT_EQ(small.delButton.left, 2285 - 665);
    EXPECT_EQ(small.addButton.left, 2285 - 2 * 665);
}

TEST_F(PanelTest, AChangedSetupFileIsOfferedForReloadOnce) {
    const std::string file = path("a.yol");
    WriteFile(file, "[Setup]\r\n");
    net.net.NumSetups = 1;
    auto doc = net.net.Xml(0);
    doc->INIfilename = file;
    // Stores the file's present time as the known one, so the first tick finds no difference and
    // asks nothing.
    doc->INIFileDateTime = FileDateTimeText(file);
    panel.FileChangeTimerTick();
    EXPECT_TRUE(ui.messages.empty());
    // The time is moved by hand, so the change does not depend on how finely the file system
    // records times or on how fast the test runs.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    ui.messageAnswers = {vbNo};
    panel.FileChangeTimerTick();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Reload Setup File");
    EXPECT_EQ(ui.messages[0].style, 20);
    panel.FileChangeTimerTick();
    EXPECT_EQ(ui.messages.size(), 1u) << "No takes the file as it is now";
    fs::remove(file);
    panel.FileChangeTimerTick();
    EXPECT_EQ(ui.messages.size(), 2u) << "a deleted file counts as changed";
    // With no setup loaded the tick asks nothing, although the document's file is still gone.
    net.net.NumSetups = 0;
    panel.FileChangeTimerTick();
    EXPECT_EQ(ui.messages.size(), 2u);
}

} // namespace
