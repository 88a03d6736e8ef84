// The main window's script host over a real session (kernel, Application)
// and the real script engine and IDE model: crash backups and their
// recovery, the IDE's menu commands and popup, the engine's events, the
// close protocol and RunScript.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <fcntl.h>

#include "objects/kelo_api.h"
#include "script_host_fixture.h"
#include "services/utilities.h"

namespace {

using namespace shell_test;
using shell::Answer;

TEST_F(ScriptHostTest, RunCommandWritesFreshBackupsOfEveryWindowBeforeTheRun) {
    fillThreeWindows();
    // A backup left from an earlier run with more windows must not survive.
    scriptHost->SaveScriptBackups();
    writeBytes(backups() / "script4.bas", "old");

    ::testing::internal::CaptureStdout();
    ide().IdeCommand(basic::ideRun); // runs window C, the current one
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "C\n");

    EXPECT_EQ(readBytes(backups() / "logfile.txt"), "A\r\nB\r\nC\r\n\r\n");
    EXPECT_EQ(readBytes(backups() / "script1.bas"), codeOf("A") + "\r\n");
    EXPECT_EQ(readBytes(backups() / "script2.bas"), codeOf("B") + "\r\n");
    EXPECT_EQ(readBytes(backups() / "script3.bas"), codeOf("C") + "\r\n");
    EXPECT_FALSE(fs::exists(backups() / "script4.bas"));
}

TEST_F(ScriptHostTest, RecoveryAsksThenOpensTheWindowsWithTheirNamesAndTexts) {
    fillThreeWindows();
    // The IDE's own name of an unnamed window is not written back.
    ide().WindowName(2, "?A7");
    bool cancel = false;
    scriptHost->OverrideMenuCommand(basic::ideRun, cancel);
    EXPECT_FALSE(cancel);

    // The next start: a fresh engine whose IDE has one window.
    makeHost();
    basic::ScriptIde fresh;
    fresh.IdeCommand(basic::ideNewWindow);
    std::string nameOfASecondWindow = fresh.WindowName(2);
    ui.answers = {Answer::Yes};
    scriptHost->Startup();

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Recover Tazmero Scripts");
    EXPECT_EQ(ui.shown[0].text, "Tazmero detects 3 Sax scripts that terminated improperly!\r\n"
                                "     Do you wish to restore the scripts in the IDE?");
    EXPECT_EQ(ui.shown[0].buttons, shell::Buttons::YesNo);
    EXPECT_TRUE(ide().IdeVisible());
    EXPECT_TRUE(ide().IdeEnabled());
    ASSERT_EQ(ide().WindowCount(), 3);
    EXPECT_EQ(ide().WindowName(1), "A");
    EXPECT_EQ(ide().WindowName(2), nameOfASecondWindow);
    EXPECT_EQ(ide().WindowName(3), "C");
    // Each script comes back as it was: the CR LF the backup ends it with
    // is not part of it, so crash after crash adds no empty lines.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(ide().WindowCode(i) + "\r\n",
                  readBytes(backups() / ("script" + std::to_string(i) + ".bas")));
        EXPECT_TRUE(ide().WindowFlag(i));
    }
    EXPECT_EQ(ide().WindowCode(2), codeOf("B"));
    // A recovery keeps the files; the next orderly end removes them.
    EXPECT_TRUE(fs::exists(backups() / "logfile.txt"));
    EXPECT_EQ(ide().FileFolder(), session->state.vbideDir);
}

TEST_F(ScriptHostTest, RecoveryRefusedOrWithoutALogLeavesTheIdeAndTheFiles) {
    scriptHost->SaveScriptBackups();
    fs::remove(backups() / "logfile.txt");
    writeBytes(backups() / "script1.bas", "x\r\n");
    // No log: nothing to offer, and no question about a count below one.
    scriptHost->RestoreScriptBackups();
    EXPECT_TRUE(ui.shown.empty());

    writeBytes(backups() / "logfile.txt", "A\r\n\r\n");
    ui.answers = {Answer::No};
    scriptHost->RestoreScriptBackups();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("detects 1 Sax scripts"), std::string::npos);
    EXPECT_EQ(ide().WindowCount(), 1);
    EXPECT_NE(ide().WindowName(1), "A");
    EXPECT_FALSE(ide().IdeVisible());
    EXPECT_TRUE(fs::exists(backups() / "script1.bas"));
    EXPECT_TRUE(fs::exists(backups() / "logfile.txt"));
}

// Only the backups the program wrote go, each a file of the user's own in
// the folder it made; the folder goes with them where nothing else is in it.
// A folder the program did not make under the backups' name is not touched,
// read or written: a member of a lab group whose data folder is the
// group's (umask 002, 2775) renames the user's 0700 "results" to
// "SaxBackup", and her next script start from the IDE and the program's end
// leave it as it was.
TEST_F(ScriptHostTest, DeleteRemovesOnlyTheBackupsTheProgramMade) {
    fillThreeWindows();
    scriptHost->SaveScriptBackups();
    writeBytes(backups() / "notes.txt", "y");
    scriptHost->DeleteScriptBackups();
    EXPECT_FALSE(fs::exists(backups() / "script1.bas"));
    EXPECT_FALSE(fs::exists(backups() / "logfile.txt"));
    EXPECT_EQ(readBytes(backups() / "notes.txt"), "y") << "not a backup of the program's";
    fs::remove(backups() / "notes.txt");
    scriptHost->SaveScriptBackups();
    scriptHost->DeleteScriptBackups();
    EXPECT_FALSE(fs::exists(backups()));
    scriptHost->DeleteScriptBackups(); // nothing there: no failure
    EXPECT_FALSE(fs::exists(backups()));

    // The user's own folder by the backups' name, made by hand.
    MakeOwnFolder(backups());
    writeBytes(backups() / "script1.bas", "her script\r\n");
    writeBytes(backups() / "logfile.txt", "hers\r\n\r\n");
    const std::string byHand = TreeOf(backups());
    ide().IdeCommand(basic::ideRun);
    scriptHost->RestoreScriptBackups();
    scriptHost->DeleteScriptBackups();
    EXPECT_EQ(TreeOf(backups()), byHand);
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    fs::remove_all(backups());

    const fs::path appData = session->state.appDataDir;
    if (!ShareDataFolderWithTheGroup(home, appData))
        GTEST_SKIP() << "only root can act as another member of the group";
    MakeOwnFolder(appData / "results");
    writeBytes(appData / "results" / "script1.bas", "her own script1.bas\r\n");
    const std::string results = TreeOf(appData / "results");
    const std::string data = appData.string();
    const pid_t member = another_user::Start([&data] {
        const int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0 && ::renameat(fd, "results", fd, "SaxBackup") == 0 ? 0 : 1;
    });
    ASSERT_EQ(another_user::Finish(member), 0);
    ide().IdeCommand(basic::ideRun);
    scriptHost->DeleteScriptBackups();
    EXPECT_EQ(TreeOf(backups()), results);
}

TEST_F(ScriptHostTest, MenuCommandsTheHostTakesOver) {
    // 32762 is swallowed, 32767 shows the host's popup instead of the IDE's.
    bool cancel = false;
    scriptHost->OverrideMenuCommand(basic::ideMenuSuppressed, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(ui.popups.empty());

    ide().WindowCode(1, "Sub Main()\r\n    Debug.Print 1\r\nEnd Sub");
    ide().CaretPosition(14); // on line 2
    ui.popupAnswers = {"Toggle", ""};
    cancel = false;
    scriptHost->OverrideMenuCommand(basic::ideMenuContextMenu, cancel);
    EXPECT_TRUE(cancel);
    ASSERT_EQ(ui.popups.size(), 1u);
    std::vector<std::pair<std::string, std::string>> items;
    for (const shell::PopupItem& item : ui.popups[0])
        items.emplace_back(item.key, item.caption);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Cut", "Cut"},
        {"Copy", "&Copy"},
        {"Paste", "&Paste"},
        {"", "-"},
        {"Run", "&Run"},
        {"Pause", "&Pause"},
        {"End", "&End"},
        {"", "-"},
        {"Into", "Step &Into"},
        {"Cursor", "Step &to Cursor"},
        {"Toggle", "Toggle Break"},
        {"Clear", "Clear All Breaks"},
        {"", "-"},
        {"Quick", "&Quick Watch"},
        {"Browse", "Br&owse"},
        {"Next", "Show Next Statement"},
        {"", "-"},
        {"UserDialog", "Edit UserDialog"},
        {"UserForm", "Modify UserForm Code"},
        {"", "-"},
        {"Help", "Tazmero Object Help"}};
    EXPECT_EQ(items, expected);
    // The chosen key reaches the IDE as its command.
    EXPECT_EQ(ide().Breakpoints(1), std::vector<int>{2});
    // Closed without a choice: nothing happens.
    scriptHost->OverrideMenuCommand(basic::ideMenuContextMenu, cancel);
    EXPECT_EQ(ide().Breakpoints(1), std::vector<int>{2});

    // "Modify UserForm Code" puts UserForm code in front of the dialog block
    // around the caret and keeps the caret; without a block nothing changes.
    const std::string dialog = "Sub Main()\r\n"
                               "\tBegin Dialog UserDialog 100,40\r\n"
                               "\t\tOKButton 10,10,40,14\r\n"
                               "\tEnd Dialog\r\n"
                               "End Sub";
    ide().WindowCode(1, dialog);
    ide().CaretPosition(2);
    ui.popupAnswers = {"UserForm", "UserForm", "Help"};
    scriptHost->OverrideMenuCommand(basic::ideMenuContextMenu, cancel);
    EXPECT_EQ(ide().WindowCode(1), dialog);
    ide().CaretPosition(int(dialog.find("OKButton")));
    scriptHost->OverrideMenuCommand(basic::ideMenuContextMenu, cancel);
    const std::string code = ide().WindowCode(1);
    EXPECT_NE(code.find("\t\t\t.OKButton 10,10,40,14\r\n\t\t\t.Show"), std::string::npos) << code;
    EXPECT_LT(code.find("Dim BeginUserForm"), code.find("Begin Dialog"));
    EXPECT_EQ(ide().CaretPosition(), int(dialog.find("OKButton")));
    // "Tazmero Object Help" opens the scripts' help.
    scriptHost->OverrideMenuCommand(basic::ideMenuContextMenu, cancel);
    EXPECT_EQ(window.helpShown, 1);

    // 1 keeps the folder of the IDE's file and lets the IDE go on.
    fs::path folder = home / "macros";
    fs::create_directories(folder);
    ASSERT_TRUE(ide().OpenFile(script("macros/tool.bas", "Sub Main()\r\nEnd Sub\r\n").string()));
    cancel = false;
    scriptHost->OverrideMenuCommand(basic::ideMenuSaveAs, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(session->state.vbideDir, folder.string());
    EXPECT_EQ(ide().FileFolder(), folder.string());
    EXPECT_EQ(objects::modKELOapi::GetPropString(session->app->workspace->Handle(), "VBIDEDir", "",
                                                 -1, ""),
              folder.string());
}

TEST_F(ScriptHostTest, SetMainFrmStateChangesOnlyADifferentState) {
    scriptHost->SetMainFrmState(true); // the state at start-up
    EXPECT_TRUE(window.menuStates.empty());
    // Application.MainFrmEnabled is the scripts' way to it.
    vb::Variant off(false);
    std::vector<vb::Variant> none;
    automation::typeLibrary().invoke(*session->app, "MainFrmEnabled",
                                     automation::InvokeKind::PropertyLet, none, &off);
    scriptHost->SetMainFrmState(false);
    EXPECT_EQ(window.menuStates, std::vector<bool>{false});
    EXPECT_FALSE(session->state.mainFrmEnabled);
    scriptHost->SetMainFrmState(true);
    EXPECT_EQ(window.menuStates, (std::vector<bool>{false, true}));
}

TEST_F(ScriptHostTest, EngineEventsAreAnswered) {
    bool minimize = true;
    ide().IdeVisible(true);
    scriptHost->CloseWindow(minimize);
    EXPECT_FALSE(minimize);
    EXPECT_FALSE(ide().IdeVisible());

    scriptHost->ModalDialog(true);
    EXPECT_FALSE(ide().IdeEnabled());
    scriptHost->ModalIdeDialog(false);
    EXPECT_TRUE(ide().IdeEnabled());

    std::uintptr_t owner = 0;
    scriptHost->OverrideModalWindowOwner(owner);
    EXPECT_EQ(owner, 4242u);
    scriptHost->ShowForm();
    EXPECT_EQ(window.shown, 1);

    std::string code = "c", properties = "Caption=x";
    bool cancel = false;
    scriptHost->HandleError();
    scriptHost->WriteMacro("m.bas", code, cancel);
    scriptHost->ParseProperties("f.frm", properties, cancel);
    std::vector<std::string> texts;
    for (const auto& m : ui.shown)
        texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"handle error", "write macro m.bas", "f.frm",
                                               "Caption=x"}));
    EXPECT_EQ(code, "c");
    EXPECT_FALSE(cancel);
}

TEST_F(ScriptHostTest, PauseShowsTheIdeAndRaisesItAfterwardsUnlessTheProgramEndsAfterTheScript) {
    session->state.command.exitAfterScript = true;
    scriptHost->Pause();
    EXPECT_FALSE(ide().IdeVisible());
    EXPECT_FALSE(scriptHost->timer5Armed());

    session->state.command.exitAfterScript = false;
    scriptHost->Pause();
    EXPECT_TRUE(ide().IdeVisible());
    EXPECT_TRUE(scriptHost->timer5Armed());
    EXPECT_TRUE(window.foreground.empty()); // not inside the event
    shell::WaitWithEvents(250);
    EXPECT_FALSE(scriptHost->timer5Armed());
    EXPECT_EQ(window.foreground, std::vector<std::uintptr_t>{ide().IdeWindowHandle()});
}

TEST_F(ScriptHostTest, RunScriptReportsAFailureOnceAndIsFalseOnlyForAMissingFile) {
    std::string missing = (home / "none.bas").string();
    EXPECT_FALSE(scriptHost->RunScript(missing));
    EXPECT_TRUE(scriptHost->lastRunFailed());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
    EXPECT_EQ(ui.shown[0].text,
              "Cannot run the script '" + missing + "': the file does not exist.");
    ui.shown.clear();
    vb::Variant current = automation::typeLibrary().invoke(*session->app, "CurrentMacroFile",
                                                           automation::InvokeKind::PropertyGet, {});
    EXPECT_EQ(current.get<std::string>(), missing);

    fs::path fails = script("fails.bas", "Sub Main()\r\n    Dim x As Integer\r\n"
                                         "    x = 1 / 0\r\nEnd Sub\r\n");
    EXPECT_TRUE(scriptHost->RunScript(fails.string()));
    EXPECT_TRUE(scriptHost->lastRunFailed());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
    EXPECT_EQ(ui.shown[0].text, "Error 11 in fails.bas at line 3: Division by zero");

    // A script may run another one; it runs in the same engine.
    fs::path inner = script("inner.bas", "Sub Main()\r\n    Debug.Print \"inner\"\r\nEnd Sub\r\n");
    fs::path outer = script("outer.bas", "Sub Main()\r\n    Debug.Print Application.RunScript(\"" +
                                             inner.string() +
                                             "\")\r\n"
                                             "    Debug.Print Application.CurrentMacroFile\r\n"
                                             "End Sub\r\n");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(scriptHost->RunScript(outer.string()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "inner\nTrue\n" + inner.string() + "\n");
    EXPECT_FALSE(scriptHost->lastRunFailed());
}

// A script run by another reports its own error once, naming its file and
// line; the outer script goes on, and an error of its own after that names
// the outer file and its line.
TEST_F(ScriptHostTest, AnErrorOfAScriptRunByAnotherIsReportedOnceWhereItHappened) {
    const std::string failingInner =
        "Sub Main()\r\n    Dim x As Integer\r\n    x = 1 / 0\r\nEnd Sub\r\n";
    const std::string goodInner = "Sub Main()\r\n    Debug.Print \"inner\"\r\nEnd Sub\r\n";
    const struct {
        const char* what;
        std::string inner;
        std::string outerAfterTheRun; // from line 3 of the outer script
        std::string printed;
        std::vector<std::string> reported;
    } cases[] = {
        {"the inner script fails",
         failingInner,
         "    Debug.Print \"after\"\r\n",
         "after\n",
         {"Error 11 in inner.bas at line 3: Division by zero"}},
        {"the outer script fails after it",
         goodInner,
         "    Debug.Print CInt(\"x\")\r\n",
         "inner\n",
         {"Error 13 in outer.bas at line 3: Type mismatch"}},
        {"both fail",
         failingInner,
         "    Debug.Print \"after\"\r\n    Debug.Print CInt(\"x\")\r\n",
         "after\n",
         {"Error 11 in inner.bas at line 3: Division by zero",
          "Error 13 in outer.bas at line 4: Type mismatch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path inner = script("inner.bas", c.inner);
        const fs::path outer =
            script("outer.bas", "Sub Main()\r\n    Application.RunScript \"" + inner.string() +
                                    "\"\r\n" + c.outerAfterTheRun + "End Sub\r\n");
        ui.shown.clear();
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(scriptHost->RunScript(outer.string()));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
        std::vector<std::string> reported;
        for (const auto& box : ui.shown)
            reported.push_back(box.text);
        EXPECT_EQ(reported, c.reported);
        EXPECT_TRUE(scriptHost->lastRunFailed());
    }
}

TEST_F(ScriptHostTest, ScriptsAskTheUserThroughTheUiServices) {
    fs::path asks =
        script("asks.bas", "Sub Main()\r\n"
                           "    Debug.Print MsgBox(\"Go on?\", vbYesNo, \"Check\")\r\n"
                           "    Debug.Print MsgBox(\"Again?\", vbRetryCancel + 48)\r\n"
                           "    Debug.Print MsgBox(\"Done\")\r\n"
                           "    Debug.Print \"[\" & InputBox(\"Name?\", \"\", \"x\") & \"]\"\r\n"
                           "    Debug.Print \"[\" & InputBox(\"Other?\") & \"]\"\r\n"
                           "End Sub\r\n");
    ui.answers = {Answer::Yes, Answer::Retry};
    ui.inputAnswers = {std::string("Ann")}; // the second question is cancelled
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(scriptHost->RunScript(asks.string()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " 6 \n 4 \n 1 \n[Ann]\n[]\n");
    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[0].title, "Check");
    EXPECT_EQ(ui.shown[0].buttons, shell::Buttons::YesNo);
    EXPECT_EQ(ui.shown[1].text, "Again?");
    EXPECT_EQ(ui.shown[1].buttons, shell::Buttons::RetryCancel);
    EXPECT_EQ(ui.shown[1].title, "Tazmero");
    EXPECT_EQ(ui.shown[2].buttons, shell::Buttons::Ok);
    EXPECT_EQ(ui.inputPrompts, (std::vector<std::string>{"Name?", "Other?"}));
}

TEST_F(ScriptHostTest, ADialogOfTheDialogLanguageIsOneOfTheProgramsModalDialogs) {
    fs::path asks = script("dialog.bas", "Sub Main()\r\n"
                                         "    Begin Dialog Ask 120, 50, \"Ask\"\r\n"
                                         "        TextBox 10, 10, 100, 14, .Answer\r\n"
                                         "        OKButton 10, 30, 40, 14\r\n"
                                         "    End Dialog\r\n"
                                         "    Dim d As Ask\r\n"
                                         "    Debug.Print Dialog(d); \"[\" & d.Answer & \"]\"\r\n"
                                         "    Debug.Print Dialog(d); \"[\" & d.Answer & \"]\"\r\n"
                                         "End Sub\r\n");
    // The first is answered as a user would (typed, OK); the second finds
    // no answer and is cancelled, as a quiet run's dialogs are.
    ui.dialogAnswers.push_back([](shell::ModalDialog& shown) {
        basic::UserDialog& d = dynamic_cast<shell::ScriptDialog&>(shown).dialog();
        EXPECT_EQ(d.title, "Ask");
        d.edit(0, "yes", true);
        d.press(1);
    });
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(scriptHost->RunScript(asks.string()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "-1 [yes]\n 0 [yes]\n");
    EXPECT_EQ(ui.dialogsShown, (std::vector<std::string>{"UserDialog", "UserDialog"}));
    EXPECT_EQ(window.shown, 2); // the program came to the front for each
    EXPECT_TRUE(ide().IdeEnabled());
}

TEST_F(ScriptHostTest, ExecuteMacroFileAsksInTheScriptsFolderAndRunsTheChoice) {
    fs::path folder = home / "chosen";
    fs::create_directories(folder);
    fs::path file = folder / "hello.bas";
    writeBytes(file, "Sub Main()\r\n    Debug.Print \"hello\"\r\nEnd Sub\r\n");
    std::string scriptsDir = session->state.scriptsDir;

    scriptHost->ExecuteMacroFile(); // cancelled
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Execute Macro");
    EXPECT_EQ(ui.fileRequests[0].filter, "VB Files (*.BAS)|*.bas");
    EXPECT_EQ(ui.fileRequests[0].initialFolder, scriptsDir);
    EXPECT_EQ(scriptHost->currentMacroFile(), "");

    ui.fileAnswers = {file.string()};
    ::testing::internal::CaptureStdout();
    scriptHost->ExecuteMacroFile();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hello\n");
    EXPECT_EQ(scriptHost->currentMacroFile(), file.string());
    EXPECT_EQ(session->state.scriptsDir, folder.string());
}

// The close protocol: a close while a script runs is retried once after
// 100 ms; refused, it leaves the program running and no longer closing.
TEST_F(ScriptHostTest, CloseDuringAScriptIsRetriedOnceTheScriptHasEnded) {
    scriptHost->Startup();
    scriptHost->SaveScriptBackups();
    ASSERT_TRUE(fs::exists(backups()));
    host.onClose = [this] { window.closeMainWindow(); };
    fs::path closes = script("closes.bas", "Sub Main()\r\n    Application.CloseTazmero\r\n"
                                           "    Debug.Print \"still running\"\r\nEnd Sub\r\n");
    ::testing::internal::CaptureStdout();
    scriptHost->RunScript(closes.string());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "still running\n");
    EXPECT_EQ(window.closes, std::vector<std::string>{"stays"});
    EXPECT_FALSE(session->state.closing);
    EXPECT_TRUE(scriptHost->timer2Armed());

    shell::WaitWithEvents(250);
    EXPECT_EQ(window.closes, (std::vector<std::string>{"stays", "closed"}));
    EXPECT_TRUE(session->state.closing);
    EXPECT_TRUE(fs::exists(session->state.workspaceFile));
    EXPECT_FALSE(fs::exists(backups()));     // an orderly end
    EXPECT_EQ(session->state.rootHandle, 0); // shut down
}

TEST_F(ScriptHostTest, CloseStillBusyAtTheRetryIsDropped) {
    scriptHost->Startup();
    host.onClose = [this] { window.closeMainWindow(); };
    // The script outlives the retry: Sleep keeps events flowing.
    fs::path closes = script("busy.bas", "Sub Main()\r\n    Application.CloseTazmero\r\n"
                                         "    Application.Sleep 400\r\nEnd Sub\r\n");
    scriptHost->RunScript(closes.string());
    EXPECT_FALSE(scriptHost->timer2Armed());
    shell::WaitWithEvents(250);
    EXPECT_EQ(window.closes, std::vector<std::string>{"stays"});
    EXPECT_FALSE(session->state.closing);
    EXPECT_NE(session->state.rootHandle, 0);
}

// The user's close while a script runs is refused: the window stays, the
// script goes on to its end, and the status line says why and what ends the
// script. The close is tried once more 100 ms later: it is dropped while the
// script still runs, and closes the program when the script has ended.
TEST_F(ScriptHostTest, TheUsersCloseWhileAScriptRunsIsRefusedAndTriedOnceMore) {
    scriptHost->Startup();
    const fs::path go = home / "go";
    struct Row {
        const char* name;
        int runsOnFor; // ms after the close
        std::vector<std::string> closes;
    } rows[] = {
        {"still runs at the retry", 400, {"stays"}},
        // Last: the program ends.
        {"has ended at the retry", 0, {"stays", "closed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(go);
        window.closes.clear();
        host.status.clear();
        // Waits for the close (DoEvents lets it in), then runs on.
        const fs::path waits =
            script("waits.bas", "Sub Main()\r\n    Do While Dir(\"" + go.string() +
                                    "\") = \"\"\r\n        DoEvents\r\n    Loop\r\n"
                                    "    Application.Sleep " +
                                    std::to_string(row.runsOnFor) +
                                    "\r\n    Debug.Print \"went on\"\r\nEnd Sub\r\n");
        std::string toldAtClose;
        QTimer::singleShot(0, [&] {
            window.closeAs(shell::ScriptHost::CloseBy::User);
            toldAtClose = host.status.empty() ? "" : host.status.back();
            writeBytes(go, "");
        });
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(scriptHost->RunScript(waits.string()));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "went on\n");
        EXPECT_EQ(toldAtClose, "Tazmero stays open while waits.bas runs: Ctrl+Break, or Stop in "
                               "the Script Player, ends the script.");
        EXPECT_EQ(host.status.back(), "") << "the script's end clears the status";
        shell::WaitWithEvents(250);
        EXPECT_EQ(window.closes, row.closes);
        EXPECT_EQ(session->state.rootHandle == 0, row.closes.back() == "closed");
    }
}

// The session's end cannot be refused: it stops the running script as the
// editor's End does, the file it was writing keeps its old bytes and is
// named, and the program closes once the script has ended.
TEST_F(ScriptHostTest, TheSessionsEndStopsTheScriptAndClosesOnceItHasEnded) {
    scriptHost->Startup();
    const fs::path out = home / "out.txt";
    writeBytes(out, "old\r\n");
    const fs::path writes =
        script("writes.bas", "Sub Main()\r\n    Open \"" + out.string() +
                                 "\" For Output As #1\r\n    Print #1, \"new\"\r\n"
                                 "    Application.Sleep 30000\r\n    Close #1\r\nEnd Sub\r\n");
    QTimer::singleShot(50, [&] { window.closeAs(shell::ScriptHost::CloseBy::SessionEnd); });
    QElapsedTimer clock;
    clock.start();
    scriptHost->RunScript(writes.string());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(readBytes(out), "old\r\n");
    EXPECT_EQ(host.status.back(),
              "Stopped writes.bas before its end; not written: " + out.string());
    shell::WaitWithEvents(250);
    EXPECT_EQ(window.closes, (std::vector<std::string>{"stays", "closed"}));
    EXPECT_EQ(session->state.rootHandle, 0);
}

// Ctrl+Break stops a script that sleeps, at once and before its next line.
TEST_F(ScriptHostTest, CtrlBreakStopsAScriptInApplicationSleep) {
    scriptHost->Startup();
    fs::path sleeps = script("sleeps.bas", "Sub Main()\r\n    Application.Sleep 30000\r\n"
                                           "    Debug.Print \"went on\"\r\nEnd Sub\r\n");
    QObject receiver;
    QTimer::singleShot(200, &receiver, [&receiver] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier);
        QCoreApplication::sendEvent(&receiver, &press);
    });
    QElapsedTimer clock;
    clock.start();
    ::testing::internal::CaptureStdout();
    scriptHost->RunScript(sleeps.string());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(ide().engine().stoppedByRequest());
}

TEST_F(ScriptHostTest, UnloadRefusedByTheEngineRunsNoShutdown) {
    scriptHost->Startup();
    scriptHost->SaveScriptBackups();
    // The unload arrives while a script runs: the engine ends the script and
    // refuses, and the program must stay whole.
    bool cancel = false;
    host.onClose = [&] { scriptHost->Unload(cancel); };
    fs::path closes = script("unload.bas", "Sub Main()\r\n    Application.CloseTazmero\r\n"
                                           "    Debug.Print \"not reached\"\r\nEnd Sub\r\n");
    ::testing::internal::CaptureStdout();
    scriptHost->RunScript(closes.string());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(session->state.closing);
    EXPECT_NE(session->state.rootHandle, 0);
    EXPECT_TRUE(fs::exists(backups()));
    EXPECT_EQ(session->app->ChannelsList->Count(), 0); // Application still works
}

TEST_F(ScriptHostTest, UnloadReleasesWhatScriptsHoldBeforeTheKernelEnds) {
    scriptHost->Startup();
    fs::path keeps = script("keeps.bas", "Sub Main()\r\n"
                                         "    Set tazmero_ActiveCollection = New keloCollection\r\n"
                                         "End Sub\r\n");
    ASSERT_TRUE(scriptHost->RunScript(keeps.string()));
    std::weak_ptr<vb::Object> kept = scriptHost->exportList()->value(25);
    ASSERT_FALSE(kept.expired());
    bool cancel = true;
    scriptHost->Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(session->state.rootHandle, 0);
    EXPECT_TRUE(kept.expired());
    // The engine has ended with the program.
    EXPECT_FALSE(scriptHost->RunScript(keeps.string()));
}

TEST_F(ScriptHostTest, NoCloseWhileStartUpRuns) {
    session->state.opening = true;
    window.closeMainWindow();
    EXPECT_EQ(window.closes, std::vector<std::string>{"stays"});
    EXPECT_FALSE(session->state.closing);
    EXPECT_FALSE(scriptHost->timer2Armed());
}

} // namespace
