// Closing the main window while a script runs, through the program on an X
// server with a window manager (run by with_window_manager.sh): Alt+F4,
// which the window manager turns into the window's close, during a Script
// Player run, a macro editor run and a windowed start script (/S). The
// close is refused: the window stays, the status line says why and what
// ends the script, and the script goes on to its end by itself. The
// player's Stop and the editor's End then end it and name the file it did
// not write; the session's end (SIGTERM) during an editor run ends it and
// names the file on standard error.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "an_playback.h"
#include "analysis/analysis_collection.h"
#include "long_recording.h"
#include "main_window.h"
#include "program.h"
#include "program_driver.h"
#include "shell/application.h"
#include "shell/script_host.h"

namespace {

namespace fs = std::filesystem;
using program_driver::WaitUntil;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The whole screen, as the user sees it, when TZ_SCREENSHOT_DIR names a folder.
void screenPicture(const char* name) {
    const QByteArray dir = qgetenv("TZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + name);
}

// A script that rewrites `out`, says it runs (the file "ready"), waits for
// the file "go" and then ends whole, noting so in "after.txt".
struct WaitingScript {
    fs::path folder, script, out, ready, go, after;
    WaitingScript(const fs::path& home, const std::string& name)
        : folder(home / "files"), script(home / name), out(folder / "out.txt"),
          ready(home / "ready"), go(home / "go"), after(folder / "after.txt") {
        fs::create_directories(folder);
        writeFile(script, "Sub Main()\r\n"
                          "    Open \"" +
                              out.string() +
                              "\" For Output As #1\r\n"
                              "    Print #1, \"new\"\r\n"
                              "    Open \"" +
                              ready.string() +
                              "\" For Output As #2\r\n"
                              "    Close #2\r\n"
                              "    Do While Dir(\"" +
                              go.string() +
                              "\") = \"\"\r\n"
                              "        Application.Sleep 50\r\n"
                              "    Loop\r\n"
                              "    Close #1\r\n"
                              "    Open \"" +
                              after.string() +
                              "\" For Output As #3\r\n"
                              "    Close #3\r\n"
                              "End Sub\r\n");
    }
    // Before each run: the old text, no marks.
    void reset() const {
        writeFile(out, "old\r\n");
        for (const fs::path& mark : {ready, go, after})
            fs::remove(mark);
    }
    bool endedWhole() const { return fs::exists(after) && readFile(out) == "new\r\n"; }
    bool leftAsItWas() const { return !fs::exists(after) && readFile(out) == "old\r\n"; }
};

// Runs `whileRunning` from the events the script lets run, once it says it
// runs; the script's run itself goes on meanwhile, so nothing here waits.
void whenRunning(const fs::path& ready, std::function<void()> whileRunning) {
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, ready, whileRunning] {
        if (!fs::exists(ready))
            return;
        poll->stop();
        poll->deleteLater();
        whileRunning();
    });
    poll->start();
}

// Alt+F4 through the X server on the main window: the window manager turns
// it into the window's close, as the user's close box.
void altF4(shell::ui::MainWindow& window) {
    QProcess xdotool;
    xdotool.start("xdotool", {"windowactivate", "--sync", QString::number(window.winId()), "key",
                              "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// The window in front, as the user's click on it makes it, with the keyboard.
void activate(QWidget& window) {
    QProcess xdotool;
    xdotool.start("xdotool", {"windowactivate", "--sync", QString::number(window.winId())});
    ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }, 5000));
}

std::string statusLine(shell::ui::MainWindow& window) {
    return window.statusStrip()->statusBox()->text().toStdString();
}

// The user's close, refused while the script runs: the words on the status
// line (read whole there), once the close had its one retry; the window
// still shown and the script still running.
std::string closeRefused(shell::ui::MainWindow& window, const char* picture) {
    altF4(window);
    EXPECT_TRUE(WaitUntil(
        [&] { return statusLine(window).find("stays open") != std::string::npos; }, 10000))
        << statusLine(window);
    QTest::qWait(300);
    screenPicture(picture);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.session()->state.closing);
    EXPECT_TRUE(window.scriptHost->scriptRunning()) << "the close ended the script";
    EXPECT_TRUE(window.statusStrip()->showsWhole(statusLine(window)));
    return statusLine(window);
}

// Run once for each QApplication the program makes: what a test asked to do
// while start-up still runs (a start script).
std::function<void()> duringStartUp;
void armDuringStartUp() {
    if (duringStartUp)
        std::exchange(duringStartUp, nullptr)();
}

// Starts the program on `args` and runs `steps` once start-up has ended;
// answers the program's exit code.
int runTazmero(std::vector<QByteArray> args,
               const std::function<void(shell::ui::MainWindow&)>& steps) {
    static const bool registered = [] {
        qAddPreRoutine(armDuringStartUp);
        return true;
    }();
    (void)registered;
    return program_driver::RunProgram(std::move(args), [&](shell::ui::MainWindow& window) {
        QTimer::singleShot(0, &window, [&] {
            // Unless the steps ended it already.
            struct CloseAtEnd {
                shell::ui::MainWindow& window;
                ~CloseAtEnd() {
                    if (!window.session()->state.closing)
                        window.close();
                }
            } closeAtEnd{window};
            ASSERT_TRUE(WaitUntil(
                [&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                10000));
            steps(window);
        });
    });
}

scripting::ui::anPlayback* openPlayer(shell::ui::MainWindow& window) {
    window.DispatchToolCommand("Playback");
    QApplication::processEvents();
    for (const auto& a : window.session()->app->Analyses->members())
        if (a->AnalysisType() == "Playback")
            return dynamic_cast<scripting::ui::anPlayback*>(a->Dialog());
    return nullptr;
}

// What the program told of a stop: its box where one came, else its status line.
std::string toldOfStop(shell::ui::MainWindow& window, const std::vector<std::string>& boxes) {
    return boxes.empty() ? statusLine(window) : boxes.back();
}

TEST(CloseDuringScript, FromThePlayerAndTheEditorTheScriptGoesOnUntilItEndsOrIsStopped) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString();
    const WaitingScript player(home, "played.bas"), editor(home, "edited.bas"),
        filtered(home, "filtered.bas");
    // Rewrites the text file, then filters a long recording into a result.
    const fs::path recording = home / "long.wav", result = filtered.folder / "filtered.quf";
    shell_test::writeWav(recording, 4'000'000, 1000);
    const std::string filterScript =
        "Sub Main()\r\n"
        "    Dim f As New Filter\r\n"
        "    f.FilterType = fltButterworth: f.PassType = fltLowPass\r\n"
        "    f.Order = 4: f.Cutoff1 = 0.2: f.ZeroPhase = True\r\n"
        "    f.Channels.AddFile \"" +
        recording.string() +
        "\"\r\n"
        "    f.Output = \"" +
        result.string() +
        "\"\r\n"
        "    Open \"" +
        filtered.out.string() +
        "\" For Output As #1\r\n"
        "    Print #1, \"new\"\r\n"
        "    Open \"" +
        filtered.ready.string() +
        "\" For Output As #2\r\n"
        "    Close #2\r\n"
        "    f.Run\r\n"
        "    Close #1\r\n"
        "    Open \"" +
        filtered.after.string() +
        "\" For Output As #3\r\n"
        "    Close #3\r\n"
        "End Sub\r\n";
    std::string stderrText;
    const int rc = runTazmero({}, [&](shell::ui::MainWindow& window) {
        program_driver::ModalAnswers answers;
        std::vector<std::string> boxes;
        answers.acceptMessages(boxes);
        scripting::ui::anPlayback* shown = openPlayer(window);
        ASSERT_TRUE(shown);
        auto& form = *shown->form();
        auto play = [&] {
            shown->player().TypeScript(player.script.string());
            form.CurrentScript->setEditText(QString::fromStdString(shown->player().CurrentScript));
            QTest::mouseClick(form.Analyze, Qt::LeftButton);
        };
        const std::string fromThePlayer = "Tazmero stays open while played.bas runs: Ctrl+Break, "
                                          "or Stop in the Script Player, ends the script.";
        {
            SCOPED_TRACE("the Script Player's script, which ends by itself");
            player.reset();
            std::string told;
            whenRunning(player.ready, [&] {
                told = closeRefused(window, "close_refused_player.png");
                writeFile(player.go, "");
            });
            play();
            EXPECT_EQ(told, fromThePlayer);
            EXPECT_TRUE(player.endedWhole());
            QTest::qWait(300);
            EXPECT_TRUE(window.isVisible()) << "the close came back after the script";
            EXPECT_EQ(statusLine(window), "");
        }
        {
            SCOPED_TRACE("the Script Player's script, stopped by its Stop");
            player.reset();
            boxes.clear();
            std::string told;
            whenRunning(player.ready, [&] {
                told = closeRefused(window, "close_refused_player_stop.png");
                QTest::mouseClick(form.Analyze, Qt::LeftButton); // it reads "Stop"
            });
            play();
            EXPECT_EQ(told, fromThePlayer);
            EXPECT_TRUE(player.leftAsItWas());
            const std::string stopped = toldOfStop(window, boxes);
            EXPECT_NE(stopped.find("Stopped played.bas before its end"), std::string::npos)
                << stopped;
            EXPECT_NE(stopped.find("not written: " + player.out.string()), std::string::npos)
                << stopped;
            EXPECT_TRUE(window.isVisible());
        }
        QWidget* code = program_driver::MacroEditorOn(window, editor.script);
        ASSERT_TRUE(code);
        QWidget* end = program_driver::MacroEditorsEnd();
        ASSERT_TRUE(end);
        const std::string fromTheEditor = "Tazmero stays open while edited.bas runs: End in the "
                                          "macro editor or Ctrl+Break ends the script.";
        {
            SCOPED_TRACE("the editor's script, which ends by itself");
            editor.reset();
            std::string told;
            whenRunning(editor.ready, [&] {
                told = closeRefused(window, "close_refused_editor.png");
                writeFile(editor.go, "");
            });
            activate(*code->window());
            QTest::keyClick(code, Qt::Key_F5);
            EXPECT_EQ(told, fromTheEditor);
            EXPECT_TRUE(editor.endedWhole());
            QTest::qWait(300);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(statusLine(window), "");
        }
        {
            SCOPED_TRACE("the editor's script, stopped by the editor's End");
            editor.reset();
            boxes.clear();
            std::string told;
            whenRunning(editor.ready, [&] {
                told = closeRefused(window, "close_refused_editor_end.png");
                QTest::mouseClick(end, Qt::LeftButton);
            });
            activate(*code->window());
            QTest::keyClick(code, Qt::Key_F5);
            EXPECT_EQ(told, fromTheEditor);
            EXPECT_TRUE(editor.leftAsItWas());
            const std::string stopped = toldOfStop(window, boxes);
            EXPECT_NE(stopped.find("Stopped edited.bas before its end"), std::string::npos)
                << stopped;
            EXPECT_NE(stopped.find("not written: " + editor.out.string()), std::string::npos)
                << stopped;
            EXPECT_TRUE(window.isVisible());
        }
        {
            // The script's Filter works on a long recording when the session
            // ends: it is cancelled, and its result is named with the file
            // the script was writing.
            SCOPED_TRACE("the editor's Filter when the session ends");
            writeFile(filtered.script, filterScript);
            ASSERT_TRUE(window.scriptHost->ide().OpenFile(filtered.script.string()));
            filtered.reset();
            writeFile(result, "an earlier result\r\n");
            // SIGTERM as the Filter reports its progress, as a logout comes.
            bool running = false;
            const QMetaObject::Connection watch = QObject::connect(
                window.callbackBox(), &QLineEdit::textChanged, [&](const QString& text) {
                    if (!running && text.contains("Type=PROGRESS") && fs::exists(filtered.ready)) {
                        running = true;
                        ::kill(::getpid(), SIGTERM);
                    }
                });
            activate(*code->window());
            ::testing::internal::CaptureStderr();
            QTest::keyClick(code, Qt::Key_F5);
            EXPECT_TRUE(WaitUntil([&] { return window.session()->state.closing; }, 10000));
            stderrText = ::testing::internal::GetCapturedStderr();
            QObject::disconnect(watch);
            EXPECT_TRUE(running) << "the Filter reported no progress";
            EXPECT_TRUE(filtered.leftAsItWas());
            EXPECT_EQ(readFile(result), "an earlier result\r\n");
        }
        EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_NE(stderrText.find("Stopped filtered.bas before its end"), std::string::npos)
        << stderrText;
    EXPECT_NE(stderrText.find("not written: " + filtered.out.string()), std::string::npos)
        << stderrText;
    EXPECT_NE(stderrText.find(result.string()), std::string::npos) << stderrText;
}

// The files in `folder`, by name.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The script: it rewrites out.txt and sleeps two minutes, so that
// every way of stopping it lands in its last statement (or, with `close`,
// before a Close it never reaches). With `sleep` short it ends by itself.
// Around the text file it rewrites two recordings through a collection of
// Main's own, one begun before the text file was opened and one after.
void writeSleepingScript(const fs::path& script, const fs::path& out,
                         const std::vector<fs::path>& recordings, const fs::path& ready, int sleep,
                         bool close) {
    auto record = [&](int i) {
        const std::string n = std::to_string(i);
        return "    Set c = cc.Item(" + n + ")\r\n    c.ChanName = \"Rec" + n +
               "\"\r\n    c.SampleRate = 100\r\n    c.NewWriteHeader \"" +
               recordings[std::size_t(i - 1)].string() +
               "\", whWrite\r\n    c.PutDoubleBuffer v, 100\r\n";
    };
    writeFile(script, "Sub Main()\r\n"
                      "    Dim cc As New ChannelsCollection, c As Object, v(0 To 99) As Double\r\n"
                      "    cc.Init\r\n"
                      "    cc.AddNew \"TIMHIS\", 2\r\n"
                      "    cc.AddNew \"TIMHIS\", 2\r\n"
                      "    v(7) = 7\r\n" +
                          record(1) +
                          "    Open \"" +
                          out.string() +
                          "\" For Output As #1\r\n"
                          "    Print #1, \"new text\"\r\n" +
                          record(2) +
                          "    Open \"" +
                          ready.string() +
                          "\" For Output As #2\r\n"
                          "    Close #2\r\n"
                          "    Application.Sleep " +
                          std::to_string(sleep) + "\r\n" + (close ? "    Close #1\r\n" : "") +
                          "End Sub\r\n");
}

// Sends the program (this process) `toSend`, one right after the other, once
// `ready` is there and the script has gone on into its sleep.
std::thread signalWhenReady(const fs::path& ready, std::vector<int> toSend) {
    return std::thread([ready, toSend] {
        for (int i = 0; i < 3000 && !fs::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int signal : toSend)
            ::kill(::getpid(), signal);
    });
}

// Each way a run can be stopped, quiet (/Q /S /X) and with windows (the
// Script Player): the text file and the two recordings the script rewrote
// keep their old bytes, nothing is left beside them, and each is named (on
// standard error, or where the windows tell of a stop); a script that ends
// by itself without Close writes them all at its end.
TEST(CloseDuringScript, AStoppedScriptsFileKeepsItsOldContentHoweverItWasStopped) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString(), folder = home / "files",
                   out = folder / "out.txt", ready = home / "ready", script = home / "s.bas";
    const std::vector<fs::path> recordings = {folder / "a.quf", folder / "b.quf"};
    fs::create_directories(folder);
    const std::string oldText = "old text\r\n", newText = "new text\r\n";
    const std::string oldRecording = "the old recording";
    enum class Stop { TERM, HUP, INT, TERM_HUP, CtrlBreak, PlayersStop, None };
    struct Row {
        const char* name;
        Stop stop;
        bool quiet;
    } rows[] = {
        {"quiet, SIGTERM", Stop::TERM, true},
        {"quiet, SIGHUP", Stop::HUP, true},
        {"quiet, SIGINT", Stop::INT, true},
        {"quiet, SIGTERM and SIGHUP", Stop::TERM_HUP, true},
        {"quiet, ends by itself", Stop::None, true},
        {"windowed, SIGTERM", Stop::TERM, false},
        {"windowed, SIGHUP", Stop::HUP, false},
        {"windowed, SIGINT", Stop::INT, false},
        {"windowed, SIGTERM and SIGHUP", Stop::TERM_HUP, false},
        {"windowed, Ctrl+Break", Stop::CtrlBreak, false},
        {"windowed, the Script Player's Stop", Stop::PlayersStop, false},
        {"windowed, ends by itself", Stop::None, false},
    };
    auto signalsOf = [](Stop stop) {
        switch (stop) {
        case Stop::TERM:
            return std::vector<int>{SIGTERM};
        case Stop::HUP:
            return std::vector<int>{SIGHUP};
        case Stop::INT:
            return std::vector<int>{SIGINT};
        case Stop::TERM_HUP:
            return std::vector<int>{SIGTERM, SIGHUP};
        default:
            return std::vector<int>{};
        }
    };
    for (const Row& row : rows)
        for (const bool close : {false, true}) {
            if (row.stop == Stop::None && close)
                continue;
            SCOPED_TRACE(std::string(row.name) + (close ? ", with Close" : ", without Close"));
            writeFile(out, oldText);
            for (const fs::path& recording : recordings)
                writeFile(recording, oldRecording);
            fs::remove(ready);
            writeSleepingScript(script, out, recordings, ready,
                                row.stop == Stop::None ? 100 : 120000, close);
            const std::vector<int> toSend = signalsOf(row.stop);
            const bool stopped = row.stop != Stop::None;
            std::string told, writtenAtRunEnd;
            ::testing::internal::CaptureStderr();
            int rc = 0;
            if (row.quiet) {
                std::thread sender = signalWhenReady(ready, toSend);
                rc = program_driver::RunProgram(
                    {"/Q", QByteArray("/S") + script.string().c_str(), "/X"}, {});
                sender.join();
            } else {
                rc = runTazmero({}, [&](shell::ui::MainWindow& window) {
                    program_driver::ModalAnswers answers;
                    std::vector<std::string> boxes;
                    answers.acceptMessages(boxes);
                    scripting::ui::anPlayback* shown = openPlayer(window);
                    ASSERT_TRUE(shown);
                    auto& form = *shown->form();
                    shown->player().TypeScript(script.string());
                    form.CurrentScript->setEditText(
                        QString::fromStdString(shown->player().CurrentScript));
                    whenRunning(ready, [&] {
                        QTest::qWait(300); // into the sleep
                        switch (row.stop) {
                        case Stop::PlayersStop:
                            QTest::mouseClick(form.Analyze, Qt::LeftButton); // it reads "Stop"
                            break;
                        case Stop::CtrlBreak: {
                            activate(window);
                            QProcess xdotool;
                            xdotool.start("xdotool", {"key", "--clearmodifiers", "ctrl+Break"});
                            WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; },
                                      10000);
                            break;
                        }
                        default:
                            for (int signal : toSend)
                                ::kill(::getpid(), signal);
                        }
                    });
                    QTest::mouseClick(form.Analyze, Qt::LeftButton);
                    // What the run left, before the program ends.
                    writtenAtRunEnd = readFile(out);
                    if (row.stop == Stop::PlayersStop || row.stop == Stop::CtrlBreak)
                        told = toldOfStop(window, boxes);
                    EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
                });
            }
            const std::string errors = ::testing::internal::GetCapturedStderr();
            if (told.empty())
                told = errors;
            EXPECT_EQ(readFile(out), stopped ? oldText : newText);
            if (!row.quiet)
                EXPECT_EQ(writtenAtRunEnd, stopped ? oldText : newText)
                    << "the run's end did not settle its file";
            for (const fs::path& recording : recordings)
                EXPECT_EQ(readFile(recording) == oldRecording, stopped) << recording;
            EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.quf", "b.quf", "out.txt"}))
                << "something was left beside the files";
            if (stopped) {
                EXPECT_NE(told.find("Stopped s.bas before its end"), std::string::npos) << told;
                EXPECT_NE(told.find("not written: "), std::string::npos) << told;
                for (const fs::path& file : {out, recordings[0], recordings[1]})
                    EXPECT_NE(told.find(file.string()), std::string::npos) << told;
            } else {
                EXPECT_EQ(told.find("not written"), std::string::npos) << told;
            }
            // A quiet run stopped ends with a failure code; the windows' end
            // after a stopped Script Player run is the user's normal end.
            EXPECT_EQ(rc, row.quiet && stopped ? 1 : 0);
        }
}

// A click of the pointer through the X server at `where` (global), as the
// user's: Qt's modality applies to it, as it does not to a click sent to a
// widget.
void clickAt(QPoint where) {
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", "--sync", QString::number(where.x()),
                              QString::number(where.y()), "click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// Keys through the X server to the window that has the keyboard.
void keyThroughX(const char* keys) {
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "--clearmodifiers", keys});
    ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
}

// The middle of an MDI window's close box on the screen, as its style draws it.
QPoint closeBoxOf(QMdiSubWindow& frame) {
    QStyleOptionTitleBar title;
    title.initFrom(&frame);
    title.subControls = QStyle::SC_All;
    title.titleBarFlags = frame.windowFlags();
    title.titleBarState = int(frame.windowState());
    const int border =
        frame.isMaximized() ? 0 : frame.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth,
                                                             nullptr, &frame);
    const int height = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, &frame);
    title.rect = QRect(border, border, frame.width() - 2 * border, height);
    const QRect box = frame.style()->subControlRect(QStyle::CC_TitleBar, &title,
                                                    QStyle::SC_TitleBarCloseButton, &frame);
    return frame.mapToGlobal(box.center());
}

// A script that shows MsgBox "x" in an endless loop, from the Script
// Player: while its box is up, the Player's Stop, its close box (real
// clicks, which the box must not hold back) and Ctrl+Break in the box each
// ask for the stop; the box stays for its answer, and the script ends when
// it closes: no second box comes.
TEST(CloseDuringScript, AScriptInAMessageBoxLoopEndsWhenItsBoxClosesAfterAStop) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString(), script = home / "msgloop.bas";
    writeFile(script, "Sub Main()\r\n    Do\r\n        MsgBox \"x\"\r\n    Loop\r\nEnd Sub\r\n");
    const int rc = runTazmero({}, [&](shell::ui::MainWindow& window) {
        struct Row {
            const char* name;
            std::function<void(scripting::ui::anPlayback&)> stop;
            bool closesPlayer;
        } rows[] = {
            {"Ctrl+Break in the box", [](scripting::ui::anPlayback&) { keyThroughX("ctrl+Break"); },
             false},
            {"the Script Player's Stop",
             [](scripting::ui::anPlayback& player) {
                 QPushButton& stop = *player.form()->Analyze;
                 EXPECT_EQ(stop.text().toStdString(), "&Stop");
                 clickAt(stop.mapToGlobal(stop.rect().center()));
             },
             false},
            {"the Script Player's close box",
             [](scripting::ui::anPlayback& player) {
                 auto* frame = qobject_cast<QMdiSubWindow*>(player.window());
                 ASSERT_TRUE(frame);
                 clickAt(closeBoxOf(*frame));
             },
             true},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            scripting::ui::anPlayback* shown = openPlayer(window);
            ASSERT_TRUE(shown);
            auto& form = *shown->form();
            shown->player().TypeScript(script.string());
            form.CurrentScript->setEditText(QString::fromStdString(shown->player().CurrentScript));
            // Each box of the script as it comes up: the first is stopped and
            // then answered with Enter; a later one means the stop was lost,
            // and the engine is stopped from here so that the test ends.
            int boxes = 0;
            QPointer<QWidget> last;
            QTimer watch;
            watch.setInterval(50);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || box == last || !box->isVisible() || box->text() != "x")
                    return;
                last = box;
                if (++boxes > 1) {
                    window.scriptHost->ide().engine().requestStop();
                    box->accept();
                    return;
                }
                watch.stop();
                QTest::qWait(300);
                row.stop(*shown);
                QTest::qWait(300);
                EXPECT_TRUE(box->isVisible()) << "the stop took the box's answer";
                activate(*box);
                keyThroughX("Return");
                watch.start();
            });
            watch.start();
            QTest::mouseClick(form.Analyze, Qt::LeftButton);
            watch.stop();
            EXPECT_EQ(boxes, 1) << "the script went on after its box closed";
            EXPECT_NE(statusLine(window).find("Stopped msgloop.bas before its end"),
                      std::string::npos)
                << statusLine(window);
            if (row.closesPlayer) {
                window.tickPendingClose();
                bool playerLeft = false;
                for (const auto& a : window.session()->app->Analyses->members())
                    playerLeft |= a->AnalysisType() == "Playback";
                EXPECT_FALSE(playerLeft) << "the close box did not close the player after the run";
            } else {
                EXPECT_EQ(form.Analyze->text().toStdString(), "&Run");
            }
        }
    });
    EXPECT_EQ(rc, 0);
}

TEST(CloseDuringScript, AWindowedStartScriptGoesOnAndTheProgramStaysAfterIt) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString();
    const WaitingScript start(home, "start.bas");
    start.reset();
    std::string told;
    duringStartUp = [&] {
        whenRunning(start.ready, [&] {
            QWidget* main = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<shell::ui::MainWindow*>(top))
                    main = window;
            ASSERT_TRUE(main);
            auto& window = *static_cast<shell::ui::MainWindow*>(main);
            ASSERT_TRUE(WaitUntil(
                [&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                10000));
            told = closeRefused(window, "close_refused_start_script.png");
            writeFile(start.go, "");
        });
    };
    const int rc = runTazmero({QByteArray("/S") + start.script.string().c_str()},
                              [&](shell::ui::MainWindow& window) {
                                  EXPECT_TRUE(start.endedWhole());
                                  QTest::qWait(300);
                                  EXPECT_TRUE(window.isVisible());
                                  EXPECT_EQ(statusLine(window), "");
                              });
    duringStartUp = nullptr;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(told, "Tazmero stays open while start.bas runs: Ctrl+Break ends the script.");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
