// The Ruxa driver noticing that its unit is gone. A unit that is switched
// off, crashes or drops off the network while it previews or records closes
// (or breaks) its status and live streams; nothing else would tell, since
// the streams have no time-out. A stream that ended is not proof on its own,
// so the driver asks the unit for its status once: no answer is the loss.
#include <QTimer>

#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ruxa_driver.h"

namespace testcontrol {

void frmRUXA::StreamEnded(SocketRequest& request) {
    const bool stream = &request == &ws_[2] || &request == &ws_[3] || &request == &ws_[4];
    if (!stream || node_.Simulation || lost_ || !(runStarted_ || runPreview_))
        return;
    // Not inside the socket's own event: the status request waits on events.
    if (!lossCheck_) {
        lossCheck_ = std::make_unique<QTimer>();
        lossCheck_->setSingleShot(true);
        QObject::connect(lossCheck_.get(), &QTimer::timeout, [this] { CheckUnitAnswers(); });
    }
    lossCheck_->start(0);
}

void frmRUXA::CheckUnitAnswers() {
    if (checkingLoss_ || lost_ || !(runStarted_ || runPreview_))
        return;
    // A request record of its own, without an owner: its failure is this
    // check's answer, not a message, and the records of commands in progress
    // stay untouched.
    checkingLoss_ = true;
    probe_.Timeout = TimeoutSetting();
    const std::string reply = modWinsock::GetText(probe_, TestServerURL("/teststatus"));
    checkingLoss_ = false;
    if (reply.empty())
        UnitLost();
}

void frmRUXA::UnitLost() {
    const bool recording = runStarted_;
    const int32_t run = RunNumber_;
    lost_ = true;
    status_ = -1;
    testInitialized_ = runStarted_ = runPreview_ = false;
    StopStatusStream();
    modWinsock::Close(ws_[3]);
    modWinsock::Close(ws_[4]);
    FreeQuvStream();
    streaming_ = false;

    std::string text = "The connection to " + UnitName() + " was lost ";
    if (recording)
        text += "while it recorded run " + std::to_string(run) +
                ".\r\nThe run was not stopped from here: what the unit recorded stays on it. "
                "Once the unit answers again, Status shows whether it still records, and "
                "Transfer uploads the run.";
    else
        text += "during a preview.\r\nNo run was being recorded.";
    text += "\r\nThe live displays were stopped; the unit shows Offline.";
    if (node_.Owner)
        node_.Owner->UnitLost(node_, text);
}

} // namespace testcontrol
