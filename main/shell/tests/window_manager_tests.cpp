// The program's windows as a window manager places and stacks them (run
// under Xvfb with openbox by with_window_manager.sh): the help window comes
// up beside the window that asked, on the screen and clear of the main menu
// bar, and stays above the main window when the user clicks into the dialog
// it was asked from or into the main window; the main window comes back
// within the screen start after start.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <regex>

#include <map>

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "about_help.h"
#include "an_playback.h"
#include "automation/type_library.h"
#include "basic/script_ide.h"
#include "channels/chan_list_window.h"
#include "controls/grid_control.h"
#include "frm_plot.h"
#include "frm_table.h"
#include "frm_text_win.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "open_box.h"
#include "panel_window.h"
#include "plots/plot_commands.h"
#include "plots/plot_services.h"
#include "plots/plots_collection.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "program.h"
#include "program_driver.h"
#include "shell/application.h"
#include "shell/script_host.h"
#include "vbrt/conversions.h"

namespace {

using program_driver::WaitUntil;
using vb::Variant;

const char* const kExample = TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf";

// Lets the window manager and the program take in what happened.
void settle(int ms = 300) {
    QTest::qWait(ms);
}

xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply> using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// A window's place on the screen, frame included, as the X server has it: the
// window manager's frame is the window's ancestor just below the root. Qt's
// own frameGeometry() is worked out from margins it caches, which it can
// take while the window manager is still framing the window.
QRect onScreen(const QWidget& w) {
    if (!w.isWindow())
        return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
    xcb_connection_t* c = xConnection();
    if (!c)
        return w.frameGeometry();
    xcb_window_t frame = xcb_window_t(w.winId());
    for (;;) {
        XReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr), &std::free);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        frame = tree->parent;
    }
    XReply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr), &std::free);
    if (!g)
        return w.frameGeometry();
    const int border = g->border_width;
    return QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border);
}

// The client windows from bottom to top, as the window manager stacks them.
std::vector<uint32_t> stackingOrder() {
    xcb_connection_t* c = xConnection();
    if (!c)
        return {};
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    XReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr),
        &std::free);
    if (!reply)
        return {};
    const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {ids, ids + xcb_get_property_value_length(reply.get()) / 4};
}

// True when `upper` is stacked above `lower` on the screen.
::testing::AssertionResult StackedAbove(const QWidget& upper, const QWidget& lower) {
    const std::vector<uint32_t> order = stackingOrder();
    auto at = [&order](const QWidget& w) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == uint32_t(w.winId()))
                return int(i);
        return -1;
    };
    const int u = at(upper), l = at(lower);
    if (u < 0 || l < 0)
        return ::testing::AssertionFailure() << "a window the window manager does not stack";
    if (u > l)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << upper.windowTitle().toStdString() << " is below "
                                         << lower.windowTitle().toStdString();
}

// A click of the user's mouse at a point of the screen, through the X server.
void clickAt(QPoint at) {
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                              QString::number(at.y()), "click", "1"});
    ASSERT_TRUE(xdotool.waitForFinished(5000) && xdotool.exitCode() == 0)
        << xdotool.readAllStandardError().toStdString();
    settle();
}

// Waits until the program has had no operation going for a second. The
// plots work out what they draw (the status strip shows its progress) again
// and again while the window settles after start-up, and a slow machine may
// still be at it when the test goes on: the user's keys and clicks that come
// meanwhile are dropped, as under a modal box, so the user waits for it.
bool Idle(shell::ui::MainWindow& window) {
    struct Watch : QObject {
        QElapsedTimer quiet;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                quiet.restart();
            return false;
        }
    } watch;
    watch.quiet.start();
    QWidget* progress = window.statusStrip()->progressBox();
    progress->installEventFilter(&watch);
    return WaitUntil([&] { return !progress->isVisible() && watch.quiet.elapsed() >= 1000; },
                     20000);
}

// The help window has come up and the window manager has placed it.
shell::ui::HelpWindow& placedHelp() {
    auto& help = shell::ui::HelpWindow::instance();
    EXPECT_TRUE(WaitUntil(
        [&] { return help.isVisible() && help.windowHandle() && help.windowHandle()->isExposed(); },
        5000));
    settle();
    return help;
}

::testing::AssertionResult PlacedBesideNow(const QWidget& help, const QRect& asker,
                                           const shell::ui::MainWindow& window) {
    const QRect place = onScreen(help);
    const QRect screen = window.screen()->availableGeometry();
    const QRect menuBar = onScreen(*window.menuWidget());
    auto where = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    if (!screen.contains(place))
        return ::testing::AssertionFailure() << where(place) << " is not whole on the screen";
    if (place.intersects(menuBar))
        return ::testing::AssertionFailure() << where(place) << " covers the menu bar";
    if (place.intersects(asker))
        return ::testing::AssertionFailure()
               << where(place) << " covers the window that asked, " << where(asker);
    return ::testing::AssertionSuccess();
}

// The window manager frames the help window after it is shown, and the
// program sets its place again once it is framed: a busy machine can take a
// while over both, so the place is the one it has come to within 5 s.
::testing::AssertionResult PlacedBeside(const QWidget& help, const QRect& asker,
                                        const shell::ui::MainWindow& window) {
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    WaitUntil(
        [&] {
            last = PlacedBesideNow(help, asker, window);
            return bool(last);
        },
        5000);
    return last;
}

// Starts the program on `args` and runs `steps` once it is up; the program
// ends after them.
void startProgram(std::vector<QByteArray> args,
                  const std::function<void(shell::ui::MainWindow&)>& steps) {
    bool ran = false;
    const int rc = program_driver::RunProgram(std::move(args), [&](shell::ui::MainWindow& window) {
        QTimer::singleShot(0, &window, [&] {
            struct CloseAtEnd {
                shell::ui::MainWindow& window;
                ~CloseAtEnd() {
                    shell::ui::HelpWindow::instance().close();
                    window.close();
                }
            } closeAtEnd{window};
            ASSERT_TRUE(WaitUntil(
                [&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                10000));
            settle(500);
            steps(window);
            ran = true;
        });
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(rc, 0);
}

TEST(HelpWindow, BesideWhatAskedOnTheScreenClearOfTheMenuBar) {
    program_driver::FreshUser user;
    startProgram({kExample}, [](shell::ui::MainWindow& window) {
        auto& help = shell::ui::HelpWindow::instance();
        auto pressF1In = [&](QMdiSubWindow* frame, QWidget* field) {
            help.close();
            window.mdiArea()->setActiveSubWindow(frame);
            field->setFocus();
            settle(100);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        };
        {
            SCOPED_TRACE("the test-control panel");
            window.menuEntry({"&Tools", "Test Control Dialog..."})->trigger();
            auto* panel = program_driver::FindChild<testcontrol::frmTCN>(window);
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return panel->isVisible(); }, 5000));
            auto* frame = qobject_cast<QMdiSubWindow*>(panel->frame());
            ASSERT_NE(frame, nullptr);
            pressF1In(frame, panel->lv[1]);
            EXPECT_TRUE(PlacedBeside(placedHelp(), onScreen(*frame), window));
            frame->hide();
        }
        {
            SCOPED_TRACE("a wide channel list");
            auto* list = program_driver::FindChild<channels::frmChanList>(window);
            ASSERT_NE(list, nullptr);
            auto* frame = qobject_cast<QMdiSubWindow*>(list->parentWidget());
            ASSERT_NE(frame, nullptr);
            frame->setGeometry(0, 0, window.mdiArea()->viewport()->width(), 320);
            pressF1In(frame, &list->listView(0));
            EXPECT_TRUE(PlacedBeside(placedHelp(), onScreen(*frame), window));
        }
        help.close();
    });
}

// File > Export Plot of one of the example's plots, the one the user works
// in.
void exportAPlot(shell::ui::MainWindow& window) {
    plots::ui::frmPlot* plot = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (plot = program_driver::FindChild<plots::ui::frmPlot>(window)); }, 10000))
        << "the example is plotted";
    window.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(plot->parentWidget()));
    settle();
    ASSERT_TRUE(window.session()->app->Plots->Active);
    window.menuEntry({"&File", "Export Plot..."})->trigger();
}

// Help from Export Active Plot, a small modal dialog: beside the dialog and
// in front of it; a click back into the dialog or, once it is closed, into
// the main window leaves it above the main window.
TEST(HelpWindow, FromASmallModalDialogBesideItAndStaysOnTop) {
    program_driver::FreshUser user;
    startProgram({kExample}, [](shell::ui::MainWindow& window) {
        program_driver::ModalAnswers answers;
        bool asked = false;
        answers.add([&](QWidget& box) {
            if (box.windowTitle() != "Export Active Plot")
                return false;
            asked = true;
            auto& dialog = static_cast<QDialog&>(box);
            QPushButton* helpButton = nullptr;
            for (auto* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "&Help")
                    helpButton = button;
            EXPECT_NE(helpButton, nullptr);
            EXPECT_TRUE(WaitUntil(
                [&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }, 5000));
            // The help is placed by the dialog's frame, which the program
            // learns a moment after the window manager framed the dialog.
            EXPECT_TRUE(WaitUntil(
                [&] { return dialog.windowHandle()->frameGeometry() == onScreen(dialog); }, 5000));
            settle();
            if (helpButton)
                QTest::mouseClick(helpButton, Qt::LeftButton);
            auto& help = placedHelp();
            EXPECT_TRUE(PlacedBeside(help, onScreen(dialog), window));
            EXPECT_TRUE(StackedAbove(help, dialog));

            clickAt(dialog.mapToGlobal(QPoint(dialog.width() - 4, dialog.height() - 4)));
            EXPECT_TRUE(help.isVisible());
            EXPECT_TRUE(StackedAbove(help, window)) << "after a click into the dialog";
            EXPECT_TRUE(StackedAbove(dialog, window));
            dialog.reject();
            return true;
        });
        exportAPlot(window);
        settle();
        EXPECT_TRUE(asked);
        EXPECT_TRUE(answers.unexpected.empty());

        auto& help = shell::ui::HelpWindow::instance();
        ASSERT_TRUE(help.isVisible()) << "the help stays when the dialog closes";
        const QRect area = window.mdiArea()->viewport()->rect();
        const QPoint inMain =
            window.mdiArea()->viewport()->mapToGlobal(area.bottomRight() - QPoint(10, 10));
        ASSERT_FALSE(onScreen(help).contains(inMain));
        clickAt(inMain);
        EXPECT_TRUE(help.isVisible());
        EXPECT_TRUE(StackedAbove(help, window)) << "after a click into the main window";
    });
}

// Export Active Plot to a file: the save box stands over the Export dialog,
// opens in the user's data folder, reaches a folder named in Latin-1 as it is
// shown, and the picture is written there under the name typed, with the
// type's extension added; the next export's box opens in that folder.
TEST(ExportPlot, TheSaveBoxStandsOverTheDialogAndWritesIntoALatin1Folder) {
    program_driver::FreshUser user;
    const std::filesystem::path folder =
        std::filesystem::path(user.home.path().toStdString()) / "J\xfcrgen";
    std::filesystem::create_directory(folder);
    startProgram({kExample}, [&](shell::ui::MainWindow& window) {
        program_driver::ModalAnswers answers;
        QDialog* exportDialog = nullptr;
        bool saved = false;
        answers.add([&](QWidget& box) {
            if (box.windowTitle() != "Export Active Plot")
                return false;
            exportDialog = static_cast<QDialog*>(&box);
            auto* svg = box.findChild<QRadioButton*>("Format0");
            EXPECT_NE(svg, nullptr);
            if (svg)
                QTest::mouseClick(svg, Qt::LeftButton);
            // Clicked once this answer is done: the answers' timer then
            // reaches the save box the click opens.
            for (auto* button : box.findChildren<QPushButton*>())
                if (button->text() == "&Export to File ...")
                    QTimer::singleShot(0, button, [button, &box] {
                        QTest::mouseClick(button, Qt::LeftButton);
                        if (box.isVisible())
                            static_cast<QDialog&>(box).reject();
                    });
            return true;
        });
        std::vector<QString> openedIn;
        const QString latinShown = user.home.path() + "/J" + QChar(0xFFFD) + "rgen";
        answers.add([&](QWidget& box) {
            auto* save = dynamic_cast<shell::ui::OpenBox*>(&box);
            if (!save || save->model().mode() != shell::FileBoxMode::Save)
                return false;
            EXPECT_TRUE(WaitUntil([&] { return box.windowHandle()->isExposed(); }, 5000));
            settle();
            if (exportDialog)
                EXPECT_TRUE(StackedAbove(box, *exportDialog));
            openedIn.push_back(save->lookIn->text());
            save->fileName->setText(openedIn.size() == 1 ? latinShown + "/bushing" : "second");
            program_driver::Picture(box, "export_save_box.png");
            QTest::keyClick(save->fileName, Qt::Key_Return);
            // A loaded machine may take a moment to close it.
            saved = WaitUntil([&] { return !save->isVisible(); }, 5000);
            if (save->isVisible())
                save->reject();
            return true;
        });
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            saved = false;
            exportDialog = nullptr;
            // On a loaded machine a menu command given while the last box is
            // still going away may not open the dialog: it is given again.
            for (int attempt = 0; attempt < 3 && !exportDialog; ++attempt) {
                exportAPlot(window);
                settle();
            }
            EXPECT_TRUE(exportDialog);
            EXPECT_TRUE(saved);
        }
        EXPECT_EQ(openedIn, (std::vector<QString>{user.home.path() + "/Documents/Kavro/Tazmero",
                                                  latinShown}));
        EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
    });
    // The type chosen gives the name its extension.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"bushing.svg", "second.svg"}));
    std::filesystem::remove_all(folder);
}

// Three starts in a row, each leaving the test-control panel open and the
// channel list stretched wide and tall: the main window comes back whole on
// the screen every time, with what the workspace restored in it. The third
// start opens the recording again, so its plots share the work area with the
// stretched list.
TEST(MainWindow, ComesBackWithinTheScreenStartAfterStart) {
    program_driver::FreshUser user;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        std::vector<QByteArray> args;
        if (start != 2)
            args.push_back(kExample);
        startProgram(args, [](shell::ui::MainWindow& window) {
            const QRect screen = window.screen()->geometry();
            EXPECT_TRUE(screen.contains(onScreen(window)))
                << onScreen(window).width() << "x" << onScreen(window).height();
            EXPECT_TRUE(window.isMaximized());
            // Restored from maximised, as with its title bar's button, it
            // fits the screen too.
            window.showNormal();
            EXPECT_TRUE(WaitUntil([&] { return !window.isMaximized(); }, 5000));
            settle();
            EXPECT_TRUE(screen.contains(onScreen(window)))
                << "restored " << onScreen(window).width() << "x" << onScreen(window).height();
            window.showMaximized();
            settle();
            window.menuEntry({"&Tools", "Test Control Dialog..."})->trigger();
            settle();
            auto* list = program_driver::FindChild<channels::frmChanList>(window);
            ASSERT_NE(list, nullptr);
            list->parentWidget()->resize(screen.width() + 200, screen.height() + 200);
            settle();
        });
    }
}

// The whole screen, as the user sees it, when TZ_SCREENSHOT_DIR names a folder.
void screenPicture(const char* name) {
    const QByteArray dir = qgetenv("TZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + name);
}

// The status strip of the maximised main window (at 1024 by 768 in the
// small-screen run): a transfer's wait reads whole in the bar, and the
// status line beside it, or alone, keeps what fits.
TEST(MainWindow, TheStatusStripReadsATransfersWaitWhole) {
    program_driver::FreshUser user;
    startProgram({}, [](shell::ui::MainWindow& window) {
        const std::string wait = "Waiting for the Ruxa unit Rig at 127.0.0.1: 11 s";
        const std::string refused = "Tazmero stays open while ReadExample.bas runs: Ctrl+Break, "
                                    "or Stop in the Script Player, ends the script.";
        auto* strip = window.statusStrip();
        // The window manager maximises and lays out the window when it gets
        // to it: a busy machine can take a while, so each look waits for the
        // state it checks rather than for a fixed time.
        const int screenWidth = window.screen()->availableGeometry().width();
        EXPECT_TRUE(WaitUntil(
            [&] { return window.isMaximized() && strip->width() >= screenWidth * 9 / 10; }, 10000))
            << "strip " << strip->width() << " px wide on a screen of " << screenWidth;
        window.ShowStatusBox(refused);
        EXPECT_TRUE(WaitUntil([&] { return strip->showsWhole(refused); }, 5000))
            << "strip " << strip->width() << " px wide";
        settle();
        screenPicture("status_strip_sentence.png");
        window.OpenProgress();
        window.ShowProgress(wait, 35);
        const auto* bar = strip->progressBox();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return bar->isVisible() && bar->width() >= bar->wholeTextWidth() &&
                       bar->geometry().right() <= strip->dataLamp()->geometry().left();
            },
            5000))
            << "the wait is cut: bar " << bar->width() << " px for " << bar->wholeTextWidth()
            << " px of text, its right at " << bar->geometry().right() << ", the lamp at "
            << strip->dataLamp()->geometry().left();
        settle();
        screenPicture("status_strip_transfer_wait.png");
        window.CloseProgress();
        window.ShowStatusBox("");
    });
}

// A copy whose lock a start on another machine sharing the home took over
// meanwhile (this copy stopped, Ctrl+Z or a stop by another process, for
// longer than the lock holds): continued, it says so in a box and on the
// status line, naming that copy and how long ago this copy last wrote its
// lock, and at its end saves nothing over that copy's workspace nor empties
// that copy's lock: its workspace (with the start file it opened) is saved
// beside, as a box names it.
TEST(MainWindow, ACopyWhoseLockAStartElsewhereTookOverSaysSoAndSavesBeside) {
    program_driver::FreshUser user;
    const std::filesystem::path data =
        std::filesystem::path(user.home.path().toStdString()) / "Documents/Kavro/Tazmero";
    const std::string theirs = "machine=lab-pc-07\nprocess=4242\naccount=someone\n";
    auto workspaces = [&] {
        std::map<std::string, std::string> all;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(data / "Users", ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            all[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    };
    std::map<std::string, std::string> before;
    std::vector<std::string> told;
    std::string status;
    startProgram({kExample}, [&](shell::ui::MainWindow& window) {
        program_driver::ModalAnswers answers;
        answers.add([&](QWidget& box) {
            auto* message = qobject_cast<QMessageBox*>(&box);
            if (!message || !message->button(QMessageBox::Ok))
                return false;
            told.push_back(message->text().toStdString());
            if (told.size() == 1)
                status = window.statusStrip()->statusBox()->text().toStdString();
            QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
            return true;
        });
        before = workspaces();
        { std::ofstream(data / ".tazmero.lock", std::ios::binary | std::ios::trunc) << theirs; }
        ::kill(::getpid(), SIGCONT);
        EXPECT_TRUE(WaitUntil([&] { return !told.empty(); }, 10000)) << "no box";
        settle();
        // Closed while the answers still look: the end says where it saved.
        window.close();
        EXPECT_TRUE(WaitUntil([&] { return told.size() >= 2; }, 10000)) << "no box at the end";
        EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
    });
    ASSERT_EQ(told.size(), 2u);
    const std::regex words(
        "Another copy of Tazmero started for this user on the machine 'lab-pc-07' \\(process "
        "4242\\) and its name is now in this copy's lock '.*/\\.tazmero\\.lock', which this copy "
        "last wrote ([0-9]+) seconds? ago, so that copy keeps the workspace: this copy saves its "
        "workspace beside that copy's at its end\\.");
    std::smatch measured;
    EXPECT_TRUE(std::regex_match(told[0], measured, words)) << told[0];
    EXPECT_LE(std::stoi(measured.size() > 1 ? measured[1].str() : "999"), 90)
        << "the copy was not stopped that long";
    EXPECT_EQ(status, told[0]);
    auto after = workspaces();
    std::string beside;
    for (const auto& [name, bytes] : after)
        if (name.ends_with(".beside.cfg"))
            beside = name;
    ASSERT_FALSE(beside.empty()) << "not saved beside";
    EXPECT_NE(after.at(beside).find("StrainGaugeRecording"), std::string::npos);
    const std::string name = beside.substr(0, beside.size() - 11) + ".cfg";
    after.erase(beside);
    EXPECT_EQ(after, before) << "saved over the other copy's workspace";
    EXPECT_EQ(told[1], "The workspace was saved as " + (data / "Users" / beside).string() +
                           ", beside " + (data / "Users" / name).string() +
                           ", which is left as it is: another copy of Tazmero on the machine "
                           "'lab-pc-07' (process 4242) holds this copy's lock now.");
    std::ifstream lock(data / ".tazmero.lock", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lock), {}), theirs);
}

// user restores to a smaller size with its title bar's button: the plots past
// the work area's right and bottom edges are reached with its scroll bars.
// Maximised again, scrolled or not, every window is back where it was laid
// out, whole, and the bars are gone. Then a histogram's table (Display >
// Tabular of a time at level).
TEST(MainWindow, PlotsPastTheWorkAreasEdgesAreReachedWithItsScrollBarsOnceRestored) {
    program_driver::FreshUser user;
    startProgram({kExample}, [](shell::ui::MainWindow& window) {
        ASSERT_TRUE(WaitUntil([&] { return window.session()->app->Plots->Count() >= 4; }, 10000));
        settle();
        screenPicture("work-area-maximised.png");
        QMdiArea& area = *window.mdiArea();
        auto places = [&area] {
            std::vector<QRect> out;
            for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder))
                if (w->isVisible())
                    out.push_back(w->geometry());
            return out;
        };
        const std::vector<QRect> laidOut = places();
        ASSERT_GE(laidOut.size(), 5u) << "the channel list and four plots";
        for (const QRect& place : laidOut)
            ASSERT_TRUE(area.viewport()->rect().contains(place));
        auto backWhereLaidOut = [&](const char* after) {
            window.showMaximized();
            ASSERT_TRUE(WaitUntil([&] { return window.isMaximized(); }, 5000)) << after;
            // The window manager can give the main window its full size in
            // steps, a while after it says it is maximised.
            WaitUntil(
                [&] {
                    return places() == laidOut && !area.horizontalScrollBar()->isVisible() &&
                           !area.verticalScrollBar()->isVisible();
                },
                5000);
            EXPECT_EQ(places(), laidOut) << after;
            EXPECT_FALSE(area.horizontalScrollBar()->isVisible()) << after;
            EXPECT_FALSE(area.verticalScrollBar()->isVisible()) << after;
        };
        window.showNormal();
        ASSERT_TRUE(WaitUntil([&] { return !window.isMaximized(); }, 5000));
        settle();
        backWhereLaidOut("restored and maximised again");
        window.showNormal();
        ASSERT_TRUE(WaitUntil([&] { return !window.isMaximized(); }, 5000));
        window.setGeometry(QRect(window.screen()->availableGeometry().topLeft() + QPoint(40, 40),
                                 QSize(760, 560)));
        settle();
        auto reach = [&area] { return program_driver::SubWindowsReach(area); };
        ASSERT_GT(reach().right(), area.viewport()->rect().right());
        ASSERT_GT(reach().bottom(), area.viewport()->rect().bottom());
        EXPECT_TRUE(area.horizontalScrollBar()->isVisible());
        EXPECT_TRUE(area.verticalScrollBar()->isVisible());
        screenPicture("work-area-restored.png");
        area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        settle();
        EXPECT_LE(reach().right(), area.viewport()->rect().right());
        EXPECT_LE(reach().bottom(), area.viewport()->rect().bottom());
        EXPECT_TRUE(window.screen()->geometry().contains(onScreen(window)));
        screenPicture("work-area-scrolled.png");
        backWhereLaidOut("scrolled to the far corner and maximised again");
        screenPicture("work-area-maximised-again.png");

        if (qgetenv("TZ_SCREENSHOT_DIR").isEmpty())
            return;
        auto& library = automation::typeLibrary();
        auto& app = *window.session()->app;
        Variant analysis(library.create("TimeAtLevel"));
        Variant channels =
            library.invoke(analysis, "Channels", automation::InvokeKind::PropertyGet, {});
        std::vector<Variant> gauge{
            Variant(vb::ObjectRef(app.ChannelsList->Item(Variant(int32_t(1)))))};
        library.invoke(channels, "Add", automation::InvokeKind::Method, gauge);
        Variant output(app.NextAvailableOutputName("ScreenTimeAtLevel"));
        library.invoke(analysis, "Output", automation::InvokeKind::PropertyLet, {}, &output);
        ASSERT_TRUE(vb::CBool(library.invoke(analysis, "Run", automation::InvokeKind::Method, {})));
        ASSERT_TRUE(app.ChannelsList->AddFile(vb::CStr(output)));
        app.SelectedChannels->Clear();
        app.SelectedChannels->Add(
            Variant(vb::ObjectRef(app.ChannelsList->Item(Variant(app.ChannelsList->Count())))));
        plots::TableSelected();
        settle(800);
        screenPicture("histogram-table.png");
    });
}

// Keys the user types into the channel list through the X server: Ctrl with
// an arrow moves the cursor only and Ctrl+Space picks or unpicks the cursor
// row, so the rows shown highlighted are always the rows a plot takes, in
// the order they were picked.
TEST(ChannelList, RowsPickedWithCtrlAndTheArrowsAreTheRowsHighlightedAndPlotted) {
    program_driver::FreshUser user;
    startProgram({kExample}, [](shell::ui::MainWindow& window) {
        auto& app = *window.session()->app;
        ASSERT_TRUE(WaitUntil([&] { return app.Plots->Count() >= 4; }, 10000));
        auto* list = program_driver::FindChild<channels::frmChanList>(window);
        ASSERT_NE(list, nullptr);
        auto& view = list->listView(0);
        ASSERT_GE(view.count(), 4);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
            window.mdiArea()->setActiveSubWindow(sub);
        settle();
        ASSERT_TRUE(Idle(window)) << "the program is still busy";
        const QRect first = view.visualRect(view.model()->index(0, 1));
        clickAt(view.viewport()->mapToGlobal(first.center()));
        ASSERT_TRUE(WaitUntil([&] { return view.list().selected(1); }, 5000))
            << "the click did not pick the first row";
        auto type = [&window](const QStringList& keys) {
            ASSERT_TRUE(Idle(window)) << "the program is still busy";
            QProcess xdotool;
            xdotool.start("xdotool", QStringList{"key", "--delay", "60"} + keys);
            ASSERT_TRUE(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0)
                << xdotool.readAllStandardError().toStdString();
            settle();
        };
        auto rowName = [&](int32_t row) {
            return app.ChannelsList->Item(Variant(view.list().row(row).source))->text("ChanName");
        };
        auto highlighted = [&] {
            std::vector<std::string> rows;
            for (int32_t r = 1; r <= view.count(); ++r)
                if (view.list().selected(r))
                    rows.push_back(rowName(r));
            return rows;
        };
        auto selected = [&] {
            std::vector<std::string> names;
            for (const auto& c : app.SelectedChannels->members())
                names.push_back(c->text("ChanName"));
            return names;
        };
        type({"ctrl+Down", "ctrl+Down", "ctrl+space", "ctrl+Up"});
        EXPECT_EQ(highlighted(), (std::vector<std::string>{rowName(1), rowName(3)}));
        EXPECT_EQ(selected(), (std::vector<std::string>{rowName(1), rowName(3)}));
        type({"ctrl+Down", "ctrl+Down", "ctrl+space", "ctrl+Up", "ctrl+Up", "ctrl+Up",
              "ctrl+space"});
        const std::vector<std::string> picked{rowName(3), rowName(4)};
        EXPECT_EQ(selected(), picked) << "row 1 unpicked, 4 picked after 3";
        EXPECT_EQ(highlighted(), (std::vector<std::string>{rowName(3), rowName(4)}));
        screenPicture("channel-list-ctrl-picks.png");
        const int32_t before = app.Plots->Count();
        auto* overPlot = list->findChild<QAction*>("OverPlot");
        ASSERT_TRUE(overPlot && overPlot->isEnabled());
        overPlot->trigger();
        ASSERT_TRUE(WaitUntil([&] { return app.Plots->Count() == before + 1; }, 5000));
        std::vector<std::string> plotted;
        for (const auto& c : app.Plots->members().back()->Channels()->members())
            plotted.push_back(c->text("ChanName"));
        EXPECT_EQ(plotted, picked);
    });
}

// A program's output read back: what `tool` writes to its standard output
// for `arguments`.
std::string runTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

int pdfPages(const QString& pdf) {
    const std::string info = runTool("pdfinfo", {pdf});
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The share of a printed page's picture that is drawn on (not white), from
// the page rendered at 20 dots an inch.
double inkedShare(const QString& pdf, int page) {
    const QString stem = pdf + "-page";
    runTool("pdftoppm", {"-r", "20", "-f", QString::number(page), "-l", QString::number(page),
                         "-singlefile", "-png", pdf, stem});
    const QImage picture(stem + ".png");
    if (picture.isNull())
        return 0;
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            inked += qGray(picture.pixel(x, y)) < 200;
    return double(inked) / (picture.width() * picture.height());
}

// File > Print (Ctrl+P, typed through the X server) of a text window, a
// table and a plot, each to a PDF file named as the printer: Enter takes the
// print dialog's OK, and every page printed is read back.
TEST(Printing, ATextWindowATableAndAPlotPrintToPdfPagesThatReadBack) {
    program_driver::FreshUser user;
    const QString folder = user.home.path();
    // A text of two pages and more, with a line too long for the page.
    const QString notes = folder + "/bushing-notes.txt";
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int line = 1; line <= 90; ++line)
            file.write(QString("Bushing note %1: load steady at %2 kN\r\n")
                           .arg(line)
                           .arg(line * 1.5)
                           .toUtf8());
        file.write(QByteArray("Long line ") + QByteArray(40, 'x') + " middle " +
                   QByteArray(120, 'y') + " end of the long line\r\n");
    }
    startProgram({kExample}, [&](shell::ui::MainWindow& window) {
        auto& app = *window.session()->app;
        ASSERT_TRUE(WaitUntil([&] { return app.Plots->Count() >= 4; }, 10000));
        program_driver::ModalAnswers answers;
        int printDialogs = 0;
        std::vector<std::string> messages;
        answers.add([&](QWidget& box) {
            if (box.windowTitle() != "Tazmero Print")
                return false;
            ++printDialogs;
            // Enter, where the keyboard is, is the dialog's OK; typed once
            // this answer is done, so the answers reach the boxes the print
            // opens.
            QTimer::singleShot(0, &box, [&box] {
                WaitUntil([&] { return box.windowHandle() && box.windowHandle()->isExposed(); },
                          5000);
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == &box ? focus : &box, Qt::Key_Return);
            });
            return true;
        });
        answers.acceptMessages(messages);
        auto printTo = [&](const QString& pdf) {
            objects::modKELOapi::SetPropString(app.workspace->Handle(), "PrinterDeviceName", "", -1,
                                               pdf.toStdString());
            messages.clear();
            const int before = printDialogs;
            QProcess xdotool;
            xdotool.start("xdotool", {"key", "ctrl+p"});
            ASSERT_TRUE(xdotool.waitForFinished(5000) && xdotool.exitCode() == 0);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return printDialogs > before && QFile::exists(pdf) &&
                           !QApplication::activeModalWidget();
                },
                15000))
                << "printed " << pdf.toStdString();
            settle();
        };
        auto activate = [&](QWidget* form) {
            auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
            ASSERT_NE(sub, nullptr);
            window.mdiArea()->setActiveSubWindow(sub);
            window.activateWindow();
            settle();
        };

        {
            SCOPED_TRACE("a text window");
            auto text = plots::requireServices().textWins().OpenText(notes.toStdString());
            ASSERT_TRUE(text);
            plots::ui::frmTextWin* form = plots::ui::windowOf(*text);
            ASSERT_NE(form, nullptr);
            activate(form);
            const QString pdf = folder + "/text-window.pdf";
            printTo(pdf);
            EXPECT_EQ(messages,
                      std::vector<std::string>{"Printed to the file " + pdf.toStdString() + "."});
            EXPECT_GE(pdfPages(pdf), 2);
            const std::string printed = runTool("pdftotext", {pdf, "-"});
            for (int line : {1, 45, 90})
                EXPECT_NE(printed.find("Bushing note " + std::to_string(line) + ": load steady"),
                          std::string::npos)
                    << line;
            // The long line goes on, wrapped, to its end.
            EXPECT_NE(printed.find("end of the long line"), std::string::npos) << printed;
        }
        {
            SCOPED_TRACE("a table");
            app.SelectedChannels->Clear();
            auto first = app.ChannelsList->Item(Variant(int32_t(1)));
            app.SelectedChannels->Add(Variant(vb::ObjectRef(first)));
            const int32_t tables = plots::requireServices().tables().Count();
            plots::TableSelected();
            ASSERT_TRUE(WaitUntil(
                [&] { return plots::requireServices().tables().Count() == tables + 1; }, 5000));
            auto* form = program_driver::FindChild<plots::ui::frmTable>(window);
            ASSERT_NE(form, nullptr);
            activate(form);
            const QString pdf = folder + "/table.pdf";
            printTo(pdf);
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[0].substr(0, 7), "Left = ") << "the printer's margins, as told";
            EXPECT_EQ(messages[1], "Printed to the file " + pdf.toStdString() + ".");
            EXPECT_GE(pdfPages(pdf), 1);
            const std::string printed = runTool("pdftotext", {pdf, "-"});
            const std::string name = first->text("ChanName");
            EXPECT_NE(printed.find(name), std::string::npos)
                << name << " in " << printed.substr(0, 400);
            EXPECT_NE(printed.find(form->egrid->TextMatrix(3, 1)), std::string::npos)
                << "the first value row";
        }
        {
            SCOPED_TRACE("a plot");
            plots::ui::frmPlot* plot = program_driver::FindChild<plots::ui::frmPlot>(window);
            ASSERT_NE(plot, nullptr);
            activate(plot);
            const QString pdf = folder + "/plot.pdf";
            printTo(pdf);
            EXPECT_EQ(messages,
                      std::vector<std::string>{"Printed to the file " + pdf.toStdString() + "."});
            EXPECT_EQ(pdfPages(pdf), 1);
            const double inked = inkedShare(pdf, 1);
            // Axes, numbers and a trace: some of the page, far from all of it.
            EXPECT_GT(inked, 0.01);
            EXPECT_LT(inked, 0.5);
        }
        EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
    });
}

// Keys typed through the X server, as a keyboard user meets the windows.
void typeKeys(const QStringList& keys) {
    QProcess xdotool;
    xdotool.start("xdotool", QStringList{"key", "--delay", "40"} + keys);
    ASSERT_TRUE(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0)
        << xdotool.readAllStandardError().toStdString();
    settle();
}

// The keyboard alone: Ctrl+F4 closes the active plot and table, Enter is
// Print Setup's OK, Tab leaves the Time at Level dialog's bins grid, Alt+R is
// the Script Player's Run, and the macro editor takes what is typed first in
// its script, and stays in front of the main window after the question a
// save asks.
TEST(Keyboard, ChildWindowsDialogsAndTheMacroEditorAnswerTheKeys) {
    program_driver::FreshUser user;
    startProgram({kExample}, [&](shell::ui::MainWindow& window) {
        auto& app = *window.session()->app;
        ASSERT_TRUE(WaitUntil([&] { return app.Plots->Count() >= 4; }, 10000));
        program_driver::ModalAnswers answers;
        auto activate = [&](QWidget* form) {
            auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
            ASSERT_NE(sub, nullptr);
            window.activateWindow();
            window.mdiArea()->setActiveSubWindow(sub);
            settle();
        };
        {
            SCOPED_TRACE("Ctrl+F4 on a plot");
            auto* plot = program_driver::FindChild<plots::ui::frmPlot>(window);
            ASSERT_NE(plot, nullptr);
            activate(plot);
            const int32_t plots = app.Plots->Count();
            typeKeys({"ctrl+F4"});
            EXPECT_TRUE(WaitUntil([&] { return app.Plots->Count() == plots - 1; }, 5000));
        }
        {
            SCOPED_TRACE("Ctrl+F4 on a table");
            app.SelectedChannels->Clear();
            app.SelectedChannels->Add(
                Variant(vb::ObjectRef(app.ChannelsList->Item(Variant(int32_t(1))))));
            auto& tables = plots::requireServices().tables();
            const int32_t before = tables.Count();
            plots::TableSelected();
            ASSERT_TRUE(WaitUntil([&] { return tables.Count() == before + 1; }, 5000));
            auto* table = program_driver::FindChild<plots::ui::frmTable>(window);
            ASSERT_NE(table, nullptr);
            activate(table);
            typeKeys({"ctrl+F4"});
            EXPECT_TRUE(WaitUntil([&] { return tables.Count() == before; }, 5000));
        }
        {
            SCOPED_TRACE("Enter in Print Setup");
            bool accepted = false;
            std::string focused;
            answers.add([&](QWidget& box) {
                if (box.windowTitle() != "Print Setup")
                    return false;
                WaitUntil([&] { return box.windowHandle() && box.windowHandle()->isExposed(); },
                          5000);
                settle();
                QWidget* focus = QApplication::focusWidget();
                focused = focus ? focus->metaObject()->className() : "nothing";
                QTest::keyClick(focus ? focus : &box, Qt::Key_Return);
                accepted = static_cast<QDialog&>(box).result() == QDialog::Accepted;
                if (box.isVisible())
                    static_cast<QDialog&>(box).reject();
                return true;
            });
            window.menuEntry({"&File", "Print Setup..."})->trigger();
            settle();
            EXPECT_TRUE(accepted) << "Enter on " << focused;
            EXPECT_FALSE(shell::ui::HelpWindow::instance().isVisible());
        }
        {
            SCOPED_TRACE("Tab in the Time at Level dialog's bins grid");
            app.SelectedChannels->Clear();
            app.SelectedChannels->Add(
                Variant(vb::ObjectRef(app.ChannelsList->Item(Variant(int32_t(1))))));
            window.menuEntry({"&Tools", "Data&Modes", "Time-At-Le&vel..."})->trigger();
            controls::GridControl* grid = nullptr;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    for (auto* g : window.findChildren<controls::GridControl*>())
                        if (g->objectName() == "egrid" && g->isVisible() && g->EditAllowed)
                            grid = g;
                    return grid;
                },
                5000));
            grid->ctl()->setFocus();
            settle();
            ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
            const int cells = grid->rows() * grid->cols();
            int presses = 0;
            while (presses < cells + 2 && grid->isAncestorOf(QApplication::focusWidget())) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ++presses;
            }
            EXPECT_FALSE(grid->isAncestorOf(QApplication::focusWidget()))
                << "still in the grid after " << presses << " Tabs";
            if (auto* frame = qobject_cast<QMdiSubWindow*>(
                    grid->window() == &window ? window.mdiArea()->activeSubWindow() : nullptr))
                frame->close();
            settle();
        }
        {
            SCOPED_TRACE("Alt+R in the Script Player");
            // The player's own buttons come before the main window's menus:
            // Alt+R is its Run, not P&rocedures, and plays the chosen script.
            const QString ran = user.home.path() + "/ran.txt";
            const QString script = user.home.path() + "/alt_r.bas";
            {
                QFile file(script);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("Sub Main()\r\nOpen \"" + ran.toUtf8() +
                           "\" For Output As #1\r\nPrint #1, \"ran\"\r\nClose #1\r\nEnd Sub\r\n");
            }
            window.menuEntry({"&Tools", "Script Player..."})->trigger();
            auto* form = program_driver::FindChild<scripting::ui::PlaybackForm>(window);
            ASSERT_NE(form, nullptr);
            activate(form);
            form->CurrentScript->setEditText(script);
            form->CurrentScript->setFocus();
            settle();
            typeKeys({"alt+r"});
            EXPECT_TRUE(WaitUntil([&] { return QFile::exists(ran); }, 10000))
                << "Alt+R did not play the script";
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
                sub->close();
            settle();
        }
        {
            SCOPED_TRACE("the macro editor");
            const QString script = user.home.path() + "/typed.bas";
            {
                QFile file(script);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("Sub Main()\r\nEnd Sub\r\n");
            }
            basic::ScriptIde& ide = window.scriptHost->ide();
            QWidget* editor = program_driver::MacroEditorOn(window, script.toStdString());
            ASSERT_NE(editor, nullptr) << "the keyboard in the script's text";
            QWidget* ideWindow = editor->window();
            typeKeys({"ctrl+End", "apostrophe", "t", "y", "p", "e", "d"});
            EXPECT_NE(ide.WindowCode(0).find("'typed"), std::string::npos) << ide.WindowCode(0);
            bool asked = false;
            answers.add([&](QWidget& box) {
                auto* message = qobject_cast<QMessageBox*>(&box);
                if (!message || !message->text().startsWith("write macro"))
                    return false;
                asked = true;
                message->accept();
                return true;
            });
            typeKeys({"ctrl+s"});
            EXPECT_TRUE(
                WaitUntil([&] { return asked && !QApplication::activeModalWidget(); }, 5000));
            settle(500);
            EXPECT_TRUE(StackedAbove(*ideWindow, window)) << "after the save's question";
            QFile saved(script);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll().contains("'typed"));
            ideWindow->hide();
        }
        EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
    });
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
