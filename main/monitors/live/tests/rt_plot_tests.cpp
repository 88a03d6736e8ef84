// RTPlot and RTPlotsCollection as the panel, the setup files and scripts use
// them, with headless windows.
#include <filesystem>
#include <fstream>

#include "live_fixture.h"
#include "testcontrol/module_services.h"

namespace live_test {
namespace {

namespace fs = std::filesystem;

// The table sizes 5 and 4 are the defaults of TestHost, which only the two table kinds take over;
// the other kinds keep 0.
TEST_F(LiveMonitorTest, AddGivesEachKindItsTabSizesAndRefusesOtherWords) {
    struct Case {
        const char* kind;
        int16_t chansPerTab, rows, cols;
    } cases[] = {{"StripChart", 6, 0, 0}, {"QuvStripChart", 6, 0, 0}, {"Overlay", 4, 0, 0},
                 {"QuvOverlay", 4, 0, 0}, {"AngularGauge", 1, 0, 0},  {"QuvFFT", 1, 0, 0},
                 {"Table", 50, 5, 4},     {"TableAll", 50, 5, 4}};
    for (const Case& c : cases) {
        auto plot = plots.AddPlot(c.kind);
        ASSERT_TRUE(plot) << c.kind;
        EXPECT_EQ(plot->PlotMode, c.kind);
        EXPECT_EQ(plot->ChansPerTab, c.chansPerTab) << c.kind;
        EXPECT_EQ(plot->TableRows, c.rows) << c.kind;
        EXPECT_EQ(plot->TableCols, c.cols) << c.kind;
        EXPECT_TRUE(plot->ShowMaxMin && plot->LogScale && plot->TraceVisible);
        EXPECT_EQ(plot->WidthInSeconds, 30);
    }
    // Kept so that the refused words can be shown to leave the current monitor alone. Kinds must
    // match exactly, in case and spacing.
    auto last = plots.CurPlot();
    for (const char* word : {"stripchart", "None", "", "Strip Chart"})
        EXPECT_EQ(plots.AddPlot(word), nullptr) << word;
    EXPECT_EQ(plots.Count(), 8);
    EXPECT_EQ(plots.CurPlot(), last);
    EXPECT_EQ(plots.AddPlot("XYPlot")->Key, "RTPlot9"); // refusals raised no counter
}

TEST_F(LiveMonitorTest, KeysAreNeverReusedWhileCaptionsFollowTheCount) {
    for (int i = 0; i < 3; ++i)
        plots.AddPlot("StripChart");
    // Holding the pointer keeps the monitor alive after its removal, so its window can still be
    // checked.
    auto first = plots.Plot(vb::Variant(1));
    first->Show();
    plots.Remove(1);
    EXPECT_EQ(first->Window(), nullptr); // its window went with it
    auto next = plots.AddPlot("Overlay");
    // Two monitors are left when this one is added. The key comes from a counter that has already
    // given out 1 to 3, the caption from the new count of three, so their numbers part here.
    EXPECT_EQ(next->Key, "RTPlot4");
    EXPECT_EQ(next->Caption, "Monitor #3");
    EXPECT_EQ(plots.Plot(vb::Variant(std::string("RTPlot4"))), next);
    plots.Remove(3);
    EXPECT_EQ(plots.CurPlot(), next); // the latest Add, though removed
    // Only positions 1 and 2 are left. A position past the end and the key of a removed monitor
    // both throw, rather than being ignored.
    EXPECT_THROW(plots.Remove(3), vb::Error);
    EXPECT_THROW(plots.RemovePlot(vb::Variant(std::string("RTPlot1"))), vb::Error);
    EXPECT_EQ(plots.Count(), 2);
    // Moves keep keys with their monitors; nothing happens at the ends.
    auto second = plots.Plot(vb::Variant(2));
    // The second argument is a step, not a target. Position 2 is the last, so a step of 1 changes
    // nothing, while the step of -1 below swaps the two monitors.
    plots.Move(2, 1);
    EXPECT_EQ(plots.Plot(vb::Variant(2)), second);
    plots.Move(2, -1);
    EXPECT_EQ(plots.Plot(vb::Variant(1)), second);
    EXPECT_EQ(plots.Plot(vb::Variant(second->Key)), second);
}

TEST_F(LiveMonitorTest, SettersStoreWhatTheMonitorCanUse) {
    auto plot = plots.AddPlot("StripChart");
    // A tab holds at least one channel, so 0 and negative numbers become 1.
    for (auto [asked, kept] : {std::pair{0, 1}, {-3, 1}, {7, 7}}) {
        plot->setChansPerTab(int16_t(asked));
        EXPECT_EQ(plot->ChansPerTab, kept);
    }
    host.rows = 12;
    // Zero stands for the host's own setting, read at the time of the call: 12 rather than the 5
    // it had when the monitor was added. A positive number, as for the columns below, is stored as
    // it is.
    plot->setTableRows(0);
    EXPECT_EQ(plot->TableRows, 12);
    plot->setTableCols(3);
    EXPECT_EQ(plot->TableCols, 3);
    auto a = plot->RTChans->Add(chan(1)), b = plot->RTChans->Add(chan(2));
    // Each name is followed by a space, the last one too.
    EXPECT_EQ(plot->ChannelList(), "c1 c2 ");
}

TEST_F(LiveMonitorTest, WindowGeometryIsStoredInTwipsAndAppliedOnTheFirstShowOnly) {
    auto plot = plots.AddPlot("StripChart");
    EXPECT_FALSE(plot->Visible()); // never shown: nothing to do, nothing fails
    plot->Hide();
    plot->Reset();
    plot->LoadControls();
    EXPECT_EQ(plot->Window(), nullptr);
    // Hide, Reset and LoadControls do nothing without a window, but new data needs one to go to,
    // so this call throws.
    EXPECT_THROW(plot->ShowNewData(1), vb::Error);
    // Past 32767 twips, as on a second screen.
    plot->Left = 40000;
    plot->Top = 300;
    plot->Width = 6000;
    plot->Height = 4000;
    plot->Show();
    // The reference stays good through the Hide and Show below, because hiding keeps the window.
    MonitorWindowHooks& window = *plot->Window();
    TwipsRect placed = window.Geometry();
    EXPECT_EQ(placed.Left, 40000);
    EXPECT_EQ(placed.Height, 4000);
    // The user moves it: a visible window answers with where it is now,
    // whole twips, halves to even.
    window.SetGeometry({1234.5, 1235.5, 5000.4, 3999.6});
    // The capitalised fields hold the stored place, while these methods ask the window as long as
    // it is visible. 1234.5 goes down to 1234 and 1235.5 up to 1236, both even.
    EXPECT_EQ(plot->left(), 1234);
    EXPECT_EQ(plot->top(), 1236);
    EXPECT_EQ(plot->width(), 5000);
    EXPECT_EQ(plot->height(), 4000);
    plot->Hide();
    window.SetGeometry({1, 1, 1, 1});
    EXPECT_EQ(plot->left(), 1234); // hidden: what was recorded when it hid
    plot->Show();
    // The monitor had recorded 1234 when it hid. Showing it again does not put that back, so the
    // window keeps the 1 it was given meanwhile.
    EXPECT_EQ(window.Geometry().Left, 1); // later shows leave it where it is
    // A stored size of 0 leaves a new window at its default place.
    auto other = plots.AddPlot("Overlay");
    other->Left = 500;
    other->Show();
    // With width and height still 0 the stored place is ignored as a whole, even the Left of 500.
    EXPECT_EQ(other->Window()->Geometry().Left, 0);
}

TEST_F(LiveMonitorTest, AnAllChannelTableFollowsTheTicksAtEveryShow) {
    auto table = plots.AddPlot("TableAll");
    table->Show();
    // The list was empty until Show filled it from the ticked channels; the fixture ticks all
    // eight.
    EXPECT_EQ(table->RTChans->Count(), 8);
    // Unticking alone does not alter the table. The list is made anew at Show, hence the Hide and
    // Show that follow.
    net.TotalChans->Item(3)->setChecked(false);
    table->Hide();
    table->Show();
    EXPECT_EQ(table->ChannelList(), "c1 c2 c4 c5 c6 c7 c8 ");
    // The window's displays were rebuilt for the new list.
    EXPECT_EQ(path(*table).Layout().Channels.size(), 7u);
}

TEST_F(LiveMonitorTest, ClearClosesEveryWindow) {
    // The count lives in the test and is held by reference, since the windows are gone by the time
    // it is read.
    struct CountingWindow : HeadlessMonitorWindow {
        CountingWindow(RTPlot& owner, int& unloads) : HeadlessMonitorWindow(owner), n(unloads) {}
        void Unload() override { ++n; }
        int& n;
    };
    int unloads = 0;
    // The factory has to be replaced before the first Show, because that is when a monitor makes
    // its window.
    plots.setWindowFactory(
        [&unloads](RTPlot& owner) { return std::make_unique<CountingWindow>(owner, unloads); });
    for (const char* kind : {"StripChart", "Table", "XYPlot"})
        plots.AddPlot(kind)->Show();
    plots.AddPlot("Overlay"); // never shown: no window
    plots.Clear();
    EXPECT_EQ(unloads, 3);
    EXPECT_EQ(plots.Count(), 0);
}

TEST_F(LiveMonitorTest, MonitorsComeBackFromASavedSetupWithTheirWindowsPlaces) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("tz_live_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path corpus = fs::path(TZ_SOURCE_DIR) / "main/testcontrol/tests/corpus/ruxa_network.tcn";
    fs::copy_file(corpus, dir / "net.tcn", fs::copy_options::overwrite_existing);
    testcontrol::fakes::FakeNetwork first;
    RTPlotsCollection saved;
    // The network and its monitors must know each other before LoadSetup, which fills the
    // collection along with the network.
    first.net.Monitors = &saved;
    saved.setNetwork(&first.net);
    ASSERT_TRUE(first.net.LoadSetup((dir / "net.tcn").string()));
    ASSERT_EQ(saved.Count(), 3);
    auto strip = saved.Plot(vb::Variant(1));
    EXPECT_EQ(strip->Caption, "Monitor #1");
    EXPECT_EQ(strip->ChannelList(), "Strain_A Load_1 ");
    // A visible window is saved where it is now, past 32767 twips too.
    strip->Show();
    strip->Window()->SetGeometry({70000, 33000.5, 9000, 6000});
    strip->RTChans->Item(2)->FSMax = 75;
    ASSERT_TRUE(first.net.SaveSetup((dir / "saved.tcn").string()));
    std::string text = testcontrol::ReadTextFile((dir / "saved.tcn").string());
    // The place is written as a plain whole number, and the lines of the file end in CR LF.
    EXPECT_NE(text.find("Left=70000\r\n"), std::string::npos);

    // A second network with its own collection makes sure that what is checked below came from the
    // file and not from objects still in memory.
    testcontrol::fakes::FakeNetwork second;
    RTPlotsCollection loaded;
    second.net.Monitors = &loaded;
    loaded.setNetwork(&second.net);
    ASSERT_TRUE(second.net.LoadSetup((dir / "saved.tcn").string()));
    ASSERT_EQ(loaded.Count(), 3);
    auto again = loaded.Plot(vb::Variant(1));
    EXPECT_EQ(again->PlotMode, "StripChart");
    // The fields are read here because the monitor has no window yet. Top was 33000.5 and became
    // 33000, the even neighbour.
    EXPECT_EQ(again->Left, 70000);
    EXPECT_EQ(again->Top, 33000);
    EXPECT_EQ(again->Width, 9000);
    EXPECT_EQ(again->RTChans->Item(2)->FSMax, 75);
    EXPECT_TRUE(again->checked);
    EXPECT_EQ(again->WidthInSeconds, strip->WidthInSeconds);
    EXPECT_TRUE(loaded.Plot(vb::Variant(2))->TraceVisible);
    // Only this first Show carries the loaded place over to a window, which it can do because the
    // saved size is not 0.
    again->Show();
    EXPECT_EQ(again->Window()->Geometry().Left, 70000);
    // The fixture clears only the monitors of its own network, so these two collections are
    // emptied here.
    saved.Clear();
    loaded.Clear();
    fs::remove_all(dir);
}

} // namespace
} // namespace live_test
