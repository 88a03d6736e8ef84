// The parts of the language that reach the host or the system: the engine's
// events around boxes and dialogs, handler failures, class files, the
// dialog language driven as a user would, Lock seen from another process,
// and Declare'd functions of the program's own libraries.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "basic/engine.h"
#include "basic/user_dialog.h"
#include "script_run.h"

namespace {

using basic::UserDialog;
using vb::Variant;
namespace fs = std::filesystem;

// Records every event and box in order; Dialog lets a test act as the user.
struct EventLog : basic::EngineEvents, basic::HostUi {
    // Events and boxes share one list, so a test can check how they interleave as well as that
    // they happened.
    std::vector<std::string> seen;
    // Written into the window the engine passes to OverrideModalWindowOwner; a value other than 0
    // can be recognised again in Dialog's entry.
    std::uintptr_t owner = 0;
    // Left empty, Dialog returns without touching the dialog, as a host that ignores it would.
    std::function<void(UserDialog&)> user;
    bool cancelProperties = false;

    void ShowForm() override { seen.push_back("ShowForm"); }
    void ModalDialog(bool displayed) override {
        seen.push_back(std::string("ModalDialog ") + (displayed ? "1" : "0"));
    }
    void OverrideModalWindowOwner(std::uintptr_t& window) override {
        seen.push_back("OverrideModalWindowOwner");
        window = owner;
    }
    void HandleError() override { seen.push_back("HandleError"); }
    void DebugTrace(const std::string& text) override { seen.push_back("DebugTrace " + text); }
    // Only the file name is logged, so the expected text does not depend on where the temporary
    // folder is. The header follows unchanged, line ends included.
    void ParseProperties(const std::string& fileName, std::string& properties,
                         bool& cancel) override {
        seen.push_back("ParseProperties " + fs::path(fileName).filename().string() + "\n" +
                       properties);
        cancel = cancelProperties;
    }
    int MsgBox(const std::string& prompt, int, const std::string&) override {
        seen.push_back("MsgBox " + prompt);
        return 1;
    }
    std::optional<std::string> InputBox(const std::string& prompt, const std::string&,
                                        const std::string&) override {
        seen.push_back("InputBox " + prompt);
        return std::string("typed");
    }
    // The entry is written before the user acts, so it shows the title and owner just as the
    // engine handed them over.
    void Dialog(UserDialog& dialog, std::uintptr_t ownerWindow) override {
        seen.push_back("Dialog " + dialog.title + " owner " + std::to_string(ownerWindow));
        // Calling an empty std::function throws std::bad_function_call, hence the check.
        if (user)
            user(dialog);
    }
};

// The engine gets the same log twice, once as its events and once as its user interface; that is
// what puts both kinds of entry in one list. The engine sits in the base, so it is already built
// when this constructor runs.
struct EventRun : ScriptRun {
    EventLog log;
    EventRun() {
        engine.setEvents(&log);
        engine.setHostUi(&log);
    }
};

TEST(EngineEvents, BoxesAndDialogsComeToTheFrontAndTellWhileTheyAreUp) {
    EventRun r;
    r.log.owner = 4242;
    ASSERT_TRUE(r.engine.runSource(R"(
Sub Main()
    MsgBox "Go on?"
    x = InputBox("Name")
    Begin Dialog Ask 100, 40, "Ask"
        OKButton 10, 10, 40, 14
    End Dialog
    Dim d As Ask
    Debug.Print Dialog(d)
End Sub
)")) << r.engine.ErrorText();
    // The whole list is compared, so an extra or missing event fails too. Each box is enclosed by
    // ModalDialog 1 and 0 with ShowForm before them; the owner is asked for only ahead of Dialog,
    // not for MsgBox or InputBox.
    EXPECT_EQ(r.log.seen,
              (std::vector<std::string>{
                  "ShowForm", "ModalDialog 1", "MsgBox Go on?", "ModalDialog 0", "ShowForm",
                  "ModalDialog 1", "InputBox Name", "ModalDialog 0", "OverrideModalWindowOwner",
                  "ShowForm", "ModalDialog 1", "Dialog Ask owner 4242", "ModalDialog 0",
                  // A host that leaves the dialog open has it cancelled.
                  "DebugTrace  0 \n"}));
}

TEST(EngineEvents, AFailingHandlerTheHostCalledRaisesHandleErrorThenTheError) {
    EventRun r;
    // Loaded rather than run: there is no Main here, and the procedures are called from outside as
    // a host calls its handlers.
    ASSERT_TRUE(r.engine.load(R"(
Sub Good()
End Sub
Sub Bad()
    Debug.Print 1 / 0
End Sub
)"));
    std::vector<Variant> none;
    r.engine.CallProc(r.engine.FindProc("Sub Good()"), none);
    // A handler that succeeds leaves no event behind, so the HandleError expected below can only
    // come from Bad.
    EXPECT_TRUE(r.log.seen.empty());
    try {
        r.engine.CallProc(r.engine.FindProc("Sub Bad()"), none);
        FAIL() << "the error reaches the host";
    } catch (const vb::Error& e) {
        // 11 is Basic's division by zero.
        EXPECT_EQ(e.number(), 11);
    }
    // The single entry also shows that Debug.Print traced nothing: the division failed before
    // there was a value to print.
    EXPECT_EQ(r.log.seen, (std::vector<std::string>{"HandleError"}));
}

// The runs the host names: each script's Main is one, a script run inside
// another is nested, a procedure the host calls later goes on in its
// script's run, and the host hears when nothing can call the script any more.
struct RunLog : basic::EngineEvents {
    // Must be set before a script prints "hold" or "nest", since DebugTrace calls through it.
    basic::Engine* engine = nullptr;
    std::vector<std::string> seen;
    // Holding this pointer is what keeps a finished run callable; resetting it lets the engine
    // report the run as released.
    std::shared_ptr<basic::ScriptProcedure> held;
    // The host picks the run numbers. Starting at 7 rather than 0 or 1 shows that the engine hands
    // back the number it was given and not a count of its own.
    std::int64_t next = 7;

    std::int64_t RunBegins(bool nested) override {
        seen.push_back("begin " + std::string(nested ? "nested " : "") + std::to_string(next));
        return next++;
    }
    // Flags become suffixes only when set, so a plain entry such as "end 9 failed" also asserts
    // that the run was not nested, not callable and not ended by End. What is added to unwritten
    // comes back through the engine's unwrittenFiles.
    void RunEnded(const basic::RunEnd& end, std::vector<std::string>& unwritten) override {
        seen.push_back("end " + std::to_string(end.run) + (end.whole ? " whole" : " failed") +
                       (end.ended ? " by End" : "") + (end.nested ? " nested" : "") +
                       (end.callable ? " callable" : ""));
        if (!end.whole)
            unwritten.push_back("file of run " + std::to_string(end.run));
    }
    std::int64_t RunEntered(std::int64_t run) override {
        seen.push_back("enter " + std::to_string(run));
        // Differs from the run number on purpose: run 7 gives 107, so "left 107" proves that
        // RunLeft receives what RunEntered returned and not the run itself.
        return 100 + run;
    }
    void RunLeft(std::int64_t entered) override {
        seen.push_back("left " + std::to_string(entered));
    }
    void RunReleased(std::int64_t run) override {
        seen.push_back("released " + std::to_string(run));
    }
    // What the script prints is the host's cue: "hold" keeps a procedure as a
    // form's handler would, "nest" runs a failing script inside.
    void DebugTrace(const std::string& text) override {
        // Cuts the text at its first line break; without one, find_first_of gives npos and substr
        // keeps it all.
        seen.push_back("print " + text.substr(0, text.find_first_of("\r\n")));
        if (text.rfind("hold", 0) == 0)
            held = engine->FindProc("Sub Tick()");
        // This enters the engine again while the outer script is still inside its Debug.Print. The
        // result is ignored because the inner script is meant to fail.
        if (text.rfind("nest", 0) == 0)
            engine->runSource("Sub Main()\n    Err.Raise 5\nEnd Sub\n", "Inner");
    }
};

TEST(EngineEvents, EachScriptsMainIsARunThatItsHeldProceduresGoOnWith) {
    ScriptRun r;
    RunLog log;
    log.engine = &r.engine;
    r.engine.setEvents(&log);
    ASSERT_TRUE(
        r.engine.runSource("Sub Main()\n    Debug.Print \"hold\"\n    Debug.Print \"nest\"\n"
                           "End Sub\nSub Tick()\n    Debug.Print \"tick\"\nEnd Sub\n"))
        << r.engine.ErrorText();
    // Only the nested run 8 failed, and its entry is still there after the outer run 7 has ended
    // whole.
    EXPECT_EQ(r.engine.unwrittenFiles(), std::vector<std::string>{"file of run 8"});
    std::vector<Variant> none;
    r.engine.CallProc(log.held, none);
    // Drops the last hold on run 7. It has to come before the next scripts, because "released 7"
    // is expected ahead of "begin 9".
    log.held.reset();
    // A script whose procedures nothing holds ends its run at its end.
    ASSERT_FALSE(r.engine.runSource("Sub Main()\n    Err.Raise 5\nEnd Sub\n", "Plain"));
    // End ends a run before its end: it is not whole, though no error ended it.
    ASSERT_TRUE(
        r.engine.runSource("Sub Main()\n    End\n    Debug.Print \"after\"\nEnd Sub\n", "Ended"));
    // Run 7 ends callable because Tick is held, then is entered, left and released. Runs 9 and 10
    // leave nothing held, so neither is callable and no release follows. Run 10 counts as failed
    // although runSource returned true, and "after" is never printed.
    EXPECT_EQ(log.seen,
              (std::vector<std::string>{"begin 7", "print hold", "print nest", "begin nested 8",
                                        "end 8 failed nested", "end 7 whole callable", "enter 7",
                                        "print tick", "left 107", "released 7", "begin 9",
                                        "end 9 failed", "begin 10", "end 10 failed by End"}));
}

// VB_UserMemId = 0 makes Twice the default member, so printing the object itself prints Twice.
// With Reading at 4 that is 8.
const char* gaugeClassFile = "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\n"
                             "Attribute VB_Name = \"Gauge\"\r\n"
                             "Public Reading As Double\r\n"
                             "Public Function Twice() As Double\r\n"
                             "Attribute Twice.VB_UserMemId = 0\r\n"
                             "    Twice = 2 * Reading\r\n"
                             "End Function\r\n";

TEST(EngineEvents, AClassFileHandsItsHeaderToTheHostWhichMayRefuseIt) {
    fs::path folder = fs::temp_directory_path() / "tz_basic_class_file";
    fs::create_directories(folder);
    { std::ofstream(folder / "gauge_file.cls", std::ios::binary) << gaugeClassFile; }
    {
        // The enclosing braces close the stream, so the script is on disk before RunFile reads it.
        // Binary mode keeps the line ends as written.
        std::ofstream(folder / "main.bas", std::ios::binary)
            << "'#Uses \"gauge_file.cls\"\nSub Main()\n Dim g As New Gauge\n g.Reading = 4\n"
               " Debug.Print g\nEnd Sub\n";
    }
    EventRun r;
    ASSERT_TRUE(r.engine.RunFile((folder / "main.bas").string())) << r.engine.ErrorText();
    EXPECT_EQ(r.output, " 8 \n");
    // An assertion and not an expectation, since the next check reads element 0.
    ASSERT_FALSE(r.log.seen.empty());
    // The header handed over runs up to and including the VB_Name attribute; the Public members
    // after it are not part of it.
    EXPECT_EQ(r.log.seen[0], "ParseProperties gauge_file.cls\nVERSION 1.0 CLASS\r\nBEGIN\r\n"
                             "  MultiUse = -1  'True\r\nEND\r\nAttribute VB_Name = \"Gauge\"\r\n");

    EventRun refused;
    refused.log.cancelProperties = true;
    EXPECT_FALSE(refused.engine.RunFile((folder / "main.bas").string()));
    EXPECT_EQ(refused.engine.lastError()->number, 429); // no class Gauge was read
    fs::remove_all(folder);
}

// Controls are numbered in the order they are declared: 0 Title, 1 Filter, 2 Kind, 3 Preview, 4
// Done, 5 Cancel. The tests below rely on these numbers, on the text "DlgEnd 7" and on the line it
// stands on, so edits here must be carried over to them.
const char* setupDialogScript = R"(
Sub Main()
    Dim kinds(1) As String
    kinds(0) = "Strain": kinds(1) = "Load"
    Begin Dialog Setup 200, 100, "Setup", .Watch
        TextBox 10, 10, 100, 14, .Title
        CheckBox 10, 30, 100, 14, "Filter", .Filter
        ListBox 10, 50, 100, 40, kinds(), .Kind
        PushButton 120, 10, 60, 14, "Preview", .Preview
        PushButton 120, 30, 60, 14, "Done", .Done
        CancelButton 120, 50, 60, 14
    End Dialog
    Dim s As Setup
    s.Title = "run 1"
    result = Dialog(s)
    Debug.Print result; s.Title; s.Filter; s.Kind
End Sub

Function Watch(item As String, action As Integer, value As Long) As Boolean
    Debug.Print action & " " & item & " " & value
    If action = 2 And item = "Preview" Then
        DlgEnable "Filter", False
        Watch = True ' stays open
    ElseIf action = 2 And item = "Done" Then
        DlgEnd 7
    End If
End Function
)";

TEST(DialogLanguage, TheUserActsTheDialogFunctionAnswersAndTheRecordKeepsTheValues) {
    EventRun r;
    r.log.user = [](UserDialog& d) {
        ASSERT_EQ(d.controls.size(), 6u);
        // The record's value, set before the Dialog call, fills the text box.
        EXPECT_EQ(d.controls[0].text, "run 1");
        EXPECT_EQ(d.controls[2].items, (std::vector<std::string>{"Strain", "Load"}));
        // With false the dialog function is not called; the true in the next edit brings the only
        // "3 Title" line in the output.
        d.edit(0, "run 2", false);
        d.edit(0, "run 2b", true);
        d.choose(1, 1);
        d.choose(2, 1);
        EXPECT_FALSE(d.press(3)); // Preview: the function keeps the dialog open
        EXPECT_FALSE(d.controls[1].enabled);
        EXPECT_TRUE(d.press(4)); // Done: DlgEnd 7
    };
    ASSERT_TRUE(r.engine.runSource(setupDialogScript)) << r.engine.ErrorText();
    // The first line is the call made before the user acts: action 1, an empty item (hence two
    // spaces) and value 0. In "3 Title 6" the 6 matches the length of "run 2b". The last line is
    // DlgEnd's 7 followed by the record: the final text, the ticked Filter and list index 1,
    // "Load".
    EXPECT_EQ(r.output, "1  0\n"
                        "3 Title 6\n"
                        "2 Filter 1\n"
                        "2 Kind 1\n"
                        "2 Preview 0\n"
                        "2 Done 0\n"
                        " 7 run 2b 1  1 \n");
}

TEST(DialogLanguage, CancelKeepsTheRecordAndAnErrorInTheFunctionReachesTheScript) {
    EventRun cancelled;
    cancelled.log.user = [](UserDialog& d) {
        d.edit(0, "changed", true);
        EXPECT_TRUE(d.cancel());
    };
    ASSERT_TRUE(cancelled.engine.runSource(setupDialogScript)) << cancelled.engine.ErrorText();
    // The result is 0 and the title is still "run 1", although the box held "changed". The text is
    // searched for because the dialog function's own lines come first.
    EXPECT_NE(cancelled.output.find(" 0 run 1 0  0 \n"), std::string::npos) << cancelled.output;

    EventRun failing;
    std::string script = setupDialogScript;
    // 8 is the length of "DlgEnd 7". The replacement stays on the same line, so line numbers do
    // not shift.
    script.replace(script.find("DlgEnd 7"), 8, "DlgEnd 1 / 0");
    failing.log.user = [](UserDialog& d) {
        EXPECT_TRUE(d.press(4)); // the error closes the dialog
        EXPECT_EQ(d.result(), UserDialog::resultCancel);
    };
    EXPECT_FALSE(failing.engine.runSource(script));
    EXPECT_EQ(failing.engine.lastError()->number, 11);
    EXPECT_EQ(failing.engine.lastError()->line, 25); // the dialog function's line
}

// Whether another process sees a write lock on bytes [start, start + length).
bool lockedForOthers(const std::string& path, off_t start, off_t length) {
    // A separate process is needed: F_GETLK does not report the caller's own locks, and a child
    // does not inherit its parent's. Opening and closing the file in the parent would also drop
    // the parent's locks on it.
    pid_t child = fork();
    if (child == 0) {
        int fd = open(path.c_str(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        // F_GETLK sets l_type to F_UNLCK when nothing conflicts and otherwise describes the lock
        // in the way.
        bool locked = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        // _exit skips exit handlers and leaves the output buffers copied from the parent
        // unflushed, so the test's output is not written twice.
        _exit(locked ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(FileLocks, AnotherProcessSeesTheLockedRecordsOnly) {
    fs::path path = fs::temp_directory_path() / "tz_basic_locks.dat";
    // A file left by an earlier run would otherwise keep its old records.
    fs::remove(path);
    EventRun r;
    std::vector<std::string> probes;
    struct Probe : basic::HostUi {
        std::string file;
        std::vector<std::string>* probes;
        // Runs while the script waits in its MsgBox, which is the moment the file is open and the
        // locks are in force.
        int MsgBox(const std::string& prompt, int, const std::string&) override {
            // Records are 4 bytes long and count from 1, so record n starts at byte (n - 1) * 4:
            // record 2 at 4, record 3 at 8.
            probes->push_back(prompt + " record2 " +
                              (lockedForOthers(file, 4, 4) ? "locked" : "free") + " record3 " +
                              (lockedForOthers(file, 8, 4) ? "locked" : "free"));
            return 1;
        }
        std::optional<std::string> InputBox(const std::string&, const std::string&,
                                            const std::string&) override {
            return std::nullopt;
        }
    } probe;
    probe.file = path.string();
    probe.probes = &probes;
    r.engine.setHostUi(&probe);
    // Put writes a 4-byte Long as record 3, so the file reaches over both probed records. Each
    // Unlock names the same records as its Lock.
    ASSERT_TRUE(r.engine.runSource("Sub Main()\n Open \"" + path.string() +
                                   "\" For Random As #1 Len = 4\n Put #1, 3, 1&\n"
                                   " Lock #1, 2\n MsgBox \"one\"\n Unlock #1, 2\n"
                                   " Lock #1, 2 To 3\n MsgBox \"range\"\n Unlock #1, 2 To 3\n"
                                   " MsgBox \"none\"\n Close #1\nEnd Sub\n"))
        << r.engine.ErrorText();
    EXPECT_EQ(probes, (std::vector<std::string>{"one record2 locked record3 free",
                                                "range record2 locked record3 locked",
                                                "none record2 free record3 free"}));
    fs::remove(path);
}

TEST(Declare, FunctionsOfTheProgramsOwnLibrariesTakeAndGiveTheirCTypes) {
    ScriptRun r;
    // The script spells the library with .dll, with lib and .so, in mixed case and bare; all of
    // these have to lead to the one fixture in this folder.
    r.engine.setLibraryFolders({TZ_DECLARE_FIXTURE_FOLDER});
    ASSERT_TRUE(r.engine.runSource(R"(
Declare Function tzFixtureAdd Lib "basic_declare_fixture.dll" (ByVal a As Long, ByVal b As Integer) As Long
Declare Function Scale Lib "libbasic_declare_fixture.so" Alias "tzFixtureScale" (ByVal x As Double, ByVal times As Long, ByVal by As Single, ByVal plus As Byte) As Double
Declare Function tzFixtureHalf Lib "Basic_Declare_Fixture" (ByVal x As Single) As Single
Declare Sub tzFixtureSplit Lib "basic_declare_fixture" (ByVal value As Double, whole As Long, fraction As Double, sign As Integer)
Declare Function tzFixtureUpper Lib "basic_declare_fixture" (ByVal text As String) As Long
Declare Function tzFixtureName Lib "basic_declare_fixture" () As String
Declare Function tzFixtureMissing Lib "basic_declare_fixture" () As Long

Sub Main()
    Debug.Print tzFixtureAdd(40, 2); Scale(1.5, 3, 0.5, 4); tzFixtureHalf(5); TypeName(tzFixtureHalf(5))
    Dim w As Long, f As Double, s As Integer
    tzFixtureSplit -7.25, w, f, s
    Debug.Print w; f; s
    Dim t As String
    t = "strain gauge"
    Debug.Print tzFixtureUpper(t); t
    Debug.Print tzFixtureName()
    On Error Resume Next
    Debug.Print tzFixtureMissing()
    Debug.Print Err.Number; Err.Description
End Sub
)")) << r.engine.ErrorText();
    // 6.25 agrees with 1.5 * 3 * 0.5 + 4, so each of the four argument types must arrive intact.
    // The split values come back through by-reference arguments, and the upper-case text is
    // written back into t, whose length is 12. The missing function raises 453 only when it is
    // called, so the earlier lines still print.
    EXPECT_EQ(r.output, " 42  6.25  2.5 Single\n"
                        "-7 -0.25 -1 \n"
                        " 12 STRAIN GAUGE\n"
                        "fixture library\n"
                        " 453 Specified DLL function not found: 'tzFixtureMissing' in "
                        "'basic_declare_fixture'\n");
}

} // namespace
