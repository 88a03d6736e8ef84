// The IDE window offscreen: it opens, runs a script, stops at a breakpoint
// and marks the next statement, then ends the script. The window is grabbed
// to a PNG beside the test's build folder for a look.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "basic/script_ide.h"
#include "code_editor.h"
#include "ide_window.h"
#include "text_lines.h"

namespace {

using basic::ScriptIde;
using basic::ide::CodeEditor;
using basic::ide::IdeWindow;

// Answers the events as the program does: a pause shows the IDE, closing hides it.
struct Host : basic::IdeEvents {
    ScriptIde* ide = nullptr;
    std::vector<int> menuCodes;
    int pauses = 0;
    int closes = 0;
    void OverrideMenuCommand(int code, bool& cancel) override {
        menuCodes.push_back(code);
        if (code == basic::ideMenuContextMenu)
            cancel = true; // the host shows its own menu
    }
    void Pause() override {
        ++pauses;
        ide->IdeVisible(true);
    }
    void CloseWindow(bool& minimize) override {
        ++closes;
        minimize = false;
        ide->IdeVisible(false);
    }
};

IdeWindow* ideWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<IdeWindow*>(w))
            return window;
    return nullptr;
}

TEST(IdeWindow, RunsStopsAtABreakpointShowsTheNextStatementAndEnds) {
    ScriptIde ide;
    Host host;
    host.ide = &ide;
    ide.setEvents(&host);
    std::string output;
    ide.engine().setOutput([&](const std::string& text) {
        output += QString::fromStdString(text).trimmed().toStdString() + "|";
    });
    ide.WindowCode(1, "Sub Main()\n"
                      "  Dim i\n"
                      "  For i = 1 To 3\n"
                      "    Debug.Print i\n"
                      "  Next\n"
                      "End Sub\n");

    EXPECT_EQ(ide.IdeWindowHandle(), 0u);
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(ide.IdeWindowHandle(), 0u);
    CodeEditor* editor = window->editor(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText().toStdString(), basic::ide::toLf(ide.WindowCode(1)));

    // Typing in the editor reaches the model with CR LF line ends.
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText("' end\n");
    EXPECT_EQ(ide.WindowCode(1).substr(ide.WindowCode(1).size() - 7), "' end\r\n");
    EXPECT_EQ(ide.CaretPosition(), int(ide.WindowCode(1).size()));

    // A breakpoint at line 4, set as the margin click does it.
    emit editor->marginClicked(4);
    EXPECT_EQ(editor->breakpoints(), std::set<int>{4});
    EXPECT_EQ(ide.Breakpoints(1), std::vector<int>{4});

    // The editor's context menu leaves the menu to the host.
    emit editor->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(host.menuCodes, std::vector<int>{basic::ideMenuContextMenu});

    // Move the caret away, so Show Next Statement has to bring it back.
    ide.CaretPosition(0);
    int markedLine = 0, highlighted = 0, cursorLine = 0;
    std::string outputAtStop;
    bool grabbed = false;
    QTimer::singleShot(0, window, [&] {
        // Inside the IDE's event loop while the script waits at the breakpoint.
        outputAtStop = output;
        ide.IdeCommand(basic::ideShowNextStatement);
        markedLine = editor->nextStatementLine();
        highlighted = editor->highlightedLine();
        cursorLine = editor->textCursor().blockNumber() + 1;
        QString folder = QStringLiteral(TZ_IDE_TEST_OUTPUT);
        QDir().mkpath(folder);
        grabbed = window->grab().save(folder + QStringLiteral("/ide_stopped_at_breakpoint.png"));
        ide.IdeCommand(basic::ideEnd);
    });
    host.menuCodes.clear();
    ide.IdeCommand(basic::ideRun); // returns when the script has ended
    EXPECT_EQ(host.menuCodes, std::vector<int>{basic::ideRun});
    EXPECT_EQ(host.pauses, 1);
    EXPECT_EQ(outputAtStop, "");
    EXPECT_EQ(markedLine, 4);
    EXPECT_EQ(highlighted, 4);
    EXPECT_EQ(cursorLine, 4);
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(output, ""); // ended at the breakpoint: line 4 never ran
    EXPECT_FALSE(ide.IsBusy());
    EXPECT_EQ(editor->nextStatementLine(), 0);
    EXPECT_EQ(editor->highlightedLine(), 0);

    // Closing the window only hides it, through the host.
    window->close();
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ideWindow(), window);
}

TEST(IdeWindow, WindowsAddedByTheHostBecomeTabs) {
    ScriptIde ide;
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    ide.IdeCommand(basic::ideNewWindow);
    ide.IdeCommand(basic::ideNewWindow);
    ide.WindowName(2, "Second");
    ide.WindowCode(3, "Sub Main()\r\nEnd Sub");
    ide.WindowFlag(3, true);
    ASSERT_EQ(window->tabs()->count(), 3);
    EXPECT_EQ(window->tabs()->tabText(1), "Second");
    EXPECT_TRUE(window->tabs()->tabText(2).endsWith('*'));
    EXPECT_EQ(window->editor(3)->toPlainText(), "Sub Main()\nEnd Sub");
    EXPECT_EQ(window->tabs()->currentIndex(), 2);

    // Choosing a tab makes its window current, and the caret follows the editor.
    window->tabs()->setCurrentIndex(0);
    EXPECT_EQ(ide.CurrentWindow(), 1);
    ide.CurrentWindow(3);
    QTextCursor cursor = window->editor(3)->textCursor();
    cursor.setPosition(12); // "E" of the second line
    window->editor(3)->setTextCursor(cursor);
    EXPECT_EQ(ide.CaretPosition(), 13); // the CR LF counts as two

    ide.IdeEnabled(false);
    EXPECT_FALSE(window->isEnabled());
    ide.IdeVisible(false);
    EXPECT_FALSE(window->isVisible());
}

QAction* action(IdeWindow* window, const char* text) {
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == QLatin1String(text))
            return a;
    return nullptr;
}

QString status(IdeWindow* window) {
    return window->statusBar()->currentMessage();
}

TEST(IdeWindow, AfterARunTheWindowShowsItsEndTheErrorAndItsLine) {
    ScriptIde ide;
    Host host;
    host.ide = &ide;
    ide.setEvents(&host);
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    QAction* pause = action(window, "&Pause");
    QAction* end = action(window, "&End");
    ASSERT_TRUE(pause && end);

    // Continue from a breakpoint: the finished script leaves "Running" and
    // its commands behind.
    ide.WindowCode(1, "Sub Main()\n  Dim i\n  i = 1\n  i = 2\nEnd Sub\n");
    ide.CaretPosition(basic::ide::lineStart(ide.WindowCode(1), 3));
    ide.IdeCommand(basic::ideToggleBreak);
    bool enabledAtStop = false;
    QString statusAtStop;
    QTimer::singleShot(0, window, [&] {
        enabledAtStop = end->isEnabled();
        statusAtStop = status(window);
        ide.IdeCommand(basic::ideRun); // continue
    });
    ide.IdeCommand(basic::ideRun);
    EXPECT_TRUE(enabledAtStop);
    EXPECT_EQ(statusAtStop, "Stopped at line 3");
    EXPECT_FALSE(ide.IsBusy());
    EXPECT_EQ(status(window), "Ready");
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_FALSE(end->isEnabled());

    // A run-time error: its text in the status bar, its line marked.
    ide.IdeCommand(basic::ideClearAllBreaks);
    ide.IdeCommand(basic::ideNewWindow);
    ide.CurrentWindow(1);
    ide.WindowCode(1, "Sub Main()\n  Dim x As Integer\n  Debug.Print \"dividing\"\n"
                      "  x = 1 / 0\nEnd Sub\n");
    ide.IdeCommand(basic::ideRun);
    EXPECT_TRUE(status(window).contains("Division by zero")) << status(window).toStdString();
    EXPECT_EQ(window->editor(1)->errorHighlightLine(), 4);
    EXPECT_EQ(window->editor(1)->textCursor().blockNumber() + 1, 4);
    QDir().mkpath(QStringLiteral(TZ_IDE_TEST_OUTPUT));
    EXPECT_TRUE(window->grab().save(QStringLiteral(TZ_IDE_TEST_OUTPUT "/ide_run_time_error.png")));

    // A later run that succeeds leaves neither the old error nor its mark.
    ide.WindowCode(1, "Sub Main()\n  Dim x As Integer\n  x = 1 / 1\nEnd Sub\n");
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(status(window), "Ready");
    EXPECT_EQ(window->editor(1)->errorHighlightLine(), 0);
}

TEST(IdeWindow, DebugPrintShowsInTheOutputPaneAndReachesTheHost) {
    ScriptIde ide;
    std::string host;
    ide.setOutput([&](const std::string& text) { host += text; });
    ide.WindowCode(1, "Sub Main()\n  Debug.Print \"before\"; 1\nEnd Sub\n");
    ide.IdeCommand(basic::ideRun); // before the IDE was ever shown
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    ide.WindowCode(1, "Sub Main()\n  Debug.Print \"after\"\nEnd Sub\n");
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(host, "before 1 \nafter\n");
    EXPECT_EQ(window->output()->toPlainText(), "before 1 \nafter\n");
}

TEST(IdeWindow, TypingInAScriptWindowRaisesChange) {
    struct Counting : basic::IdeEvents {
        int changes = 0;
        void Change() override { ++changes; }
    } host;
    ScriptIde ide;
    ide.setEvents(&host);
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    CodeEditor* editor = window->editor(1);
    editor->setFocus();
    QTest::keyClicks(editor, "x=1");
    EXPECT_EQ(host.changes, 3);
    ide.WindowCode(1, "' set by the host"); // not the user's typing
    EXPECT_EQ(host.changes, 3);
    ide.IdeVisible(false);
}

// F8 from the editor steps through a loop as a user reads it: the loop's
// head, the body, then Next before every further pass and before leaving.
TEST(IdeWindow, StepIntoWithF8StopsAtNextAfterEachPass) {
    struct Stepping : basic::IdeEvents {
        std::function<void()> onPause;
        void Pause() override { onPause(); }
    } host;
    ScriptIde ide;
    ide.setEvents(&host);
    std::string output;
    ide.engine().setOutput([&](const std::string& text) {
        output += QString::fromStdString(text).trimmed().toStdString() + "|";
    });
    ide.WindowCode(1, "Sub Main()\n"            // 1
                      "  Dim i, total\n"        // 2
                      "  For i = 1 To 2\n"      // 3
                      "    total = total + i\n" // 4
                      "  Next i\n"              // 5
                      "  Debug.Print total\n"   // 6
                      "End Sub\n");
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    CodeEditor* editor = window->editor(1);
    std::vector<int> marked;
    host.onPause = [&] {
        // Pressed once the IDE waits in its own loop, as a user would.
        QTimer::singleShot(0, window, [&] {
            marked.push_back(editor->nextStatementLine());
            editor->setFocus();
            if (marked.size() > 12) // a runaway: end it rather than hang
                ide.IdeCommand(basic::ideEnd);
            else
                QTest::keyClick(editor, marked.size() < 6 ? Qt::Key_F8 : Qt::Key_F5);
        });
    };
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F8); // from idle: returns when the script has ended
    EXPECT_EQ(marked, (std::vector<int>{3, 4, 5, 4, 5, 6}));
    EXPECT_EQ(output, "3|");
    EXPECT_FALSE(ide.IsBusy());
    ide.IdeVisible(false);
}

TEST(IdeWindow, NewWindowsAreUntitledAndChangedScriptsAreSavedOrGivenUpByTheUser) {
    ScriptIde ide;
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ide.IdeCommand(basic::ideNewWindow);
    EXPECT_EQ(window->tabs()->tabText(0), "Untitled 1");
    EXPECT_EQ(window->tabs()->tabText(1), "Untitled 2");
    EXPECT_EQ(ide.WindowName(2), "?A2"); // the host's backups rely on the mark

    // A script from a file, changed by typing: Ctrl+S writes it back.
    QDir().mkpath(QStringLiteral(TZ_IDE_TEST_OUTPUT));
    std::string path = TZ_IDE_TEST_OUTPUT "/saved_by_ctrl_s.bas";
    { std::ofstream(path, std::ios::binary) << "Sub Main()\r\nEnd Sub\r\n"; }
    ASSERT_TRUE(ide.OpenFile(path));
    ASSERT_EQ(ide.CurrentWindow(), 3);
    CodeEditor* editor = window->editor(3);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "' note");
    EXPECT_TRUE(ide.WindowFlag(3));
    EXPECT_TRUE(window->tabs()->tabText(2).endsWith('*'));
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    std::ifstream in(path, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "Sub Main()\r\nEnd Sub\r\n' note");
    EXPECT_FALSE(ide.WindowFlag(3));
    EXPECT_EQ(window->tabs()->tabText(2), "saved_by_ctrl_s.bas");

    // Closing a changed script asks: Cancel keeps it, Discard closes it;
    // an unchanged one closes without a question.
    std::vector<QString> asked;
    std::vector<QMessageBox::StandardButton> answers = {QMessageBox::Cancel, QMessageBox::Discard};
    window->askToSave = [&](const QString& name) {
        asked.push_back(name);
        QMessageBox::StandardButton a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    ide.CurrentWindow(2);
    window->editor(2)->insertPlainText("x = 1");
    window->closeScript(2);
    EXPECT_EQ(ide.WindowCount(), 3);
    window->closeScript(2);
    EXPECT_EQ(asked, (std::vector<QString>{"Untitled 2", "Untitled 2"}));
    ASSERT_EQ(ide.WindowCount(), 2);
    EXPECT_EQ(window->tabs()->count(), 2);
    EXPECT_EQ(window->tabs()->tabText(1), "saved_by_ctrl_s.bas");
    window->closeScript(2);
    EXPECT_EQ(ide.WindowCount(), 1);
    EXPECT_EQ(asked.size(), 2u);

    // The end of the program asks about changed scripts the same way.
    window->editor(1)->insertPlainText("y = 2");
    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(ide.ConfirmExit());
    answers = {QMessageBox::Discard};
    EXPECT_TRUE(ide.ConfirmExit());
    EXPECT_EQ(asked.size(), 4u);
    ide.IdeVisible(false);
}

// Shown, the editor takes the keyboard in the current script's text, so
// the first keys the user types go into the script (the host shows it
// again after its boxes, and the keys still go there).
TEST(IdeWindow, ShownItTakesTheKeyboardInTheScriptsText) {
    ScriptIde ide;
    ide.WindowCode(1, "Sub Main()\r\nEnd Sub");
    ide.IdeVisible(true);
    IdeWindow* window = ideWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown == 1 ? "first shown" : "shown again");
        EXPECT_EQ(QApplication::focusWidget(), window->editor(1));
        QTest::keyClicks(QApplication::focusWidget(), "' typed");
        EXPECT_NE(ide.WindowCode(1).find("' typed"), std::string::npos) << ide.WindowCode(1);
        window->output()->setFocus();
        ide.IdeVisible(true);
    }
    ide.IdeVisible(false);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
