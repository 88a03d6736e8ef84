// The Ruxa driver's window, offscreen, against the unit simulator. With
// TZ_SCREENSHOT set to a folder both sizes of the window are saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "displays/live_plot.h"
#include "ruxa_window.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ruxa_driver.h"
#include "unit_simulator.h"

using namespace testcontrol;

namespace {

// Each pass runs the Qt event loop for about 10 ms, so timers and signals of the window are served
// while the test waits. The condition is asked once more after the loop, so one that comes true in
// the last slice still counts; it must bear being called repeatedly.
template <class Pred> bool PumpUntil(Pred done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// Without the variable this does nothing. The result of save() is dropped, so a folder that can't
// be written doesn't fail the test.
void Save(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("TZ_SCREENSHOT"))
        w->grab().save(QString(dir) + "/" + name);
}

} // namespace

TEST(RuxaWindow, TriggerAndTestPanelsDriveTheUnit) {
    unit_sim::UnitSimulator sim;
    ASSERT_TRUE(sim.Start(10));

    FCNodesCollection network;
    frmRUXA* driver = nullptr;
    // The factory hands the driver over by unique_ptr and keeps a plain pointer to it, which does
    // not own the driver.
    network.Drivers.ruxa = [&](FCNode& owner) -> std::unique_ptr<RuxaDriver> {
        auto d = std::make_unique<frmRUXA>(owner);
        driver = d.get();
        return d;
    };
    auto node = unit_sim::AddSimulatedUnit(network, [](std::shared_ptr<FCChan> c) {
        c->setBufSize(2000);
        c->setStreamSelected(0, true);
    });
    // The indexes differ from the list positions 1 and 2, so a mix-up of the two would enable the
    // wrong boxes.
    for (int16_t index : {3, 5}) { // the unit's interactive triggers
        auto c = network.TotalComputedChans->Add();
        c->NodeName = "127.0.0.1";
        c->HdwType = "TRIG_INT";
        c->TrigIndex = index;
    }
    ASSERT_TRUE(node->Init());
    RuxaWindows windows;
    // The registry is a local whose address is handed out here, before Show() brings up the
    // window; the null at the end takes it back.
    setRuxaDriverWindows(&windows);
    node->Show();
    RuxaWindow* w = windows.window(*driver);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // Qt ties window shortcuts to the active window, and Ctrl+E is sent as a key further down.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(w->size(), QSize(226, 334));
    EXPECT_EQ(w->windowTitle(), "Ruxa:127.0.0.1");
    std::vector<std::string> messages;
    w->panel().ShowMessage = [&](const std::string& text) { messages.push_back(text); };

    // Only the unit's own interactive triggers can be set.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(w->triggerBox(i)->isEnabled(), i == 3 || i == 5) << i;
    // Box 5 stays unchecked and still appears in the request as 0, while the six disabled boxes
    // are left out of it.
    w->triggerBox(3)->setChecked(true);
    QTest::mouseClick(w->button("Apply Triggers"), Qt::LeftButton);
    EXPECT_EQ(driver->LastPath(), "/interactivetriggers?&Trigger3=1&Trigger5=0");
    w->activate(); // read back from the unit
    EXPECT_TRUE(w->triggerBox(3)->isChecked());
    EXPECT_FALSE(w->triggerBox(5)->isChecked());
    Save(w, "ruxa_window_triggers.png");

    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(w->size(), QSize(603, 722));
    QTest::mouseClick(w->button("Init"), Qt::LeftButton);
    QTest::mouseClick(w->button("Start"), Qt::LeftButton);
    // Nothing is awaited between the clicks and this check: the Init and Start handlers have
    // finished with the unit when mouseClick returns.
    EXPECT_EQ(node->ShortStatus, "Recording, Run = 1");
    // The Feedback box shows the unit's last reply: the status after the start.
    EXPECT_NE(w->feedback()->toPlainText().indexOf("RunStarted=1"), -1);
    QTest::mouseClick(w->button("Version"), Qt::LeftButton);
    // Comparing the whole list also shows that applying triggers, Init and Start raised no
    // message.
    EXPECT_EQ(messages, std::vector<std::string>{"sim-1.0"});

    QTest::mouseClick(w->button("Scan"), Qt::LeftButton);
    EXPECT_FALSE(w->button("Scan")->isEnabled());
    auto first = node->RTChans()->Item(1);
    EXPECT_TRUE(PumpUntil([&] { return first->CurrentCount(0) > 100; }, 3000));
    EXPECT_TRUE(PumpUntil([&] { return w->windowTitle().toLongLong() > 100; }, 2000))
        << w->windowTitle().toStdString(); // the records decoded so far
    QTest::mouseClick(w->button("Stop Scan"), Qt::LeftButton);
    EXPECT_TRUE(w->button("Scan")->isEnabled());

    // The live view draws the first channel's Quv blocks on the strip chart.
    QTest::mouseClick(w->button("Quv ON"), Qt::LeftButton);
    EXPECT_FALSE(w->button("Quv ON")->isEnabled());
    // The leading space belongs to the label the button is looked up by.
    EXPECT_TRUE(w->button(" Quv OFF")->isEnabled());
    EXPECT_TRUE(PumpUntil([&] { return w->panel().Chart.size() > 200; }, 3000));
    EXPECT_TRUE(node->RTChans()->Item(1)->StreamSelected(1));
    EXPECT_FALSE(node->RTChans()->Item(2)->StreamSelected(1));
    EXPECT_EQ(node->RTChans()->Item(1)->QuvNumScans(), 0); // drawn, not stored
    // Brings the plot up to the panel's present data just before the two sizes are compared.
    w->refresh();
    const auto* chart = w->findChild<displays::LivePlot*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->model().Trace(0).Data.size(), w->panel().Chart.size());
    Save(w, "ruxa_window_test_panel.png");
    QTest::mouseClick(w->button(" Quv OFF"), Qt::LeftButton);
    EXPECT_TRUE(w->button("Quv ON")->isEnabled());
    EXPECT_FALSE(driver->QuvStreamRuns());
    EXPECT_EQ(driver->QuvHandlesHeld(), 0);

    // A QPlainTextEdit gets its mouse events through its viewport, so the click must go there.
    QTest::mouseClick(w->feedback()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(w->feedback()->toPlainText().isEmpty());
    w->close(); // only hides, at the small size again
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(226, 334));
    EXPECT_EQ(windows.window(*driver), w);
    node->Teardown();
    EXPECT_EQ(windows.window(*driver), nullptr);
    setRuxaDriverWindows(nullptr);
    sim.Stop();
}

// The 0 given to setenv keeps a platform the caller has already chosen. It has to come before
// QApplication, which reads the variable when it is constructed.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
