// The IDE's window model and debugger through the real engine, without a
// QApplication: a paused script asks the test's handler what comes next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "basic/script_ide.h"
#include "full_disk.h"
#include "text_lines.h"
#include "vbrt/error.h"

namespace {

using basic::ScriptIde;

// A Debug.Print line without its number padding and line end, then "|".
std::string printed(std::string text) {
    auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    while (!text.empty() && blank(text.front()))
        text.erase(0, 1);
    return text + "|";
}

struct RecordingHost : basic::IdeEvents {
    ScriptIde* ide = nullptr;
    std::vector<int> menuCodes;
    bool cancelRun = false;
    int pauses = 0;
    std::vector<std::string> errors;
    std::function<void()> onDoEvents;

    void OverrideMenuCommand(int code, bool& cancel) override {
        menuCodes.push_back(code);
        if (code == basic::ideRun)
            cancel = cancelRun;
    }
    void Pause() override { ++pauses; }
    std::vector<std::string> written;
    bool cancelWrite = false;
    void WriteMacro(const std::string& fileName, std::string& code, bool& cancel) override {
        written.push_back(fileName);
        code += "' checked";
        cancel = cancelWrite;
    }
    void ErrorAlert() override {
        if (!ide->EngineFlag(21)) {
            errors.push_back(ide->ErrorText());
            ide->ErrorReply(false);
        }
    }
    void DoEvents() override {
        if (onDoEvents)
            onDoEvents();
    }
};

class ScriptIdeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.ide = &ide;
        ide.setEvents(&host);
        ide.engine().setOutput([this](const std::string& text) { output += printed(text); });
    }
    // Puts the caret at the start of a line of the current window.
    void caretToLine(int line) {
        ide.CaretPosition(basic::ide::lineStart(ide.WindowCode(0), line));
    }
    void breakAt(int line) {
        caretToLine(line);
        ide.IdeCommand(basic::ideToggleBreak);
    }

    ScriptIde ide;
    RecordingHost host;
    std::string output;
};

// Lines:                    1            2             3              4
const char* countingScript = "Sub Main()\n  Dim i\n  For i = 1 To 3\n    Debug.Print i\n"
                             "  Next\n  Debug.Print \"done\"\nEnd Sub\n";

TEST_F(ScriptIdeTest, WindowModel) {
    ASSERT_EQ(ide.WindowCount(), 1);
    EXPECT_EQ(ide.WindowCode(1), "");
    std::string first = ide.WindowName(1);
    EXPECT_EQ(first.rfind("?A", 0), 0u) << first;

    ide.WindowCode(1, "a\nb\r\nc\rd");
    EXPECT_EQ(ide.WindowCode(1), "a\r\nb\r\nc\r\nd");

    ide.IdeCommand(basic::ideNewWindow);
    ASSERT_EQ(ide.WindowCount(), 2);
    EXPECT_EQ(ide.CurrentWindow(), 2);
    EXPECT_EQ(ide.WindowName(2).rfind("?A", 0), 0u);
    EXPECT_NE(ide.WindowName(2), first);
    ide.WindowName(2, "Report");
    EXPECT_EQ(ide.WindowName(0), "Report"); // 0 is the current window
    ide.WindowCode(0, "x = 1");
    EXPECT_EQ(ide.WindowCode(2), "x = 1");
    EXPECT_EQ(ide.WindowCode(1), "a\r\nb\r\nc\r\nd");

    ide.WindowFlag(2, true);
    EXPECT_TRUE(ide.WindowFlag(2));
    EXPECT_FALSE(ide.WindowFlag(1));

    ide.CaretPosition(100);
    EXPECT_EQ(ide.CaretPosition(), 5); // clamped to the text
    ide.CaretPosition(-3);
    EXPECT_EQ(ide.CaretPosition(), 0);

    for (int bad : {-1, 3})
        EXPECT_THROW(ide.WindowCode(bad), vb::Error) << bad;

    EXPECT_EQ(ide.IdeFilePath(1), "");
    ide.FileFolder("/tmp/scripts");
    EXPECT_EQ(ide.FileFolder(), "/tmp/scripts");
    EXPECT_FALSE(ide.EngineFlag(21));
    // No QApplication: showing makes no widget.
    ide.IdeVisible(true);
    EXPECT_TRUE(ide.IdeVisible());
    EXPECT_EQ(ide.IdeWindowHandle(), 0u);
    EXPECT_FALSE(ide.IsBusy());
    EXPECT_EQ(ide.QueryClose(), 0);
    EXPECT_TRUE(ide.ConfirmExit());
}

TEST_F(ScriptIdeTest, SaveAndOpenFiles) {
    auto folder = std::filesystem::temp_directory_path() / "tz_ide_files";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string path = (folder / "Saved.bas").string();
    {
        std::ofstream old(path, std::ios::binary);
        old << "old text";
    }
    ide.WindowCode(1, "Sub Main()\nEnd Sub");
    ASSERT_TRUE(ide.SaveFile(1, path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The host heard of the save first and changed what was written.
    EXPECT_EQ(host.written, std::vector<std::string>{path});
    EXPECT_EQ(bytes.str(), "Sub Main()\r\nEnd Sub' checked");
    EXPECT_EQ(ide.IdeFilePath(1), path);
    EXPECT_EQ(ide.WindowName(1), "Saved.bas");
    const auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    };
    EXPECT_EQ(entries(), 1) << "only the saved file";

    // A host that cancels keeps the file as it was.
    host.cancelWrite = true;
    ide.WindowCode(1, "Sub Main()\nDebug.Print 1\nEnd Sub");
    EXPECT_FALSE(ide.SaveFile(1, path));
    EXPECT_EQ(std::filesystem::file_size(path), bytes.str().size());
    host.cancelWrite = false;

    // A folder that does not exist: the save fails and nothing changes.
    EXPECT_FALSE(ide.SaveFile(1, (folder / "missing" / "x.bas").string()));
    EXPECT_EQ(ide.IdeFilePath(1), path);

    // A full disk: the save fails, the old file stays whole, nothing is left beside it.
    ide.WindowCode(1, "Sub Main()\n'" + std::string(64 * 1024, 'x') + "\nEnd Sub");
    {
        FullDisk full(4096);
        EXPECT_FALSE(ide.SaveFile(1, path));
    }
    EXPECT_EQ(std::filesystem::file_size(path), bytes.str().size());
    EXPECT_EQ(entries(), 1);

    {
        std::ofstream lf(folder / "Lf.bas", std::ios::binary);
        lf << "Sub Main()\nDebug.Print 7\nEnd Sub\n";
    }
    ASSERT_TRUE(ide.OpenFile((folder / "Lf.bas").string()));
    EXPECT_EQ(ide.WindowCount(), 2);
    EXPECT_EQ(ide.WindowCode(0), "Sub Main()\r\nDebug.Print 7\r\nEnd Sub\r\n");
    EXPECT_FALSE(ide.OpenFile((folder / "none.bas").string()));
    EXPECT_EQ(ide.WindowCount(), 2);

    // One file, one window: opened again under any spelling of its path (a
    // detour through a folder, a link), the window that has it comes up.
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_symlink(folder / "Lf.bas", folder / "link.bas");
    ide.WindowCode(0, "' edited, not saved");
    for (const auto& again : {folder / "Lf.bas", folder / "sub" / ".." / "Lf.bas",
                              folder / "link.bas", folder / "." / "Lf.bas"}) {
        ide.CurrentWindow(1);
        ASSERT_TRUE(ide.OpenFile(again.string())) << again;
        EXPECT_EQ(ide.WindowCount(), 2) << again;
        EXPECT_EQ(ide.CurrentWindow(), 2) << again;
        EXPECT_EQ(ide.WindowCode(2), "' edited, not saved") << again;
        EXPECT_EQ(ide.WindowOfFile(again.string()), 2);
    }
    EXPECT_EQ(ide.WindowOfFile(path), 1);
    EXPECT_EQ(ide.WindowOfFile((folder / "none.bas").string()), 0);
    std::filesystem::remove_all(folder);
}

TEST_F(ScriptIdeTest, RunAsksTheHostFirstAndHonoursCancel) {
    ide.WindowCode(1, "Sub Main()\nDebug.Print \"ran\"\nEnd Sub");
    host.cancelRun = true;
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(host.menuCodes, std::vector<int>{basic::ideRun});
    EXPECT_EQ(output, "");

    host.cancelRun = false;
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(output, "ran|");
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ScriptIdeTest, BreakpointStopsAtItsLineEachPass) {
    ide.WindowCode(1, countingScript);
    breakAt(4);
    EXPECT_EQ(ide.Breakpoints(1), std::vector<int>{4});
    std::vector<std::string> seen;
    ide.setPausedHandler([&] {
        seen.push_back(std::to_string(ide.StoppedWindow()) + ":" +
                       std::to_string(ide.StoppedLine()) + " after " + output);
        EXPECT_TRUE(ide.IsPaused());
        EXPECT_TRUE(ide.IsBusy());
        EXPECT_EQ(ide.QueryClose(), -1); // the host must ask again later
        ide.IdeCommand(basic::ideRun);   // go on
    });
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:4 after ", "1:4 after 1|", "1:4 after 1|2|"}));
    EXPECT_EQ(host.pauses, 3);
    EXPECT_EQ(output, "1|2|3|done|");
    EXPECT_FALSE(ide.IsPaused());
    EXPECT_EQ(ide.QueryClose(), 0);

    // Toggling again removes it; Clear All Breaks removes all of them.
    breakAt(4);
    EXPECT_TRUE(ide.Breakpoints(1).empty());
    breakAt(3);
    breakAt(6);
    ide.IdeCommand(basic::ideClearAllBreaks);
    EXPECT_TRUE(ide.Breakpoints(1).empty());
    seen.clear();
    output.clear();
    ide.IdeCommand(basic::ideRun);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(output, "1|2|3|done|");
}

// A line with several statements, or a one-line If or loop, stops once per
// pass, not once per statement.
// Lines typed while the script is stopped: the run goes on with the text it
// began with; the breakpoints and the stop stay on their statements, and the
// window knows it differs from the run until the run ends.
TEST_F(ScriptIdeTest, AnEditWhileStoppedMovesTheMarksWithTheirLines) {
    ide.WindowCode(1, countingScript);
    breakAt(4);
    std::vector<std::string> seen;
    bool edited = false;
    ide.setPausedHandler([&] {
        seen.push_back(std::to_string(ide.StoppedLine()) + (ide.ChangedInRun(1) ? "*" : "") +
                       " after " + output);
        if (!std::exchange(edited, true)) {
            // Two lines above the loop, and line 6 ("Debug.Print "done"") gone.
            std::string code = basic::ide::toLf(ide.WindowCode(1));
            code.replace(code.find("  Debug.Print \"done\"\n"), 21, "");
            code.insert(code.find("  Dim i"), "  ' one\n  ' two\n");
            ide.WindowCode(1, code);
            EXPECT_EQ(ide.Breakpoints(1), std::vector<int>{6});
        }
        ide.IdeCommand(basic::ideRun);
    });
    ide.IdeCommand(basic::ideRun);
    // The run printed "done": it ran the text it began with.
    EXPECT_EQ(seen, (std::vector<std::string>{"4 after ", "6* after 1|", "6* after 1|2|"}));
    EXPECT_EQ(output, "1|2|3|done|");
    EXPECT_FALSE(ide.ChangedInRun(1));
    EXPECT_EQ(ide.Breakpoints(1), std::vector<int>{6});

    // The next run is the new text, stopped where the marks are now.
    seen.clear();
    output.clear();
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(seen, (std::vector<std::string>{"6 after ", "6 after 1|", "6 after 1|2|"}));
    EXPECT_EQ(output, "1|2|3|");
}

TEST_F(ScriptIdeTest, BreakpointOnLinesWithSeveralStatements) {
    struct Case {
        const char* body;
        int stops;
    } cases[] = {
        {"a = 1: b = 2: c = 3", 1},
        {"If a = 0 Then b = 1", 1},
        {"For a = 1 To 3: b = b + a: Next", 3}, // the loop's line, then each pass of its body
    };
    for (const auto& c : cases) {
        ide.WindowCode(1, std::string("Sub Main()\nDim a, b, c\n") + c.body + "\nEnd Sub");
        ide.IdeCommand(basic::ideClearAllBreaks);
        breakAt(3);
        int stops = 0;
        ide.setPausedHandler([&] {
            ++stops;
            EXPECT_EQ(ide.StoppedLine(), 3);
            ide.IdeCommand(basic::ideRun);
        });
        ide.IdeCommand(basic::ideRun);
        EXPECT_EQ(stops, c.stops) << c.body;
    }
}

// Stepping stops at the end of every pass of a loop (its Next, Loop or
// Wend) before the next pass or the statement after the loop; so does a
// breakpoint there.
TEST_F(ScriptIdeTest, StepIntoStopsAtTheEndOfEachPassOfALoop) {
    struct Case {
        const char *head, *step, *end;
    } cases[] = {
        {"For i = 1 To 2", "t = t + i", "Next i"},
        {"For Each i In Array(1, 2)", "t = t + i", "Next"},
        {"Do While t < 3", "t = t + 2", "Loop"},
        {"While t < 3", "t = t + 2", "Wend"},
        {"Do", "t = t + 2", "Loop Until t > 3"},
    };
    for (const Case& c : cases) {
        ide.WindowCode(1, std::string("Sub Main()\n"      // 1
                                      "  Dim i, t\n  ") + // 2
                              c.head +
                              "\n    " +        // 3
                              c.step + "\n  " + // 4
                              c.end +
                              "\n"                // 5
                              "  Debug.Print t\n" // 6
                              "End Sub\n");
        ide.IdeCommand(basic::ideClearAllBreaks);
        std::vector<int> lines;
        ide.setPausedHandler([&] {
            lines.push_back(ide.StoppedLine());
            ide.IdeCommand(lines.size() < 20 ? basic::ideStepInto : basic::ideEnd);
        });
        output.clear();
        ide.IdeCommand(basic::ideStepInto);
        EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 4, 5, 6})) << c.head;
        EXPECT_EQ(output, c.step[8] == 'i' ? "3|" : "4|") << c.head;

        lines.clear();
        breakAt(5);
        ide.setPausedHandler([&] {
            lines.push_back(ide.StoppedLine());
            ide.IdeCommand(lines.size() < 20 ? basic::ideRun : basic::ideEnd);
        });
        ide.IdeCommand(basic::ideRun);
        EXPECT_EQ(lines, (std::vector<int>{5, 5})) << c.head;
    }
}

const char* callingScript = "Sub Main()\n"             // 1
                            "  Dim total\n"            // 2
                            "  total = 5\n"            // 3
                            "  Report total * 2\n"     // 4
                            "  Debug.Print \"back\"\n" // 5
                            "End Sub\n"                // 6
                            "Sub Report(value)\n"      // 7
                            "  Dim shown\n"            // 8
                            "  shown = value + 1\n"    // 9
                            "  Debug.Print shown\n"    // 10
                            "End Sub\n";

TEST_F(ScriptIdeTest, StepIntoFollowsTheCallIntoASub) {
    ide.WindowCode(1, callingScript);
    breakAt(4);
    std::vector<int> lines;
    ide.setPausedHandler([&] {
        lines.push_back(ide.StoppedLine());
        ide.IdeCommand(lines.size() < 4 ? basic::ideStepInto : basic::ideRun);
    });
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(lines, (std::vector<int>{4, 9, 10, 5}));
    EXPECT_EQ(output, "11|back|");
}

TEST_F(ScriptIdeTest, StepIntoFromIdleStopsAtTheFirstStatement) {
    ide.WindowCode(1, callingScript);
    std::vector<int> lines;
    ide.setPausedHandler([&] {
        lines.push_back(ide.StoppedLine());
        ide.IdeCommand(lines.size() < 2 ? basic::ideStepInto : basic::ideRun);
    });
    ide.IdeCommand(basic::ideStepInto);
    EXPECT_EQ(lines, (std::vector<int>{3, 4}));
    EXPECT_EQ(output, "11|back|");
}

TEST_F(ScriptIdeTest, StepToCursor) {
    ide.WindowCode(1, callingScript);
    std::vector<int> lines;
    ide.setPausedHandler([&] {
        lines.push_back(ide.StoppedLine());
        if (lines.size() == 1) {
            caretToLine(5); // while stopped: on to the caret's line
            ide.IdeCommand(basic::ideStepToCursor);
        } else {
            ide.IdeCommand(basic::ideRun);
        }
    });
    caretToLine(10);
    ide.IdeCommand(basic::ideStepToCursor); // from idle: runs to the caret's line
    EXPECT_EQ(lines, (std::vector<int>{10, 5}));
    EXPECT_EQ(output, "11|back|");
}

TEST_F(ScriptIdeTest, PauseRequestedFromAnEventStopsTheRunningScript) {
    ide.WindowCode(1, "Sub Main()\n"
                      "  Dim i\n"
                      "  Do\n"
                      "    i = i + 1\n"
                      "    DoEvents\n"
                      "    Debug.Print i\n"
                      "  Loop Until i = 100\n"
                      "End Sub\n");
    int calls = 0;
    host.onDoEvents = [&] {
        if (++calls == 3)
            ide.IdeCommand(basic::idePause);
    };
    int stoppedAt = 0;
    std::string outputAtStop;
    ide.setPausedHandler([&] {
        stoppedAt = ide.StoppedLine();
        outputAtStop = output;
        ide.IdeCommand(basic::ideEnd);
    });
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(stoppedAt, 6); // the statement after the DoEvents that asked
    EXPECT_EQ(outputAtStop, "1|2|");
    EXPECT_EQ(output, "1|2|"); // End: nothing ran after the stop
    EXPECT_FALSE(ide.IsBusy());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ScriptIdeTest, EndWhilePausedEndsTheScriptAndItsCallers) {
    ide.WindowCode(1, callingScript);
    breakAt(10);
    bool queried = false;
    ide.setPausedHandler([&] {
        // Closing the program now is refused and ends the script instead.
        queried = true;
        EXPECT_FALSE(ide.ConfirmExit());
    });
    ide.IdeCommand(basic::ideRun);
    EXPECT_TRUE(queried);
    EXPECT_EQ(output, ""); // neither line 10 nor the caller's line 5 ran
    EXPECT_FALSE(ide.IsBusy());
    EXPECT_TRUE(ide.ConfirmExit());
    // A later run starts afresh, not ended by the old request.
    ide.IdeCommand(basic::ideClearAllBreaks);
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(output, "11|back|");
}

TEST_F(ScriptIdeTest, QuickWatchInThePausedFrame) {
    ide.WindowCode(1, "Const Limit = 40\n"
                      "Dim counter\n" +
                          std::string(callingScript));
    breakAt(12); // Debug.Print shown, inside Report
    std::vector<std::string> watched;
    ide.setPausedHandler([&] {
        for (const char* expression :
             {"shown", "value", "shown * 2 & \"!\"", "counter", "Limit + 2", "nothing_here", "1 +"})
            watched.push_back(ide.QuickWatch(expression));
        // The command watches the name at the caret.
        ide.CaretPosition(basic::ide::lineStart(ide.WindowCode(0), 12) + 16);
        ide.IdeCommand(basic::ideQuickWatch);
        ide.IdeCommand(basic::ideRun);
    });
    ide.IdeCommand(basic::ideRun);
    ASSERT_EQ(watched.size(), 7u);
    EXPECT_EQ(watched[0], "11");
    EXPECT_EQ(watched[1], "10");
    EXPECT_EQ(watched[2], "\"22!\"");
    EXPECT_EQ(watched[3], "Empty");
    EXPECT_EQ(watched[4], "42");
    EXPECT_NE(watched[5].find("not defined"), std::string::npos) << watched[5];
    EXPECT_EQ(watched[6].front(), '<') << watched[6];
    EXPECT_EQ(ide.QuickWatchText(), "shown = 11");
    EXPECT_EQ(output, "11|back|");
    EXPECT_EQ(ide.QuickWatch("shown").front(), '<'); // nothing is stopped now
}

TEST_F(ScriptIdeTest, StopStatementPausesAndShowNextStatementMovesTheCaret) {
    ide.WindowCode(1, "Sub Main()\nDebug.Print 1\nStop\nDebug.Print 2\nEnd Sub");
    ide.IdeCommand(basic::ideNewWindow); // another window is current when it stops
    int caretLine = 0, window = 0;
    ide.setPausedHandler([&] {
        ide.IdeCommand(basic::ideShowNextStatement);
        window = ide.CurrentWindow();
        caretLine = basic::ide::lineAt(ide.WindowCode(0), ide.CaretPosition());
        ide.IdeCommand(basic::ideRun);
    });
    ide.CurrentWindow(1);
    ide.IdeCommand(basic::ideRun);
    EXPECT_EQ(window, 1);
    EXPECT_EQ(caretLine, 3);
    EXPECT_EQ(output, "1|2|");
    EXPECT_EQ(host.pauses, 1);
}

TEST_F(ScriptIdeTest, ErrorAlertCarriesTheErrorText) {
    ide.WindowCode(1, "Sub Main()\nDim x\nx = 1 / 0\nEnd Sub");
    ide.IdeCommand(basic::ideRun);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("Line 3"), std::string::npos) << host.errors[0];
    EXPECT_NE(host.errors[0].find("11"), std::string::npos) << host.errors[0];

    host.errors.clear();
    ide.RunFile("\"/nonexistent/folder/none.bas\"");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("53"), std::string::npos) << host.errors[0];
}

TEST_F(ScriptIdeTest, RunFileFollowsTheWindowOfItsFile) {
    auto folder = std::filesystem::temp_directory_path() / "tz_ide_runfile";
    std::filesystem::create_directories(folder);
    std::string path = (folder / "Counting.bas").string();
    std::string stops = (folder / "Stops.bas").string();
    std::ofstream(path, std::ios::binary) << countingScript;
    std::ofstream(stops, std::ios::binary) << "Sub Main()\nStop\nEnd Sub\n";

    // A file in no window: no breakpoints apply, and while it runs its module
    // has no window name (the host then falls back to the file's path).
    int stopCount = 0;
    bool nameFailed = false;
    ide.setPausedHandler([&] {
        ++stopCount;
        try {
            ide.WindowName(0);
        } catch (const vb::Error&) {
            nameFailed = true;
        }
    });
    breakAt(1);
    ide.RunFile("\"" + path + "\"");
    EXPECT_EQ(stopCount, 0);
    EXPECT_EQ(output, "1|2|3|done|");
    ide.RunFile(stops);
    EXPECT_EQ(stopCount, 1);
    EXPECT_TRUE(nameFailed);

    // Opened in a window: that window's breakpoints stop the file's run.
    ASSERT_TRUE(ide.OpenFile(path));
    breakAt(6);
    std::vector<int> lines;
    std::string moduleWindow;
    ide.setPausedHandler([&] {
        lines.push_back(ide.StoppedLine());
        EXPECT_EQ(ide.StoppedWindow(), 2);
        moduleWindow = ide.WindowName(0);
        ide.IdeCommand(basic::ideEnd);
    });
    output.clear();
    ide.RunFile("\"" + path + "\"");
    EXPECT_EQ(lines, std::vector<int>{6});
    EXPECT_EQ(moduleWindow, "Counting.bas");
    EXPECT_EQ(output, "1|2|3|");
    std::filesystem::remove_all(folder);
}

} // namespace
