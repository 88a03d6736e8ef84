// Stopping a script that does not end by itself, on the main window
// (offscreen) over a real session and script engine: the Script Player's
// Stop, Ctrl+Break and the editor's End end it while it runs, the windows
// meanwhile take no other command, and the program is usable afterwards.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "an_playback.h"
#include "analysis/analysis_collection.h"
#include "analysis/type_registry.h"
#include "main_window_fixture.h"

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
    void registerClasses() override {
        static const bool registered = [] {
            scripting::registerScriptingClasses(automation::typeLibrary());
            return true;
        }();
        (void)registered;
    }
    void installWindows() override {
        scripting::ui::registerScriptPlayer(*session->app, window.mdiArea());
    }
    void TearDown() override {
        session->app->Analyses->Clear();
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
    QWidget* end = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QToolBar* bar : top->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->text() == "&End")
                    end = bar->widgetForAction(action);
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
    ide.IdeVisible(false);
}

} // namespace
