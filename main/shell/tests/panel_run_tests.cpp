// The test-control panel, its keys, the hand-held display and the live
// monitors as a user meets them in a test run against the unit simulator:
// keys pressed wherever the focus is, every hand-held button, a unit that
// goes away, and the monitors' place after the boxes that come up.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>

#include <optional>

#include "../../../platform/displays/tests/caption_contrast.h"
#include "channels/chan_list_window.h"
#include "controls/grid_control.h"
#include "displays/led_switch.h"
#include "displays/live_plot.h"
#include "monitors/controls/tz_button.h"
#include "monitorwindows/frm_rt_plot.h"
#include "monitorwindows/option_dialogs.h"
#include "program.h"
#include "shell/application.h"
#include "test_run_support.h"

namespace {

using namespace test_run;

// A key pressed as the user presses it: into the widget that has the focus,
// or the active window when none has.
void PressKeyWhereTheFocusIs(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    // A box that closed left no window active (offscreen, nothing activates
    // the next one): the user clicks back into the program.
    if (!target) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible())
                target = main;
        ASSERT_NE(target, nullptr) << "the program has no window";
        target->activateWindow();
        QApplication::setActiveWindow(target);
    }
    QTest::keyClick(target, key);
}

// The frame of the MDI window in front, of those that show.
QMdiSubWindow* FrontWindow(shell::ui::MainWindow& window) {
    const auto order = window.mdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

// Whether the program can be used after a hand-held button: the display
// shows in front with the menus off, or it is gone and the panel and the
// menus are back.
::testing::AssertionResult Usable(shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
                                  handheld::frmHHD& hhd) {
    const bool menus = window.session()->app->MainFrmEnabled();
    // The main window's F8 LED is lit exactly while the network streams.
    const bool streams = window.session()->app->FCNodes->Streaming();
    if (window.ledButton(3)->lit() != streams)
        return ::testing::AssertionFailure()
               << "the F8 LED is " << (streams ? "dark" : "lit") << " while the network "
               << (streams ? "streams" : "does not stream");
    if (hhd.Visible()) {
        if (FrontWindow(window) != hhd.frame())
            return ::testing::AssertionFailure()
                   << "the display shows behind "
                   << (FrontWindow(window) ? FrontWindow(window)->windowTitle().toStdString()
                                           : std::string("nothing"));
        if (menus)
            return ::testing::AssertionFailure() << "the menus are on under the display";
        return ::testing::AssertionSuccess();
    }
    if (!panel.frame()->isVisible() || !menus)
        return ::testing::AssertionFailure()
               << "the display is gone, the panel "
               << (panel.frame()->isVisible() ? "shows" : "does not show") << ", the menus are "
               << (menus ? "on" : "off");
    return ::testing::AssertionSuccess();
}

// The upload options with one of their run choices, taken with OK.
program_driver::ModalAnswers::Answer UploadWith(bool allRuns, int* opened) {
    return [allRuns, opened](QWidget& box) {
        auto* options = dynamic_cast<testcontrol::frmUpload*>(&box);
        if (!options)
            return false;
        ++*opened;
        QTest::mouseClick(allRuns ? options->Complete : options->Current, Qt::LeftButton);
        ClickToClose(*options, options->OKButton);
        return true;
    };
}

// The program with the simulated unit's setup loaded and the unit
// initialised from the panel, then `steps`; the boxes nobody expected are
// checked at the end.
void RunWithAnInitialisedUnit(
    SimulatedUnitBeside& unit,
    const std::function<void(shell::ui::MainWindow&, testcontrol::frmTCN&,
                             program_driver::ModalAnswers&)>& steps,
    const std::function<void(program_driver::ModalAnswers&)>& answers = {}) {
    std::optional<program_driver::ModalAnswers> boxes;
    bool reachedEnd = false;
    int rc = RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        boxes.emplace();
        boxes->add(ChooseFirstUnit());
        if (answers)
            answers(*boxes);
        QTimer::singleShot(0, &window, [&] {
            CloseAtEnd closeAtEnd{window};
            testcontrol::frmTCN* panel = OpenTheUnitInitialised(window, boxes->unexpected);
            ASSERT_NE(panel, nullptr);
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            steps(window, *panel, *boxes);
            reachedEnd = !::testing::Test::HasFatalFailure();
        });
    });
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->unexpected, std::vector<std::string>{}) << unit.error;
}

// The grid of the MDI window in front, once one shows.
controls::GridControl* GridInFront(shell::ui::MainWindow& window) {
    controls::GridControl* grid = nullptr;
    WaitUntil(
        [&] {
            QMdiSubWindow* front = window.mdiArea()->activeSubWindow();
            grid = front ? program_driver::FindChild<controls::GridControl>(*front) : nullptr;
            return grid && grid->isVisible();
        },
        10000);
    return grid;
}

// A click into a grid's first cell (its middle when it has none), as a user
// gives it the focus.
void ClickInto(controls::GridControl& grid) {
    QTableView* table = grid.ctl();
    ASSERT_FALSE(table->viewport()->rect().isEmpty()) << "the grid has no room to click into";
    const QModelIndex cell = table->model()->index(grid.FixedRows, grid.FixedCols);
    const QPoint at =
        cell.isValid() ? table->visualRect(cell).center() : table->viewport()->rect().center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
}

// The entry of the main window's background popup with that caption, chosen
// with the mouse.
void ChooseFromBackgroundPopup(shell::ui::MainWindow& window, const QString& caption) {
    QTimer::singleShot(50, &window, [caption] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no popup";
        for (QAction* entry : menu->actions())
            if (entry->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                return;
            }
        menu->close();
        ADD_FAILURE() << "the popup has no " << caption.toStdString();
    });
    QWidget* background = window.mdiArea()->viewport();
    QTest::mouseClick(background, Qt::RightButton, {}, QPoint(5, background->height() - 5));
}

TEST(ThePanelsKeys, RunTheirCommandWhateverHasTheFocus) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    RunWithAnInitialisedUnit(
        unit,
        [&](shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
            program_driver::ModalAnswers&) {
            testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
            // The example recording opened and its first channel picked in
            // the channel list, for the windows that show channels.
            window.menuEntry({"&File", "&Open..."})->trigger();
            auto& list = *window.session()->app->ChannelsList;
            ASSERT_TRUE(WaitUntil([&] { return list.Count() > 0; }, 10000));
            auto* channels = program_driver::FindChild<channels::frmChanList>(window);
            ASSERT_NE(channels, nullptr);
            controls::ListView& rows = channels->listView(0);
            QTest::mouseClick(rows.viewport(), Qt::LeftButton, {},
                              rows.visualRect(rows.list().index(0, 1)).center());
            ASSERT_EQ(window.session()->app->SelectedChannels->Count(), 1);
            QWidget* titleBar = panel.frame();
            auto menu = [&window](QStringList path) {
                return [&window, path] { window.menuEntry(path)->trigger(); };
            };
            // Each row: what the user did last, and whether that put the focus
            // in a grid, which keeps F8 (rebuild) and lets the other keys go.
            const struct {
                const char* before;
                std::function<void()> act;
                bool grid;
            } cases[] = {
                {"right after Init", [] {}, false},
                {"right after F6", [] {}, false},
                {"after a click on the panel's title bar",
                 [&] {
                     QTest::mouseClick(titleBar, Qt::LeftButton, {},
                                       QPoint(titleBar->width() / 2, 8));
                 },
                 false},
                {"in the history window",
                 [&] {
                     ChooseFromBackgroundPopup(window, "Show History");
                     // Maximised, as the user makes room for its grid.
                     if (QMdiSubWindow* history = window.mdiArea()->activeSubWindow())
                         history->showMaximized();
                 },
                 true},
                {"in a table (Display > Tabular)", menu({"&Display", "Tabular"}), true},
                {"in a text window's grid (Display > Metadata)", menu({"&Display", "Metadata"}),
                 true},
                {"in the Time at Level table", menu({"&Tools", "Data&Modes", "Time-At-Le&vel..."}),
                 true},
                {"after the hand-held display's EXIT",
                 [&] {
                     Press(panel, "HHD");
                     auto* hhd = program_driver::FindChild<handheld::frmHHD>(window);
                     ASSERT_NE(hhd, nullptr);
                     ASSERT_TRUE(WaitUntil([&] { return hhd->Visible(); }, 5000));
                     Touch(hhd->btn[7]);
                     ASSERT_FALSE(hhd->Visible());
                 },
                 false},
            };
            for (const auto& c : cases) {
                // The panel on another tab, for F5 to bring back its Nodes.
                panel.TabStrip1->setCurrentIndex(3);
                ASSERT_EQ(panel.model().CurrentTab, 4);
                c.act();
                ASSERT_FALSE(::testing::Test::HasFatalFailure()) << c.before;
                controls::GridControl* grid = c.grid ? GridInFront(window) : nullptr;
                ASSERT_EQ(grid != nullptr, c.grid) << c.before;
                // A key pressed where the focus is: in the grid of the row
                // (clicked into again after a box took the focus away).
                auto press = [&](Qt::Key key) {
                    if (grid && QApplication::focusWidget() != grid->ctl()) {
                        window.activateWindow();
                        QApplication::setActiveWindow(&window);
                        ClickInto(*grid);
                    }
                    if (grid) {
                        ASSERT_EQ(QApplication::focusWidget(), grid->ctl()) << c.before;
                    }
                    PressKeyWhereTheFocusIs(key);
                };
                const std::string where =
                    std::string(c.before) + ", focus on " +
                    (QApplication::focusWidget()
                         ? QApplication::focusWidget()->metaObject()->className()
                         : "nothing");
                press(Qt::Key_F5);
                EXPECT_TRUE(WaitUntil([&] { return panel.model().CurrentTab == 1; }, 5000))
                    << "F5 " << where;
                press(Qt::Key_F6);
                EXPECT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 10000))
                    << "F6 " << where << ": " << panel.model().StatusText;
                if (&c == &cases[0])
                    program_driver::Picture(window, "panel_f6_after_init.png");
                press(Qt::Key_F8);
                EXPECT_EQ(net.Streaming(), !c.grid) << "F8 " << where;
                press(Qt::Key_F7);
                QPointer<testcontrol::frmRunPrompt> prompt = RunPrompt();
                EXPECT_NE(prompt, nullptr) << "F7 " << where;
                if (prompt) {
                    QTest::mouseClick(prompt->Cancel, Qt::LeftButton);
                    WaitUntil([&] { return prompt.isNull(); }, 5000);
                }
                press(Qt::Key_F6);
                ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 10000))
                    << "F6 again " << where << ": " << panel.model().StatusText;
            }
        },
        [&](program_driver::ModalAnswers& boxes) {
            boxes.add(OpenFrom(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf"));
        });
}

// Under a dark palette every LED button's caption reads, on the main
// window's toolbar and the panel, after Init and after F6 and F8, when the
// lit buttons take their fixed light yellow.
TEST(ThePanelsKeys, TheLedButtonsReadUnderADarkPalette) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    RunWithAnInitialisedUnit(unit, [&](shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
                                       program_driver::ModalAnswers&) {
        QPalette dark;
        for (QPalette::ColorRole face : {QPalette::Window, QPalette::Button, QPalette::Base})
            dark.setColor(face, QColor(45, 45, 48));
        for (QPalette::ColorRole ink : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            dark.setColor(ink, QColor(235, 235, 235));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
        QApplication::setPalette(dark);
        struct LightAgain {
            ~LightAgain() { QApplication::setPalette(QApplication::style()->standardPalette()); }
        } lightAgain;
        testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
        auto check = [&](const char* when, const char* picture) {
            SCOPED_TRACE(when);
            QApplication::processEvents();
            int yellow = 0;
            std::vector<displays::LedSwitch*> leds;
            for (int i = 0; i < 5; ++i)
                leds.push_back(window.ledButton(i));
            for (displays::LedSwitch* led : panel.ledButton)
                leds.push_back(led);
            for (displays::LedSwitch* led : leds) {
                if (!led || !led->isVisible())
                    continue;
                const QImage image = led->grab().toImage();
                yellow += led->bodyColour() == displays::colours::kLightYellow;
                EXPECT_GE(displays_test::CaptionContrast(image, *led), led->isEnabled() ? 4.5 : 2.5)
                    << led->caption().toStdString();
            }
            program_driver::Picture(window, picture);
            return yellow;
        };
        EXPECT_GT(check("after Init", "leds_dark_after_init.png"), 0)
            << "no lit yellow button to check";
        PressKey(panel, Qt::Key_F6);
        ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 10000))
            << panel.model().StatusText;
        PressKey(panel, Qt::Key_F8);
        ASSERT_TRUE(WaitUntil([&] { return net.Streaming(); }, 10000));
        EXPECT_GT(check("after F6 and F8", "leds_dark_after_f6_f8.png"), 0);
        PressKey(panel, Qt::Key_F8);
        PressKey(panel, Qt::Key_F6);
        ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 10000))
            << panel.model().StatusText;
    });
}

TEST(TheHandHeldDisplay, EveryButtonLeavesAUsableProgram) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    int uploads = 0;
    const QString files = user.home.path() + "/handheld";
    RunWithAnInitialisedUnit(
        unit,
        [&](shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
            program_driver::ModalAnswers&) {
            testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
            Press(panel, "HHD");
            auto* hhd = program_driver::FindChild<handheld::frmHHD>(window);
            ASSERT_NE(hhd, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return hhd->Visible(); }, 5000));
            handheld::HandHeldDisplay& m = hhd->model();
            auto list = window.session()->app->ChannelsList;
            int32_t before = 0;
            // Upload n has put its run into the channel list.
            auto listed = [&](int n) {
                const bool done =
                    uploads == n && WaitUntil([&] { return list->Count() > before; }, 30000);
                before = list->Count();
                return done;
            };
            // Each row: a button, then what the unit or the boxes must have
            // done before the program is judged.
            const struct {
                int button;
                const char* what;
                std::function<bool()> done;
            } presses[] = {
                {1, "DIGI 1", [] { return true; }},
                {2, "DIGI 2", [] { return true; }},
                {3, "TRACE", [] { return true; }},
                {4, "GAUGE", [] { return true; }},
                {5, "CONFIG", [] { return true; }},
                {8, "PREVIEW", [&] { return net.CurrentStatus() == 4; }},
                {9, "RECORD (the run prompt's Start)",
                 [&] {
                     if (auto* prompt = RunPrompt())
                         QTest::mouseClick(prompt->Start, Qt::LeftButton);
                     return WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000);
                 }},
                {9, "RECORD to stop",
                 [&] {
                     return WaitUntil(
                         [&] { return !m.Buttons[9].Running && net.CurrentStatus() == 4; }, 30000);
                 }},
                {8, "PREVIEW to end the preview",
                 [&] { return WaitUntil([&] { return m.Buttons[6].Enabled; }, 15000); }},
                {6, "UPLOAD with All Runs", [&] { return listed(1); }},
                {6, "UPLOAD with Current Run", [&] { return listed(2); }},
                {7, "EXIT", [] { return true; }},
            };
            for (const auto& p : presses) {
                ASSERT_TRUE(m.Buttons[std::size_t(p.button)].Enabled) << p.what;
                Touch(hhd->btn[std::size_t(p.button)]);
                ASSERT_TRUE(p.done()) << p.what << ": status " << net.CurrentStatus();
                // What a press leaves to come up later (a deferred stop, the
                // uploaded channels) has its time before the program is judged.
                WaitUntil([] { return false; }, 300);
                EXPECT_TRUE(Usable(window, panel, *hhd)) << "after " << p.what;
                if (p.button == 6 && uploads == 1)
                    program_driver::Picture(window, "hhd_after_upload.png");
            }
            EXPECT_FALSE(hhd->Visible()) << "EXIT";
        },
        [&](program_driver::ModalAnswers& boxes) {
            // All Runs the first time, Current Run the second, each to a file
            // of its own.
            boxes.add([&](QWidget& box) { return UploadWith(uploads == 0, &uploads)(box); });
            boxes.add([&](QWidget& box) { return SaveTo(files + QString::number(uploads))(box); });
        });
}

// RECORD from the hand-held display when the setup has a monitor of the Quv
// stream: the run starts and stops, and the program stays usable throughout.
TEST(TheHandHeldDisplay, RecordsWithAQuvMonitorInTheSetup) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    RunWithAnInitialisedUnit(unit, [&](shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
                                       program_driver::ModalAnswers&) {
        testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
        testcontrol::MonitorSettings* quv = net.Monitors->Add("QuvStripChart");
        ASSERT_NE(quv, nullptr);
        quv->checked = true;
        quv->RTChans->Add(net.TotalChans->Item(1));
        // The monitors shown first, the Quv one streaming, then the preview
        // ended, as a user who watched them before going hand-held.
        PressKeyWhereTheFocusIs(Qt::Key_F6);
        ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 10000));
        PressKeyWhereTheFocusIs(Qt::Key_F8);
        ASSERT_TRUE(WaitUntil([&] { return quv->RTChans->Item(1)->QuvNumScans() > 0; }, 15000))
            << "no Quv block reached the monitor";
        PressKeyWhereTheFocusIs(Qt::Key_F6);
        ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 10000));
        Press(panel, "HHD");
        auto* hhd = program_driver::FindChild<handheld::frmHHD>(window);
        ASSERT_NE(hhd, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return hhd->Visible(); }, 5000));
        handheld::HandHeldDisplay& m = hhd->model();
        const struct {
            const char* what;
            std::function<bool()> done;
        } presses[] = {
            {"RECORD (the run prompt's Start)",
             [&] {
                 if (auto* prompt = RunPrompt())
                     QTest::mouseClick(prompt->Start, Qt::LeftButton);
                 return WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000);
             }},
            {"RECORD to stop",
             [&] {
                 return WaitUntil([&] { return !m.Buttons[9].Running && net.CurrentStatus() != 3; },
                                  30000);
             }},
        };
        for (const auto& p : presses) {
            ASSERT_TRUE(m.Buttons[9].Enabled) << p.what;
            Touch(hhd->btn[9]);
            ASSERT_TRUE(p.done()) << p.what << ": status " << net.CurrentStatus();
            WaitUntil([] { return false; }, 1000);
            EXPECT_TRUE(Usable(window, panel, *hhd)) << "after " << p.what;
        }
        program_driver::Picture(window, "hhd_quv_after_record.png");
        if (hhd->Visible())
            Touch(hhd->btn[7]); // EXIT
    });
}

// The program ended while the hand-held display shows (the main window
// closed under it) ends without a crash.
TEST(TheHandHeldDisplay, LetsTheProgramEndWhileItShows) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    RunWithAnInitialisedUnit(unit, [&](shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
                                       program_driver::ModalAnswers&) {
        Press(panel, "HHD");
        auto* hhd = program_driver::FindChild<handheld::frmHHD>(window);
        ASSERT_NE(hhd, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return hhd->Visible(); }, 5000));
    });
}

// The monitors' windows that show, F6 then F8 pressed and their samples in.
std::vector<monitors::frmRTPlot*> LiveMonitorsShowing(shell::ui::MainWindow& window,
                                                      testcontrol::FCNodesCollection& net) {
    PressKeyWhereTheFocusIs(Qt::Key_F6);
    EXPECT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 10000));
    PressKeyWhereTheFocusIs(Qt::Key_F8);
    EXPECT_TRUE(WaitUntil([&] { return net.Streaming(); }, 10000));
    std::vector<monitors::frmRTPlot*> shown;
    WaitUntil(
        [&] {
            shown.clear();
            for (auto* w : window.mdiArea()->findChildren<QWidget*>())
                if (auto* m = dynamic_cast<monitors::frmRTPlot*>(w); m && m->frame()->isVisible())
                    shown.push_back(m);
            return shown.size() == 2;
        },
        10000);
    return shown;
}

TEST(ALostUnit, IsToldOnceShowsOfflineAndComesBack) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    std::vector<std::string> told;
    RunWithAnInitialisedUnit(
        unit,
        [&](shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
            program_driver::ModalAnswers& boxes) {
            testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
            const auto monitors = LiveMonitorsShowing(window, net);
            ASSERT_EQ(monitors.size(), 2u);
            PressKeyWhereTheFocusIs(Qt::Key_F7);
            auto* prompt = RunPrompt();
            ASSERT_NE(prompt, nullptr);
            QTest::mouseClick(prompt->Start, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000));
            auto plots = [&] {
                size_t points = 0;
                for (auto* m : monitors)
                    for (auto* p : m->findChildren<displays::LivePlot*>())
                        for (int t = 0; t < p->TraceCount(); ++t)
                            points += p->Trace(t).Data.size();
                return points;
            };
            ASSERT_TRUE(WaitUntil([&] { return plots() > 20; }, 15000));

            // The unit goes away in the middle of the run.
            unit.end();
            ASSERT_TRUE(WaitUntil([&] { return !told.empty(); }, 20000))
                << "nothing said; the panel reads " << panel.model().StatusText;
            // Whatever else would come has its time to come.
            WaitUntil([] { return false; }, 2000);
            ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
            EXPECT_NE(told[0].find("127.0.0.1"), std::string::npos) << told[0];
            EXPECT_NE(told[0].find("run 1"), std::string::npos) << told[0];
            EXPECT_NE(panel.model().StatusText.find("Offline"), std::string::npos)
                << panel.model().StatusText;
            EXPECT_FALSE(panel.model().Leds[1].lit) << "F6";
            EXPECT_FALSE(panel.model().Leds[2].lit) << "F7";
            EXPECT_EQ(plots(), 0u) << "the monitors still show the last values";
            program_driver::Picture(window, "unit_lost_program.png");
            // F5 asks the unit that is not there: no box for each socket.
            PressKeyWhereTheFocusIs(Qt::Key_F5);
            WaitUntil([] { return false; }, 1000);
            EXPECT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
            EXPECT_EQ(boxes.unexpected, std::vector<std::string>{});

            // The unit back: Status finds it, and a new test runs.
            ASSERT_TRUE(unit.start()) << unit.error;
            PressKeyWhereTheFocusIs(Qt::Key_F5);
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() >= 0; }, 15000))
                << panel.model().StatusText;
            Press(panel, "Initialize");
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 30000))
                << panel.model().StatusText;
            PressKeyWhereTheFocusIs(Qt::Key_F6);
            EXPECT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 10000))
                << panel.model().StatusText;
        },
        [&](program_driver::ModalAnswers& boxes) {
            boxes.add([&](QWidget& box) {
                const std::string text = program_driver::ModalAnswers::TextOf(box);
                if (text.find("connection to") == std::string::npos)
                    return false;
                told.push_back(text);
                program_driver::Picture(box, "unit_lost_message.png");
                if (auto* dialog = qobject_cast<QDialog*>(&box))
                    dialog->accept();
                else
                    box.close();
                return true;
            });
        });
}

// The MDI windows from back to front, for a failure's message.
std::string Order(shell::ui::MainWindow& window) {
    std::string order;
    for (auto* w : window.mdiArea()->subWindowList(QMdiArea::StackingOrder))
        order += (w->isVisible() ? "" : "(hidden) ") + w->windowTitle().toStdString() + " | ";
    return order;
}

// Whether every monitor that shows lies in front of the panel.
::testing::AssertionResult MonitorsInFront(shell::ui::MainWindow& window,
                                           testcontrol::frmTCN& panel,
                                           const std::vector<monitors::frmRTPlot*>& shown) {
    const auto order = window.mdiArea()->subWindowList(QMdiArea::StackingOrder);
    const auto place = [&](QWidget* frame) { return order.indexOf(frame); };
    for (auto* m : shown) {
        if (!m->frame()->isVisible())
            return ::testing::AssertionFailure() << m->windowTitle().toStdString() << " is hidden";
        if (place(m->frame()) < place(panel.frame()))
            return ::testing::AssertionFailure()
                   << m->windowTitle().toStdString() << " is behind the panel: " << Order(window);
    }
    return ::testing::AssertionSuccess();
}

TEST(TheLiveMonitors, StayInFrontAfterTheRunPromptAndTheirOptions) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    RunWithAnInitialisedUnit(unit, [&](shell::ui::MainWindow& window, testcontrol::frmTCN& panel,
                                       program_driver::ModalAnswers&) {
        testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
        const auto shown = LiveMonitorsShowing(window, net);
        ASSERT_EQ(shown.size(), 2u);
        ASSERT_TRUE(MonitorsInFront(window, panel, shown)) << "after F8";

        // Each row: a window that opens over the monitors, and how it closes.
        auto& options = *program_driver::FindChild<monitors::frmRTPlotOptions>(window);
        const struct {
            const char* what;
            std::function<QWidget*()> open;
            std::function<void(QWidget*)> close;
        } boxes[] = {
            {"F7's Start Test Run",
             [&]() -> QWidget* {
                 PressKeyWhereTheFocusIs(Qt::Key_F7);
                 return RunPrompt();
             },
             [&](QWidget* w) {
                 QTest::mouseClick(static_cast<testcontrol::frmRunPrompt*>(w)->Start,
                                   Qt::LeftButton);
                 EXPECT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000));
             }},
            {"a monitor's options (E), OK",
             [&]() -> QWidget* {
                 shown[0]->setFocus();
                 QTest::keyClick(shown[0], Qt::Key_E);
                 return options.isVisible() ? &options : nullptr;
             },
             [&](QWidget*) { QTest::mouseClick(options.OKButton, Qt::LeftButton); }},
        };
        for (const auto& b : boxes) {
            QWidget* box = b.open();
            ASSERT_NE(box, nullptr) << b.what << " did not open";
            WaitUntil([] { return false; }, 200);
            EXPECT_TRUE(MonitorsInFront(window, panel, shown)) << "while " << b.what << " shows";
            b.close(box);
            WaitUntil([&] { return !box->isVisible(); }, 5000);
            WaitUntil([] { return false; }, 300);
            EXPECT_TRUE(MonitorsInFront(window, panel, shown)) << "after " << b.what;
        }
        PressKeyWhereTheFocusIs(Qt::Key_F7);
        EXPECT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 30000));
    });
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
