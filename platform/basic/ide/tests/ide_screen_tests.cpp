// The script editor on a real X server with a window manager, driven as an
// author drives it: keys and clicks through the X server (xdotool) where a
// modal window decides who takes them, QTest's keys into the editor where
// it has the focus. Each case leaves a picture of the screen in the test's
// build folder (test_output/screen_*.png). Run by with_window_manager.sh.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <functional>

#include "basic/dialog_window.h"
#include "basic/engine.h"
#include "basic/script_ide.h"
#include "code_editor.h"
#include "dialog_editor_window.h"
#include "ide_window.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;
using basic::ScriptIde;
using basic::ide::CodeEditor;
using basic::ide::IdeWindow;

// The whole screen as the author sees it.
void shoot(const QString& name) {
    const QString folder = QStringLiteral(TZ_IDE_TEST_OUTPUT);
    QDir().mkpath(folder);
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/screen_" + name + ".png");
}

void xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(tool.waitForFinished(5000) && tool.exitCode() == 0)
        << tool.readAllStandardError().toStdString();
}

// A click of the user's mouse on a widget, through the X server: a modal
// window elsewhere holds it back as it would hold back the user's.
void clickAt(QPoint at) {
    // Not --sync, which waits for good when the pointer is there already.
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1", "click",
             "1"});
}

void click(QWidget* widget) {
    clickAt(widget->mapToGlobal(widget->rect().center()));
}

// Keys typed at the X server into the window that has the focus.
void keys(const QString& keySequence) {
    xdotool({"key", "--delay", "60", keySequence});
}

// Lines typed into a widget that has the focus; "\n" is the Return key.
void typeLines(QWidget* widget, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines[i]);
    }
}

// The program's part: a dialog of the script shows in the real dialog
// window and keeps the editor disabled meanwhile; a stop shows the editor.
struct Host : basic::IdeEvents, basic::HostUi {
    ScriptIde& ide;
    explicit Host(ScriptIde& ide) : ide(ide) {
        ide.setEvents(this);
        ide.engine().setHostUi(this);
    }
    ~Host() override {
        ide.engine().setHostUi(nullptr);
        ide.setEvents(nullptr);
    }
    void Pause() override { ide.IdeVisible(true); }
    void ModalDialog(bool displayed) override { ide.IdeEnabled(!displayed); }
    int MsgBox(const std::string&, int, const std::string&) override { return 1; }
    std::optional<std::string> InputBox(const std::string&, const std::string&,
                                        const std::string& text) override {
        return text;
    }
    void Dialog(basic::UserDialog& dialog, std::uintptr_t owner) override {
        basic::showDialogWindow(dialog, owner);
    }
};

IdeWindow* ideWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<IdeWindow*>(w))
            return window;
    return nullptr;
}

basic::DialogWindow* scriptDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<basic::DialogWindow*>(w))
            return dialog;
    return nullptr;
}

QWidget* toolButton(IdeWindow* window, const QString& text) {
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->text() == text)
                return bar->widgetForAction(action);
    return nullptr;
}

// The IDE shown, placed by the window manager and active.
struct Editor {
    ScriptIde ide;
    Host host{ide};
    IdeWindow* window = nullptr;
    std::string output;

    explicit Editor(const std::string& code) {
        ide.engine().setOutput([this](const std::string& text) { output += text; });
        ide.WindowCode(1, code);
        ide.IdeVisible(true);
        window = ideWindow();
        if (window)
            QTest::qWaitForWindowActive(window, 5000);
        // A case that went wrong must not wait for good under a stop or a
        // dialog: after 25 s the script ends and every dialog is closed.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            timedOut = true;
            if (ide.IsBusy())
                ide.IdeCommand(basic::ideEnd);
            if (basic::DialogWindow* dialog = scriptDialog())
                dialog->done(QDialog::Rejected);
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        });
        watchdog.start(25000);
    }
    QTimer watchdog;
    bool timedOut = false;
    ~Editor() {
        EXPECT_FALSE(timedOut) << "the case did not finish in 25 s";
        if (ide.IsBusy())
            ide.IdeCommand(basic::ideEnd);
        ide.IdeVisible(false);
    }
    CodeEditor* editor() const { return window->editor(ide.CurrentWindow()); }
    void caretTo(int line) {
        QTextCursor cursor(editor()->document()->findBlockByNumber(line - 1));
        editor()->setTextCursor(cursor);
    }
    QString status() const { return window->statusBar()->currentMessage(); }
};

// What a stopped script is waited through: each step waits for its
// condition while the script runs (in the script's own waits), then acts.
// Acts never wait themselves: an act that stops the script would wait
// under the stop.
struct Steps {
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps;
    std::size_t next = 0;
    QTimer timer;
    Steps() {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (next < steps.size() && steps[next].ready()) {
                auto act = steps[next++].act;
                act();
            }
        });
    }
    void then(std::function<bool()> ready, std::function<void()> act) {
        steps.push_back({std::move(ready), std::move(act)});
    }
    bool done() const { return next == steps.size(); }
};

// Editing a dialog's own settings keeps its controls, and Ctrl+Z takes the
// editor's rewrite back as one step, with the author's typing before it.
TEST(IdeOnScreen, DialogSettingsKeepTheControlsAndCtrlZUndoesTheRewrite) {
    const std::string code = "Sub Main()\r\n"
                             "\tBegin Dialog UserDialog 180,60,\"Name\"\r\n"
                             "\t\tTextBox 10,10,90,21,.Who\r\n"
                             "\t\tOKButton 110,10,60,21\r\n"
                             "\tEnd Dialog\r\n"
                             "\tDim d As UserDialog\r\n"
                             "End Sub";
    Editor e(code);
    ASSERT_TRUE(e.window);
    // The author types a comment at the end, then puts the caret into the block.
    e.editor()->moveCursor(QTextCursor::End);
    typeLines(e.editor(), "\n' who");
    const std::string typed = e.ide.WindowCode(1);
    e.caretTo(3);
    // Edit > Edit UserDialog..., through the menu.
    keys("alt+e");
    keys("u");
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.window->dialogEditor() != nullptr; }, 5000));
    basic::ide::DialogEditorWindow* dialog = e.window->dialogEditor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 5000));
    // Width 210, typed into its box; nothing else is touched.
    click(dialog->DialogWidth);
    keys("ctrl+a");
    xdotool({"type", "210"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->DialogWidth->value() == 210; }, 3000));
    shoot("dialog_editor_width");
    click(dialog->OKButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e.window->dialogEditor(); }, 3000));

    const std::string written = e.ide.WindowCode(1);
    EXPECT_NE(written.find("Begin Dialog UserDialog 210,60,\"Name\""), std::string::npos)
        << written;
    EXPECT_NE(written.find("TextBox 10,10,90,21,.Who"), std::string::npos) << written;
    EXPECT_NE(written.find("OKButton 110,10,60,21"), std::string::npos) << written;
    EXPECT_EQ(written.find("0,0,0,0"), std::string::npos) << written;
    shoot("dialog_written");

    // Ctrl+Z: the rewrite goes in one step, then the author's typing.
    e.window->activateWindow();
    QTest::qWaitForWindowActive(e.window, 3000);
    e.editor()->setFocus();
    QTest::keyClick(e.editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.ide.WindowCode(1), typed);
    QTest::keyClick(e.editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.ide.WindowCode(1).find("' who"), std::string::npos);
    // And Ctrl+Shift+Z brings the typing and the dialog back.
    QTest::keyClick(e.editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(e.editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.ide.WindowCode(1), written);
}

// A script stopped in its dialog function: the dialog steps aside, the
// editor takes End, F5 and Ctrl+Break, and the dialog's buttons do not run
// the function again inside the stop.
const std::string dialogScript = "Dim calls As Integer\r\n"
                                 "Function Check(item As String, action As Integer, v As Long) "
                                 "As Boolean\r\n"
                                 "\tIf action = 2 Then\r\n"
                                 "\t\tcalls = calls + 1\r\n" // line 4: the breakpoint
                                 // The first OK keeps the dialog open.
                                 "\t\tCheck = calls = 1\r\n"
                                 "\tEnd If\r\n"
                                 "End Function\r\n"
                                 "Sub Main()\r\n"
                                 "\tBegin Dialog UserDialog 200,60,\"Stop in here\",.Check\r\n"
                                 "\t\tOKButton 20,30,60,21\r\n"
                                 "\t\tCancelButton 110,30,60,21\r\n"
                                 "\tEnd Dialog\r\n"
                                 "\tDim d As UserDialog\r\n"
                                 "\tDialog d\r\n"
                                 "\tDebug.Print \"after\"; calls\r\n"
                                 "End Sub";

struct StopInDialog {
    Editor e{dialogScript};
    Steps steps;
    StopInDialog() {
        e.ide.CaretPosition(basic::ide::lineStart(e.ide.WindowCode(1), 4));
        e.ide.IdeCommand(basic::ideToggleBreak);
        // The dialog is up and placed; the author clicks OK, which stops the script.
        steps.then([] { return scriptDialog() && scriptDialog()->isVisible(); },
                   [] {
                       QTest::qWaitForWindowExposed(scriptDialog(), 3000);
                       QPushButton* ok = scriptDialog()->findChildren<QPushButton*>().value(0);
                       click(ok);
                   });
        steps.then([this] { return e.ide.IsPaused(); },
                   [this] {
                       stoppedLine = e.editor()->nextStatementLine();
                       dialogHidden = !scriptDialog()->isVisible();
                       editorEnabled = e.window->isEnabled();
                       modal = QApplication::activeModalWidget();
                       shoot(QStringLiteral("stopped_in_dialog_function"));
                   });
    }
    int stoppedLine = 0;
    bool dialogHidden = false, editorEnabled = false;
    QWidget* modal = nullptr;
    // Runs the script from the editor (F5, as the author presses it) until
    // it ended or 20 s passed.
    bool run() {
        steps.timer.start();
        e.window->activateWindow();
        QTest::qWaitForWindowActive(e.window, 3000);
        keys("F5");
        return QTest::qWaitFor(
            [this] { return steps.done() && !e.ide.IsBusy() && !scriptDialog(); }, 30000);
    }
    void expectStopSteppedAside() {
        EXPECT_EQ(stoppedLine, 4);
        EXPECT_TRUE(dialogHidden);
        EXPECT_TRUE(editorEnabled);
        EXPECT_EQ(modal, nullptr);
    }
};

TEST(IdeOnScreen, EndReachesAScriptStoppedInItsDialogFunction) {
    StopInDialog s;
    ASSERT_TRUE(s.e.window);
    s.steps.then([] { return true; }, [&] { click(toolButton(s.e.window, "&End")); });
    ASSERT_TRUE(s.run()) << "the script did not end";
    s.expectStopSteppedAside();
    EXPECT_EQ(s.e.output, "") << "the script went on after End";
    shoot("ended_from_dialog_function");
}

TEST(IdeOnScreen, CtrlBreakReachesAScriptStoppedInItsDialogFunction) {
    StopInDialog s;
    ASSERT_TRUE(s.e.window);
    s.steps.then([] { return true; }, [] { keys("ctrl+Break"); });
    ASSERT_TRUE(s.run()) << "the script did not end";
    s.expectStopSteppedAside();
    EXPECT_EQ(s.e.output, "");
}

TEST(IdeOnScreen, F5GoesOnAndTheDialogComesBack) {
    StopInDialog s;
    ASSERT_TRUE(s.e.window);
    // F5 goes on: the function keeps the dialog open, which comes back.
    s.steps.then([] { return true; }, [] { keys("F5"); });
    bool cameBack = false;
    s.steps.then(
        [&] {
            return !s.e.ide.IsBusy() ||
                   (!s.e.ide.IsPaused() && scriptDialog() && scriptDialog()->isVisible() &&
                    scriptDialog()->windowHandle()->isExposed());
        },
        [&] {
            cameBack = scriptDialog() && scriptDialog()->isVisible();
            QTest::qWait(200); // painted
            shoot("dialog_back_after_F5");
            if (cameBack)
                click(scriptDialog()->findChildren<QPushButton*>().value(0));
        });
    // Its OK stops once more; F5 again, and this time OK closes it.
    s.steps.then([&] { return !s.e.ide.IsBusy() || s.e.ide.IsPaused(); }, [] { keys("F5"); });
    ASSERT_TRUE(s.run()) << "the script did not end";
    s.expectStopSteppedAside();
    EXPECT_TRUE(cameBack);
    EXPECT_EQ(s.e.output, "after 2 \n");
}

// A file opened twice (the second time through a link to it) has one tab:
// the second open shows it and says so.
TEST(IdeOnScreen, AFileOpenAlreadyIsShownNotOpenedAgain) {
    const fs::path folder = fs::path(QDir::tempPath().toStdString()) /
                            ("ide_screen_" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    const fs::path file = folder / "gauge.bas";
    std::ofstream(file, std::ios::binary) << "Sub Main()\r\nEnd Sub\r\n";
    fs::create_symlink(file, folder / "link.bas");
    Editor e("' first window");
    ASSERT_TRUE(e.window);
    auto openThrough = [&](const std::string& path) {
        // Ctrl+O, the name typed into the file dialog, Return. The dialog
        // waits in a loop of its own: the steps act from a timer.
        Steps steps;
        auto fileDialog = [] {
            return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        };
        steps.then([&] { return fileDialog() && fileDialog()->isActiveWindow(); },
                   [&] {
                       xdotool({"type", "--delay", "5", QString::fromStdString(path)});
                       keys("Return");
                   });
        steps.timer.start();
        e.window->activateWindow();
        QTest::qWaitForWindowActive(e.window, 3000);
        keys("ctrl+o");
        ASSERT_TRUE(QTest::qWaitFor([&] { return steps.done() && !fileDialog(); }, 20000));
    };
    openThrough(file.string());
    ASSERT_EQ(e.window->tabs()->count(), 2);
    EXPECT_EQ(e.ide.CurrentWindow(), 2);
    // Back to the first tab, then the same file through a link to it.
    e.ide.CurrentWindow(1);
    openThrough((folder / "link.bas").string());
    EXPECT_EQ(e.window->tabs()->count(), 2);
    EXPECT_EQ(e.ide.WindowCount(), 2);
    EXPECT_EQ(e.ide.CurrentWindow(), 2);
    EXPECT_EQ(e.window->tabs()->currentIndex(), 1);
    EXPECT_TRUE(e.status().contains("is open already")) << e.status().toStdString();
    shoot("file_open_already");
    fs::remove_all(folder);
}

// An edit while the script is stopped: the run goes on with the text it
// started with, the editor says so, and the stop marker and breakpoint stay
// on their statement.
TEST(IdeOnScreen, AnEditWhileStoppedKeepsMarkersOnTheirLinesAndSaysWhenItCounts) {
    Editor e("Sub Main()\r\n"
             "\tDim i As Integer\r\n"
             "\tFor i = 1 To 3\r\n"
             "\t\tDebug.Print i\r\n" // line 4
             "\tNext i\r\n"
             "End Sub");
    ASSERT_TRUE(e.window);
    // A breakpoint at line 4, by a click into the margin beside it.
    const QRect line4 =
        e.editor()->cursorRect(QTextCursor(e.editor()->document()->findBlockByNumber(3)));
    QPoint margin = e.editor()->viewport()->mapToGlobal(QPoint(0, line4.center().y()));
    margin.setX(e.editor()
                    ->mapToGlobal(QPoint(
                        e.editor()->contentsRect().left() + e.editor()->marginWidth() / 2, 0))
                    .x());
    clickAt(margin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e.ide.Breakpoints(1).empty(); }, 3000));
    ASSERT_EQ(e.ide.Breakpoints(1), std::vector<int>{4});

    Steps steps;
    int firstStop = 0, markerAfterEdit = 0, secondStop = 0;
    std::set<int> breakpointsAfterEdit;
    QString noteAfterEdit;
    std::string outputAtSecondStop;
    steps.then([&] { return e.ide.IsPaused(); },
               [&] {
                   firstStop = e.editor()->nextStatementLine();
                   // Two comment lines typed above the loop.
                   e.caretTo(2);
                   e.editor()->setFocus();
                   typeLines(e.editor(), "    ' one\n    ' two\n");
                   markerAfterEdit = e.editor()->nextStatementLine();
                   breakpointsAfterEdit = e.editor()->breakpoints();
                   noteAfterEdit = e.status();
                   shoot("edited_while_stopped");
                   keys("F5");
               });
    steps.then([&] { return e.ide.IsPaused() && !e.output.empty(); },
               [&] {
                   secondStop = e.editor()->nextStatementLine();
                   outputAtSecondStop = e.output;
                   shoot("second_stop_after_edit");
                   click(toolButton(e.window, "&End"));
               });
    steps.timer.start();
    keys("F5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.done() && !e.ide.IsBusy(); }, 20000));
    EXPECT_EQ(firstStop, 4);
    EXPECT_EQ(markerAfterEdit, 6);
    EXPECT_EQ(breakpointsAfterEdit, std::set<int>{6});
    EXPECT_TRUE(noteAfterEdit.contains("The change takes effect at the next run."))
        << noteAfterEdit.toStdString();
    EXPECT_EQ(secondStop, 6);
    EXPECT_EQ(outputAtSecondStop, " 1 \n");
    EXPECT_EQ(e.ide.Breakpoints(1), std::vector<int>{6});
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
