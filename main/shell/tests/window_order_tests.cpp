// The order of the windows as a user meets it, with the test-control panel
// open in the main window: the window a modal window or box was opened from
// is in front and active again after it; the help window comes up in front
// of what asked for it, F1 opens the help topic of the window it is pressed
// in, and Alt+F4 closes only that window; the channel list comes back at the
// size its stored place gives and shows as picked only what is selected.
#include "program_windows_fixture.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <string>
#include <vector>

#include "about_help.h"
#include "analysis/analysis_collection.h"
#include "controls/control_host.h"
#include "dialogs/analysis_form.h"
#include "dialogs/options_dialog.h"
#include "dialogs/pv_matrix_dialog.h"
#include "program_driver.h"
#include "scripting/playback.h"
#include "services/twips.h"
#include "widget_ui.h"

namespace {

namespace fs = std::filesystem;

void settle() {
    for (int i = 0; i < 5; ++i)
        QTest::qWait(10);
}

// The window is the application's active one: a window of another one (the
// help window of the main window) counts its owner as active too.
bool becomesActive(QWidget& window) {
    return program_driver::WaitUntil([&] { return QApplication::activeWindow() == &window; }, 2000);
}

void closeBox(QWidget& box) {
    if (auto* dialog = qobject_cast<QDialog*>(&box))
        dialog->reject();
    else
        box.close();
}

class WindowOrderTest : public shell_test::ProgramWindowsTest {
  protected:
    void SetUp() override {
        ProgramWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        controlHost.ui = &ui;
        controlHost.mainWindow = &window;
        controls::installHost(&controlHost);
        dialogs::registerAnalysisDialogs(window.mdiArea());
        workflows->showHelpTopic = [this](const std::string& topic) { ui.ShowHelpTopic(topic); };
        // Tools > Options as the program opens it, shown for real.
        window.showOptions = [this] {
            ui.dialogAnswers.push_front([](shell::ModalDialog& dialog) { dialog.runModal(); });
            dialogs::frmOptions options(*session.app->workspace,
                                        *session.workspace->TestControlObject,
                                        session.app->localIPs, ui, &window);
            options.EnterTab(1);
            ui.ShowModal(options);
        };
        session.app->FCNodes->Show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(panelWindow->isVisible());
    }
    void TearDown() override {
        shell::ui::HelpWindow::instance().hide();
        if (session.app && session.app->Analyses)
            session.app->Analyses->Clear();
        window.tickPendingClose();
        controls::installHost(nullptr);
        ProgramWindowsTest::TearDown();
    }

    dialogs::anPVMatrix* openRainflow() {
        analysis::OpenAnalysisDialog(*session.app->Analyses, "Rainflow");
        QApplication::processEvents();
        auto current = analysis::CurrentAnalysis();
        return current ? dynamic_cast<dialogs::anPVMatrix*>(current->Dialog()) : nullptr;
    }
    static QMdiSubWindow* frameOf(dialogs::AnalysisForm& dialog) {
        return static_cast<QMdiSubWindow*>(dialog.window());
    }
    // The user in the dialog: its window active, the keyboard on a button.
    void enter(dialogs::AnalysisForm& dialog, QWidget* field) {
        window.mdiArea()->setActiveSubWindow(frameOf(dialog));
        field->setFocus();
        settle();
    }
    // What a window manager does when a window goes: the main window is
    // active again.
    void windowManagerReactivates() {
        settle();
        QWidget* active = QApplication::activeWindow();
        if (!active || !active->isVisible())
            window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }
    // Runs `press` while a modal window is up; the window is closed after.
    void whileModal(const std::function<void(QWidget& box)>& press) {
        answers.add([press](QWidget& box) {
            press(box);
            if (box.isVisible())
                closeBox(box);
            return true;
        });
    }
    static QWidget& keyboardOf(QWidget& box) {
        QWidget* focus = QApplication::focusWidget();
        return focus && box.isAncestorOf(focus) ? *focus : box;
    }

    controls::ControlHost controlHost;
    program_driver::ModalAnswers answers;
};

// The window a user was in is in front and active again after each kind of
// modal window opened from it, and keeps the keyboard; the test-control
// panel, open beside it, does not take it.
TEST_F(WindowOrderTest, AfterEachModalWindowTheWindowItCameFromIsInFront) {
    auto* dialog = openRainflow();
    ASSERT_NE(dialog, nullptr);
    QMdiSubWindow* frame = frameOf(*dialog);
    answers.add([](QWidget& box) {
        closeBox(box);
        return true;
    });
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"a box refusing a value",
         [this] {
             shell::ui::WidgetUi boxes;
             boxes.parent = &window;
             boxes.MessageBox("The value is out of range.", shell::Buttons::Ok, shell::titleError);
         }},
        {"the bin editor",
         [this, dialog] {
             ui.dialogAnswers.push_back([](shell::ModalDialog& editor) { editor.runModal(); });
             dialog->EditBins->click();
         }},
        {"Tools > Options",
         [this] {
             window.menuEntry({"&Tools", "&Options..."})->trigger();
         }},
        {"the about box",
         [this] {
             window.menuEntry({"&Help", "&About Tazmero"})->trigger();
         }},
        {"the help window",
         [this] {
             window.ShowHelpTopic("Rainflow");
             auto& help = shell::ui::HelpWindow::instance();
             ASSERT_TRUE(becomesActive(help));
             help.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(*dialog, dialog->Analyze);
        ASSERT_EQ(window.mdiArea()->activeSubWindow(), frame);
        c.open();
        windowManagerReactivates();
        EXPECT_EQ(window.mdiArea()->activeSubWindow(), frame);
        EXPECT_EQ(window.mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), frame);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(frame->isAncestorOf(focus)) << focus->metaObject()->className();
    }
    EXPECT_TRUE(answers.unexpected.empty());
}

// A successful run adds its result to the channel list, which stays behind
// the dialog that ran it.
TEST_F(WindowOrderTest, AfterASuccessfulAnalyzeTheDialogStaysInFront) {
    list->LoadFile(shell_test::kExampleRecording);
    ASSERT_GT(session.app->ChannelsList->Count(), 0);
    list->SelectAllChannels();
    ASSERT_GT(session.app->SelectedChannels->Count(), 0);
    const int32_t before =
        session.app->ChannelsList->Count() + session.app->OutputChannelsList->Count();
    auto* dialog = openRainflow();
    ASSERT_NE(dialog, nullptr);
    enter(*dialog, dialog->Analyze);
    QTest::mouseClick(dialog->Analyze, Qt::LeftButton);
    settle();
    ASSERT_GT(session.app->ChannelsList->Count() + session.app->OutputChannelsList->Count(), before)
        << lastMessage();
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), frameOf(*dialog));
    EXPECT_EQ(window.mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), frameOf(*dialog));
}

// F1 opens the help topic of the window it is pressed in, as that window's
// Help button does: analysis dialogs, the channel list, the panel and modal
// dialogs alike.
TEST_F(WindowOrderTest, F1OpensTheTopicOfTheWindowItIsPressedIn) {
    auto* dialog = openRainflow();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* what;
        std::function<void()> press;
        std::string topic;
    };
    auto pressIn = [this](QMdiSubWindow* frame, QWidget* field) {
        window.mdiArea()->setActiveSubWindow(frame);
        field->setFocus();
        settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    };
    const std::vector<Case> cases = {
        {"an analysis dialog", [&] { pressIn(frameOf(*dialog), dialog->Analyze); }, "Rainflow"},
        {"the channel list", [&] { pressIn(listWindow, &list->listView(0)); }, "ChannelsList"},
        {"the test-control panel", [&] { pressIn(panelWindow, panel->lv[1]); }, "TestControlList"},
        {"Tools > Options, modal",
         [&] {
             whileModal([](QWidget& box) { QTest::keyClick(&keyboardOf(box), Qt::Key_F1); });
             window.menuEntry({"&Tools", "&Options..."})->trigger();
         },
         "TazmeroOptions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.helpTopics.clear();
        c.press();
        windowManagerReactivates();
        EXPECT_EQ(ui.helpTopics, std::vector<std::string>{c.topic});
    }

    // The main window's F1 is Help > Contents; in the help window F1 shows
    // the contents of the pages.
    auto& help = shell::ui::HelpWindow::instance();
    window.mdiArea()->setActiveSubWindow(nullptr);
    window.setFocus();
    settle();
    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_TRUE(becomesActive(help));
    EXPECT_TRUE(help.browser()->source().path().endsWith("/TazmeroMainHelp.htm"));
    QTest::keyClick(help.browser(), Qt::Key_F1);
    EXPECT_TRUE(help.browser()->source().path().endsWith("/index.htm"));
    EXPECT_TRUE(answers.unexpected.empty());
}

// Help asked for in a modal dialog comes up in front of it, on the screen,
// and takes the user's clicks; it stays open when the dialog closes. Where it
// comes up and how it stays stacked under a window manager is tested under X.
TEST_F(WindowOrderTest, HelpFromAModalDialogComesUpInFrontOfIt) {
    auto& help = shell::ui::HelpWindow::instance();
    bool activeOverTheDialog = false, onTheScreen = false, linkFollowed = false;
    whileModal([&](QWidget& box) {
        window.ShowHelpTopic("TazmeroOptions");
        activeOverTheDialog = becomesActive(help) && help.isVisible();
        onTheScreen = help.screen()->availableGeometry().contains(help.frameGeometry());
        // A click on the page's "Contents" link, as the user reads on.
        QTextCursor link = help.browser()->document()->find("Contents");
        link.setPosition(link.selectionStart() + 2);
        const QPoint at = help.browser()->cursorRect(link).center();
        QTest::mouseClick(help.browser()->viewport(), Qt::LeftButton, {}, at);
        settle();
        linkFollowed = help.browser()->source().path().endsWith("/index.htm");
    });
    window.menuEntry({"&Tools", "&Options..."})->trigger();
    settle();
    EXPECT_TRUE(activeOverTheDialog);
    EXPECT_TRUE(onTheScreen);
    EXPECT_TRUE(linkFollowed) << "the help window takes clicks while the dialog is up";
    EXPECT_TRUE(help.isVisible());
    EXPECT_TRUE(answers.unexpected.empty());
}

// Where the help window comes up: beside the window that asked, made
// smaller to fit beside it while readable, and only when there is no room
// beside it over its side; always whole within the free area.
TEST(HelpWindowPlace, BesideTheAskerWithinTheArea) {
    const QRect area(0, 30, 1600, 970); // below a menu bar 30 px high
    const QSize help(700, 550);
    struct Case {
        const char* what;
        QRect asker, expected;
    };
    const Case cases[] = {
        {"room on the right", {100, 100, 400, 300}, {500, 100, 700, 550}},
        {"room on the left", {1000, 200, 400, 300}, {300, 200, 700, 550}},
        {"beside, lifted into the area", {100, 800, 400, 300}, {500, 450, 700, 550}},
        {"beside, kept below the menu bar", {100, 0, 400, 300}, {500, 30, 700, 550}},
        {"a small dialog in the middle: narrowed to the right",
         {600, 400, 400, 200},
         {1000, 400, 600, 550}},
        {"a wide window at the top: below it", {0, 60, 1600, 300}, {0, 360, 700, 550}},
        {"a wide window at the bottom: above it, made lower",
         {0, 500, 1600, 500},
         {0, 30, 700, 470}},
        {"the whole area: over its right side", {0, 30, 1600, 970}, {900, 30, 700, 550}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::ui::PlaceBeside(c.asker, help, area), c.expected) << c.what;
    // An area smaller than the window: the window shrinks to it, and to the
    // room beside the asker.
    EXPECT_EQ(shell::ui::PlaceBeside({0, 0, 100, 100}, help, {0, 0, 640, 480}),
              QRect(100, 0, 540, 480));
    EXPECT_EQ(shell::ui::PlaceBeside({0, 0, 640, 480}, help, {0, 0, 640, 480}),
              QRect(0, 0, 640, 480));
}

// Alt+F4 closes the window it is pressed in, and only that one.
TEST_F(WindowOrderTest, AltF4ClosesTheWindowItIsPressedIn) {
    auto& help = shell::ui::HelpWindow::instance();
    window.ShowHelpTopic("TazmeroMainHelp");
    ASSERT_TRUE(becomesActive(help));
    QTest::keyClick(help.browser(), Qt::Key_F4, Qt::AltModifier);
    settle();
    EXPECT_FALSE(help.isVisible());
    EXPECT_TRUE(window.isVisible());

    bool closedByTheKey = false;
    whileModal([&](QWidget& box) {
        QTest::keyClick(&keyboardOf(box), Qt::Key_F4, Qt::AltModifier);
        closedByTheKey = !box.isVisible();
    });
    window.menuEntry({"&Tools", "&Options..."})->trigger();
    settle();
    EXPECT_TRUE(closedByTheKey);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(panelWindow->isVisible());
    EXPECT_TRUE(answers.unexpected.empty());
}

// A main window that is maximised but not yet at its full size (the window
// manager does that later): the list's width and height are the stored ones,
// not cut to 0.8 of the main window's normal size.
TEST_F(WindowOrderTest, TheChannelListComesBackAtItsStoredSize) {
    const QRect area = window.screen()->availableGeometry();
    // Left 200, top 100, width 433 (the least), height 286 px at 96 DPI.
    const float stored[] = {3000, 6500, 1500, 4290};
    for (int i = 0; i < 4; ++i)
        session.app->workspace->setValue("ChanListPosition", i, vb::Variant(stored[i]));
    session.app->workspace->setValue("ChanListPosition", 4, vb::Variant(int16_t(0)));
    ASSERT_LE(shell::ui::twips(listWindow, 3000 + 6500), 0.8 * area.width());
    ASSERT_LE(shell::ui::twips(listWindow, 1500 + 4290), 0.8 * area.height());
    shell::ui::MainWindow starting;
    starting.resize(area.width() / 2, area.height() / 2);
    starting.QWidget::setWindowState(Qt::WindowMaximized);
    list->RestorePosition(*listWindow, starting.shownSize());
    EXPECT_EQ(listWindow->geometry(), shell::ui::twipsRect(listWindow, 3000, 1500, 6500, 4290));
}

// After a workspace load no row looks picked while nothing is selected, and
// a row picked afterwards is selected as it shows.
TEST_F(WindowOrderTest, AfterAWorkspaceLoadOnlyWhatIsSelectedShowsPicked) {
    list->LoadFile(shell_test::kExampleRecording);
    ASSERT_GT(session.app->ChannelsList->Count(), 1);
    const fs::path file = home / "two.wrk";
    ASSERT_TRUE(session.workspace->SaveWorkspace(file.string())) << lastMessage();
    session.app->SelectedChannels->Clear();
    // As the Script Player plays a workspace file.
    ASSERT_TRUE(scripting::modPlayback::PlayDocument(file.string(), 0));
    settle();
    window.tickMenuState();
    auto& view = list->listView(0);
    ASSERT_GT(view.count(), 1);
    const int32_t selected = session.app->SelectedChannels->Count();
    int32_t shownPicked = 0;
    for (int32_t p = 1; p <= view.count(); ++p)
        shownPicked += view.list().selected(p) ? 1 : 0;
    EXPECT_EQ(shownPicked, selected);
    EXPECT_EQ(list->buttonEnabled("SinglePlot"), selected > 0);

    window.mdiArea()->setActiveSubWindow(listWindow);
    const QPoint row2 = view.visualRect(view.list().index(1, 1)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row2);
    settle();
    EXPECT_TRUE(view.list().selected(2));
    EXPECT_EQ(session.app->SelectedChannels->Count(), 1);
    EXPECT_TRUE(list->buttonEnabled("SinglePlot"));
}

} // namespace
