// Stopping a script that does not end by itself, on the main window
// (offscreen) over a real session and script engine: the Script Player's
// Stop, Ctrl+Break, closing the program and the editor's End end it while it
// runs, the windows meanwhile take no other command, the program is usable
// afterwards, and a file the script was rewriting keeps its old content.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "an_playback.h"
#include "analysis/analysis_collection.h"
#include "analysis/type_registry.h"
#include "channel_helpers.h"
#include "frm_user_form.h"
#include "long_recording.h"
#include "main_window_fixture.h"
#include "program_driver.h"
#include "scripting/user_forms.h"

namespace {

using namespace scripting_test;
using scripting::ui::anPlayback;
using scripting::ui::PlaybackForm;
using Clock = std::chrono::steady_clock;

// A picture of a window for a person to look at, when TZ_TEST_SCREENSHOTS
// names a folder.
void shoot(QWidget& window, const std::string& name) {
    if (const char* folder = std::getenv("TZ_TEST_SCREENSHOTS"))
        window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Ctrl+Break as X delivers it: the keysym Break (what Ctrl+Pause gives on a
// PC keyboard, 0xff6b, key code 127) with Control held, for which Qt has no
// key of its own.
void pressBreakAsX(QWidget& target) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, 0, Qt::ControlModifier, 127, 0xff6b, 0x4);
        QApplication::sendEvent(&target, &key);
    }
}

// The window system's close of a window, as its close box gives it; true
// when the window accepted it (Qt then hides the window).
bool closeBox(QWidget& window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::instance()->notify(&window, &close);
    return close.isAccepted();
}

// Stops the engine from another thread when a test's own stop never came, so
// that a fault fails the test instead of hanging it.
class Watchdog {
  public:
    Watchdog(basic::Engine& engine, std::chrono::seconds after)
        : thread_([this, &engine, after] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, after, [this] { return finished_; })) {
                  fired = true;
                  engine.requestStop();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    std::atomic<bool> fired{false};

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

class ScriptStop : public MainWindowTest {
  protected:
    void installWindows() override {
        scripting::ui::registerScriptPlayer(*session->app, window.mdiArea());
        scripting::ui::installUserFormWindows(window.mdiArea());
    }
    void TearDown() override {
        if (session->app && session->app->Analyses) // not when a test closed the program
            session->app->Analyses->Clear();
        if (session->app && session->app->UserForms)
            session->app->UserForms->Clear();
        scripting::ui::installUserFormWindows(nullptr);
        analysis::registerDialogKind("anPlayback", nullptr);
        MainWindowTest::TearDown();
    }
    anPlayback* openPlayer() {
        window.DispatchToolCommand("Playback");
        QApplication::processEvents();
        for (const auto& a : session->app->Analyses->members())
            if (a->AnalysisType() == "Playback")
                return dynamic_cast<anPlayback*>(a->Dialog());
        return nullptr;
    }
    std::string status() { return window.statusStrip()->statusBox()->text().toStdString(); }
    // The status box is wide enough for the whole of its text.
    bool statusReadsWhole() {
        const QLabel* box = window.statusStrip()->statusBox();
        return box->isVisible() && box->sizeHint().width() <= box->width();
    }
    // The script the player plays next, as the user types it.
    void choose(anPlayback& player, const fs::path& script) {
        player.player().TypeScript(script.string());
        player.form()->CurrentScript->setEditText(
            QString::fromStdString(player.player().CurrentScript));
    }
    // Runs `start` (which blocks while the script runs) with `whileRunning`
    // called once the script has run for a while; the run must end by what
    // `whileRunning` does, well before the watchdog.
    void runAndStop(const std::function<void()>& start, const std::function<void()>& whileRunning) {
        bool called = false;
        QTimer::singleShot(300, [&] {
            called = true;
            whileRunning();
        });
        Watchdog watchdog(scriptHost->ide().engine(), std::chrono::seconds(20));
        const auto began = Clock::now();
        start();
        EXPECT_TRUE(called) << "the windows took no events while the script ran";
        EXPECT_FALSE(watchdog.fired) << "the stop did not reach the script";
        EXPECT_LT(Clock::now() - began, std::chrono::seconds(10));
        EXPECT_FALSE(scriptHost->ide().IsBusy());
    }
};

const char* const endlessScript = "Sub Main()\r\n"
                                  "    Dim n As Long\r\n"
                                  "    Do\r\n"
                                  "        n = (n + 1) Mod 1000\r\n"
                                  "    Loop\r\n"
                                  "End Sub\r\n";

TEST_F(ScriptStop, TheScriptPlayersStopOrCtrlBreakEndsAnEndlessScript) {
    writeBytes(home / "endless.bas", endlessScript);
    const std::string other = loggingScript("after");
    anPlayback* player = openPlayer();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    // A window outside the player: while the script runs, it takes no clicks.
    QPushButton elsewhere("Elsewhere");
    int elsewhereClicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });
    elsewhere.show();

    struct Case {
        const char* name;
        std::function<void()> stop;
    } cases[] = {
        {"Stop", [&] { QTest::mouseClick(f.Analyze, Qt::LeftButton); }},
        {"Ctrl+Break", [&] { QTest::keyClick(&window, Qt::Key_Pause, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->player().TypeScript((home / "endless.bas").string());
        f.CurrentScript->setEditText(QString::fromStdString(player->player().CurrentScript));
        runAndStop([&] { QTest::mouseClick(f.Analyze, Qt::LeftButton); },
                   [&] {
                       // The user sees the script run, in the player and the status box.
                       EXPECT_TRUE(player->visible());
                       EXPECT_EQ(f.Analyze->text().toStdString(), "&Stop");
                       EXPECT_TRUE(f.Analyze->isEnabled());
                       EXPECT_FALSE(f.OKButton->isEnabled());
                       EXPECT_NE(status().find("Running endless.bas"), std::string::npos)
                           << status();
                       shoot(window, std::string("player_running_") + c.name);
                       QTest::mouseClick(&elsewhere, Qt::LeftButton);
                       c.stop();
                   });
        EXPECT_EQ(elsewhereClicks, 0);
        EXPECT_EQ(f.Analyze->text().toStdString(), "&Run");
        EXPECT_TRUE(f.OKButton->isEnabled());
        EXPECT_NE(status().find("Stopped endless.bas"), std::string::npos) << status();
        EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    }
    // The program goes on as before: the player runs the next script, and
    // the other window takes clicks again.
    player->player().TypeScript(other);
    f.CurrentScript->setEditText(QString::fromStdString(player->player().CurrentScript));
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    EXPECT_EQ(played(), std::vector<std::string>{"after"});
    EXPECT_EQ(status(), "");
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    EXPECT_EQ(elsewhereClicks, 1);
}

// The ways a script can end, each while it rewrites a file of 1000 lines:
// only a script that reaches its end puts the new file in place. Stopped
// from the Script Player, by Ctrl+Break (here in a script of Procedures >
// Execute Macro File), or ended by an error it does not handle, it leaves
// the old file byte for byte, no temporary beside it, and the user is told
// which file was not written. The close box meanwhile is refused: the
// script goes on until its Stop. Closing the program then ends it as a
// normal exit does.
TEST_F(ScriptStop, AScriptThatDoesNotReachItsEndLeavesTheOldFile) {
    const fs::path folder = home / "data", data = folder / "lines.txt";
    fs::create_directories(folder);
    std::string oldBytes, newBytes;
    for (int i = 1; i <= 1000; ++i) {
        oldBytes += "old line " + std::to_string(i) + "\r\n";
        newBytes += "new line " + std::to_string(i) + "\r\n";
    }
    // Rewrites the file with `last` lines (0: without end); an error at line
    // `failAt` (0: none).
    auto rewrite = [&](const std::string& name, int last, int failAt) {
        const fs::path file = home / (name + ".bas");
        writeBytes(file, "Sub Main()\r\n"
                         "    Dim i As Long, x As Double\r\n"
                         "    Open \"" +
                             data.string() +
                             "\" For Output As #1\r\n"
                             "    Do\r\n"
                             "        i = i + 1\r\n"
                             "        Print #1, \"new line \" & i\r\n"
                             "        If i = " +
                             std::to_string(failAt) +
                             " Then x = 1 / 0\r\n"
                             "    Loop Until i = " +
                             std::to_string(last) +
                             "\r\n"
                             "    Close #1\r\n"
                             "End Sub\r\n");
        return file;
    };
    anPlayback* player = openPlayer();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    auto fromPlayer = [&] { QTest::mouseClick(f.Analyze, Qt::LeftButton); };
    auto fromMenu = [&] { // Procedures > Execute Macro File...
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == "Execute &Macro File...")
                return action->trigger();
        FAIL() << "no Execute Macro File";
    };
    bool closeAccepted = true;
    std::string toldAtClose;
    struct Row {
        const char* name;
        int last, failAt;
        std::function<void()> start;
        std::function<void()> end; // what the user does while it runs; none: it ends by itself
        bool written;
    } rows[] = {
        {"reaches its end", 1000, 0, fromPlayer, nullptr, true},
        {"Stop in the Script Player", 0, 0, fromPlayer, fromPlayer, false},
        {"Ctrl+Break as X delivers it", 0, 0, fromMenu, [&] { pressBreakAsX(window); }, false},
        {"an error it does not handle", 0, 20000, fromPlayer, nullptr, false},
        {"the close box, then Stop", 0, 0, fromPlayer,
         [&] {
             closeAccepted = closeBox(window);
             QTest::qWait(200); // past the close's one retry
             toldAtClose = status();
             EXPECT_TRUE(window.isVisible());
             EXPECT_TRUE(scriptHost->scriptRunning()) << "the close stopped the script";
             fromPlayer();
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeBytes(data, oldBytes);
        const fs::path script = rewrite("rewrite", row.last, row.failAt);
        choose(*player, script);
        ui.fileAnswers = {script.string()};
        ui.shown.clear();
        if (row.end)
            runAndStop(row.start, row.end);
        else
            row.start();
        EXPECT_EQ(readBytes(data), row.written ? newBytes : oldBytes);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"lines.txt"}) << "a temporary is left";
        // What the user is told, whole: nothing for a script that ended; the
        // file not written in the error's box, or in the stop's status where
        // the status box shows it whole, else in a box.
        const std::string lastBox = ui.shown.empty() ? "" : ui.shown.back().text;
        const std::string told = row.failAt || !ui.shown.empty() ? lastBox
                                 : statusReadsWhole()            ? status()
                                                                 : "";
        if (row.written) {
            EXPECT_EQ(told, "");
            EXPECT_TRUE(ui.shown.empty());
            continue;
        }
        if (!row.failAt)
            EXPECT_NE(status().find("Stopped rewrite.bas"), std::string::npos) << status();
        EXPECT_NE(told.find(row.failAt ? "Error 11 in rewrite.bas" : "Stopped rewrite.bas"),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("ot written: " + data.string()), std::string::npos) << told;
    }
    // The close box was refused, not swallowed (which would hide the window),
    // and said why; the program closes once no script runs: workspace saved,
    // kernel gone.
    EXPECT_FALSE(closeAccepted);
    EXPECT_EQ(toldAtClose, "Tazmero stays open while rewrite.bas runs: Ctrl+Break, or Stop in "
                           "the Script Player, ends the script.");
    EXPECT_FALSE(session->state.closing);
    EXPECT_TRUE(closeBox(window));
    EXPECT_TRUE(session->state.closing);
    EXPECT_TRUE(fs::exists(session->state.workspaceFile));
    EXPECT_EQ(session->state.rootHandle, 0);
}

// The ways a script can end before its end while its channels write 3,000
// points over a recording of 10,000: the channel held by a collection local
// to Main, by a module variable (its collection's Sub has returned), or by a
// module variable that the script's form timer writes. Stopped from the
// Script Player or by Ctrl+Break (in a loop, or in Main's last statement,
// a sleep), or ended by an error it does not handle or by End, each leaves the recording byte for byte and nothing beside it, and
// the user is told the file was not written; a run that reaches its end puts
// the 3,000 points in place.
TEST_F(ScriptStop, AScriptEndedWhileItsChannelsWriteLeavesTheOldRecording) {
    const fs::path folder = home / "data", data = folder / "rec.quf";
    fs::create_directories(folder);
    const std::string target = "\"" + data.string() + "\"";
    const std::string common = "Dim gc As Object, uf As Object, ticks As Long\r\n" +
                               scripting_test::channelHelpers() +
                               "Sub Begin()\r\n"
                               "    Dim cc As New ChannelsCollection\r\n"
                               "    cc.Init\r\n"
                               "    cc.AddNew \"TIMHIS\", 2\r\n"
                               "    Set gc = cc.Item(1)\r\n"
                               "    gc.ChanName = \"W\"\r\n"
                               "    gc.SampleRate = 100\r\n"
                               "    gc.NewWriteHeader " +
                               target +
                               ", whWrite\r\n"
                               "End Sub\r\n"
                               "Sub Tick_Timer()\r\n"
                               "    If ticks < 3 Then Fill gc, ticks * 1000, 1000\r\n"
                               "    ticks = ticks + 1\r\n"
                               "End Sub\r\n";
    // The writes of each holder, then the end: "loop" waits to be stopped.
    const std::map<std::string, std::string> holders = {
        {"local", "    Dim cc As New ChannelsCollection, c As Object\r\n"
                  "    cc.Init\r\n"
                  "    cc.AddNew \"TIMHIS\", 2\r\n"
                  "    Set c = cc.Item(1)\r\n"
                  "    c.ChanName = \"W\"\r\n"
                  "    c.SampleRate = 100\r\n"
                  "    c.NewWriteHeader " +
                      target +
                      ", whWrite\r\n"
                      "    Fill c, 0, 3000\r\n"},
        {"module", "    Begin\r\n    Fill gc, 0, 3000\r\n"},
        {"form timer", "    Begin\r\n"
                       "    Set uf = UserForms.Add()\r\n"
                       "    uf.UserDialog 150, 60, \"Writer\"\r\n"
                       "    uf.Timer \"Tick\"\r\n"
                       "    uf.Controls(\"Tick\").Interval = 10\r\n"
                       "    uf.Controls(\"Tick\").Enabled = True\r\n"
                       "    uf.Show\r\n"
                       "    Do While ticks < 3\r\n"
                       "        DoEvents\r\n"
                       "    Loop\r\n"},
    };
    const std::map<std::string, std::string> ends = {
        {"whole", ""},
        {"loop", "    Do\r\n        DoEvents\r\n    Loop\r\n"},
        {"error", "    ticks = 1 / 0\r\n"},
        {"End", "    End\r\n"},
        {"sleep", "    Application.Sleep 120000\r\n"},
    };
    auto script = [&](const std::string& holder, const std::string& end, int points) {
        const fs::path file = home / "writer.bas";
        std::string body = holders.at(holder);
        if (points != 3000) // the recording itself
            body = holders.at("local");
        writeBytes(file, common + "Sub Main()\r\n" + body + ends.at(end) + "End Sub\r\n");
        return file;
    };
    // The recording: 10,000 points, written by a run that reaches its end.
    writeBytes(home / "make.bas",
               common + "Sub Main()\r\n    Begin\r\n    Fill gc, 0, 10000\r\nEnd Sub\r\n");
    ASSERT_TRUE(scriptHost->RunScript((home / "make.bas").string()));
    const std::string oldBytes = readBytes(data);
    ASSERT_GT(oldBytes.size(), 40000u);

    anPlayback* player = openPlayer();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    auto fromPlayer = [&] { QTest::mouseClick(f.Analyze, Qt::LeftButton); };
    struct Way {
        const char* name;
        const char* end;
        std::function<void()> stop; // none: the script ends by itself
        const char* told;
    } ways[] = {
        {"Stop in the Script Player", "loop", fromPlayer, "Stopped writer.bas"},
        {"Ctrl+Break as X delivers it", "loop", [&] { pressBreakAsX(window); },
         "Stopped writer.bas"},
        {"an error it does not handle", "error", nullptr, "Error 11 in writer.bas"},
        {"End", "End", nullptr, "End ended writer.bas"},
        // The stop lands in Main's last statement, which then returns: the
        // channels still go as a stopped run's.
        {"Stop in the Script Player during the last statement", "sleep", fromPlayer,
         "Stopped writer.bas"},
        {"Ctrl+Break during the last statement", "sleep", [&] { pressBreakAsX(window); },
         "Stopped writer.bas"},
    };
    for (const std::string holder : {"local", "module", "form timer"}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(holder + ", " + way.name);
            writeBytes(data, oldBytes);
            choose(*player, script(holder, way.end, 3000));
            ui.shown.clear();
            if (way.stop)
                runAndStop(fromPlayer, way.stop);
            else
                fromPlayer();
            QApplication::processEvents();
            EXPECT_TRUE(readBytes(data) == oldBytes) << "the recording was replaced";
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"rec.quf"}) << "a temporary is left";
            const std::string told = !ui.shown.empty() ? ui.shown.back().text : status();
            EXPECT_NE(told.find(way.told), std::string::npos) << told;
            EXPECT_NE(told.find("ot written: " + data.string()), std::string::npos) << told;
            // The form a stopped script left open goes before the next run.
            session->app->UserForms->Clear();
        }
        SCOPED_TRACE(holder + ", whole");
        writeBytes(data, oldBytes);
        choose(*player, script(holder, "whole", 3000));
        fromPlayer();
        session->app->UserForms->Clear();
        QApplication::processEvents();
        EXPECT_FALSE(readBytes(data) == oldBytes) << "the 3,000 points were not put in place";
        EXPECT_LT(readBytes(data).size(), oldBytes.size());
    }
}

// A script that runs a long analysis into a result file that exists: the
// Script Player's Stop, Ctrl+Break as X delivers it, or the session's end
// while the analysis works cancels it, as the status strip's Cancel does,
// and then stops the script. The old result stays byte for byte, nothing is
// left beside it, the analysis reported little of its progress after the
// stop, and the stop names the result as not written (on the status line,
// or in a box where nobody reads the status any more).
TEST_F(ScriptStop, StoppingAScriptCancelsTheAnalysisItRuns) {
    const fs::path folder = home / "results", result = folder / "upsampled.quf";
    fs::create_directories(folder);
    const fs::path input = home / "long.wav";
    shell_test::writeWav(input, 4'000'000, 1000);
    const std::string oldBytes = "the result of an earlier run\r\n";
    const fs::path script = home / "upsample.bas", after = home / "after.txt";
    writeBytes(script, "Sub Main()\r\n"
                       "    Dim u As New Upsample\r\n"
                       "    u.Channels.AddFile \"" +
                           input.string() +
                           "\"\r\n"
                           "    u.Factor = 10\r\n"
                           "    u.Output = \"" +
                           result.string() +
                           "\"\r\n"
                           "    u.Run\r\n"
                           "    Open \"" +
                           after.string() +
                           "\" For Output As #1\r\n"
                           "    Print #1, \"went on\"\r\n"
                           "    Close #1\r\n"
                           "End Sub\r\n");
    anPlayback* player = openPlayer();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();

    // The analysis' progress as the kernel reports it (not that of reading
    // the recording): how many reports came after the stop. The user stops
    // the script once the bar has passed 10 %; the rest of the run would
    // report some forty times.
    struct Reports {
        int afterStop = 0;
        bool stopping = false, stopped = false;
    } reports;
    std::function<void()> stop;
    std::string barWhenStopped;
    QObject::connect(window.callbackBox(), &QLineEdit::textChanged, [&](const QString& text) {
        const std::string line = text.toStdString();
        const auto at = line.find(",Percent=");
        if (line.find("Type=PROGRESS") == std::string::npos ||
            line.find("Message=Upsampling Analysis") == std::string::npos ||
            at == std::string::npos)
            return;
        const double percent = std::atof(line.c_str() + at + 9);
        if (reports.stopped)
            ++reports.afterStop;
        if (percent < 10 || std::exchange(reports.stopping, true))
            return;
        // The click comes as the user's does, when the windows next take events.
        QTimer::singleShot(0, [&] {
            barWhenStopped = window.statusStrip()->progressBox()->model().text;
            shoot(window, "player_analysis_running");
            reports.stopped = true;
            stop();
        });
    });
    struct Row {
        const char* name;
        std::function<void()> stop;
    } rows[] = {
        {"Stop in the Script Player", [&] { QTest::mouseClick(f.Analyze, Qt::LeftButton); }},
        {"Ctrl+Break as X delivers it", [&] { pressBreakAsX(window); }},
        // Last: the program ends.
        {"the session's end", [&] { window.EndOfSession(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool sessionEnds = std::string(row.name) == "the session's end";
        ui.shown.clear();
        writeBytes(result, oldBytes);
        fs::remove(after);
        reports = {};
        barWhenStopped.clear();
        stop = row.stop;
        choose(*player, script);
        {
            Watchdog watchdog(scriptHost->ide().engine(), std::chrono::seconds(60));
            QTest::mouseClick(f.Analyze, Qt::LeftButton);
            EXPECT_FALSE(watchdog.fired) << "the script was not stopped";
        }
        EXPECT_TRUE(reports.stopped) << "the windows took no events while the analysis ran";
        EXPECT_EQ(barWhenStopped, "Upsampling Analysis");
        // The session's end stops what runs at the next turn of the events.
        EXPECT_LE(reports.afterStop, sessionEnds ? 3 : 2) << "the analysis went on after the stop";
        EXPECT_FALSE(fs::exists(after)) << "the script went on after the stop";
        EXPECT_TRUE(readBytes(result) == oldBytes) << "the old result was replaced";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"upsampled.quf"}) << "a temporary is left";
        EXPECT_NE(status().find("Stopped upsample.bas"), std::string::npos) << status();
        // Told whole: on the status line where it shows whole, else in a
        // box, and in a box once nobody reads the status line.
        const std::string told = ui.shown.empty() ? status() : ui.shown.back().text;
        if (sessionEnds)
            EXPECT_EQ(ui.shown.size(), 1u) << "told only on the status line";
        EXPECT_NE(told.find("Stopped upsample.bas before its end"), std::string::npos) << told;
        EXPECT_NE(told.find("not written: " + result.string()), std::string::npos) << told;
        EXPECT_FALSE(window.statusStrip()->cancelButton()->isVisible());
    }
    QTest::qWait(500);
    EXPECT_EQ(session->state.rootHandle, 0) << "the session's end did not close the program";
}

// Closing the program while a script waits (Application.Sleep lets every
// event run) is refused: the script goes on to its end, which clears the
// status line's word, and the window stays after it. The program closes
// when the user closes it again.
TEST_F(ScriptStop, ClosingTheProgramWhileAScriptWaitsIsRefusedAndTheScriptGoesOn) {
    const fs::path script = home / "waits.bas", go = home / "go", after = home / "after.txt";
    writeBytes(script, "Sub Main()\r\n"
                       "    Do While Dir(\"" +
                           go.string() +
                           "\") = \"\"\r\n"
                           "        Application.Sleep 50\r\n"
                           "    Loop\r\n"
                           "    Open \"" +
                           after.string() +
                           "\" For Output As #1\r\n"
                           "    Close #1\r\n"
                           "End Sub\r\n");
    // As at the end of the program's start-up: the session's restore shows
    // no bar any more.
    window.CloseProgress();
    bool closeAccepted = true, toldWhole = false;
    std::string told;
    runAndStop([&] { scriptHost->RunScript(script.string()); },
               [&] {
                   closeAccepted = closeBox(window);
                   QTest::qWait(300); // past the close's one retry
                   told = status();
                   toldWhole = statusReadsWhole();
                   shoot(window, "close_refused");
                   writeBytes(go, "");
               });
    EXPECT_FALSE(closeAccepted);
    EXPECT_EQ(told, "Tazmero stays open while waits.bas runs: Ctrl+Break, or Stop in the "
                    "Script Player, ends the script.");
    EXPECT_TRUE(toldWhole);
    EXPECT_TRUE(fs::exists(after)) << "the script did not go on to its end";
    EXPECT_EQ(status(), "");
    QTest::qWait(300);
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(session->state.rootHandle, 0);
    EXPECT_TRUE(closeBox(window));
    EXPECT_EQ(session->state.rootHandle, 0);
}

// The close box of the player while its script runs stops the script; the
// player closes once the run has returned, not under it.
TEST_F(ScriptStop, ClosingThePlayerStopsItsScriptFirst) {
    writeBytes(home / "endless.bas", endlessScript);
    anPlayback* player = openPlayer();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    player->player().TypeScript((home / "endless.bas").string());
    f.CurrentScript->setEditText(QString::fromStdString(player->player().CurrentScript));
    runAndStop([&] { QTest::mouseClick(f.Analyze, Qt::LeftButton); },
               [&] { EXPECT_TRUE(player->player().QueryUnload(0)); });
    window.tickPendingClose();
    for (const auto& a : session->app->Analyses->members())
        EXPECT_NE(a->AnalysisType(), "Playback");
}

// The script editor's End reaches a script that runs from the editor, and a
// script that lets every event run (DoEvents) is not run into by a second
// script the user starts meanwhile.
TEST_F(ScriptStop, TheEditorsEndStopsItsScriptAndASecondRunWaits) {
    basic::ScriptIde& ide = scriptHost->ide();
    ide.IdeVisible(true);
    QApplication::processEvents();
    QWidget* end = program_driver::MacroEditorsEnd();
    ASSERT_TRUE(end);
    ide.WindowCode(0, endlessScript);
    runAndStop([&] { ide.IdeCommand(basic::ideRun); },
               [&] { QTest::mouseClick(end, Qt::LeftButton); });

    const std::string second = loggingScript("second");
    ide.WindowCode(0, "Sub Main()\r\n"
                      "    Dim t As Double\r\n"
                      "    t = Timer\r\n"
                      "    Do While Timer < t + 0.5\r\n"
                      "        DoEvents\r\n"
                      "    Loop\r\n"
                      "End Sub\r\n");
    bool refused = false;
    QTimer::singleShot(100, [&] { refused = !scriptHost->RunScript(second); });
    ide.IdeCommand(basic::ideRun);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(played().empty());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("A script is running"), std::string::npos);

    // A script asleep for 20 s ends at the End click, not when it wakes.
    const fs::path woke = home / "woke.txt";
    ide.WindowCode(0, "Sub Main()\r\n"
                      "    Application.Sleep 20000\r\n"
                      "    Open \"" +
                          woke.string() +
                          "\" For Output As #1\r\n"
                          "    Close #1\r\n"
                          "End Sub\r\n");
    Clock::time_point clicked;
    const auto began = Clock::now();
    runAndStop([&] { ide.IdeCommand(basic::ideRun); },
               [&] {
                   clicked = Clock::now();
                   QTest::mouseClick(end, Qt::LeftButton);
               });
    EXPECT_LT(Clock::now() - clicked, std::chrono::seconds(2));
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(woke)) << "the script went on after its sleep";
    ide.IdeVisible(false);
}

// The ways a script run from the macro editor ends before its end while it
// rewrites a recording channel by channel and a text file For Output: the
// editor's End, Ctrl+Break, its own End statement and the session's end.
// Each leaves the recording byte for byte (End puts the text file in place,
// as it closes the script's files) and names what it did not write, as the
// Script Player's runs do: on the status line where it shows whole, else in
// a box, and always in a box once the session ends (nobody reads the status
// line then).
TEST_F(ScriptStop, AScriptStoppedInTheEditorNamesTheFilesItDidNotWrite) {
    const fs::path folder = home / "data", data = folder / "rec.quf", text = folder / "lines.txt";
    fs::create_directories(folder);
    const std::string common = scripting_test::channelHelpers() +
                               "Sub Writer(c As Object, file As String)\r\n"
                               "    c.ChanName = \"W\"\r\n"
                               "    c.SampleRate = 100\r\n"
                               "    c.NewWriteHeader file, whWrite\r\n"
                               "End Sub\r\n";
    const std::string begin = "    Dim cc As New ChannelsCollection\r\n"
                              "    cc.Init\r\n"
                              "    cc.AddNew \"TIMHIS\", 2\r\n"
                              "    Writer cc.Item(1), \"" +
                              data.string() + "\"\r\n";
    writeBytes(home / "make.bas",
               common + "Sub Main()\r\n" + begin + "    Fill cc.Item(1), 0, 10000\r\nEnd Sub\r\n");
    ASSERT_TRUE(scriptHost->RunScript((home / "make.bas").string()));
    const std::string oldRecording = readBytes(data), oldText = "old\r\n";
    ASSERT_GT(oldRecording.size(), 40000u);

    basic::ScriptIde& ide = scriptHost->ide();
    ide.IdeVisible(true);
    QApplication::processEvents();
    QWidget* end = program_driver::MacroEditorsEnd();
    ASSERT_TRUE(end);
    struct Way {
        const char* name;
        const char* ending; // the script's last statements
        std::function<void()> stop;
        const char* told;
        bool textWritten;
    } ways[] = {
        {"the editor's End", "    Do\r\n        DoEvents\r\n    Loop\r\n",
         [&] { QTest::mouseClick(end, Qt::LeftButton); }, "Stopped writer.bas before its end",
         false},
        {"Ctrl+Break as X delivers it", "    Do\r\n        DoEvents\r\n    Loop\r\n",
         [&] { pressBreakAsX(window); }, "Stopped writer.bas before its end", false},
        {"its End statement", "    End\r\n", nullptr, "End ended writer.bas before its end", true},
        // Last: the program ends.
        {"the session's end", "    Application.Sleep 30000\r\n    Close #1\r\n",
         [&] { window.EndOfSession(); }, "Stopped writer.bas before its end", false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const bool sessionEnds = std::string(way.name) == "the session's end";
        writeBytes(data, oldRecording);
        writeBytes(text, oldText);
        ide.WindowCode(0, common + "Sub Main()\r\n" + begin + "    Fill cc.Item(1), 0, 3000\r\n" +
                              "    Open \"" + text.string() +
                              "\" For Output As #1\r\n    Print #1, \"new\"\r\n" + way.ending +
                              "End Sub\r\n");
        ide.WindowName(0, "writer.bas");
        ui.shown.clear();
        if (way.stop)
            runAndStop([&] { ide.IdeCommand(basic::ideRun); }, way.stop);
        else
            ide.IdeCommand(basic::ideRun);
        QApplication::processEvents();
        EXPECT_TRUE(readBytes(data) == oldRecording) << "the recording was replaced";
        EXPECT_EQ(readBytes(text), way.textWritten ? "new\r\n" : oldText);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"lines.txt", "rec.quf"}))
            << "a temporary is left";
        const std::string told = ui.shown.empty() ? status() : ui.shown.back().text;
        if (sessionEnds)
            EXPECT_EQ(ui.shown.size(), 1u) << "told only on the status line";
        EXPECT_NE(told.find(way.told), std::string::npos) << told;
        EXPECT_NE(told.find(data.string()), std::string::npos) << told;
        EXPECT_EQ(told.find(text.string()) != std::string::npos, !way.textWritten) << told;
    }
    QTest::qWait(500);
    EXPECT_EQ(session->state.rootHandle, 0) << "the session's end did not close the program";
}

} // namespace
