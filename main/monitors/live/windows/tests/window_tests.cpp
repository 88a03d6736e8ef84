// The live-monitor window as a user works it: the displays each kind builds,
// the space bar, the E key, the right button, the close box, and live data
// drawn on its plots, gauges and cells. The monitors and their data path are
// the real ones; the units behind the network are the logging drivers.
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <tuple>

#include "displays/angular_gauge.h"
#include "displays/live_plot.h"
#include "displays/twips.h"
#include "fake_drivers.h"
#include "monitor_test.h"
#include "monitors/live/rt_plot.h"
#include "monitorwindows/annunciator_cells.h"
#include "monitorwindows/frm_rt_plot.h"
#include "monitorwindows/monitor_room.h"
#include "monitorwindows/option_dialogs.h"

using namespace monitors;

namespace {

// The program's services: a tick count the test sets, the workspace's
// "MaxMinStream", and the failures of the fan-out.
struct ClockHost : LiveMonitorHost {
    uint32_t TickCount() override { return now; }
    bool MaxMinStream() override { return maxMinStream; }
    int16_t TableRows() override { return 25; }
    int16_t TableCols() override { return 2; }
    void MonitorFailed(const std::string& caption, const std::string& error) override {
        failures.push_back(caption + ": " + error);
    }
    uint32_t now = 100000;
    bool maxMinStream = false;
    std::vector<std::string> failures;
};

} // namespace

class MonitorWindowTest : public monitor_test::MonitorTest {
  protected:
    void SetUp() override {
        MonitorTest::SetUp();
        fake.add("unit1", testcontrol::fcruxa, 1);
        fake.net.Monitors = &plots;
        plots.setNetwork(&fake.net);
        plots.setHost(&clock);
    }
    void TearDown() override {
        plots.Clear();
        MonitorTest::TearDown();
    }
    void streaming(bool on) { fake.units["unit1"].streaming = on; }
    RTPlot& add(const std::string& kind, int channels) {
        RTPlot& plot = *plots.AddPlot(kind);
        for (int i = 1; i <= channels; ++i) {
            auto chan = networkChannel(kind + std::to_string(i), -float(10 * i), float(10 * i));
            // Ticked in the panel's input list, where "TableAll" takes its channels.
            chan->setChecked(true);
            plot.RTChans->Add(fake.net.TotalChans->Add(chan));
        }
        return plot;
    }
    frmRTPlot& show(RTPlot& plot) {
        plot.Show();
        frmRTPlot* form = static_cast<MonitorWindow*>(plot.Window())->form();
        form->resize(displays::TwipsToPixels(9000, form), displays::TwipsToPixels(6000, form));
        QApplication::processEvents();
        return *form;
    }
    // The network's notification of new real-time samples.
    void notify() {
        fake.net.CurrentChanIndex = 0;
        fake.net.CurrentNodeIndex = 1;
        for (int32_t i = 1; i <= plots.Count(); ++i)
            plots.ShowNewData(i, 1);
    }
    static std::vector<double> ys(const displays::LivePlot& plot, int trace = 0) {
        std::vector<double> values;
        const displays::TraceBuffer& data = plot.model().Trace(trace).Data;
        for (std::size_t i = 0; i < data.size(); ++i)
            values.push_back(data.y(i));
        return values;
    }

    testcontrol::fakes::FakeNetwork fake;
    ClockHost clock;
    RTPlotsCollection plots;
    // The windows and option dialogs as the program installs them.
    MonitorWindowsInstallation installed{plots, nullptr, nullptr};
    MonitorOptionWindows& options = installed.options();
};

TEST_F(MonitorWindowTest, EachKindOpensWithItsOwnDisplays) {
    struct Case {
        const char* kind;
        std::size_t rt, ov, an, ang;
        bool xy;
        int tabs;
    };
    // Six channels with the kinds' own channels per tab (6, 4, 50, 1) and
    // tables of 25 rows x 2 columns.
    const Case cases[] = {
        {"StripChart", 6, 0, 0, 0, false, 1},  {"QuvStripChart", 6, 0, 0, 0, false, 1},
        {"Overlay", 0, 2, 0, 0, false, 2},     {"QuvOverlay", 0, 2, 0, 0, false, 2},
        {"QuvFFT", 0, 6, 0, 0, false, 6},      {"XYPlot", 0, 0, 0, 0, true, 0},
        {"QuvXYPlot", 0, 0, 0, 0, true, 0},    {"AngularGauge", 0, 0, 0, 6, false, 0},
        {"Annunciator", 0, 0, 6, 0, false, 0}, {"Table", 0, 0, 6, 0, false, 1},
        {"TableAll", 0, 0, 6, 0, false, 1},
    };
    for (const Case& c : cases) {
        RTPlot& plot = add(c.kind, 6);
        frmRTPlot& form = show(plot);
        EXPECT_TRUE(form.IsVisible()) << c.kind;
        EXPECT_EQ(form.windowTitle().toStdString(), plot.Caption) << c.kind;
        EXPECT_EQ(form.rt.size() - 1, c.rt) << c.kind;
        EXPECT_EQ(form.ov.size() - 1, c.ov) << c.kind;
        EXPECT_EQ(form.an.size() - 1, c.an) << c.kind;
        EXPECT_EQ(form.ang.size() - 1, c.ang) << c.kind;
        EXPECT_EQ(form.xy != nullptr && form.xy->isVisible(), c.xy) << c.kind;
        EXPECT_EQ(form.TabStrip1->count(), c.tabs) << c.kind;
        EXPECT_EQ(form.TabStrip1->isVisible(), c.tabs > 0) << c.kind;
        plots.Clear();
        fake.net.TotalChans->Clear();
    }
    // A monitor without channels opens an empty window.
    RTPlot& empty = *plots.AddPlot("StripChart");
    frmRTPlot& form = show(empty);
    EXPECT_EQ(form.model().TabCount, 0);
    EXPECT_FALSE(form.TabStrip1->isVisible());
    EXPECT_EQ(form.rt.size(), 1u);
}

TEST_F(MonitorWindowTest, SpaceBarStepsThroughTheTabsAndClicksEnterThem) {
    RTPlot& plot = add("StripChart", 8);
    frmRTPlot& form = show(plot);
    ASSERT_EQ(form.TabStrip1->count(), 2);
    EXPECT_EQ(form.TabStrip1->tabText(0), "1-6");
    EXPECT_EQ(form.TabStrip1->tabText(1), "7-8");
    EXPECT_TRUE(form.contain[1]->isVisible());
    EXPECT_FALSE(form.contain[2]->isVisible());
    // The six plots of tab 1 share its height, stacked.
    EXPECT_EQ(form.rt[2]->y(), form.rt[1]->y() + form.rt[1]->height());
    EXPECT_EQ(form.rt[1]->width(), form.contain[1]->width());

    QTest::keyClick(&form, Qt::Key_Space);
    EXPECT_EQ(form.model().CurrentTab, 2);
    EXPECT_TRUE(form.contain[2]->isVisible());
    EXPECT_FALSE(form.contain[1]->isVisible());
    EXPECT_EQ(form.TabStrip1->currentIndex(), 1);
    QTest::keyClick(&form, Qt::Key_Space);
    EXPECT_EQ(form.model().CurrentTab, 1) << "past the last tab comes the first";

    form.TabStrip1->setCurrentIndex(1);
    EXPECT_EQ(form.model().CurrentTab, 2);
    EXPECT_TRUE(form.contain[2]->isVisible());
    EXPECT_FALSE(form.model().Configuring);

    // The Quv strip chart keeps its tab on the space bar.
    RTPlot& quv = add("QuvStripChart", 8);
    frmRTPlot& quvForm = show(quv);
    QTest::keyClick(&quvForm, Qt::Key_Space);
    EXPECT_EQ(quvForm.model().CurrentTab, 1);
}

TEST_F(MonitorWindowTest, ResetWhileStreamingClearsThePlotsAndKeepsThem) {
    RTPlot& plot = add("StripChart", 8);
    frmRTPlot& form = show(plot);
    // A tabbed window is never lower than 1500 twips.
    form.resize(form.width(), displays::TwipsToPixels(1000, &form));
    EXPECT_EQ(form.height(), displays::TwipsToPixels(1500, &form));

    network[0]->AddXYPair(0, 1, 0.1);
    notify();
    ASSERT_EQ(ys(*form.rt[1]).size(), 1u);
    streaming(true);
    QPointer<displays::LivePlot> first(form.rt[1]);
    plots.ResetAll();
    EXPECT_TRUE(ys(*form.rt[1]).empty());
    EXPECT_EQ(form.rt[1], first.data()) << "the same plots";
    EXPECT_FALSE(form.model().Configuring);
    form.TabStrip1->setCurrentIndex(1);
    EXPECT_TRUE(form.contain[2]->isVisible()) << "tab clicks still work";

    // The XY plot is set up again: its traces follow the channels.
    RTPlot& xyPlot = add("XYPlot", 3);
    frmRTPlot& xyForm = show(xyPlot);
    xyPlot.RTChans->Remove(3);
    plots.ResetAll();
    EXPECT_EQ(xyForm.xy->TraceCount(), 1);
}

TEST_F(MonitorWindowTest, EOpensTheOptionsAlwaysTheRightButtonOnlyWhileNotStreaming) {
    RTPlot& plot = add("StripChart", 2);
    frmRTPlot& form = show(plot);
    streaming(true);
    QTest::mouseClick(form.rt[1], Qt::RightButton);
    EXPECT_FALSE(options.OptionsVisible()) << "the right button waits for the stream to stop";
    QTest::keyClick(&form, Qt::Key_E);
    ASSERT_TRUE(options.plot.isVisible());
    EXPECT_EQ(options.plot.windowTitle().toStdString(), "Edit " + plot.Caption);
    EXPECT_FALSE(options.plot.Pick->isEnabled()) << "no channel picking while streaming";
    options.HideOptions();

    streaming(false);
    QTest::mouseClick(form.rt[2], Qt::LeftButton);
    EXPECT_FALSE(options.OptionsVisible());
    QTest::mouseClick(form.rt[2], Qt::RightButton);
    EXPECT_TRUE(options.plot.isVisible());
    options.HideOptions();
    // The background of a tab counts as the window's.
    QTest::mouseClick(form.contain[1], Qt::RightButton);
    EXPECT_TRUE(options.plot.isVisible());
    options.HideOptions();

    // A table's cells open the table options.
    RTPlot& table = add("Table", 3);
    frmRTPlot& tableForm = show(table);
    QTest::mouseClick(tableForm.an[2], Qt::RightButton);
    EXPECT_TRUE(options.table.isVisible());
}

TEST_F(MonitorWindowTest, OptionsAppliedWhileStreamingReachTheDisplaysAtTheNextRebuild) {
    RTPlot& plot = add("StripChart", 4);
    frmRTPlot& form = show(plot);
    ASSERT_EQ(form.TabStrip1->count(), 1);
    ASSERT_EQ(plot.ChansPerTab, 4) << "lowered to the channel count";
    ASSERT_EQ(form.rt.size(), 5u);
    QPointer<displays::LivePlot> first(form.rt[1]);
    const double span = form.rt[1]->XAxis().Span;
    ASSERT_NE(span, 5);

    // Apply and OK while the network streams write the settings; the
    // displays stay as built and the stream goes on drawing into them.
    streaming(true);
    options.ShowOptions(plot, false, "Edit " + plot.Caption);
    options.plot.ChansPerTab->setText("2");
    options.plot.Seconds->setText("5");
    QTest::mouseClick(options.plot.ApplyButton, Qt::LeftButton);
    typeInGrid(*options.plot.egrid, 1, 2, "30");
    QTest::mouseClick(options.plot.OKButton, Qt::LeftButton);
    EXPECT_FALSE(options.OptionsVisible());
    EXPECT_EQ(plot.ChansPerTab, 2);
    EXPECT_DOUBLE_EQ(plot.WidthInSeconds, 5);
    EXPECT_EQ(form.TabStrip1->count(), 1);
    EXPECT_EQ(form.rt[1], first.data()) << "the same plots";
    EXPECT_DOUBLE_EQ(form.rt[1]->XAxis().Span, span);
    EXPECT_DOUBLE_EQ(form.rt[1]->YAxis().Span, 20) << "the old limits";
    EXPECT_TRUE(form.model().RebuildPending());
    network[0]->AddXYPair(0, 1.5, 0.1);
    notify();
    EXPECT_EQ(ys(*form.rt[1]), std::vector<double>{1.5});
    // A reset of the live time base while streaming keeps them too.
    plots.ResetAll();
    EXPECT_EQ(form.TabStrip1->count(), 1);

    // The first pass after the stream stopped rebuilds with the new settings.
    streaming(false);
    notify();
    EXPECT_FALSE(form.model().RebuildPending());
    EXPECT_EQ(form.TabStrip1->count(), 2) << "two tabs of two channels";
    ASSERT_EQ(form.rt.size(), 5u);
    EXPECT_DOUBLE_EQ(form.rt[1]->XAxis().Span, 5);
    EXPECT_DOUBLE_EQ(form.rt[1]->YAxis().Min, -10);
    EXPECT_DOUBLE_EQ(form.rt[1]->YAxis().Span, 40) << "the new FSMax of 30";
    EXPECT_TRUE(clock.failures.empty());
}

TEST_F(MonitorWindowTest, AChannelListChangedUnderTheWindowIsFollowedOnceAllowed) {
    RTPlot& plot = add("TableAll", 3);
    frmRTPlot& form = show(plot);
    ASSERT_EQ(form.an.size(), 4u);
    // Unticked in the panel: the next show drops the channel.
    network[1]->setChecked(false);
    plot.Show();
    EXPECT_EQ(form.an.size(), 3u);
    EXPECT_EQ(cells::Text(form.an[2]), "---");

    // While the network streams the window keeps the rows it has and draws
    // the channels they were built for.
    streaming(true);
    network[1]->setChecked(true);
    plot.Show();
    EXPECT_EQ(plot.RTChans->Count(), 3);
    EXPECT_EQ(form.an.size(), 3u);
    network[2]->AddXYPair(0, 4.25, 0.1);
    notify();
    EXPECT_NE(cells::Text(form.an[2]).find("4.25"), std::string::npos)
        << "row 2 still shows the third channel";
    // A list changed by a script without the unload and load around it.
    plot.RTChans->Remove(1);
    notify();
    EXPECT_TRUE(clock.failures.empty());
    streaming(false);
    plot.Show();
    EXPECT_EQ(form.an.size(), 4u) << "every ticked channel again, a row each";
    EXPECT_FALSE(form.model().RebuildPending());
}

TEST_F(MonitorWindowTest, TheCloseBoxHidesTheWindowAndRemovingTheMonitorUnloadsIt) {
    RTPlot& plot = add("Overlay", 3);
    frmRTPlot& form = show(plot);
    form.frame()->move(displays::TwipsToPixels(600, &form), displays::TwipsToPixels(300, &form));
    QPointer<frmRTPlot> window(&form);
    const TwipsRect placed = form.Geometry();
    EXPECT_GE(placed.Left, 600);
    EXPECT_FALSE(form.frame()->close()) << "the user's close is refused";
    EXPECT_FALSE(form.IsVisible());
    EXPECT_FALSE(plot.Visible());
    EXPECT_EQ(plot.Left, int32_t(std::nearbyint(placed.Left))) << "its place recorded as it closed";
    EXPECT_EQ(plot.Width, 9000);
    ASSERT_TRUE(window);
    plot.Show();
    EXPECT_TRUE(form.IsVisible());
    EXPECT_EQ(form.ov.size(), 2u) << "shown again with its displays";

    plots.Remove(1);
    QApplication::processEvents();
    EXPECT_FALSE(window) << "removing the monitor unloads its window";
}

TEST_F(MonitorWindowTest, AWindowOpensInsideTheMdiAreaWhereverItsPlaceWasStored) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QApplication::processEvents();
    plots.setWindowFactory(MakeMonitorWindowFactory(&area));
    const QRect room = area.viewport()->rect();
    struct Case {
        int32_t left, top, width, height;
        const char* what;
    };
    const Case cases[] = {
        {30000, 30000, 6000, 4000, "past the right and bottom edges"},
        {30000, 300, 40000, 30000, "larger than the area"},
        {-3000, -3000, 6000, 4000, "left of and above it"},
        {600, 300, 6000, 4000, "inside: kept as stored"},
    };
    for (const Case& c : cases) {
        RTPlot& plot = add("StripChart", 2);
        plot.Left = c.left;
        plot.Top = c.top;
        plot.Width = c.width;
        plot.Height = c.height;
        plot.Show();
        frmRTPlot& form = *static_cast<MonitorWindow*>(plot.Window())->form();
        ASSERT_EQ(form.frame()->parentWidget(), area.viewport()) << c.what;
        const QRect g = form.frame()->geometry();
        EXPECT_TRUE(room.contains(g))
            << c.what << ": " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        if (c.left == 600) {
            EXPECT_EQ(g, QRect(displays::TwipsToPixels(600, &form),
                               displays::TwipsToPixels(300, &form),
                               displays::TwipsToPixels(6000, &form),
                               displays::TwipsToPixels(4000, &form)));
        }
        plots.Clear();
        fake.net.TotalChans->Clear();
    }
}

// A window opened where the monitors show (a post-run task's plot, at
// Qt's own place for it) moves into the room they leave; where they leave
// too little it comes in front of them, also after they came to the front
// again.
TEST_F(MonitorWindowTest, AWindowOpenedOverTheMonitorsMovesBesideThemOrComesInFront) {
    const struct {
        QSize area;
        QRect opens; // where the area put the window
        bool room;
    } cases[] = {{QSize(1024, 620), QRect(384, 0, 640, 420), true},
                 {QSize(800, 420), QRect(160, 0, 640, 420), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.area.width()) + " x " + std::to_string(c.area.height()));
        QMdiArea area;
        area.resize(c.area);
        area.show();
        QApplication::processEvents();
        plots.setWindowFactory(MakeMonitorWindowFactory(&area));
        // A strip chart and a gauge side by side at the top left.
        std::vector<QMdiSubWindow*> monitors;
        for (const auto& [kind, left, width] :
             {std::tuple{"StripChart", 0, 7200}, std::tuple{"AngularGauge", 7200, 3600}}) {
            RTPlot& monitor = add(kind, 1);
            monitor.Left = left;
            monitor.Top = 0;
            monitor.Width = width;
            monitor.Height = 4200;
            monitor.Show();
            monitors.push_back(qobject_cast<QMdiSubWindow*>(
                static_cast<MonitorWindow*>(monitor.Window())->form()->frame()));
        }
        auto* content = new QWidget;
        QMdiSubWindow* opened = area.addSubWindow(content);
        opened->setGeometry(c.opens);
        opened->show();
        area.setActiveSubWindow(monitors[0]);
        auto covered = [&] {
            const auto order = area.subWindowList(QMdiArea::StackingOrder);
            for (QMdiSubWindow* m : monitors)
                if (m->geometry().intersects(opened->geometry()) &&
                    order.indexOf(m) > order.indexOf(opened))
                    return true;
            return false;
        };
        ASSERT_TRUE(covered()) << "the window opened under a monitor";
        for (int round = 0; round < 2; ++round) {
            KeepClearOfMonitors(*opened);
            EXPECT_FALSE(covered()) << round;
            bool clear = true;
            for (QMdiSubWindow* m : monitors)
                clear = clear && !m->geometry().intersects(opened->geometry());
            EXPECT_EQ(clear, c.room) << round;
            EXPECT_TRUE(area.viewport()->rect().contains(opened->geometry())) << round;
            // The monitors come to the front again, as the preview goes on.
            for (int32_t i = 1; i <= plots.Count(); ++i)
                plots.BringMonitorToFront(i);
            EXPECT_EQ(covered(), !c.room) << round;
        }
        plots.Clear();
        fake.net.TotalChans->Clear();
    }
}

TEST_F(MonitorWindowTest, StripChartsDrawStreamedSamplesAndTheirTabsAlarms) {
    RTPlot& plot = add("StripChart", 2);
    plot.ChansPerTab = 1;
    frmRTPlot& form = show(plot);
    ASSERT_EQ(form.TabStrip1->count(), 2);
    testcontrol::FCChan& one = *network[0];
    testcontrol::FCChan& two = *network[1];
    one.setUpperLimit(100);
    one.setLowerLimit(-100);
    two.setUpperLimit(5);
    two.setLowerLimit(-5);
    for (int k = 1; k <= 3; ++k) {
        one.AddXYPair(0, k, 0.1 * k);
        two.AddXYPair(0, k, 0.1 * k);
    }
    notify();
    EXPECT_EQ(ys(*form.rt[1]), std::vector<double>{3}) << "the first pass draws the newest only";
    one.AddXYPair(0, 4, 0.4);
    one.AddXYPair(0, 5, 0.5);
    two.AddXYPair(0, 9, 0.4); // above the upper limit: in alarm now
    notify();
    EXPECT_EQ(ys(*form.rt[1]), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(ys(*form.rt[2]), (std::vector<double>{3, 9}));
    EXPECT_EQ(form.TabAlarm(0), 0);
    EXPECT_EQ(form.TabAlarm(1), 2) << "AlarmNow";
    two.AddXYPair(0, 1, 0.5);
    notify();
    EXPECT_EQ(form.TabAlarm(1), 1) << "AlarmBefore: it was in alarm earlier";

    // Time that runs back by more than a second clears the chart first.
    one.AddXYPair(0, 7, 0.2);
    notify();
    EXPECT_EQ(ys(*form.rt[1]), (std::vector<double>{3, 4, 5, 7})) << "0.3 s is not a second back";
    one.AddXYPair(0, 8, -1.0);
    notify();
    EXPECT_EQ(ys(*form.rt[1]), std::vector<double>{8});

    // With both min/max switches on a sample draws its bar: four points.
    clock.maxMinStream = true;
    plot.ShowMaxMin = true;
    one.AddXYPair(0, 9, -0.9, 8.5, 9.5);
    notify();
    EXPECT_EQ(ys(*form.rt[1]), (std::vector<double>{8, 9, 8.5, 9.5, 9}));
    EXPECT_TRUE(clock.failures.empty());
}

TEST_F(MonitorWindowTest, GaugesAndTablesShowTheNewestSample) {
    RTPlot& gauges = add("AngularGauge", 7);
    frmRTPlot& gaugeForm = show(gauges);
    // Seven gauges of 3135 x 3015 twips: three columns, three rows, and the
    // window takes the grid's size.
    gaugeForm.frame()->resize(displays::TwipsToPixels(10000, &gaugeForm),
                              displays::TwipsToPixels(4000, &gaugeForm));
    QApplication::processEvents();
    EXPECT_EQ(gaugeForm.frame()->width(), displays::TwipsToPixels(9525, &gaugeForm));
    EXPECT_EQ(gaugeForm.frame()->height(), displays::TwipsToPixels(9445, &gaugeForm));
    EXPECT_EQ(gaugeForm.ang[4]->x(), 0);
    EXPECT_EQ(gaugeForm.ang[4]->y(), gaugeForm.ang[1]->height());

    RTPlot& table = add("Table", 2);
    frmRTPlot& tableForm = show(table);
    EXPECT_EQ(cells::Text(tableForm.an[1]), "---");
    testcontrol::FCChan& needle = *network[0];
    testcontrol::FCChan& row = *network[7];
    for (testcontrol::FCChan* c : {&needle, &row}) {
        c->AddXYPair(0, 1.5, 0.1);
        c->AddXYPair(0, 2.5, 0.2);
    }
    notify();
    EXPECT_EQ(gaugeForm.ang[1]->Position(), 2.5);
    const std::string first = cells::Text(tableForm.an[1]);
    EXPECT_EQ(first, row.FormattedY());
    EXPECT_NE(first.find("2.5"), std::string::npos) << first;
    EXPECT_EQ(cells::Text(tableForm.an[2]), "---- ") << "no sample yet";
    // A table row is rewritten at most twice a second.
    for (testcontrol::FCChan* c : {&needle, &row})
        c->AddXYPair(0, 3.5, 0.3);
    clock.now += 400;
    notify();
    EXPECT_EQ(gaugeForm.ang[1]->Position(), 3.5) << "gauges follow every pass";
    EXPECT_EQ(cells::Text(tableForm.an[1]), first);
    clock.now += 101;
    notify();
    EXPECT_NE(cells::Text(tableForm.an[1]).find("3.5"), std::string::npos);
    EXPECT_TRUE(clock.failures.empty());
}
