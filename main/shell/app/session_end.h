// The ends of a desktop session that reach the program as signals: a logout
// or a service stop (SIGTERM), a terminal or ssh link gone (SIGHUP), Ctrl+C
// (SIGINT). Each becomes the main window's close request, run by the event
// loop and never inside the handler. Further signals while that request is
// under way are part of it (a session manager sends SIGTERM and SIGHUP at
// once), except a second Ctrl+C, and any signal once the close has kept the
// user waiting for its patience: these end the program at once. A pipe
// whose reader is gone (SIGPIPE) and a write past the file size limit
// (SIGXFSZ) end nothing: the write fails (EPIPE, EFBIG) and its writer says
// so. A lost display ends the program inside Qt, which calls exit(); the
// workspace is saved just before, and the scripts' files closed. A stopped
// program that is continued (SIGCONT) is told so in the event loop.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace shell::ui {

class SessionEndSignals : public QObject {
  public:
    // `onEnd` runs in the event loop with the signal's number.
    explicit SessionEndSignals(std::function<void(int signal)> onEnd,
                               std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~SessionEndSignals() override;
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

    // The close request was refused and the program goes on: the next
    // signal asks again instead of ending the program at once.
    void rearm();

  private:
    void readSignals();
    std::function<void(int)> onEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// While one lives, a stopped program that is continued (SIGCONT: a stop by
// another process or Ctrl+Z, then fg) runs `onResume` in the event loop.
class ResumeSignal : public QObject {
  public:
    explicit ResumeSignal(std::function<void()> onResume);
    ~ResumeSignal() override;
    ResumeSignal(const ResumeSignal&) = delete;
    ResumeSignal& operator=(const ResumeSignal&) = delete;

  private:
    std::function<void()> onResume_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// From the program's first write to its last (the first start's copies, the
// workspace at the end): SIGPIPE and SIGXFSZ make the write fail instead of
// ending the program.
void KeepWritesFromEndingTheProgram();

// While one lives, the display lost runs `save`, once, before Qt ends the
// program (exit code 1).
class SaveAtDisplayLoss {
  public:
    explicit SaveAtDisplayLoss(std::function<void()> save);
    ~SaveAtDisplayLoss();
    SaveAtDisplayLoss(const SaveAtDisplayLoss&) = delete;
    SaveAtDisplayLoss& operator=(const SaveAtDisplayLoss&) = delete;
};

// True after the display was lost: nothing may wait for it any more.
bool displayLost();

} // namespace shell::ui
