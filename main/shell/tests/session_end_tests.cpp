// The signals that end a session: which of them, in which order and after
// how long, end the program at once instead of joining the close under way.
// Each sequence runs in a child process, which a signal may end.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "session_end.h"

namespace {

using namespace std::chrono_literals;

struct Step {
    int signal = 0;                        // 0: none
    std::chrono::milliseconds pause = 0ms; // before the signal
    bool rearm = false;                    // the close was refused first
    bool ended = false;                    // the program's close has run and its watcher gone
};

// Runs the steps under a close whose patience is 300 ms; 0 when the child
// came through them, else the signal that ended it.
int endOf(const std::vector<Step>& steps) {
    const pid_t child = ::fork();
    if (child == 0) {
        int closes = 0;
        std::optional<shell::ui::SessionEndSignals> ends;
        ends.emplace([&closes](int) { ++closes; }, 300ms);
        for (const Step& step : steps) {
            std::this_thread::sleep_for(step.pause);
            if (step.rearm)
                ends->rearm();
            if (step.ended) {
                QCoreApplication::processEvents();
                ends.reset();
            }
            if (step.signal)
                ::raise(step.signal);
        }
        // One close request reaches the event loop, however many signals
        // joined it (more only after a refusal).
        if (ends)
            QCoreApplication::processEvents();
        ::_exit(closes >= 1 || steps.front().signal == 0 ? 0 : 90);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return WIFEXITED(status) ? (WEXITSTATUS(status) == 0 ? 0 : 1000 + WEXITSTATUS(status)) : -1;
}

TEST(SessionEndSignals, OnlyARepeatedCtrlCOrASignalPastThePatienceEndsAtOnce) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int end; // 0: the close goes on
    } cases[] = {
        {"SIGTERM and SIGHUP at once", {{SIGTERM}, {SIGHUP}}, 0},
        {"SIGHUP and SIGTERM at once", {{SIGHUP}, {SIGTERM}}, 0},
        {"SIGTERM twice", {{SIGTERM}, {SIGTERM, 50ms}}, 0},
        {"SIGTERM, then Ctrl+C once", {{SIGTERM}, {SIGINT, 50ms}}, 0},
        {"Ctrl+C twice", {{SIGINT}, {SIGINT, 50ms}}, SIGINT},
        {"SIGTERM, then Ctrl+C twice", {{SIGTERM}, {SIGINT}, {SIGINT}}, SIGINT},
        {"SIGHUP past the patience", {{SIGTERM}, {SIGHUP, 400ms}}, SIGHUP},
        {"SIGTERM past the patience", {{SIGHUP}, {SIGTERM, 400ms}}, SIGTERM},
        {"a new close after a refusal", {{SIGINT}, {0, 400ms, true}, {SIGINT}}, 0},
        // The program's last moments after the close, its watcher gone: a
        // signal that joins the close is still part of it; without a close
        // under way, a signal ends the program as it ends any.
        {"SIGHUP as the program ends for SIGTERM", {{SIGTERM}, {SIGHUP, 50ms, false, true}}, 0},
        {"SIGHUP as the program ends on its own", {{0}, {SIGHUP, 0ms, false, true}}, SIGHUP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endOf(c.steps), c.end) << c.what;
}

} // namespace
