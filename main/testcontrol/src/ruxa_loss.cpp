// The Ruxa driver noticing that its unit is gone. A unit that is switched
// off, crashes or drops off the network while it previews or records closes
// (or breaks) its status and live streams, or only falls silent: a pulled
// cable closes nothing for many minutes, since the streams have no time-out.
// So the driver watches the streams of a running unit: one that ended, or
// that brought nothing for several of the unit's status lines, is followed by
// a status request of its own; no answer is the loss. Until the unit answers
// again it is asked every few seconds, and its answer resumes the status
// stream as a status request does.
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ruxa_driver.h"

namespace testcontrol {

namespace {

// A running unit sends a status line a second.
constexpr int32_t kStatusLineMs = 1000;
// Silence of this many lines or real-time records is no longer a pause.
constexpr int32_t kMissedLines = 5;
// How often the watch looks (and reads the answer to its status request),
// and asks a silent unit again.
constexpr int kWatchMs = 250;
constexpr int64_t kAskAgainMs = 2000;

std::string Seconds(int32_t ms) {
    return std::to_string((ms + 999) / 1000) + " s";
}

} // namespace

int32_t frmRUXA::SilenceBoundMs(int stream) const {
    const int32_t lines = kMissedLines * kStatusLineMs;
    return stream == 3 ? std::max(lines, kMissedLines * periodMs_) : lines;
}

bool frmRUXA::RecordingWhenLastHeard() const {
    return status_ == -1 && previousStatus_ == 3 && !node_.Simulation;
}

std::string frmRUXA::Concern() const {
    if (stopUnconfirmed_)
        return status_ == -1 ? "stop not confirmed, no answer" : "stop not confirmed";
    if (lost_ || unanswered_)
        return "no answer";
    if (silent_)
        return "nothing received for " + Seconds(SilenceBoundMs(silentStream_));
    return "";
}

bool frmRUXA::CommandWaits() const {
    // A command held up by a warning of this driver waits on the user, not on
    // the unit: meanwhile the unit is asked as when no command runs.
    const bool commandRuns = node_.Owner && node_.Owner->CommandsRunning > 0;
    return requesting_ > 0 || (commandRuns && telling_ == 0);
}

void frmRUXA::Heard(int stream) {
    heard_[std::size_t(stream)].start();
}

void frmRUXA::Watch() {
    if (node_.Simulation)
        return;
    if (!watch_) {
        watch_ = std::make_unique<QTimer>();
        QObject::connect(watch_.get(), &QTimer::timeout, [this] { WatchTick(); });
    }
    if (!watch_->isActive())
        watch_->start(kWatchMs);
}

void frmRUXA::WatchTick() {
    if (node_.Simulation) {
        watch_->stop();
        return;
    }
    if (CommandWaits())
        return; // a command waits on the unit now: its answer tells first
    if (checkingLoss_) {
        ReadUnitAnswer();
        return;
    }
    if (Unsure()) {
        if (!sinceAsked_.isValid() || sinceAsked_.elapsed() >= kAskAgainMs)
            CheckUnitAnswers();
        return;
    }
    if (!Running()) {
        watch_->stop();
        return;
    }
    for (int stream : {2, 3}) {
        const SocketRequest& r = ws_[std::size_t(stream)];
        const QElapsedTimer& heard = heard_[std::size_t(stream)];
        if (r.SocketClosed() || !heard.isValid() || heard.elapsed() <= SilenceBoundMs(stream))
            continue;
        // Bytes that wait to be read came while the program itself was held
        // up: the unit was not silent.
        if (r.Socket->bytesAvailable() > 0)
            continue;
        // Said at once; the check that follows may wait for its time-out.
        silent_ = true;
        silentStream_ = stream;
        node_.RaiseDataAvailable(fcStatusChange, 0);
        if (!checkingLoss_)
            CheckUnitAnswers();
        return;
    }
}

void frmRUXA::StreamEnded(SocketRequest& request) {
    const bool stream = &request == &ws_[2] || &request == &ws_[3] || &request == &ws_[4];
    if (!stream || node_.Simulation || lost_ || !(runStarted_ || runPreview_))
        return;
    CheckUnitAnswers();
}

void frmRUXA::CheckUnitAnswers() {
    if (checkingLoss_ || node_.Simulation || (!Unsure() && !Running()))
        return;
    // A request record of its own, without an owner: its failure is this
    // check's answer, not a message, and the records of commands in progress
    // stay untouched. Nothing waits for it: the watch reads its answer, so
    // the unit may be asked for minutes without holding anything up, and
    // the driver may go meanwhile.
    checkingLoss_ = true;
    probeRequests_ = requestsMade_;
    probe_.Quiet = true;
    probe_.State = 0;
    modWinsock::OpenRequest(probe_, TestServerURL("/teststatus"));
    sinceAsked_.start();
    Watch();
}

void frmRUXA::ReadUnitAnswer() {
    const bool ended = probe_.State != 0 || probe_.Failed;
    // An answer that waits to be read is read first (the program itself may
    // have been held up beyond the time-out).
    const bool waiting = probe_.Socket && probe_.Socket->bytesAvailable() > 0;
    if (!ended && (waiting || sinceAsked_.elapsed() < TimeoutSetting()))
        return;
    std::string reply;
    if (probe_.State == 1 && probe_.HeadersDone && probe_.StatusCode == 200)
        reply.assign(probe_.Buffer.begin(), probe_.Buffer.end());
    modWinsock::Close(probe_);
    checkingLoss_ = false;
    sinceAsked_.start();
    // A command asked the unit meanwhile: what it learnt is newer.
    if (probeRequests_ != requestsMade_)
        return;
    // A unit that answers after a stream of its own ended is left as it is.
    if (!reply.empty()) {
        if (Unsure())
            UnitAnswers(reply);
        return;
    }
    // A stop not confirmed was told as such and keeps what the unit last
    // confirmed.
    if (!lost_ && !stopUnconfirmed_)
        UnitLost();
}

void frmRUXA::UnitAnswers(const std::string& reply) {
    const int stuck = silentStream_;
    const bool wasLost = lost_, stopWasUnconfirmed = stopUnconfirmed_;
    lastReply_ = reply;
    ParseStatus(reply);
    // The status stream goes on as a status request starts it; a stream
    // that fell silent while the unit answered is asked for anew.
    if (Running() || continuousRequested_) {
        modWinsock::Close(ws_[2]);
        StartStatusStream();
    }
    if (stuck == 3 && !ws_[3].SocketClosed() && !realtimeURL_.empty()) {
        modWinsock::Close(ws_[3]);
        Heard(3);
        modWinsock::StartRequest(ws_[3], realtimeURL_);
    }
    node_.RaiseDataAvailable(fcStatusChange, 0);
    // A run that ended while the unit was out of reach is processed as the
    // status stream reports it.
    if (runStopped_ && !stopWasUnconfirmed)
        node_.RaiseDataAvailable(fcRunStopped, 0);
    Answered(wasLost, stopWasUnconfirmed);
}

void frmRUXA::Answered(bool wasLost, bool stopWasUnconfirmed) {
    if (resendingStop_)
        return; // SendStopAgain reads its own answer
    if (stopWasUnconfirmed && stopUnconfirmed_) {
        // Still running: the stop given while the unit was out of reach did
        // not reach it.
        SendStopAgain();
        return;
    }
    if (stopWasUnconfirmed) {
        // It ended meanwhile, by the stop that was not confirmed or by itself.
        if (runStopped_) {
            node_.RaiseDataAvailable(fcRunStopped, 0);
            Tell("Run " + std::to_string(RunNumber_) + " has ended: " + UnitName() +
                 " answers again and no longer records.\r\nThe run is processed now.");
        }
        return;
    }
    if (wasLost && Running() && node_.Owner)
        node_.Owner->UnitBack(node_);
}

void frmRUXA::SendStopAgain() {
    const bool recording = runStarted_;
    const int32_t run = RunNumber_;
    resendingStop_ = true;
    const std::string reply = RequestText("/teststop?ForceNetwork=1");
    if (!continuousRequested_)
        StopStatusStream();
    TestStatus(vb::Variant::missing());
    resendingStop_ = false;
    if (!reply.empty())
        lastReply_ = reply;
    if (stopUnconfirmed_) {
        // No answer again, or it still runs: sent again at its next answer.
        node_.RaiseDataAvailable(fcStatusChange, 0);
        return;
    }
    node_.RaiseDataAvailable(fcStatusChange, 0);
    if (recording && runStopped_)
        node_.RaiseDataAvailable(fcRunStopped, 0);
    Tell(std::string(recording ? "Run " + std::to_string(run) : "The preview") + " of " +
         UnitName() +
         " was still running when the unit answered again: the stop given while "
         "it was out of reach had not reached it.\r\nThe stop was sent again and the unit "
         "stopped" +
         (recording ? "; the run is processed now." : "."));
}

void frmRUXA::DropStreams() {
    StopStatusStream();
    modWinsock::Close(ws_[3]);
    modWinsock::Close(ws_[4]);
    FreeQuvStream();
    streaming_ = false;
}

void frmRUXA::UnitLost() {
    const bool recording = runStarted_;
    const int32_t run = RunNumber_;
    lost_ = true;
    silent_ = unanswered_ = false;
    silentStream_ = 0;
    status_ = -1;
    testInitialized_ = runStarted_ = runPreview_ = false;
    DropStreams();
    Watch();

    std::string text = "The connection to " + UnitName() + " was lost ";
    if (recording)
        text += "while it recorded run " + std::to_string(run) +
                ".\r\nThe run was not stopped from here: what the unit recorded stays on it. "
                "The unit is asked every few seconds: once it answers again, the panel shows "
                "whether it still records and the live displays go on. F7 stops the run "
                "meanwhile: the stop is sent once the unit answers.";
    else
        text += "during a preview.\r\nNo run was being recorded.";
    text += "\r\nThe live displays were stopped; the unit shows Offline.";
    if (node_.Owner)
        node_.Owner->UnitLost(node_);
    Tell(text);
}

void frmRUXA::Tell(const std::string& text) {
    // The box waits for the user once the code that met the loss has
    // returned, and never inside a request of this driver (which it would
    // hold up): meanwhile the watch goes on asking the unit, and a stop of
    // the run waits for its answer, not for the box.
    if (!watch_) {
        host().WarningBox(text);
        return;
    }
    QTimer::singleShot(requesting_ > 0 ? 100 : 0, watch_.get(), [this, text] {
        if (requesting_ > 0)
            return Tell(text);
        ++telling_;
        host().WarningBox(text);
        --telling_;
    });
}

void frmRUXA::StopUnconfirmedTold(int16_t confirmed) {
    // A run that may go on is not processed until the unit reports its end;
    // the stop is sent again once the unit answers.
    DropStreams();
    Watch();
    if (std::exchange(stopUnconfirmed_, true))
        return; // told at the first stop
    node_.RaiseDataAvailable(fcStatusChange, 0);
    std::string text = confirmed == 3 ? "The stop of run " + std::to_string(RunNumber_)
                                      : std::string("The stop of the preview");
    text += " was not confirmed by " + UnitName() + ": it does not answer";
    text += confirmed == 3 ? ", and it may still record." : ".";
    text += "\r\nThe unit is asked every few seconds; once it answers, the stop is sent again "
            "if it still runs. The live displays were stopped.";
    if (confirmed == 3)
        text += "\r\nThe run is processed once the unit reports its end.";
    if (node_.Owner)
        node_.Owner->UnitLost(node_);
    Tell(text);
}

} // namespace testcontrol
