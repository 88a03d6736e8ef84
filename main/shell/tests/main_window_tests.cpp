// The main window's menus, command dispatch, enabling tick, deferred close,
// toolbars and recent files in the workspace, background popup, help and
// about box, over a started session, offscreen.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplashScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QtTest/qtestspontaneevent.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

#include "../../objects/tests/file_without_channels.h"
#include "../../testcontrol/tests/ostrel_process.h"
#include "about_help.h"
#include "fakes.h"
#include "analysis/script_classes.h"
#include "automation/type_library.h"
#include "channels/chan_list_window.h"
#include "frm_plot.h"
#include "grid_child_window.h"
#include "main_window.h"
#include "main_window_session.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot_commands.h"
#include "plots/plots_collection.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "services/window_keys.h"
#include "shell/application.h"
#include "shell/feature_visibility.h"
#include "shell/script_host.h"
#include "splash.h"
#include "vbrt/conversions.h"
#include "widget_ui.h"

namespace {

namespace fs = std::filesystem;
using shell::ui::MainWindow;
using vb::Variant;

// Drives the main window as a user or a script would and checks the windows, messages and stored
// settings that result. The base fixture starts a session before each test and shuts it down
// afterwards; this class adds a channel list, plain child windows and a reader for workspace
// lists. Answers to dialogs and popups are queued in ui before the call that asks for them, and
// tests mostly call the ticks themselves instead of waiting for timers. Tests that install window
// factories take them away again, since those outlive the window. The Ovix tests add a simulated
// server that must exist before the session starts.
class MainWindowTest : public shell_test::MainWindowSession {
  protected:
    MainWindowTest() : MainWindowSession("main-window-tests") {}
    // Reads all five places, blank ones included, so a comparison also notices an entry left
    // behind further down the list.
    std::vector<std::string> wsList(const char* property) {
        std::vector<std::string> values;
        for (int i = 0; i < 5; ++i)
            values.push_back(objects::modKELOapi::GetPropString(objects::context().workspace,
                                                                property, "", i, ""));
        return values;
    }
    // The window shown with the plots' windows and the channel list in its
    // work area, the list holding the example recording; `shown` shows the
    // list before the recording loads.
    channels::frmChanList& openChannelList(bool shown) {
        // The plot windows are installed before anything can open a plot, so that plots get
        // windows in this work area.
        plots::ui::installPlotWindows(window.mdiArea());
        window.resize(1200, 800);
        window.show();
        chanList = new channels::frmChanList(*session.app, ui);
        chanListWindow = channels::placeInMdi(*window.mdiArea(), *chanList, [] { return true; });
        window.setChannelList(chanList, chanListWindow);
        // With shown false the list loads its recording while hidden, and the test decides when it
        // appears for the first time.
        if (shown)
            chanListWindow->show();
        chanList->LoadFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
        return *chanList;
    }
    // Undoes openChannelList, and the order matters: the plots go while their window factory is
    // still installed, and the main window forgets the list before its window is deleted, so it is
    // not left holding a pointer to a deleted window.
    void closeChannelListAndPlots() {
        session.app->Plots->Clear();
        window.setChannelList(nullptr, nullptr);
        delete chanListWindow;
        plots::setWindowFactory(nullptr);
        window.hide();
    }
    channels::frmChanList* chanList = nullptr;
    QMdiSubWindow* chanListWindow = nullptr;
    // Adds a bare widget that passes for one of the program's windows: the main window knows it by
    // its formName and key properties. It is activated explicitly so that the next tick finds it
    // as the active window.
    QMdiSubWindow* child(const char* form, const char* key) {
        auto* widget = new QWidget;
        widget->setProperty("formName", form);
        widget->setProperty("key", key);
        QMdiSubWindow* sub = window.mdiArea()->addSubWindow(widget);
        sub->show();
        window.mdiArea()->setActiveSubWindow(sub);
        return sub;
    }
};

TEST_F(MainWindowTest, EveryCommandKeyRunsOrSaysWhichPartOfTheProgramItNeeds) {
    // With nothing selected. This build has no analysis dialog windows,
    // test-control panel: those keys name what they lack, and nothing else
    // happens. A table of no channels is no table.
    const std::string noChannels = "No channels selected!";
    const std::string twoChannels = "Minimum of 2 channels required for XY plot!";
    auto lacking = [](const std::string& what) {
        return "The " + what + " is not part of this build yet.";
    };
    // An empty text means that the key must show no message. The analysis keys are not listed,
    // because their messages follow one pattern and are added in the loop below.
    std::map<std::string, std::string> expected = {
        {"SinglePlot", noChannels},
        {"CrossPlot", twoChannels},
        {"XYXYOverPlot", twoChannels},
        {"XYXYMultiPlot", twoChannels},
        {"OverPlot", noChannels},
        {"MultiPlot", noChannels},
        {"Tabular", ""},
        {"Preferred", ""},
        {"ChannelsList", lacking("channel list window")},
        {"Playback", lacking("Playback dialog")},
        {"PlaybackOff", ""},
        {"TestControl", lacking("test-control panel")},
        {"ShowIcons", ""},
    };
    for (const std::string& key : shell::CommandKeys())
        if (shell::KindOfCommand(key) == shell::CommandKind::Analysis)
            expected[key] = lacking(shell::AnalysisTypeOfCommand(key) + " dialog");
    // Reading a missing key from the map below would add it with an empty text, which counts as a
    // key that stays quiet. Comparing the sizes first catches a command that was added without an
    // expectation.
    ASSERT_EQ(expected.size(), shell::CommandKeys().size());
    for (const std::string& key : shell::CommandKeys()) {
        // Both counts are taken anew for each key, so a failure names the key that caused it and
        // not one that ran before.
        const std::size_t before = ui.shown.size();
        const int32_t analyses = session.app->Analyses->Count();
        window.DispatchToolCommand(key);
        if (expected[key].empty()) {
            EXPECT_EQ(ui.shown.size(), before) << key;
        } else {
            ASSERT_EQ(ui.shown.size(), before + 1) << key;
            EXPECT_EQ(lastMessage(), expected[key]) << key;
        }
        EXPECT_EQ(session.app->Analyses->Count(), analyses) << key;
        EXPECT_EQ(session.app->Plots->Count(), 0) << key;
    }
    const std::size_t before = ui.shown.size();
    // A key that is not a command is ignored without a message. Matching is by exact case:
    // "singleplot" stays quiet, while "SinglePlot" above complained that no channels were
    // selected.
    for (const char* key : {"Space1", "singleplot", ""})
        window.DispatchToolCommand(key);
    EXPECT_EQ(ui.shown.size(), before);

    // Two channels selected: the plot keys open their plots.
    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    // Items are numbered from 1. The channel travels as an object reference inside a Variant, the
    // form in which Add takes it.
    for (int32_t i = 1; i <= 2; ++i)
        session.app->SelectedChannels->Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(i)))));
    window.show();
    for (const char* key : {"SinglePlot", "OverPlot", "CrossPlot"}) {
        const int32_t plots = session.app->Plots->Count();
        window.DispatchToolCommand(key);
        EXPECT_GT(session.app->Plots->Count(), plots) << key << ": " << lastMessage();
    }
    window.DispatchToolCommand("Tabular");
    EXPECT_EQ(session.app->Tables->Count(), 1) << "two sequential channels share one table";
    window.hide();
}

// A start file opens with each channel plotted (by its preferred plot, or a
// single plot), as scripts/run does with the example recording.
TEST_F(MainWindowTest, AStartFileOpensWithEachChannelPlotted) {
    plots::ui::installPlotWindows(window.mdiArea());
    window.resize(1200, 800);
    window.show();
    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    ASSERT_GT(list.Count(), 1);
    // The example's channels carry no preferred plot: one single plot each.
    window.plotStartChannels();
    // One plot for each channel, each holding a single channel and shown in a visible window. The
    // loop adds up the visible ones, so one hidden window makes the sum fall short of the channel
    // count.
    ASSERT_EQ(session.app->Plots->Count(), list.Count());
    int shown = 0;
    for (const auto& p : session.app->Plots->members()) {
        EXPECT_EQ(p->PlotType(), "OverPlot");
        EXPECT_EQ(p->Channels()->Count(), 1);
        shown += plots::ui::windowOf(*p)->subWindow()->isVisible();
    }
    EXPECT_EQ(shown, list.Count());
    // Opening the start file must not put up any message.
    EXPECT_TRUE(ui.shown.empty());
    // The plots are cleared while the window factory is still there; removing it afterwards keeps
    // later tests from opening plots in this window's work area.
    session.app->Plots->Clear();
    plots::setWindowFactory(nullptr);
    window.hide();
}

TEST_F(MainWindowTest, CascadeAndTileHorizontallyAndVerticallyArrangeThePlotsTheirOwnWay) {
    plots::ui::installPlotWindows(window.mdiArea());
    window.resize(1200, 800);
    window.show();
    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    ASSERT_GE(list.Count(), 3);
    // The channel list stands aside: it keeps its place through both.
    auto* listWidget = new QWidget;
    QMdiSubWindow* listWindow = window.mdiArea()->addSubWindow(listWidget);
    listWindow->setGeometry(5, 5, 200, 150);
    listWindow->show();
    // Only the sub-window is handed over, without a list object. That is enough for the main
    // window to tell it from the plots and leave it where it is.
    window.setChannelList(nullptr, listWindow);
    window.plotStartChannels();
    const int n = session.app->Plots->Count();
    ASSERT_GE(n, 3);
    std::vector<QMdiSubWindow*> plotWindows;
    for (const auto& p : session.app->Plots->members())
        plotWindows.push_back(plots::ui::windowOf(*p)->subWindow());
    // Sub-window positions are relative to the viewport of the work area, so its rectangle is the
    // room that the plots share.
    const QRect room = window.mdiArea()->viewport()->rect();

    window.menuEntry({"&Window", "&Tile Horizontally"})->trigger();
    for (QMdiSubWindow* w : plotWindows) {
        EXPECT_EQ(w->geometry().width(), room.width());
        // The height of the room need not divide evenly by the number of plots: 700 pixels for 3
        // plots give 233 with one left over. One pixel of difference is therefore allowed.
        EXPECT_NEAR(w->geometry().height(), room.height() / n, 1);
    }
    window.menuEntry({"&Window", "Tile &Vertically"})->trigger();
    for (QMdiSubWindow* w : plotWindows) {
        EXPECT_EQ(w->geometry().height(), room.height());
        // The same rule turned by a quarter: full height for each plot, and the width shared among
        // them.
        EXPECT_NEAR(w->geometry().width(), room.width() / n, 1);
    }
    // Cascade: each plot a good part of the room, inside it, each one step
    // further down and right than the one before.
    window.menuEntry({"&Window", "&Cascade"})->trigger();
    for (std::size_t i = 0; i < plotWindows.size(); ++i) {
        const QRect g = plotWindows[i]->geometry();
        EXPECT_GE(g.width(), room.width() / 2) << i;
        EXPECT_GE(g.height(), room.height() / 2) << i;
        EXPECT_TRUE(room.contains(g)) << i;
        if (i > 0) {
            EXPECT_GT(g.top(), plotWindows[i - 1]->geometry().top()) << i;
            EXPECT_GT(g.left(), plotWindows[i - 1]->geometry().left()) << i;
        }
    }
    EXPECT_TRUE(listWindow->isVisible());
    EXPECT_EQ(listWindow->geometry(), QRect(5, 5, 200, 150));
    // The last plot ends on top.
    EXPECT_EQ(window.mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), plotWindows.back());
    window.setChannelList(nullptr, nullptr);
    session.app->Plots->Clear();
    plots::setWindowFactory(nullptr);
    window.hide();
}

// The channel list and the plots take turns at the one "[Active]" mark as
// they are activated; the list, activated again, makes its picks the
// selection again.
TEST_F(MainWindowTest, ExactlyOneWindowCarriesTheActiveMarkAndTheListGivesBackItsPicks) {
    channels::frmChanList* list = &openChannelList(true);
    QMdiSubWindow* listWindow = chanListWindow;
    auto& view = list->listView(0);
    ASSERT_GE(view.count(), 3);
    // Clicks the middle of the row as a user does, so the list's own selection handling runs. Rows
    // count from 1 here and from 0 in the model. Without a modifier the click replaces the picks;
    // with Control it adds to them.
    auto pick = [&](int32_t row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          view.visualRect(view.list().index(row - 1, 1)).center());
    };
    // Activating a window only takes full effect once its events are handled. The tick is then
    // called directly, so the checks do not depend on when the timer fires.
    auto activate = [&](QMdiSubWindow* w) {
        window.mdiArea()->setActiveSubWindow(w);
        QApplication::processEvents();
        window.tickMenuState();
    };
    // Collects every title with the mark, not just the first, because two marked windows at once
    // are as wrong as none.
    auto marked = [&] {
        std::vector<QString> titles;
        for (QMdiSubWindow* w : window.mdiArea()->subWindowList())
            if (w->windowTitle().startsWith("[Active] "))
                titles.push_back(w->windowTitle());
        return titles;
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& c : session.app->SelectedChannels->members())
            out.push_back(c->text("ChanName"));
        return out;
    };
    auto& plots = *session.app->Plots;
    pick(1);
    // Plots the one channel picked. The names are kept at once, as the next picks change the
    // selection.
    plots::OverPlotSelected();
    auto first = plots.members().back();
    const std::vector<std::string> firstNames = names();
    // The plain click drops the first pick and the Control click adds the third row, so the second
    // plot holds rows 2 and 3.
    pick(2);
    pick(3, Qt::ControlModifier);
    const std::vector<std::string> picks = names();
    ASSERT_EQ(picks.size(), 2u);
    plots::OverPlotSelected();
    auto second = plots.members().back();
    QMdiSubWindow* firstWindow = plots::ui::windowOf(*first)->subWindow();
    QMdiSubWindow* secondWindow = plots::ui::windowOf(*second)->subWindow();

    struct Step {
        QMdiSubWindow* window;
        const char* what;
    };
    // The order covers the changes that matter: plot to plot, plot to list, list to plot, and back
    // to the list, which must bring back the two picks each time although a plot's own channels
    // were the selection in between.
    for (const Step& s : {Step{secondWindow, "the second plot"},
                          Step{firstWindow, "the first plot"}, Step{listWindow, "the list"},
                          Step{secondWindow, "the second plot"}, Step{listWindow, "the list"}}) {
        activate(s.window);
        const auto titles = marked();
        ASSERT_EQ(titles.size(), 1u) << s.what;
        EXPECT_EQ(titles[0], s.window->windowTitle()) << s.what;
        // The most recently activated window stands last in the key list.
        EXPECT_EQ(shell::windowKeys().keys().back(), s.window == listWindow    ? "ChanList"
                                                     : s.window == firstWindow ? first->Key
                                                                               : second->Key)
            << s.what;
        // A plot's channels are the selection while it is active; the list's
        // picks are again when the list is.
        EXPECT_EQ(names(), s.window == listWindow    ? picks
                           : s.window == firstWindow ? firstNames
                                                     : picks)
            << s.what;
    }
    // Activating a window moves its key to the end instead of adding it again. After second,
    // first, list, second, list, the first plot was used longest ago, then the second, and the
    // list is last.
    EXPECT_EQ(shell::windowKeys().KeysText(),
              first->Key + "\r\n" + second->Key + "\r\nChanList\r\n");
    window.ShowWindowKeys();
    EXPECT_EQ(lastMessage(), shell::windowKeys().KeysText());

    // A closed plot leaves the list.
    plots.Remove(vb::Variant(first->Key));
    // The window of the removed plot goes away through events, and its key has to go with it.
    QApplication::processEvents();
    EXPECT_EQ(shell::windowKeys().keys(), (std::vector<std::string>{second->Key, "ChanList"}));
    closeChannelListAndPlots();
}

// The Window menu ends with the windows that are open, in the order they
// opened, the active one checked; its digit chooses one, which becomes the
// active window, in front. Hidden windows are not open to the user.
TEST_F(MainWindowTest, TheWindowMenuListsTheOpenWindowsAndItsDigitsActivateThem) {
    openChannelList(true);
    // Keys only reach a focus widget if the application has an active window. Offscreen no window
    // manager sees to that, so the test makes the window active itself.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // A closed window that only hides, as the test-control panel's.
    auto* hiddenWidget = new QWidget;
    hiddenWidget->setWindowTitle("Test Control Module");
    QMdiSubWindow* hidden = window.mdiArea()->addSubWindow(hiddenWidget);
    hidden->hide();
    window.plotStartChannels();
    QApplication::processEvents();
    // The expected order: the channel list opened first, then the plots in the order of their
    // collection. The hidden window is left out on purpose.
    std::vector<QMdiSubWindow*> open{chanListWindow};
    for (const auto& p : session.app->Plots->members())
        open.push_back(plots::ui::windowOf(*p)->subWindow());
    ASSERT_GE(open.size(), 3u);
    // A caption with an ampersand shows it, not a mnemonic.
    open[1]->setWindowTitle("Load & Strain");

    // Opens the menu with Alt+W from the widget that has the focus, as a user would, and returns
    // the popup that appears, or null if none did.
    auto openMenu = [&]() -> QMenu* {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_W, Qt::AltModifier);
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    // The entries after the menu's last separator, and which one is checked.
    auto listed = [](QMenu& menu, int& checked) {
        std::vector<QString> texts;
        checked = -1;
        for (QAction* a : menu.actions()) {
            // Starting over at each separator leaves only the texts after the last one.
            if (a->isSeparator()) {
                texts.clear();
                continue;
            }
            if (a->isChecked())
                checked = int(texts.size());
            texts.push_back(a->text());
        }
        return texts;
    };
    // Each choice differs from the one before: the second window, the first, then the last. With
    // at least three windows open, each digit after the first must therefore change the active
    // window.
    for (std::size_t choose : {std::size_t(1), std::size_t(0), open.size() - 1}) {
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr) << "Alt+W opened no menu";
        ASSERT_EQ(menu, window.topMenu("&Window"));
        int checked = -1;
        const std::vector<QString> texts = listed(*menu, checked);
        // The menu is opened three times. Entries left over from an earlier opening would make the
        // list longer than the number of open windows.
        ASSERT_EQ(texts.size(), open.size()) << "listed anew, once each time";
        for (std::size_t i = 0; i < open.size(); ++i) {
            QString caption = open[i]->windowTitle();
            // The second entry reads "&2 Load && Strain": the single ampersand makes the digit a
            // mnemonic, the doubled one shows as a plain ampersand.
            EXPECT_EQ(texts[i], QString("&%1 ").arg(i + 1) + caption.replace("&", "&&"));
        }
        ASSERT_GE(checked, 0) << "no window is checked";
        EXPECT_EQ(open[std::size_t(checked)], window.mdiArea()->activeSubWindow());
        // Counting up from Key_1 gives the digit of the entry: index 0 is pressed as 1. It holds
        // for up to nine windows.
        QTest::keyClick(menu, Qt::Key(Qt::Key_1 + int(choose)));
        QApplication::processEvents();
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(window.mdiArea()->activeSubWindow(), open[choose]) << choose + 1;
        EXPECT_EQ(window.mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), open[choose]);
    }
    delete hidden;
    closeChannelListAndPlots();
}

// F2 puts the keys on the channel list's rows, never on its filter box,
// where Home and the arrows would switch the filter: at the list's first
// activation, from a plot, and after the user chose a filter with the box.
TEST_F(MainWindowTest, F2GivesTheKeysToTheChannelListsRowsNotItsFilterBox) {
    // The list starts out hidden, because the first case is about its very first showing.
    channels::frmChanList* list = &openChannelList(false);
    QMdiSubWindow* listWindow = chanListWindow;
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    auto& view = list->listView(0);
    const int32_t rows = view.count();
    ASSERT_GE(rows, 2);
    // Sends the key to whatever has the focus, not straight to the list, since a focus in the
    // wrong place is the very thing to be found out.
    auto pressWhereTheFocusIs = [&](Qt::Key key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key);
        QApplication::processEvents();
    };
    const struct {
        const char* before;
        std::function<void()> step;
    } cases[] = {
        {"the list's first showing", [&] { listWindow->show(); }},
        {"a plot active",
         [&] {
             plots::OverPlotSelected();
             QApplication::processEvents();
         }},
        {"the filter box used last",
         [&] {
             // A window that becomes active again tends to return the focus to the child that had
             // it last. Here that is the filter box, so giving the keys to the rows has to
             // override it.
             list->selectMethod().setFocus();
             QApplication::processEvents();
             plots::OverPlotSelected();
             QApplication::processEvents();
         }},
    };
    // F2, and a script's ChannelsList.SetFocus, which does the same.
    const struct {
        const char* name;
        std::function<void()> give;
    } ways[] = {
        {"F2", [&] { pressWhereTheFocusIs(Qt::Key_F2); }},
        {"ChannelsList.SetFocus",
         [&] {
             session.app->ChannelsList->SetFocus();
             QApplication::processEvents();
         }},
    };
    // Both ways go through the three cases in the same order, each step making another window or
    // widget the last one used before the keys are asked for.
    for (const auto& way : ways)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + " after " + c.before);
            c.step();
            way.give();
            EXPECT_EQ(window.mdiArea()->activeSubWindow(), listWindow);
            EXPECT_EQ(QApplication::focusWidget(), &view)
                << (QApplication::focusWidget()
                        ? QApplication::focusWidget()->metaObject()->className()
                        : "nothing")
                << " has the keys";
            // On the rows Home and Down leave one row picked and the filter alone. In the filter
            // box they would change its current entry, and with it the rows listed. So the
            // filter's index, the number of rows and the single selected channel together show
            // where the keys went.
            pressWhereTheFocusIs(Qt::Key_Home);
            pressWhereTheFocusIs(Qt::Key_Down);
            EXPECT_EQ(list->selectMethod().currentIndex(), 0) << "the filter switched";
            EXPECT_EQ(view.count(), rows);
            EXPECT_EQ(session.app->SelectedChannels->Count(), 1);
        }
    closeChannelListAndPlots();
}

// The program's own UI services pass every request on: File > Save As with a
// channel picked reaches the save dialog (here, with no display, the quiet
// answers), and copies reach the clipboard.
TEST(ProgramUi, FileSaveAsWithAChannelPickedReachesTheSaveDialog) {
    const fs::path home =
        fs::temp_directory_path() / ("program-ui-tests-" + std::to_string(::getpid()));
    fs::create_directories(home);
    shell::ui::ProgramUi ui;
    // With a user present the request would open a real dialog and the test would wait for an
    // answer, so nothing goes on unless the quiet answers are in use.
    ASSERT_TRUE(ui.noUser());
    MainWindow window;
    {
        // The session lives in a block of its own: it is shut down and destroyed before the window
        // and the UI services that it refers to.
        shell::Session session(ui, window, window);
        std::string error;
        ASSERT_TRUE(session.Start({}, TZ_STAGE_DIR, (home / "Documents").string(), error)) << error;
        window.attach(&session);
        session.RestoreSession("tester");
        auto& list = *session.app->ChannelsList;
        ASSERT_TRUE(list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf"));
        session.app->SelectedChannels->Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(1)))));
        window.menuEntry({"&File", "Save &As..."})->trigger();
        // The request has to arrive exactly once, and no message may appear in its place. quietUi
        // records both.
        ASSERT_EQ(ui.quietUi.saveRequests.size(), 1u);
        EXPECT_EQ(ui.quietUi.saveRequests[0].DialogTitle, "SaveAs Data File");
        EXPECT_TRUE(ui.quietUi.shown.empty());
        session.Shutdown();
    }
    // The clipboard works without a session too, and the tab between the cells must come through
    // unchanged.
    ui.SetClipboardText("a\tb");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\tb");
    fs::remove_all(home);
}

TEST_F(MainWindowTest, MenusHoldTheirEntriesShortcutsAndHiddenOnes) {
    struct Entry {
        QStringList path;
        QString shortcut;
        bool visible;
    };
    // Paths are spelled with the ampersands of the captions. Hidden entries can still be found, so
    // the table states visibility as well as the shortcut; an empty shortcut means that the entry
    // must have none.
    const std::vector<Entry> entries = {
        {{"&File", "&Open..."}, "Ctrl+O", true},
        {{"&File", "&Print..."}, "Ctrl+P", true},
        {{"&File", "Open XML File"}, "", false},
        {{"&Edit", "&Copy"}, "Ctrl+C", true},
        {{"&Edit", "&Select All"}, "Ctrl+A", true},
        {{"&Edit", "&Undo"}, "", false},
        {{"&Tools", "Data&Modes", "&Rainflow..."}, "", true},
        {{"&Tools", "Fati&gue Damage...", "Material Properties"}, "", true},
        {{"&Tools", "Test Control", "Record"}, "F7", true},
        {{"&Tools", "Shortcuts", "Cntl 3"}, "Ctrl+F3", true},
        {{"&Window", "Show Shortcuts"}, "F4", true},
        {{"&Help", "&Contents"}, "F1", true},
        {{"&Display", "Pre&fplot"}, "", false},
    };
    for (const Entry& e : entries) {
        QAction* action = window.menuEntry(e.path);
        // Stops at an entry that is not found, since the next lines use the action.
        ASSERT_TRUE(action) << e.path.join(" > ").toStdString();
        EXPECT_EQ(action->shortcut().toString(), e.shortcut) << e.path.join(" > ").toStdString();
        EXPECT_EQ(action->isVisible(), e.visible) << e.path.join(" > ").toStdString();
    }
    // The Shortcuts menu stays hidden while no shortcut has a hot key.
    EXPECT_FALSE(window.menuEntry({"&Tools", "Shortcuts"})->isVisible());
    // A menu entry reaches the dispatcher.
    window.menuEntry({"&Display", "Cross Plot"})->trigger();
    EXPECT_EQ(lastMessage(), "Minimum of 2 channels required for XY plot!");
    // With no plot to work on, the command has to give its reason instead of doing nothing.
    window.menuEntry({"&File", "Export Plot..."})->trigger();
    EXPECT_EQ(lastMessage(), "There is no active plot to export!");
}

TEST_F(MainWindowTest, TheTickFollowsTheActiveWindowAndTheSelection) {
    window.show();
    QMdiSubWindow* table = child("frmTable", "Table1");
    window.tickMenuState();
    EXPECT_EQ(window.activeWindowKey(), "Table1");
    EXPECT_TRUE(window.menuEntry({"&File", "&Print..."})->isEnabled());
    EXPECT_FALSE(window.menuEntry({"&File", "Export Plot..."})->isEnabled());
    // The table has no selected cells, so there is nothing to copy, while printing depends on the
    // kind of window alone.
    EXPECT_FALSE(window.menuEntry({"&Edit", "&Copy"})->isEnabled());
    EXPECT_FALSE(window.menuEntry({"&Display", "&Single Plot"})->isEnabled());

    // The plain widgets cannot tell which edits they allow. This hook answers for them: the form
    // name comes from the property that child sets, and the edit state "All" switches on the data
    // edits for a plot.
    window.describeChild = [](QWidget* w) {
        shell::ActiveWindowInfo info;
        info.formName = w->property("formName").toString().toStdString();
        info.editState = "All";
        return info;
    };
    child("frmPlot", "Plot1");
    window.tickMenuState();
    EXPECT_EQ(window.activeWindowKey(), "Plot1");
    for (const char* entry : {"&Delete Data", "I&nterpolate", "Po&ke", "&Scale And Offset"})
        EXPECT_TRUE(window.menuEntry({"&Edit", entry})->isEnabled()) << entry;
    // Select All is for lists and grids, so it goes off when a plot becomes active.
    EXPECT_FALSE(window.menuEntry({"&Edit", "&Select All"})->isEnabled());

    // Two channels of the example recording selected: the two-channel plots too.
    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    ASSERT_GE(list.Count(), 2);
    for (int32_t i = 1; i <= 2; ++i)
        session.app->SelectedChannels->Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(i)))));
    window.tickMenuState();
    EXPECT_TRUE(window.menuEntry({"&Display", "Cross Plot"})->isEnabled());
    EXPECT_TRUE(window.menuEntry({"&File", "Save &As..."})->isEnabled());
    // Whether the two channels can be appended depends on the recording. The expectation is
    // therefore worked out from the same selection instead of being written down as a fixed value.
    EXPECT_EQ(window.menuEntry({"&Edit", "&Append Data"})->isEnabled(),
              shell::AppendState(*session.app->SelectedChannels) != "None");

    // No active window: the entries keep their state.
    window.mdiArea()->closeAllSubWindows();
    window.tickMenuState();
    EXPECT_TRUE(window.menuEntry({"&Display", "Cross Plot"})->isEnabled());
    (void)table;
    window.hide();
}

// The menu tick runs ten times a second: with thousands of channels picked
// (Ctrl+A in a wide file's list) it looks at them once, not at every tick,
// so the program does nothing while the user does nothing.
TEST_F(MainWindowTest, ALargeSelectionIsLookedAtOnceNotAtEveryTick) {
    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    ASSERT_GE(list.Count(), 1);
    auto& selected = *session.app->SelectedChannels;
    // Adds the whole list again and again until there are at least 3200 entries; the same channel
    // may be selected many times. With 7 channels, for example, it ends at 3206. An empty list
    // would never get there, which is why the count is checked first.
    while (selected.Count() < 3200)
        for (int32_t i = 1; i <= list.Count(); ++i)
            selected.Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(i)))));
    // Measures the processor time of this process, not the time that passes. Sleeping in qWait
    // costs nothing, and other programs on the machine do not add to it.
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    window.show();
    child("frmTable", "Table1"); // the tick looks at the selection for an active window
    double start = cpuSeconds();
    window.tickMenuState();
    // The first tick after the selection changed has to look at it, so its cost serves as the unit
    // for the limit below. A limit in units of one look holds on slow and fast machines alike.
    const double lookingOnce = cpuSeconds() - start;
    const bool appendEnabled = window.menuEntry({"&Edit", "&Append Data"})->isEnabled();
    EXPECT_EQ(appendEnabled, shell::AppendState(selected) != "None");
    // About ten ticks of the window's own timer, with nothing changed: were
    // each to look at the selection again, they would cost ten looks.
    QTest::qWait(300);
    start = cpuSeconds();
    QTest::qWait(1000);
    const double waiting = cpuSeconds() - start;
    // Ten looks would cost about ten units. Three leave room for the timer and for painting, and
    // are still far below that.
    EXPECT_LT(waiting, 3 * lookingOnce)
        << "one look " << lookingOnce << " s, a second idle " << waiting << " s";
    // A changed selection is looked at again.
    selected.Clear();
    window.tickMenuState();
    EXPECT_FALSE(window.menuEntry({"&File", "Save &As..."})->isEnabled());
    for (int32_t i = 1; i <= 2; ++i)
        selected.Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(i)))));
    window.tickMenuState();
    EXPECT_TRUE(window.menuEntry({"&File", "Save &As..."})->isEnabled());
    EXPECT_EQ(window.menuEntry({"&Edit", "&Append Data"})->isEnabled(),
              shell::AppendState(selected) != "None");
    window.hide();
}

TEST_F(MainWindowTest, TwoClosesWithinOneTickAreBothCarriedOut) {
    // Text windows get real sub-windows only after this call, and it has to come before they are
    // shown.
    plots::ui::installGridWindows(window.mdiArea());
    window.show();
    auto& texts = *session.app->TextWins;
    for (int i = 0; i < 2; ++i) {
        texts.Add();
        texts.Active->Show();
    }
    ASSERT_EQ(window.mdiArea()->subWindowList().size(), 2);
    // The user's close boxes only queue the keys; the ticks remove them.
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        sub->close();
    // Both texts are still there, because closing a window has only put its key in the queue.
    EXPECT_EQ(texts.Count(), 2);
    auto& closes = session.state.pendingCloses;
    // A key that belongs to no text window joins the two real ones. The ticks have to get past it
    // too and leave the queue empty.
    EXPECT_EQ(closes.QueueWindowClose("Zzzz9", 0), 1);
    window.tickPendingClose();
    window.tickPendingClose();
    window.tickPendingClose();
    QApplication::processEvents();
    // Objects given to deleteLater are not reliably destroyed by processEvents alone. Sending
    // these events by hand removes the closed windows before they are counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(texts.Count(), 0);
    EXPECT_EQ(window.mdiArea()->subWindowList().size(), 0);
    // Both the text and the table window factories are cleared, so that later tests do not use the
    // work area of this window.
    plots::setTextWinWindowFactory(nullptr);
    plots::setTableWindowFactory(nullptr);
    window.hide();
}

TEST_F(MainWindowTest, ATextWindowsSelectedCellsEnableCopyAndEditCopiesThem) {
    plots::ui::installGridWindows(window.mdiArea());
    window.show();
    auto& texts = *session.app->TextWins;
    // Three rows of two cells, with tabs between cells and a line end after each row, the last one
    // included.
    auto win = plots::ShowGridWindow(texts, "a\tb\r\n1\t2\r\n3\t4\r\n", "Cells", 1, 0);
    window.tickMenuState();
    EXPECT_EQ(window.activeWindowKey(), win->key);
    EXPECT_TRUE(window.menuEntry({"&File", "&Print..."})->isEnabled());
    EXPECT_TRUE(window.menuEntry({"&Edit", "&Select All"})->isEnabled());
    EXPECT_FALSE(window.menuEntry({"&Edit", "&Copy"})->isEnabled()) << "one cell is no selection";
    // Selecting everything does not change the menu by itself; the next tick sees the selected
    // cells and enables Copy.
    window.SelectAllActiveWindow();
    window.tickMenuState();
    EXPECT_TRUE(window.menuEntry({"&Edit", "&Copy"})->isEnabled());
    window.CopyActiveWindow();
    // The copy has the first row too and keeps the tabs and line ends between rows, but has no
    // line end after the last row, unlike the text that filled the window.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a\tb\r\n1\t2\r\n3\t4");
    // Closing through the main window must also take the text out of its collection, not just off
    // the screen.
    window.CloseAllWindows();
    EXPECT_EQ(texts.Count(), 0);
    plots::setTextWinWindowFactory(nullptr);
    plots::setTableWindowFactory(nullptr);
    window.hide();
}

TEST_F(MainWindowTest, ToolbarTagsAndRecentFilesLiveInTheWorkspace) {
    const KeloHandle ws = objects::context().workspace;
    using objects::modKELOapi::SetPropString;
    // The settings are stored before Startup, which reads them. Toolbars 0 and 2 share row 1, and
    // toolbar 1 is switched off on row 0.
    SetPropString(ws, "ToolbarTags", "", 0, "Visible=True,Row=1,Left=300");
    SetPropString(ws, "ToolbarTags", "", 1, "Visible=False,Row=0,Left=0");
    SetPropString(ws, "ToolbarTags", "", 2, "Visible=True,Row=1,Left=6000");
    const std::string present = (home / "present.quf").string();
    fs::copy_file(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf", present);
    // Nothing creates gone.quf, so Startup has to drop it, move the existing file up to the first
    // place and write the shortened list back to the workspace.
    SetPropString(ws, "RecentFiles", "", 0, (home / "gone.quf").string());
    SetPropString(ws, "RecentFiles", "", 1, present);
    window.resize(1000, 700);
    window.Startup();
    EXPECT_TRUE(window.toolPicture()->isVisible() || !window.isVisible());
    // The toolbar's Tag holds its row, here the 1 from the stored text.
    EXPECT_EQ(window.toolbar(0)->property("Tag").toInt(), 1);
    EXPECT_FALSE(window.menuEntry({"&View", "Toolbars", "Options"})->isChecked());
    EXPECT_TRUE(window.menuEntry({"&View", "Toolbars", "Standard"})->isChecked());
    EXPECT_EQ(wsList("RecentFiles"), (std::vector<std::string>{present, "", "", "", ""}));
    QAction* first = window.menuEntry({"&File", "Recent Data Files"})->menu()->actions()[0];
    EXPECT_EQ(first->text().toStdString(), "1 " + present);
    EXPECT_TRUE(first->isVisible());

    // Opening it reads its channels and keeps it first.
    first->trigger();
    EXPECT_GT(session.app->ChannelsList->Count(), 0);
    EXPECT_EQ(wsList("RecentFiles")[0], present);
    // A file that does not open stays out of the list, as does a result
    // whose writer stopped before its first channel was complete.
    const std::string broken = (home / "broken.quf").string();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the file is opened below.
    std::ofstream(broken) << "not a recording";
    const std::string partWritten = (home / "part-written.quf").string();
    // The helper returns an empty text on success; anything else is the error and ends the test
    // here.
    ASSERT_EQ(objects_test::MakeFileWithoutChannels(objects::context().root, partWritten), "");
    const int32_t listed = session.app->ChannelsList->Count();
    for (const std::string& file : {broken, partWritten}) {
        // One answer for each time the open dialog is shown, holding the files picked in it.
        ui.openAnswers.push_back({{file}});
        window.menuEntry({"&File", "&Open..."})->trigger();
        // Checked after each file, so the message names the one that got into the list. The good
        // entry must stay first as well.
        EXPECT_EQ(wsList("RecentFiles"), (std::vector<std::string>{present, "", "", "", ""}))
            << file;
    }
    ASSERT_EQ(ui.openRequests.size(), 2u);
    EXPECT_EQ(session.app->ChannelsList->Count(), listed);
    // The part-written file came second, so the last message is about it.
    EXPECT_EQ(lastMessage(),
              "Cannot open the data file '" + partWritten + "': it holds no channel it can read.");

    // Switches on the toolbar that was stored as hidden. Its row and the places of the other two
    // must come out as they were stored; only its Visible value changes.
    window.menuEntry({"&View", "Toolbars", "Options"})->trigger();
    window.SaveToolbarLayout();
    std::vector<std::string> tags;
    for (int i = 0; i < 3; ++i)
        tags.push_back(objects::modKELOapi::GetPropString(ws, "ToolbarTags", "", i, ""));
    EXPECT_EQ(tags,
              (std::vector<std::string>{"Visible=True,Row=1,Left=300", "Visible=True,Row=0,Left=0",
                                        "Visible=True,Row=1,Left=6000"}));
}

TEST_F(MainWindowTest, EveryToolbarButtonHasItsOwnPictureAndATip) {
    window.resize(1000, 700);
    window.Startup();
    // The picture of each button as the toolbar draws it, and which button has it.
    std::map<QByteArray, std::string> pictures;
    int buttons = 0, leds = 0;
    for (int bar = 0; bar < 3; ++bar)
        for (QAction* action : window.toolbar(bar)->actions()) {
            // Separators and the status box sit among the actions but are not buttons, so they are
            // left out of the count.
            if (action->isSeparator() || action->objectName() == "StatusBOX1")
                continue;
            const std::string key = action->objectName().toStdString();
            // The LED buttons are lamps with their own captions, not pictures.
            if (key.rfind("ledButton", 0) == 0) {
                ++leds;
                continue;
            }
            ++buttons;
            EXPECT_FALSE(action->toolTip().trimmed().isEmpty()) << key;
            EXPECT_FALSE(action->text().trimmed().isEmpty()) << key;
            // Asks the icon for the size of a toolbar button and looks at the pixels that result,
            // since an icon can exist and still draw nothing.
            const QImage image = action->icon().pixmap(16, 16).toImage();
            ASSERT_FALSE(image.isNull()) << key << " has no picture";
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    drawn += qAlpha(image.pixel(x, y)) > 0;
            EXPECT_GT(drawn, 20) << key << " has an empty picture";
            QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                             int(image.sizeInBytes()));
            // The pixel bytes are the key, so two buttons with the same drawing meet here: emplace
            // adds nothing and returns the entry of the earlier button, whose name goes into the
            // message.
            auto [at, fresh] = pictures.emplace(bytes, key);
            EXPECT_TRUE(fresh) << key << " looks like " << at->second;
        }
    // Exact counts, so a button that is missing from its toolbar fails here even though the loop
    // never saw it.
    EXPECT_EQ(buttons, 12 + 11);
    EXPECT_EQ(leds, 5);
    EXPECT_EQ(window.toolbar(0)->findChild<QAction*>("Rainflow")->toolTip(),
              "Rainflow Matrix DataMode");
    EXPECT_EQ(window.toolbar(1)->findChild<QAction*>("StressLife")->toolTip(), "Stress Life");
    // Saves a picture for a person to look at when the variable names a folder; the checks do not
    // depend on it.
    if (const char* folder = std::getenv("TZ_SCREENSHOTS")) {
        window.show();
        QApplication::processEvents();
        window.toolPicture()->grab().save(QString(folder) + "/toolbars.png");
    }
}

TEST_F(MainWindowTest, AToolbarWithNoButtonShownLeavesNoEmptyBand) {
    // A new workspace: one toolbar a row, the Test Control one with its LED
    // buttons hidden until the test-control panel shows them.
    window.resize(1000, 700);
    window.Startup();
    QToolBar* testControl = window.toolbar(2);
    QAction* led = testControl->findChild<QAction*>("ledButton0");
    ASSERT_NE(led, nullptr);
    // The toolbars are arranged again while events are handled, so the height may only be read
    // after that. The same holds after each change of the LED button below.
    QApplication::processEvents();
    const int twoRows = window.toolPicture()->height();
    EXPECT_TRUE(testControl->isHidden());
    EXPECT_FALSE(window.toolbar(0)->isHidden());
    // The strip height is in layout units of 420 a row, while the picture's height is in pixels.
    EXPECT_EQ(window.toolbarLayout().stripHeight(), 2 * 420);
    // Still switched on for the user: the menu is checked.
    EXPECT_TRUE(window.menuEntry({"&View", "Toolbars", "Test Control"})->isChecked());

    // Its buttons appear: it takes its row again, and leaves it when they go.
    led->setVisible(true);
    QApplication::processEvents();
    EXPECT_FALSE(testControl->isHidden());
    EXPECT_EQ(window.toolbarLayout().stripHeight(), 3 * 420);
    // Three rows must be as high as two rows times three halves. Multiplying both sides keeps the
    // comparison in whole numbers and needs no pixel height for a row: 56 pixels for two rows ask
    // for 84, as 84 * 2 = 56 * 3.
    EXPECT_EQ(window.toolPicture()->height() * 2, twoRows * 3);
    led->setVisible(false);
    QApplication::processEvents();
    EXPECT_TRUE(testControl->isHidden());
    EXPECT_EQ(window.toolPicture()->height(), twoRows);

    // The stored layout keeps the user's choice, not the empty state.
    window.SaveToolbarLayout();
    const KeloHandle ws = objects::context().workspace;
    // The toolbar has no button to show at this point, yet it is stored as visible. Storing the
    // empty state would keep it hidden even when its buttons come back.
    EXPECT_EQ(objects::modKELOapi::GetPropString(ws, "ToolbarTags", "", 2, ""),
              "Visible=True,Row=2,Left=0");
    // Now the user switches the toolbar off. A button that appears afterwards must not bring it
    // back, and the stored tag turns to False with its row unchanged.
    window.menuEntry({"&View", "Toolbars", "Test Control"})->trigger();
    led->setVisible(true);
    QApplication::processEvents();
    EXPECT_TRUE(testControl->isHidden()); // switched off stays off
    EXPECT_EQ(window.toolbarLayout().stripHeight(), 2 * 420);
    window.SaveToolbarLayout();
    EXPECT_EQ(objects::modKELOapi::GetPropString(ws, "ToolbarTags", "", 2, ""),
              "Visible=False,Row=2,Left=0");
}

TEST_F(MainWindowTest, BackgroundPopupSwitchesDebugMessagesAndShowsTheSelection) {
    ui.popupAnswers.push_back("DebugFlag");
    window.BackgroundPopup({10, 10});
    ASSERT_EQ(ui.popups.size(), 1u);
    const auto& items = ui.popups[0];
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[3].caption, "Debug Messages");
    // The menu was built before the answer was taken, so it still shows the old state; the switch
    // itself is on once the call returns.
    EXPECT_FALSE(items[3].checked);
    EXPECT_EQ(items[1].caption, "-");
    EXPECT_TRUE(window.debugMessages());
    // An empty answer stands for a menu closed without a choice. The check mark now shows the
    // switch, and dismissing the menu must not change it.
    ui.popupAnswers.push_back("");
    window.BackgroundPopup({10, 10});
    EXPECT_TRUE(ui.popups[1][3].checked);
    EXPECT_TRUE(window.debugMessages());

    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    const std::size_t before = ui.shown.size();
    ui.popupAnswers.push_back("Selected");
    window.BackgroundPopup({10, 10});
    EXPECT_EQ(ui.shown.size(), before); // nothing selected: nothing shown
    for (int32_t i = 1; i <= 2; ++i)
        session.app->SelectedChannels->Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(i)))));
    ui.popupAnswers.push_back("Selected");
    window.BackgroundPopup({10, 10});
    ASSERT_EQ(ui.shown.size(), before + 1);
    const std::string text = lastMessage();
    // The line end in front makes each name the start of a line, so a match inside some other text
    // does not count.
    EXPECT_NE(text.find("\r\nChan1="), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nChan2="), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nXLower="), std::string::npos) << text;
}

TEST_F(MainWindowTest, HelpShowsThePageOfTheTopicAndTheAboutBoxItsVersions) {
    window.ShowHelpTopic("TazmeroMainHelp");
    auto& help = shell::ui::HelpWindow::instance();
    EXPECT_TRUE(help.isVisible());
    EXPECT_NE(help.browser()->toPlainText().indexOf("The main window"), -1);
    // The script editor's "Tazmero Object Help" shows the page made from the
    // type library: the classes scripts reach, each member with its kind and
    // text, and a link to the scripts' own page.
    {
        // The help page is made from the type library, so the classes must be registered before
        // the page is asked for.
        analysis::registerAnalysisClasses(automation::typeLibrary());
        shell::ScriptHost host(session, window);
        // Help is chosen in the popup that the script editor's context menu command opens.
        ui.popupAnswers = {"Help"};
        bool cancel = false;
        host.OverrideMenuCommand(basic::ideMenuContextMenu, cancel);
        const QString page = help.browser()->toPlainText();
        for (const char* part :
             {"Tazmero Object Help",
              "A Rainflow object provides properties and methods for rainflow cycle counting data "
              "from one or more Channel objects.",
              "Hysteresis\nProperty\nSets/gets the value of the hysteresis which is the minimum "
              "acceptable range between between adjacent peaks and valleys",
              "Run\nMethod\nExecutes the analysis specified by this object. Returns true if "
              "successful.",
              "NumBins(dimension)\nProperty\nSets/returns the number of bins for the specified "
              "dimension"})
            EXPECT_NE(page.indexOf(QString::fromUtf8(part)), -1) << part << "\n"
                                                                 << page.toStdString();
        // Following a link within the page may scroll but must not load another page, so the text
        // has to be the same as before.
        help.browser()->setSource(QUrl("#class-statistics"));
        EXPECT_EQ(help.browser()->toPlainText(), page) << "an index link stays on the page";
        help.browser()->setSource(QUrl("index.htm"));
        EXPECT_NE(help.browser()->toPlainText().indexOf("Tazmero runs Basic scripts"), -1);
    }
    window.ShowHelpTopic("NoSuchTopic");
    // A topic without a page must still give an answer that names the file it looked for.
    EXPECT_NE(help.browser()->toPlainText().indexOf("NoSuchTopic.htm"), -1);
    // The help window is one shared instance that outlives this test, so it is hidden again.
    help.hide();
    EXPECT_EQ(shell::ui::HelpFilePath("/opt/t", 3), "");

    shell::ui::AboutBox about(&window);
    EXPECT_EQ(about.windowTitle(), "About Kavro Tazmero");
    EXPECT_TRUE(about.findChild<QPushButton*>("cmdSysInfo"));
    EXPECT_FALSE(about.findChild<QPlainTextEdit*>("Acknowledgements")->toPlainText().isEmpty());
    const std::string info = about.StartSysInfo();
    // qVersion gives the version of the Qt library in use at run time, the one the system
    // information is expected to show.
    EXPECT_NE(info.find(std::string("Qt ") + qVersion()), std::string::npos);
    EXPECT_NE(info.find("Perl 5."), std::string::npos) << info;

    // Host names ending in .invalid are reserved and never resolve, so only the window's title is
    // checked and no page is needed.
    QWidget* web = window.ShowWeb("https://example.invalid/");
    EXPECT_EQ(web->windowTitle(), "Tazmero Help");
}

// The splash, the title bar and the About box name one version: the build's.
TEST_F(MainWindowTest, TheSplashTheTitleBarAndTheAboutBoxNameOneVersion) {
    const std::string version = shell::ProgramVersion();
    EXPECT_EQ(version, "Version 2.5.0");
    // Sets the title bar, which combines the version with the name of the user whose session was
    // restored.
    window.ApplyFeatureVisibility();
    EXPECT_EQ(window.windowTitle().toStdString(), "Kavro Tazmero - " + version + " (tester)");

    std::unique_ptr<QSplashScreen> splash(shell::ui::makeSplash());
    EXPECT_EQ(splash->message().toStdString(), "Kavro  -  " + version);

    shell::ui::AboutBox about(&window);
    std::string release;
    // The release has no object name to search for, so the rows of each form are walked until the
    // label matches and the text beside it is read. If no row matches, release stays empty and the
    // comparison below fails.
    for (auto* form : about.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            auto* label =
                qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            if (label && label->text() == "Release :")
                release = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget())
                              ->text()
                              .toStdString();
        }
    EXPECT_EQ(release, version);
    EXPECT_NE(about.StartSysInfo().find(std::string("Kelo kernel ") + shell::VersionNumber()),
              std::string::npos);
}

// User shortcuts on two hot keys, as the Shortcuts menu sees them.
struct TwoShortcuts : shell::HotKeyShortcuts {
    std::vector<int32_t> ran;
    bool HotKeyUsed(int32_t code) override { return IndexFromHotKey(code) > 0; }
    // Answers with an index from 1, or 0 when no shortcut has the key. One code lies in each of
    // the menu's two groups, on either side of its separator.
    int32_t IndexFromHotKey(int32_t code) override { return code == 2 ? 1 : code == 13 ? 2 : 0; }
    std::string Description(int32_t index) override { return index == 1 ? "Report" : "Filter run"; }
    void Run(int32_t code) override { ran.push_back(code); }
};

TEST_F(MainWindowTest, TheViewerInterfaceTakesAwayTheCommandsAndGivesThemBack) {
    // Makes the application's properties known to the type library, without which the calls by
    // name below could not find ViewerInterface.
    shell::registerApplication(automation::typeLibrary());
    window.resize(1000, 700);
    window.Startup();
    // Sets the property by name through the type library, the way a script's assignment arrives,
    // so the whole path from a script to the menus is covered.
    auto setViewer = [&](bool on) {
        Variant value(on);
        automation::typeLibrary().invoke(*session.app, "ViewerInterface",
                                         automation::InvokeKind::PropertyLet, {}, &value);
    };
    auto getViewer = [&] {
        return vb::CBool(automation::typeLibrary().invoke(*session.app, "ViewerInterface",
                                                          automation::InvokeKind::PropertyGet, {}));
    };
    // Entries from several menus and depths, among them a whole top-level menu. The same list is
    // used twice: disabled with the viewer interface on, enabled again with it off.
    const std::vector<QStringList> commands = {
        {"&File", "Export Plot..."},
        {"&Edit", "&Append Data"},
        {"P&rocedures"},
        {"&View", "Toolbars", "Test Control"},
        {"&Tools", "Test Control Dialog..."},
        {"&Tools", "Data&Modes", "&Rainflow..."},
        {"&Tools", "Fati&gue Damage...", "Crack Growth Fatigue"},
        {"&Tools", "Filtering", "Upsampling..."},
        {"&Tools", "Relative Damage Comparator..."},
        {"&Window", "Show Script Player"},
    };
    // Entries that the viewer keeps, which shows that the menus are not simply switched off as a
    // whole.
    const std::vector<QStringList> always = {{"&File", "Save &As..."}, {"&Tools", "&Options..."}};
    const char* standardButtons[] = {"Playback", "Statistics", "TimeAtLevel", "Filter"};

    setViewer(true);
    EXPECT_TRUE(getViewer());
    EXPECT_EQ(window.windowTitle().toStdString(), "Kavro Tazmero - Version 2.5.0 (tester)");
    for (const QStringList& path : commands) {
        QAction* a = window.menuEntry(path);
        ASSERT_TRUE(a) << path.join(" > ").toStdString();
        EXPECT_FALSE(a->isEnabled()) << path.join(" > ").toStdString();
    }
    for (const QStringList& path : always)
        EXPECT_TRUE(window.menuEntry(path)->isEnabled()) << path.join(" > ").toStdString();
    // The Edit menu's first separator shows although Undo above it does not.
    QAction* space1 = window.topMenu("&Edit")->findChild<QAction*>("mnuEditspace1");
    ASSERT_TRUE(space1);
    EXPECT_TRUE(space1->isVisible());
    QToolBar* standard = window.toolbar(0);
    for (const char* key : standardButtons)
        EXPECT_FALSE(standard->findChild<QAction*>(key)->isVisible()) << key;
    // These separators have to go along with the buttons around them, or gaps would remain in the
    // toolbar.
    for (const char* key : {"Space2", "Space3", "Space4"})
        EXPECT_FALSE(standard->findChild<QAction*>(key)->isVisible()) << key;
    EXPECT_TRUE(standard->findChild<QAction*>("ChannelsList")->isVisible());
    EXPECT_FALSE(window.menuEntry({"&View", "Toolbars", "Options"})->isVisible());
    EXPECT_FALSE(window.menuEntry({"&View", "Toolbars", "Test Control"})->isVisible());
    // The width with the buttons taken away, kept to show later that the toolbar grows again when
    // they return.
    const double narrow = window.toolbarLayout()[0].width;

    // The enabling tick does not bring the commands back.
    window.SetChannelEditOps("All");
    EXPECT_FALSE(window.menuEntry({"&Edit", "&Delete Data"})->isEnabled());

    setViewer(false);
    EXPECT_FALSE(getViewer());
    for (const QStringList& path : commands)
        EXPECT_TRUE(window.menuEntry(path)->isEnabled()) << path.join(" > ").toStdString();
    for (const char* key : standardButtons)
        EXPECT_TRUE(standard->findChild<QAction*>(key)->isVisible()) << key;
    EXPECT_TRUE(standard->findChild<QAction*>("Space3")->isVisible());
    EXPECT_TRUE(window.menuEntry({"&View", "Toolbars", "Options"})->isVisible());
    EXPECT_GT(window.toolbarLayout()[0].width, narrow);

    // Shortcuts with hot keys fill the menu; an entry runs its hot key.
    TwoShortcuts shortcuts;
    // The window keeps a plain pointer to this local object, so it is set back to null before the
    // test ends.
    window.userShortcuts = &shortcuts;
    window.ApplyFeatureVisibility();
    EXPECT_TRUE(window.shortcutsMenu()->menuAction()->isVisible());
    // Entries count from 0 and hot-key codes from 1: code 2 fills entry 1 and code 13 fills entry
    // 12. Entry 9 is the separator, shown because both groups have an entry in use, and entry 0
    // stays hidden.
    EXPECT_EQ(window.shortcutEntry(1)->text().toStdString(), "Report");
    EXPECT_EQ(window.shortcutEntry(12)->text().toStdString(), "Filter run");
    EXPECT_TRUE(window.shortcutEntry(9)->isVisible());
    EXPECT_FALSE(window.shortcutEntry(0)->isVisible());
    EXPECT_EQ(window.shortcutEntry(12)->shortcut().toString(), "Ctrl+F3");
    window.shortcutEntry(12)->trigger();
    // The entry hands over its hot-key code, 13, and neither its own index nor that of the
    // shortcut.
    EXPECT_EQ(shortcuts.ran, std::vector<int32_t>{13});
    window.userShortcuts = nullptr;
    // Clearing the pointer does not change the menu; rebuilding it does, and with no shortcuts the
    // menu is hidden again.
    window.RebuildShortcutsMenu();
    EXPECT_FALSE(window.shortcutsMenu()->menuAction()->isVisible());
}

// The main window over a session whose Ovix server is an Ostrel stand-in.
class MainWindowOvixTest : public MainWindowTest {
  protected:
    void SetUp() override {
        ::setenv("TZ_OVIX_SERVER", sim.socket().c_str(), 1);
        // The session starts in here, so the variable that names the server's socket must be set
        // before this call. It is removed right after, so that later tests do not connect to this
        // server.
        MainWindowTest::SetUp();
        ::unsetenv("TZ_OVIX_SERVER");
    }
    // An Ovix node on the stand-in, its unit running a test, ready to stream.
    bool addRunningRig(testcontrol::FCNodesCollection& net) {
        // The node gets its name and address before Init, which uses them to connect; if that
        // fails, the caller's assertion ends the test. NODE then names the rig before SIMSET puts
        // the simulated unit into a running, initialized state.
        auto node = net.Add(testcontrol::fcOvix);
        node->NodeName = "Rig1";
        node->IP = "127.0.0.1";
        net.OvixPresent = true;
        if (!node->Init())
            return false;
        net.OSTCommand("NODE", Variant(std::string("Rig1")));
        net.OSTCommand("SIMSET", Variant(std::string("Status=1, Run=1, TestInitialized=1")));
        return true;
    }
    OstrelProcess sim;
};

// A close that is refused stops the live streams first all the same, and
// gives the units their second before it says no: while start-up runs, the
// user's close box while a script runs, and the program's own close then
// (Application.CloseTazmero).
TEST_F(MainWindowOvixTest, ARefusedCloseStillStopsTheLiveStreamsFirst) {
    auto& net = *session.app->FCNodes;
    ASSERT_TRUE(addRunningRig(net));
    shell_test::registerScriptClasses();
    shell::ScriptHost host(session, window);
    window.scriptHost = &host;
    window.show();
    // The script loops until a file named go exists, sleeping 50 ms each time round. The test
    // thereby decides how long the script runs and ends it by creating the file. Binary mode
    // writes the line ends exactly as given.
    const std::filesystem::path go = home / "go", script = home / "waits.bas";
    std::ofstream(script, std::ios::binary)
        << "Sub Main()\r\n    Do While Dir(\"" + go.string() +
               "\") = \"\"\r\n        Application.Sleep 50\r\n    Loop\r\nEnd Sub\r\n";
    // window.close() counts as the program's own close. A user's click arrives as a spontaneous
    // event, so the event is marked as one and passed to notify, because sendEvent would clear the
    // mark again.
    auto userClose = [this] {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QApplication::instance()->notify(&window, &close);
    };
    struct Row {
        const char* name;
        bool opening, script;
        std::function<void()> close;
    } rows[] = {
        {"start-up still runs", true, false, [this] { window.close(); }},
        {"the user's close box while a script runs", false, true, userClose},
        {"the program's close while a script runs", false, true, [this] { window.close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        session.state.opening = row.opening;
        // The file from the row before would end the script at once, so it is removed first.
        std::filesystem::remove(go);
        net.setStreaming(true);
        ASSERT_TRUE(net.Streaming());
        // The log grows across all rows. Remembering its length lets the search below skip the
        // stop commands of earlier rows.
        const std::size_t before = sim.log().size();
        std::chrono::steady_clock::duration took{};
        auto closeNow = [&] {
            const auto began = std::chrono::steady_clock::now();
            row.close();
            took = std::chrono::steady_clock::now() - began;
            // Checked directly after the close call returns, before any further events run: the
            // streams must already be off by then.
            EXPECT_FALSE(net.Streaming());
            QTest::qWait(300); // past the close's one retry
            EXPECT_TRUE(window.isVisible()) << "the close was not refused";
            // Creating the file lets a waiting script finish. The checks before it do not return
            // early, so this line is reached even when one of them fails; otherwise RunScript
            // would never come back.
            std::ofstream(go) << "";
        };
        if (row.script) {
            // RunScript returns only when the script ends, so the close is put on a timer
            // beforehand and runs while the script sleeps. The locals that it refers to stay
            // alive, because this function is still inside RunScript at that time.
            QTimer::singleShot(200, &window, closeNow);
            host.RunScript(script.string());
        } else {
            closeNow();
        }
        EXPECT_GE(took, std::chrono::milliseconds(1000)) << "the units got no second";
        std::vector<std::string> log = sim.log();
        EXPECT_NE(std::find(log.begin() + std::ptrdiff_t(before), log.end(), "CMD RTSTREAMOFF "),
                  log.end());
        // A refused close must leave no trace, or the session would go on as if it were about to
        // end.
        EXPECT_FALSE(session.state.closing);
    }
    // The host is a local object, so the window must not keep its address.
    window.scriptHost = nullptr;
}

TEST_F(MainWindowOvixTest, ClosingTheWindowStopsTheLiveStreamsFirst) {
    auto& net = *session.app->FCNodes;
    ASSERT_TRUE(addRunningRig(net));
    net.setStreaming(true);
    ASSERT_TRUE(net.Streaming());

    // While opening is set a close is refused, as the test above shows. Clearing it lets this one
    // go through.
    session.state.opening = false;
    window.close();
    EXPECT_FALSE(net.Streaming());
    // The log is copied once and both positions are taken from that copy, so that they can be
    // compared with each other.
    std::vector<std::string> log = sim.log();
    auto on = std::find(log.begin(), log.end(), "CMD RTSTREAM ChanList=ALL, Node=ALL");
    // Whole lines are compared, so the blank after a command without arguments is part of the
    // text.
    auto off = std::find(log.begin(), log.end(), "CMD RTSTREAMOFF ");
    EXPECT_NE(on, log.end());
    EXPECT_NE(off, log.end());
    // The stop must come after the start in what the server received; finding both lines would not
    // show their order.
    EXPECT_LT(on, off);
}

} // namespace

// One QApplication serves all the tests and has to exist before a fixture builds its first widget.
// The platform is set before that, as Qt reads it when the application is created; the last
// argument 0 keeps a platform already given in the environment, so the tests can also be run on a
// visible display.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
