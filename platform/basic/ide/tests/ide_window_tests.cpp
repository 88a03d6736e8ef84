// The IDE window offscreen: it opens, runs a script, stops at a breakpoint
// and marks the next statement, then ends the script. The window is grabbed
// to a PNG beside the test's build folder for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
