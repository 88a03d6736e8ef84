// The hand-held display's model against logging fake units: its buttons by
// the unit's status, the commands PREVIEW and RECORD send, the memory field,
// the alarm sound, the live data of its pages and the channel pick frame.
#include "handheld_fixture.h"

using namespace handheld_test;

TEST_F(HandHeldModel, RunButtonsFollowTheUnitsStatus) {
    struct Row {
        int16_t status;
        bool recordLit, recordOn, previewLit, previewOn, setupOn;
    };
    const Row rows[] = {
        {-1, false, false, false, false, false}, {0, false, false, false, false, true},
        {1, false, true, false, true, true},     {2, false, true, false, true, true},
        {3, true, true, false, false, false},    {4, false, true, true, true, false}};
    for (const Row& r : rows) {
        unit().status = r.status;
        display.updateStatus(1);
        EXPECT_EQ(display.Buttons[9].Running, r.recordLit) << r.status;
        EXPECT_EQ(display.Buttons[9].Enabled, r.recordOn) << r.status;
        EXPECT_EQ(display.Buttons[8].Running, r.previewLit) << r.status;
        EXPECT_EQ(display.Buttons[8].Enabled, r.previewOn) << r.status;
        EXPECT_EQ(display.Buttons[6].Enabled, r.setupOn) << r.status;
        EXPECT_EQ(display.EditAlarmsEnabled, r.setupOn) << r.status;
        EXPECT_EQ(display.EditRunsEnabled, r.setupOn) << r.status;
    }
    // A passing state leaves them as they were (here: previewing).
    for (int16_t passing : {-2, -3, -4}) {
        unit().status = passing;
        display.updateStatus(1);
        EXPECT_TRUE(display.Buttons[8].Running) << passing;
        EXPECT_FALSE(display.Buttons[6].Enabled) << passing;
    }
    // No such node: nothing changes and nothing fails.
    const int32_t count = display.StatusCount;
    display.updateStatus(0);
    display.updateStatus(5);
    EXPECT_EQ(display.StatusCount, count);
}

TEST_F(HandHeldModel, PreviewAndRecordSendTheCommandsOfTheStatus) {
    hhd.Show();
    display.LoadRunDescriptions();
    struct Row {
        const char* what;
        int16_t status;
        bool streaming;
        int button; // 8 PREVIEW, 9 RECORD
        bool useDescription;
        const char* log;
        int prompts;
        bool deferred;
    };
    const Row rows[] = {
        {"preview when initialised", 1, false, 8, false,
         "U1.SetBaseTime U1.StartStream U1.TestPreview ", 0, false},
        {"preview while previewing stops it", 4, true, 8, false, "U1.StopStream U1.TestStop ", 0,
         false},
        {"preview when stopped", 2, false, 8, false, "", 0, false},
        {"record when initialised", 1, false, 9, false, "U1.StartStream ", 1, false},
        {"record while previewing: no new time base", 4, true, 9, false, "", 1, false},
        {"record with a selected description", 4, true, 9, true,
         "U1.TestStop U1.TestStart(Road test,0) ", 0, false},
        {"record while recording stops it", 3, true, 9, false, "U1.TestStop ", 0, true},
        {"record when stopped", 2, false, 9, false, "", 0, false},
    };
    net.Module.AddRunDescription("Road test");
    display.LoadRunDescriptions();
    for (const Row& r : rows) {
        unit().status = r.status;
        unit().streaming = r.streaming;
        display.updateStatus(1);
        hhd.SetCheckOption(1, r.useDescription);
        display.RunListSelect(r.useDescription ? 0 : -1);
        f.takeLog();
        ui.runPrompts = 0;
        ui.pendingTimer = nullptr;
        const int states = panel.states;
        display.ButtonClick(r.button);
        EXPECT_EQ(f.takeLog(), r.log) << r.what;
        EXPECT_EQ(ui.runPrompts, r.prompts) << r.what;
        EXPECT_EQ(bool(ui.pendingTimer), r.deferred) << r.what;
        if (r.deferred) {
            EXPECT_EQ(ui.timerMs, 100);
        }
        EXPECT_EQ(panel.states, states + 1) << r.what; // the hidden panel follows
    }
    // With the option on but no entry chosen, RECORD opens the prompt.
    unit().status = 1;
    unit().streaming = true;
    hhd.SetCheckOption(1, true);
    display.RunListSelect(-1);
    ui.runPrompts = 0;
    display.ButtonClick(9);
    EXPECT_EQ(ui.runPrompts, 1);
    // A disabled button does nothing.
    unit().status = 3;
    display.updateStatus(1);
    f.takeLog();
    display.ButtonClick(8);
    EXPECT_EQ(f.takeLog(), "");
}

TEST_F(HandHeldModel, TheMemoryFieldAndItsWarnings) {
    struct Row {
        const char* what;
        double ramUsed, ramTotal, cardUsed, cardTotal;
        bool unreadable;
        int16_t option;
        const char* caption;
        bool warning;
    };
    const Row rows[] = {
        {"60 % with the 50 % warning", 600, 1000, 0, 0, false, 9, "60.0%", true},
        {"60 % with only the 25 % warning", 600, 1000, 0, 0, false, 8, "60.0%", false},
        {"exactly 95.0 %", 950, 1000, 0, 0, false, 6, "95.0%", false},
        {"95.1 %", 951, 1000, 0, 0, false, 6, "95.1%", true},
        {"the fuller card counts", 100, 1000, 80, 100, false, 8, "80.0%", true},
        {"a fuller memory counts", 920, 1000, 10, 100, false, 7, "92.0%", true},
        {"no RAM total yet", 500, 0, 0, 0, false, 9, "---", false},
        {"unreadable figures", 0, 0, 0, 0, true, 9, "---", false},
        {"unreadable RAM, a card that reads", 0, 0, 30, 100, true, 9, "30.0%", false},
    };
    for (const Row& r : rows) {
        figures = {r.ramUsed, r.ramTotal, r.cardUsed, r.cardTotal, r.unreadable, "", 7};
        for (int16_t i = 6; i <= 9; ++i)
            hhd.SetCheckOption(i, i == r.option);
        display.updateStatus(1);
        const ButtonState& memory = display.Buttons[10];
        EXPECT_EQ(memory.Caption, r.caption) << r.what;
        EXPECT_EQ(memory.BackColor, r.warning ? kRed : kBlack) << r.what;
        const uint32_t first = memory.FontColor.value_or(12345);
        display.updateStatus(1);
        const uint32_t second = memory.FontColor.value_or(12345);
        if (r.warning) {
            // Black and white in turn from one status update to the next.
            EXPECT_NE(first, second) << r.what;
            EXPECT_EQ(display.StatusCount % 2 != 0 ? kBlack : kWhite, second) << r.what;
        } else {
            EXPECT_EQ(first, kWhite) << r.what;
            EXPECT_EQ(second, kWhite) << r.what;
        }
    }
}

TEST_F(HandHeldModel, RunNumberAndElapsedTime) {
    const std::pair<const char*, const char*> times[] = {{"00:12:03", "[00:12:03]"}, {"", ""}};
    for (auto [time, caption] : times) {
        figures.runTime = time;
        display.updateStatus(1);
        EXPECT_EQ(display.Buttons[12].Caption, caption);
        EXPECT_EQ(display.Buttons[11].Caption, "7");
    }
    EXPECT_EQ(display.Buttons[11].XLabel, "Run #");
}

TEST_F(HandHeldModel, TheAlarmSoundsAtMostOnceASecond) {
    auto load = channel("Load", -10, 10);
    bind(20, load);
    hhd.SetCheckOption(3, true);
    hhd.Show();
    // Ticks of updates that each bring one sample in alarm, and the sounds
    // played after each.
    const std::pair<uint32_t, int> updates[] = {
        {200000, 1}, // LastAlarmSound 0: at once
        {200400, 1}, // 400 ms later: quiet
        {201000, 1}, // 1000 ms after the sound: still quiet
        {201001, 2}, // 1001 ms: again
    };
    for (auto [at, plays] : updates) {
        load->AddXYPair(0, 50, at / 1000.0);
        update(at);
        EXPECT_EQ(sound.plays, plays) << at;
    }
    EXPECT_EQ(sound.bytes, AlarmWave().size());
    EXPECT_EQ(display.Gauges[1].Color, kRed);
    // Unticking "Audible Alarms" silences the next update.
    display.OptionsItemCheck(3, false);
    EXPECT_EQ(hhd.CheckValue(3), 0);
    load->AddXYPair(0, 50, 210);
    update(210000);
    EXPECT_EQ(sound.plays, 2);
    // A sample back in limits after an alarm is yellow.
    load->AddXYPair(0, 1, 211);
    update(211000);
    EXPECT_EQ(display.Gauges[1].Color, kYellow);
    EXPECT_EQ(display.Gauges[1].Position, 1);
}

TEST_F(HandHeldModel, AnnunciatorsRefreshTwiceASecondButNoAlarmIsMissed) {
    auto strain = channel("Strain", -10, 10);
    bind(1, strain);
    hhd.SetCheckOption(3, true);
    hhd.Show();
    EXPECT_EQ(display.Annunciators[1].ChanName, "Strain   ");
    EXPECT_FALSE(display.Annunciators[1].Data);
    strain->AddXYPair(0, 1.5, 1);
    update(300000); // a full refresh: the newest sample
    ASSERT_TRUE(display.Annunciators[1].Data);
    EXPECT_EQ(*display.Annunciators[1].Data, 1.5);
    EXPECT_EQ(display.Annunciators[1].Color, kGreen);
    // 500 ms later is not a full refresh: the values wait, but the alarm in
    // between still sounds.
    strain->AddXYPair(0, 50, 2);
    strain->AddXYPair(0, 2.5, 3);
    update(300500);
    EXPECT_FALSE(display.FullRefresh);
    EXPECT_EQ(*display.Annunciators[1].Data, 1.5);
    EXPECT_EQ(sound.plays, 1);
    // 501 ms after the last full refresh is one.
    strain->AddXYPair(0, 3.5, 4);
    update(300501);
    EXPECT_TRUE(display.FullRefresh);
    EXPECT_EQ(*display.Annunciators[1].Data, 3.5);
    EXPECT_EQ(display.Annunciators[1].Color, kYellow); // it has been in alarm
}

TEST_F(HandHeldModel, EachTraceSlotDrawsItsOwnTrace) {
    auto a = channel("A"), b = channel("B");
    bind(15, a);
    bind(16, b);
    hhd.Show();
    // Slot 14 is empty: the chart has no title and the range 0 to 1.
    EXPECT_EQ(strip.title, "");
    EXPECT_EQ(strip.max, 1);
    a->AddXYPair(0, 1, 10.0);
    b->AddXYPair(0, 2, 10.0);
    update(400000); // the first update starts at the newest samples
    a->AddXYPair(0, 3, 10.4);
    b->AddXYPair(0, 500, 10.4);
    strip.log.clear();
    update(400001);
    EXPECT_EQ(strip.drawn(), (std::vector<std::string>{"x=10.4", "t1=3", "c1=65280", "x=10.4",
                                                       "t2=500", "c2=255"}));
    // After 10.4, 9.5 + 1 is not below it: no clearing; 9.3 clears first.
    a->AddXYPair(0, 4, 9.5);
    a->AddXYPair(0, 5, 10.4);
    a->AddXYPair(0, 6, 9.3);
    strip.log.clear();
    update(400002);
    EXPECT_EQ(strip.drawn(),
              (std::vector<std::string>{"x=9.5", "t1=4", "c1=65280", "x=10.4", "t1=5", "c1=65280",
                                        "clear", "x=9.3", "t1=6", "c1=65280"}));
    // Pan mode follows the option; min and max strokes need both options.
    hhd.SetCheckOption(4, true);
    ui.options["MaxMinStream"] = true;
    a->AddXYPair(0, 6, 9.4, 5.5, 6.5);
    strip.log.clear();
    update(400003);
    EXPECT_EQ(strip.log, (std::vector<std::string>{"pan 2", "x=9.4", "t1=6", "c1=65280", "t1=5.5",
                                                   "t1=6.5", "t1=6"}));
    hhd.HandHeld().ShowMaxMin = false;
    a->AddXYPair(0, 7, 9.5);
    strip.log.clear();
    update(400004);
    EXPECT_EQ(strip.drawn(), (std::vector<std::string>{"x=9.5", "t1=7", "c1=65280"}));
}

TEST_F(HandHeldModel, UpdatesStartAtTheNewestSampleWhenShownOrAfterBeingHidden) {
    auto a = channel("A");
    bind(14, a);
    bind(15, channel("Silent")); // in use, no samples yet
    for (int k = 1; k <= 5; ++k)
        a->AddXYPair(0, k, k);
    hhd.Show();
    EXPECT_EQ(strip.title, "A");
    strip.log.clear();
    update(500000);
    EXPECT_EQ(strip.drawn(), (std::vector<std::string>{"x=5", "t0=5", "c0=65280"}));
    view.visible = false; // hidden: nothing drawn
    a->AddXYPair(0, 6, 6);
    strip.log.clear();
    update(500001);
    EXPECT_TRUE(strip.drawn().empty());
    EXPECT_FALSE(display.SampleIndexesValid);
    view.visible = true;
    a->AddXYPair(0, 7, 7);
    update(500002);
    EXPECT_EQ(strip.drawn(), (std::vector<std::string>{"x=7", "t0=7", "c0=65280"}));
    // More samples than the live buffer keeps: only those it still holds.
    for (int k = 8; k <= 2100; ++k)
        a->AddXYPair(0, k, k);
    strip.log.clear();
    update(500003);
    const std::vector<std::string> drawn = strip.drawn();
    ASSERT_EQ(drawn.size(), 3000u);
    EXPECT_EQ(drawn.front(), "x=1101");
    EXPECT_EQ(drawn[drawn.size() - 3], "x=2100");
}

TEST_F(HandHeldModel, APickBindsSlot3) {
    auto load = channel("Load");
    auto strain = channel("Strain");
    channel("Strain"); // a second channel of that name
    // The lists were filled when the display opened, before these channels
    // came: opening the frame fills them again.
    EXPECT_EQ(display.PickEntries, (std::vector<std::string>{"None"}));
    display.AnnunciatorLeftClick(3);
    ASSERT_EQ(display.PickEntries, (std::vector<std::string>{"None", "Load", "Strain", "Strain"}));
    EXPECT_TRUE(display.PickFrameVisible);
    EXPECT_EQ(display.EditSlot, 3);
    EXPECT_EQ(display.PickSelected, 0); // an empty slot: "None"
    display.PickClick(2);
    EXPECT_FALSE(display.PickFrameVisible);
    EXPECT_FALSE(display.HighlightVisible);
    auto slot = hhd.RTChans().Item(3);
    EXPECT_EQ(slot->SourceChan(), strain);
    EXPECT_EQ(slot->ChanName, "Strain");
    EXPECT_EQ(slot->FSMax, 1000);
    EXPECT_EQ(display.Annunciators[3].ChanName, "Strain   ");
    // Opened again, the later channel of the slot's name is preselected.
    display.AnnunciatorLeftClick(3);
    EXPECT_EQ(display.PickSelected, 3);
    // The network changes while the frame is open: the entries are refilled
    // and the stale choice binds nothing.
    net.TotalChans->Remove(1);
    display.PickClick(1);
    EXPECT_EQ(slot->SourceChan(), strain);
    EXPECT_TRUE(display.PickFrameVisible);
    EXPECT_EQ(display.PickEntries, (std::vector<std::string>{"None", "Strain", "Strain"}));
    display.PickClick(1);
    EXPECT_EQ(slot->SourceChan(), strain);
    EXPECT_FALSE(display.PickFrameVisible);
    // "None" takes the slot out of use.
    display.AnnunciatorLeftClick(3);
    display.PickClick(0);
    EXPECT_EQ(slot->ChanName, "");
    EXPECT_EQ(slot->Units, "");
    EXPECT_EQ(slot->FSMin, 0);
    EXPECT_EQ(slot->FSMax, 1);
    EXPECT_FALSE(display.Annunciators[3].Data);
    EXPECT_EQ(display.Annunciators[3].ChanName, "   ");
    (void)load;
}

TEST_F(HandHeldModel, ThePickFrameOpensBesideTheTouchedDisplay) {
    hhd.Show();
    const float pw = display.Layout.page.width;
    struct Row {
        const char* what;
        int page;
        std::function<void()> touch;
        int slot;
        float left;
    };
    const Row rows[] = {
        {"annunciator 3", 1, [&] { display.AnnunciatorLeftClick(3); }, 3, 0.55f * pw},
        {"annunciator 8", 1, [&] { display.AnnunciatorLeftClick(8); }, 8, 0.05f * pw},
        {"annunciator 12 on page 2", 2, [&] { display.AnnunciatorLeftClick(12); }, 12, 0.05f * pw},
        {"gauge 2", 4, [&] { display.GaugeLeftClick(2); }, 21, 0.55f * pw},
        {"gauge 5", 4, [&] { display.GaugeLeftClick(5); }, 24, 0.05f * pw},
        {"the strip chart", 3, [&] { display.StripMouseDown(1); }, 14, 0.55f * pw},
    };
    for (const Row& r : rows) {
        display.ButtonClick(r.page); // DIGI 1, DIGI 2, TRACE, GAUGE
        r.touch();
        EXPECT_TRUE(display.PickFrameVisible) << r.what;
        EXPECT_EQ(display.EditSlot, r.slot) << r.what;
        EXPECT_FLOAT_EQ(display.PickPlace.frame.left, r.left) << r.what;
        EXPECT_EQ(display.PickPage, PageOfSlot(r.slot)) << r.what;
        display.CancelClick();
        EXPECT_FALSE(display.PickFrameVisible) << r.what;
    }
    // A gauge touched on another page, the right button, CONFIG: nothing.
    display.ButtonClick(5);
    display.AnnunciatorLeftClick(1);
    display.GaugeLeftClick(1);
    display.ButtonClick(3);
    display.StripMouseDown(2);
    EXPECT_FALSE(display.PickFrameVisible);
}

TEST_F(HandHeldModel, ExitHidesTheWindowAndTheRunGoesOn) {
    hhd.Show();
    unit().status = 3;
    unit().streaming = true;
    display.updateStatus(1);
    f.takeLog();
    display.ButtonClick(7);
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(hhd.Visible());
    EXPECT_EQ(f.takeLog(), ""); // neither the run nor the stream is stopped
    // Closed by the user it only hides; by the program it goes.
    hhd.Show();
    EXPECT_TRUE(display.QueryUnload(0));
    EXPECT_FALSE(view.visible);
    hhd.Show();
    EXPECT_FALSE(display.QueryUnload(1));
    EXPECT_FALSE(view.visible);
}
