// The Ruxa driver's live streams (continuous status, real-time frames), the
// simulated unit, and the discovery of units on the network.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <cmath>
#include <cstring>

#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/module_services.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/ruxa_driver.h"
#include "vbrt/number_format.h"

namespace testcontrol {

namespace {

constexpr int32_t kStatusChange = 0, kPlotData = 1, kRunStopped = 3;

inline uint32_t BigEndianWord(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline float AsFloat(uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t a = 0;;) {
        std::size_t tab = line.find('\t', a);
        fields.push_back(line.substr(a, tab == std::string::npos ? tab : tab - a));
        if (tab == std::string::npos)
            return fields;
        a = tab + 1;
    }
}

} // namespace

std::string frmRUXA::ChannelList(int16_t mode) {
    std::string names;
    width_ = 0;
    for (const auto& chan : node_.RTChans()->items())
        if (chan->StreamSelected(mode)) {
            names += (width_ ? "," : "") + chan->ChanName;
            ++width_;
        }
    return (mode == 0 ? "ChannelMap=" : "channels=") + names;
}

bool frmRUXA::AnySelected(int16_t mode) const {
    for (const auto& chan : node_.RTChans()->items())
        if (chan->StreamSelected(mode))
            return true;
    return false;
}

// Continuous status.

bool frmRUXA::StatusStreamRuns() const {
    return node_.Simulation ? statusTimer_ && statusTimer_->isActive() : !ws_[2].SocketClosed();
}

bool frmRUXA::StartStatusStream() {
    if (node_.Simulation) {
        if (!statusTimer_) {
            statusTimer_ = std::make_unique<QTimer>();
            QObject::connect(statusTimer_.get(), &QTimer::timeout, [this] { StatusTick(); });
        }
        statusTimer_->start(1000);
        return true;
    }
    if (StatusStreamRuns())
        return true;
    ws_[2].Mode = "ContinuousStatus";
    statusKeys_.clear();
    return modWinsock::StartRequest(ws_[2], TestServerURL("/teststatus?Format=Tab"));
}

void frmRUXA::StopStatusStream() {
    if (statusTimer_)
        statusTimer_->stop();
    if (!node_.Simulation)
        modWinsock::Close(ws_[2]);
}

bool frmRUXA::StartContinuousStatus() {
    StartStatusStream();
    continuousRequested_ = true;
    return StatusStreamRuns();
}

void frmRUXA::StopContinuousStatus() {
    StopStatusStream();
    continuousRequested_ = false;
}

int32_t frmRUXA::ProcessStatusBytes(std::span<const uint8_t> bytes) {
    // Every complete line of this arrival is handled, not one per arrival,
    // so status lines never queue up behind a slow stream.
    std::size_t used = 0;
    for (;;) {
        const uint8_t* begin = bytes.data() + used;
        const uint8_t* end = bytes.data() + bytes.size();
        const uint8_t* crlf = nullptr;
        for (const uint8_t* p = begin; p + 1 < end; ++p)
            if (p[0] == '\r' && p[1] == '\n') {
                crlf = p;
                break;
            }
        if (!crlf)
            return int32_t(used);
        std::string line(begin, crlf);
        used += line.size() + 2;
        if (line.compare(0, 4, "Test") == 0) {
            statusKeys_ = SplitTabs(line);
            continue;
        }
        if (statusKeys_.empty())
            continue; // a value line before the header cannot be read
        std::vector<std::string> values = SplitTabs(line);
        std::string text;
        for (std::size_t i = 0; i < values.size() && i < statusKeys_.size(); ++i)
            text += statusKeys_[i] + "=" + values[i] + "\r\n";
        if (text.empty())
            continue;
        ParseStatus(text);
        node_.RaiseDataAvailable(runStopped_ ? kRunStopped : kStatusChange, 0);
    }
}

// Real-time frames.

void frmRUXA::SetRealtimeFormat(int kind, int32_t periodMs, int32_t width) {
    kind_ = kind;
    periodMs_ = periodMs;
    width_ = width;
    consecutive_ = 0;
    rtTargets_.clear();
    for (const auto& chan : node_.RTChans()->items())
        if (chan->StreamSelected(0))
            rtTargets_.push_back(chan);
}

bool frmRUXA::StartRealtimeStream() {
    if (streaming_)
        return false;
    if (node_.ScanRate <= 0) {
        host().MessageBox("The scan rate of " + node_.IP + " must be above 0 to stream live data.");
        return false;
    }
    for (const auto& chan : node_.RTChans()->items())
        chan->ResetLiveData();
    int kind = RuxaConfig().MaxMinStream ? 3 : 1;
    ws_[3].Mode = "Stream";
    ws_[3].Timeout = RuxaConfig().TimeoutMs;
    std::string path = std::string(kind == 1 ? "/realtime?Headers=0&Binary=1&Rate="
                                             : "/realtime?Headers=0&MinMax=1&Binary=1&Rate=") +
                       vb::formatGeneral(node_.ScanRate) + "&" + ChannelList(0);
    SetRealtimeFormat(kind, int32_t(std::nearbyint(1000.0 / node_.ScanRate)), width_);
    if (width_ > 0) {
        if (node_.Simulation) {
            simStreaming_ = true;
            simPhase_ = 0;
            if (!scanTimer_) {
                scanTimer_ = std::make_unique<QTimer>();
                QObject::connect(scanTimer_.get(), &QTimer::timeout, [this] { ScanTick(); });
            }
            scanTimer_->start(10);
        } else {
            lastPath_ = path;
            if (!modWinsock::StartRequest(ws_[3], TestServerURL(path)) && ws_[3].TimedOut)
                host().MessageBox(path);
        }
    }
    streaming_ = true;
    return true;
}

void frmRUXA::StopRealtimeStream() {
    if (!streaming_)
        return;
    if (node_.Simulation) {
        simStreaming_ = false;
        if (scanTimer_)
            scanTimer_->stop();
    } else {
        modWinsock::Close(ws_[3]);
    }
    modWinsock::WaitWithEvents(250);
    streaming_ = false;
}

int32_t frmRUXA::ProcessBytes(std::span<const uint8_t> bytes) {
    const std::size_t record = std::size_t(width_) * (kind_ == 3 ? 12 : 4);
    if (record == 0)
        return 0;
    std::size_t offset = 0;
    bool lastHadData = false;
    for (; offset + record <= bytes.size(); offset += record) {
        DecodeFrame(bytes.data() + offset);
        lastHadData = consecutive_ > 0;
    }
    if (offset > 0 && lastHadData)
        node_.RaiseDataAvailable(kPlotData, 0);
    return int32_t(offset);
}

void frmRUXA::DecodeFrame(const uint8_t* p) {
    ++recordsDecoded_;
    const int32_t words = width_ * (kind_ == 3 ? 3 : 1);
    for (int32_t w = 0; w < words; ++w) {
        uint32_t word = BigEndianWord(p + 4 * w);
        if (word == 0xFFFFFFFFu || word == 0xFFC00000u) {
            consecutive_ = 0; // a sentinel: no data, the record clock restarts
            return;
        }
    }
    if (consecutive_ == 0)
        baseTime_ = lastRecordTime_;
    double time = baseTime_ + double(consecutive_) * periodMs_ * 0.001;
    lastRecordTime_ = time;
    const std::size_t n = std::min<std::size_t>(rtTargets_.size(), std::size_t(width_));
    for (std::size_t i = 0; i < n; ++i) {
        if (kind_ == 3) {
            const uint8_t* q = p + 12 * i;
            rtTargets_[i]->AddXYPair(0, AsFloat(BigEndianWord(q)), time,
                                     AsFloat(BigEndianWord(q + 4)), AsFloat(BigEndianWord(q + 8)));
        } else {
            float v = AsFloat(BigEndianWord(p + 4 * i));
            rtTargets_[i]->AddXYPair(0, v, time, v, v);
        }
    }
    ++consecutive_;
}

bool frmRUXA::StartStream() {
    // A stream the unit closed ends streaming, so it can be started again.
    if (streaming_ && !node_.Simulation && AnySelected(0) && ws_[3].SocketClosed())
        streaming_ = false;
    if (streaming_)
        return false;
    // The Quv data stream (Mode 1) needs a live Quv reader this build lacks.
    if (AnySelected(0))
        return StartRealtimeStream();
    streaming_ = true;
    return true;
}

void frmRUXA::StopStream() {
    if (AnySelected(0))
        StopRealtimeStream();
    streaming_ = false;
}

bool frmRUXA::Streaming() {
    return node_.Simulation ? simStreaming_ : !ws_[3].SocketClosed();
}

// Simulated unit.

void frmRUXA::StatusTick() {
    if (runStarted_ || runPreview_)
        simRunTime_ += 1;
    lastReply_ = SimulatedStatus();
    ParseStatus(lastReply_);
    node_.RaiseDataAvailable(kStatusChange, 0);
}

void frmRUXA::ScanTick() {
    double t = node_.Owner ? node_.Owner->Module.TimeSinceBase(host()) : 0;
    float s = float(std::sin(simPhase_ * 0.1570795));
    simPhase_ = (simPhase_ + 1) % 40;
    if (!runStarted_ && !runPreview_)
        return;
    for (const auto& chan : node_.RTChans()->items())
        if (chan->StreamSelected(0)) {
            float v = (chan->FSMax - chan->FSMin) * 0.25f * s + (chan->FSMax + chan->FSMin) * 0.5f;
            chan->AddXYPair(0, v, t * 0.001, v, v);
        }
    node_.RaiseDataAvailable(kPlotData, 0);
}

// Discovery.

std::string DiscoverRuxas(const std::string& localIP, std::vector<DiscoveredUnit>& found,
                          const std::string& target, int port, int localPort, int quietMs,
                          int deadlineMs) {
    found.clear();
    QUdpSocket socket;
    QHostAddress local(QString::fromStdString(localIP));
    if (local.isNull())
        return "Not a local address: " + localIP;
    if (!socket.bind(local, quint16(localPort),
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return socket.errorString().toStdString();
    QByteArray ask("GET /serial");
    for (int i = 0; i < 4; ++i)
        if (socket.writeDatagram(ask, QHostAddress(QString::fromStdString(target)), quint16(port)) <
            0)
            return socket.errorString().toStdString();
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    while (quiet.elapsed() < quietMs && clock.elapsed() < deadlineMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
        loop.exec();
        while (socket.hasPendingDatagrams()) {
            QNetworkDatagram d = socket.receiveDatagram();
            quiet.restart();
            std::string text = d.data().toStdString();
            if (text.compare(0, 5, "QDNTW") != 0 && text.compare(0, 5, "QHNTW") != 0)
                continue;
            QHostAddress from = d.senderAddress();
            bool ok = false;
            quint32 v4 = from.toIPv4Address(&ok);
            std::string address =
                ok ? QHostAddress(v4).toString().toStdString() : from.toString().toStdString();
            bool known = false;
            for (const auto& u : found)
                known = known || u.address == address;
            if (!known)
                found.push_back({address, text});
        }
    }
    return "";
}

} // namespace testcontrol
