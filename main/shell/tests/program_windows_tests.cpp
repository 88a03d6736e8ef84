// The main window with the program's own channel list and test-control panel
// in its work area, wired as the program wires them, offscreen: File > Open
// and the list's filter box, the window arrangements around the panel, the
// places a workspace save records, and the menu entries that follow the list,
// the panel's LED buttons and the user shortcuts.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "about_help.h"
#include "channels/chan_list_window.h"
#include "displays/led_switch.h"
#include "frm_plot.h"
#include "keloapi.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "panel_window.h"
#include "plots/plots_collection.h"
#include "program_driver.h"
#include "program_windows_fixture.h"
#include "scripting/user_icons.h"
#include "services/twips.h"
#include "shell/application.h"
#include "test_control_workflows.h"
#include "vbrt/conversions.h"

namespace {

namespace fs = std::filesystem;
namespace api = objects::modKELOapi;
using vb::Variant;

using shell_test::ProgramWindowsTest;

TEST_F(ProgramWindowsTest, FileOpenShowsTheNewChannelsWithTheFilterBoxBackOnShowAll) {
    list->LoadFile(shell_test::kExampleRecording);
    const int channels = session.app->ChannelsList->Count();
    ASSERT_GT(channels, 1);
    // "Show Only Files", chosen with the arrow key: one row for the file.
    QTest::keyClick(&list->selectMethod(), Qt::Key_Down);
    ASSERT_EQ(list->selectMethod().currentText(), "Show Only Files");
    EXPECT_EQ(shownRows(), 1);

    const fs::path second = home / "second.quf";
    fs::copy_file(shell_test::kExampleRecording, second);
    ui.openAnswers.push_back({{second.string()}, 1});
    window.menuEntry({"&File", "&Open..."})->trigger();
    QApplication::processEvents();
    ASSERT_EQ(session.app->ChannelsList->Count(), 2 * channels) << lastMessage();
    EXPECT_EQ(list->selectMethod().currentText(), "Show All");
    EXPECT_EQ(list->FilterMode, "All");
    // The new channels all show; the box's reset re-filters nothing, so the
    // old file keeps its one row until "Show All" is chosen.
    EXPECT_EQ(shownRows(), 1 + channels);
    list->SelectMethodClick(0);
    EXPECT_EQ(shownRows(), 2 * channels);
}

// The test-control boxes give the program's Open and Save boxes all they ask
// of them: the file they propose, the entry of the type list and the folder,
// and take back the entry and folder chosen.
TEST_F(ProgramWindowsTest, TestControlFileBoxesProposeTheirFileAndType) {
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        testcontrol::FileDialogChoice request;
        request.DialogTitle = "Setup Files";
        request.Filters = {"Ruxa YOL File (*.YOL)|*.yol",
                           "Kavro Test Control Network File (*.TCN)|*.tcn"};
        request.FilterIndex = 2;
        request.InitDir = home.string();
        request.FileName = "last.tcn";
        request.OverwritePrompt = true;
        const fs::path chosen = home / "sub" / "next.tcn";
        std::string answered;
        if (save) {
            ui.saveAnswers.push_back({chosen.string(), 1});
            answered = workflows->ShowSaveDialog(request);
        } else {
            ui.openAnswers.push_back({{chosen.string()}, 1});
            answered = workflows->ShowOpenDialog(request);
        }
        EXPECT_EQ(answered, chosen.string());
        const auto& asked = save ? ui.saveRequests : ui.openRequests;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().DialogTitle, "Setup Files");
        EXPECT_EQ(asked.front().Filters, request.Filters);
        EXPECT_EQ(asked.front().FilterIndex, 2);
        EXPECT_EQ(asked.front().FileName, "last.tcn");
        EXPECT_EQ(asked.front().OverwritePrompt, save);
        EXPECT_FALSE(asked.front().MultiSelect);
        EXPECT_EQ(request.FilterIndex, 1);
        EXPECT_EQ(request.InitDir, (home / "sub").string());
    }
}

TEST_F(ProgramWindowsTest, TilingLeavesTheTestControlPanelWhereItIs) {
    plots::ui::installPlotWindows(window.mdiArea());
    session.app->ChannelsList->AddFile(shell_test::kExampleRecording);
    window.plotStartChannels();
    std::vector<QMdiSubWindow*> plotWindows;
    for (const auto& p : session.app->Plots->members())
        plotWindows.push_back(plots::ui::windowOf(*p)->subWindow());
    ASSERT_GE(plotWindows.size(), 2u);
    listWindow->hide();
    session.app->FCNodes->Show();
    QApplication::processEvents();
    ASSERT_TRUE(panelWindow->isVisible());
    const QRect panelPlace(700, 420, 320, 240);
    panelWindow->setGeometry(panelPlace);
    const QRect room = window.mdiArea()->viewport()->rect();
    const int n = int(plotWindows.size());

    for (const char* entry : {"&Tile Horizontally", "Tile &Vertically"}) {
        SCOPED_TRACE(entry);
        window.menuEntry({"&Window", entry})->trigger();
        EXPECT_TRUE(panelWindow->isVisible());
        EXPECT_EQ(panelWindow->geometry(), panelPlace);
        // The plots share the whole room among themselves alone.
        const bool bands = QString(entry).contains("Horizontally");
        for (QMdiSubWindow* w : plotWindows)
            EXPECT_NEAR(bands ? w->height() : w->width(),
                        (bands ? room.height() : room.width()) / n, 1);
    }
    session.app->Plots->Clear();
    plots::setWindowFactory(nullptr);
}

// A start file opened with the channel list kept stretched over the work
// area: the plots and the list share the area in a grid, and the maximised
// main window keeps its size on the screen, also where the grid's cells come
// out smaller than the list's least size.
TEST_F(ProgramWindowsTest, StartPlotsTiledWithAStretchedListKeepTheMainWindowOnTheScreen) {
    plots::ui::installPlotWindows(window.mdiArea());
    const QRect screen = window.screen()->availableGeometry();
    for (const QSize& size : {screen.size() - QSize(40, 40), QSize(640, 480)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.showNormal();
        window.setGeometry(QRect(screen.topLeft() + QPoint(10, 10), size));
        QApplication::processEvents();
        const QRect before = window.frameGeometry();
        const QRect room = window.mdiArea()->viewport()->rect();
        listWindow->setGeometry(0, 0, room.width() + 100, room.height() + 100);
        session.app->ChannelsList->AddFile(shell_test::kExampleRecording);
        window.plotStartChannels();
        QApplication::processEvents();
        ASSERT_GE(session.app->Plots->Count(), 4);

        EXPECT_EQ(window.frameGeometry(), before);
        EXPECT_TRUE(screen.contains(window.frameGeometry()));
        std::vector<QMdiSubWindow*> tiled{listWindow};
        for (const auto& p : session.app->Plots->members())
            tiled.push_back(plots::ui::windowOf(*p)->subWindow());
        for (QMdiSubWindow* w : tiled) {
            EXPECT_TRUE(w->isVisible()) << w->windowTitle().toStdString();
            EXPECT_TRUE(room.contains(w->geometry())) << w->windowTitle().toStdString();
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->windowTitle().toStdString();
        }
        session.app->Plots->Clear();
        session.app->ChannelsList->Clear();
    }
    window.showMaximized();
    QApplication::processEvents();
    const QRect maximised = window.frameGeometry();
    listWindow->setGeometry(window.mdiArea()->viewport()->rect());
    session.app->ChannelsList->AddFile(shell_test::kExampleRecording);
    window.plotStartChannels();
    QApplication::processEvents();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.frameGeometry(), maximised);
    session.app->Plots->Clear();
    plots::setWindowFactory(nullptr);
}

// The start plots laid out over the maximised main window, which the user
// then restores to a smaller size: the plots past the work area's right and
// bottom edges are reached with its scroll bars, and the main window keeps the
// size it was given.
TEST_F(ProgramWindowsTest, PlotsPastTheWorkAreasEdgesAreReachedWithItsScrollBars) {
    plots::ui::installPlotWindows(window.mdiArea());
    window.showMaximized();
    QApplication::processEvents();
    listWindow->setGeometry(0, 0, 300, 200);
    session.app->ChannelsList->AddFile(shell_test::kExampleRecording);
    window.plotStartChannels();
    QApplication::processEvents();
    ASSERT_GE(session.app->Plots->Count(), 4);

    window.showNormal();
    const QRect screen = window.screen()->availableGeometry();
    const QRect restored(screen.topLeft() + QPoint(10, 10), QSize(640, 480));
    window.setGeometry(restored);
    QApplication::processEvents();
    ASSERT_EQ(window.geometry(), restored);
    QMdiArea& area = *window.mdiArea();
    auto reach = [&area] { return program_driver::SubWindowsReach(area); };
    const QRect view = area.viewport()->rect();
    ASSERT_GT(reach().right(), view.right()) << "the plots reach past the right edge";
    ASSERT_GT(reach().bottom(), view.bottom()) << "and past the bottom edge";
    EXPECT_TRUE(area.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area.verticalScrollBar()->isVisible());

    // Scrolled to the end both ways: the far edges come into view.
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect seen = area.viewport()->rect();
    EXPECT_LE(reach().right(), seen.right());
    EXPECT_LE(reach().bottom(), seen.bottom());
    EXPECT_EQ(window.geometry(), restored);
    session.app->Plots->Clear();
    plots::setWindowFactory(nullptr);
}

// The panel's help names every button by the caption the panel shows on it,
// and says that a table grid keeps F8 for itself.
TEST_F(ProgramWindowsTest, TheTestControlHelpNamesThePanelsButtonsAsTheyShow) {
    session.app->FCNodes->Show();
    QApplication::processEvents();
    ASSERT_TRUE(panelWindow->isVisible());
    window.ShowHelpTopic("TestControlList");
    auto& help = shell::ui::HelpWindow::instance();
    const std::string page = help.browser()->toPlainText().simplified().toStdString();
    help.hide();
    int buttons = 0;
    for (QAction* a : panel->Toolbar1->actions()) {
        const QString caption = a->text().simplified();
        if (!a->isVisible() || caption.isEmpty())
            continue;
        ++buttons;
        const std::regex named("(^|[^\\w])" + caption.toStdString() + "($|[^\\w])");
        EXPECT_TRUE(std::regex_search(page, named))
            << "the page does not name " << caption.toStdString();
    }
    EXPECT_GE(buttons, 10);
    EXPECT_TRUE(std::regex_search(page, std::regex("grid[^.]*keeps F8|F8 rebuilds that grid")))
        << page;
}

// A workspace saved from a shortcut's "Save Workspace" holds the channel
// list's place as the user left it, as a save at shutdown does.
TEST_F(ProgramWindowsTest, AWorkspaceSavedFromAShortcutRecordsTheChannelListsPlace) {
    listWindow->setGeometry(30, 45, 600, 300);
    const QRect place = listWindow->geometry();
    // The panel, maximised: its normal place is the one kept, and it stays
    // maximised.
    session.app->FCNodes->Show();
    QApplication::processEvents();
    ASSERT_TRUE(panelWindow->isVisible());
    panelWindow->setGeometry(200, 100, 420, 260);
    const QRect panelPlace = panelWindow->geometry();
    panelWindow->showMaximized();
    QApplication::processEvents();
    ASSERT_NE(panelWindow->geometry(), panelPlace);
    const fs::path file = home / "saved.wrk";
    auto icon = session.app->UserIcons->Add();
    ASSERT_TRUE(icon);
    icon->setFullpath(file.string());
    ui.popupAnswers.push_back("Save");
    icon->ShowPopup();
    ASSERT_TRUE(fs::exists(file)) << lastMessage();

    const KeloHandle saved = keloObjectRestore(session.state.rootHandle, file.c_str());
    ASSERT_NE(saved, 0);
    auto stored = [&](int i) {
        return vb::CDbl(api::GetPropDouble(saved, "ChanListPosition", "", i, -1));
    };
    using shell::ui::pixelsToTwips;
    EXPECT_NEAR(stored(0), pixelsToTwips(listWindow, place.x()), 1);
    EXPECT_NEAR(stored(1), pixelsToTwips(listWindow, place.width()), 1);
    EXPECT_NEAR(stored(2), pixelsToTwips(listWindow, place.y()), 1);
    EXPECT_NEAR(stored(3), pixelsToTwips(listWindow, place.height()), 1);
    const KeloHandle tc = api::GetPropObject(saved, "TestControl", "", -1, 0);
    ASSERT_NE(tc, 0);
    const auto kept = [&](int i) {
        return vb::CDbl(api::GetPropDouble(tc, "TCNPosition", "", i, -1));
    };
    EXPECT_NEAR(kept(0), pixelsToTwips(panelWindow, panelPlace.x()), 15);
    EXPECT_NEAR(kept(1), pixelsToTwips(panelWindow, panelPlace.width()), 15);
    EXPECT_NEAR(kept(2), pixelsToTwips(panelWindow, panelPlace.y()), 15);
    EXPECT_NEAR(kept(3), pixelsToTwips(panelWindow, panelPlace.height()), 15);
    EXPECT_TRUE(panelWindow->isMaximized());
    keloObjectDelete(saved);
}

TEST_F(ProgramWindowsTest, MenuEntriesFollowTheListTheLedButtonsAndTheShortcuts) {
    // View > Channels List is ticked exactly while the list shows; the
    // user's close only hides it.
    QAction* viewList = window.menuEntry({"&View", "Channels List"});
    EXPECT_TRUE(viewList->isChecked());
    listWindow->close();
    EXPECT_FALSE(listWindow->isVisible());
    EXPECT_FALSE(viewList->isChecked());
    viewList->trigger();
    EXPECT_TRUE(listWindow->isVisible());
    EXPECT_TRUE(viewList->isChecked());
    viewList->trigger();
    EXPECT_FALSE(viewList->isChecked());
    window.DispatchToolCommand("ChannelsList"); // Window > Show Channels List, F2
    EXPECT_TRUE(viewList->isChecked());

    // Tools > Test Control: off while no LED button shows, and doing nothing.
    std::vector<int> commands;
    window.onLedCommand = [&](int i) { commands.push_back(i); };
    const char* const entries[] = {"Status", "Preview", "Record", "Monitor", "Next "};
    for (const char* entry : entries) {
        QAction* a = window.menuEntry({"&Tools", "Test Control", entry});
        EXPECT_FALSE(a->isEnabled()) << entry;
        a->trigger();
    }
    EXPECT_TRUE(commands.empty());
    // The panel, shown with no network, shows the buttons: still nothing to run.
    session.app->FCNodes->Show();
    QApplication::processEvents();
    for (const char* entry : entries)
        EXPECT_FALSE(window.menuEntry({"&Tools", "Test Control", entry})->isEnabled()) << entry;
    // A loaded network (the Status LED usable) gives every entry and key its
    // command, also one whose LED is off: F7 from a preview records.
    window.SetLed(2, true, false, 0xff);
    window.SetLed(3, false, false, 0xff);
    QAction* record = window.menuEntry({"&Tools", "Test Control", "Record"});
    QAction* monitor = window.menuEntry({"&Tools", "Test Control", "Monitor"});
    EXPECT_FALSE(record->isEnabled());
    window.SetLed(0, true, false, 0xff);
    EXPECT_TRUE(record->isEnabled());
    EXPECT_TRUE(monitor->isEnabled());
    commands.clear();
    record->trigger();
    monitor->trigger();
    EXPECT_EQ(commands, (std::vector<int>{2, 3}));
    // The network gone, nothing runs again.
    window.SetLed(0, false, false, 0xff);
    EXPECT_FALSE(record->isEnabled());
    commands.clear();
    record->trigger();
    EXPECT_TRUE(commands.empty());
    window.onLedCommand = nullptr;

    // Window > Show Shortcuts: off without a shortcut, on with one.
    QAction* showShortcuts = window.menuEntry({"&Window", "Show Shortcuts"});
    window.mdiArea()->setActiveSubWindow(listWindow);
    window.tickMenuState();
    EXPECT_FALSE(showShortcuts->isEnabled());
    auto icon = session.app->UserIcons->Add();
    ASSERT_TRUE(icon);
    window.tickMenuState();
    EXPECT_TRUE(showShortcuts->isEnabled());
    session.app->UserIcons->Clear();
    window.tickMenuState();
    EXPECT_FALSE(showShortcuts->isEnabled());
    EXPECT_TRUE(ui.shown.empty()) << lastMessage();
}

} // namespace

namespace {

TEST_F(ProgramWindowsTest, TestControlDialogBringsBackAMinimisedPanel) {
    window.showTestControl = [this] { session.app->FCNodes->Show(); };
    QAction* open = window.menuEntry({"&Tools", "Test Control Dialog..."});
    open->trigger();
    ASSERT_TRUE(panelWindow->isVisible());
    // Minimised, with another window in front; the command brings it back.
    panelWindow->showMinimized();
    window.mdiArea()->setActiveSubWindow(listWindow);
    ASSERT_TRUE(panelWindow->isMinimized());
    open->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(panelWindow->isMinimized());
    EXPECT_TRUE(panelWindow->isVisible());
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), panelWindow);
    window.showTestControl = nullptr;
}

// The hand-held display greys the main window's menus and toolbars and its
// EXIT brings them back; the plots' own buttons keep their state throughout,
// so Delete stays off over a plot with nothing highlighted.
TEST_F(ProgramWindowsTest, MainFrameStateLeavesThePlotButtonsAlone) {
    plots::ui::installPlotWindows(window.mdiArea());
    session.app->ChannelsList->AddFile(shell_test::kExampleRecording);
    window.plotStartChannels();
    ASSERT_FALSE(session.app->Plots->members().empty());
    plots::ui::frmPlot* plot = plots::ui::windowOf(*session.app->Plots->members().front());
    ASSERT_NE(plot, nullptr);
    QAction* edits[] = {plot->button("Delete"), plot->button("Interpolate"), plot->button("Poke")};
    QAction* setup = plot->button("Setup");
    for (QAction* edit : edits) {
        ASSERT_NE(edit, nullptr);
        ASSERT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
    }
    QAction* mainButton = nullptr;
    for (QAction* a : window.toolbar(0)->actions())
        if (!a->isSeparator() && a->isEnabled())
            mainButton = a;
    ASSERT_NE(mainButton, nullptr);

    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "menus back" : "menus greyed");
        window.setMainFrmState(enabled);
        QApplication::processEvents();
        EXPECT_EQ(mainButton->isEnabled(), enabled);
        EXPECT_TRUE(setup->isEnabled());
        for (QAction* edit : edits)
            EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
    }
    session.app->Plots->Clear();
    plots::setWindowFactory(nullptr);
}

// A data file named at start is plotted before the toolbars of the
// workspace are placed above the work area: the plots still end up inside
// the work area that is left, each seen whole.
TEST_F(ProgramWindowsTest, StartPlotsFitTheWorkAreaLeftByTheToolbars) {
    plots::ui::installPlotWindows(window.mdiArea());
    session.app->ChannelsList->AddFile(shell_test::kExampleRecording);
    listWindow->hide();
    const int before = window.mdiArea()->viewport()->height();
    window.plotStartChannels();
    window.Startup();
    QApplication::processEvents();
    const QRect room = window.mdiArea()->viewport()->rect();
    ASSERT_LT(room.height(), before) << "the toolbars took no room";
    ASSERT_FALSE(session.app->Plots->members().empty());
    for (const auto& p : session.app->Plots->members()) {
        const QRect place = plots::ui::windowOf(*p)->subWindow()->geometry();
        EXPECT_TRUE(room.contains(place))
            << "plot at " << place.x() << "," << place.y() << " " << place.width() << "x"
            << place.height() << " outside the work area " << room.width() << "x" << room.height();
    }
    session.app->Plots->Clear();
    plots::setWindowFactory(nullptr);
}

} // namespace
