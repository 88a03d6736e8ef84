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

#include "quv/quv.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/module_services.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/ruxa_driver.h"
#include "vbrt/number_format.h"

namespace testcontrol {

namespace {

constexpr int32_t kStatusChange = 0, kPlotData = 1, kRunStopped = 3;
constexpr std::size_t kMaxStatusLine = 64 * 1024;

// Big-endian 32-bit words to native floats, as one loop the compiler
// vectorises (a byte shuffle per vector of words; AVX2 where the processor
// has it).
__attribute__((target_clones("avx2", "default"))) void
SwapWords(const uint8_t* __restrict in, std::size_t count, float* __restrict out) {
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t w;
        // memcpy is used because the words may start at any byte address. The bytes 3F 80 00 00
        // come out as 1.0f.
        std::memcpy(&w, in + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(out + i, &w, 4);
    }
}

// Whether any of the n big-endian words at p is a no-data marker
// (FF FF FF FF or FF C0 00 00), compared as the bytes lie.
__attribute__((target_clones("avx2", "default"))) bool AnySentinel(const uint8_t* p,
                                                                   std::size_t n) {
    constexpr uint32_t kAllOnes = 0xFFFFFFFFu, kQuietNaN = 0x0000C0FFu; // as little-endian loads
    uint32_t any = 0;
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, p + 4 * i, 4);
        // Results are gathered without an early exit, so the loop can be vectorised. The words are
        // compared as integers because both markers are NaN as floats, and NaN equals nothing, not
        // even itself.
        any |= uint32_t(w == kAllOnes) | uint32_t(w == kQuietNaN);
    }
    return any != 0;
}

// Empty fields are kept, so that values stay under their keys: a line with two tabs in a row gives
// an empty field between them, and an empty line gives one empty field.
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

// Besides building the request parameter, this sets width_ to the number of selected channels.
// With channels A and B selected, mode 0 gives "ChannelMap=A,B" and a width of 2. A call for the
// other mode overwrites the width, so callers must take care of the order.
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
    // A simulated unit has no socket, so its running timer counts as the stream.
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
    // A stream that is already open is kept, so repeated calls do not send a second request.
    if (StatusStreamRuns())
        return true;
    ws_[2].Mode = "ContinuousStatus";
    // The wait for the stream's header is bounded like any request of the
    // unit (once the header is in, the stream has no time-out).
    ws_[2].Timeout = TimeoutSetting();
    // Value lines are skipped until the new header arrives, so they are never paired with the keys
    // of an earlier stream.
    statusKeys_.clear();
    Heard(2);
    Watch();
    return modWinsock::StartRequest(ws_[2], TestServerURL("/teststatus?Format=Tab"));
}

void frmRUXA::StopStatusStream() {
    // The timer is stopped in either mode, because the node may have left simulation while it was
    // running.
    if (statusTimer_)
        statusTimer_->stop();
    if (!node_.Simulation)
        modWinsock::Close(ws_[2]);
}

bool frmRUXA::StartContinuousStatus() {
    StartStatusStream();
    // The request is remembered even if the start failed. StopStatusStream leaves the mark set,
    // and StopContinuousStatus clears it.
    continuousRequested_ = true;
    return StatusStreamRuns();
}

void frmRUXA::StopContinuousStatus() {
    StopStatusStream();
    continuousRequested_ = false;
}

// Returns how many bytes were used. The start of an unfinished line is not counted, so the caller
// must offer it again with the bytes that follow.
int32_t frmRUXA::ProcessStatusBytes(std::span<const uint8_t> bytes) {
    Heard(2);
    // Every complete line of this arrival is handled, not one per arrival,
    // so status lines never queue up behind a slow stream.
    std::size_t used = 0;
    for (;;) {
        const uint8_t* begin = bytes.data() + used;
        const uint8_t* end = bytes.data() + bytes.size();
        const uint8_t* crlf = nullptr;
        // Both bytes of the line end must be present. A carriage return that is the last byte of
        // an arrival waits for its line feed in the next one.
        for (const uint8_t* p = begin; p + 1 < end; ++p)
            if (p[0] == '\r' && p[1] == '\n') {
                crlf = p;
                break;
            }
        if (!crlf) {
            // A unit that never ends its line must not fill the memory: a
            // line longer than any status line is dropped.
            if (std::size_t(end - begin) > kMaxStatusLine)
                return int32_t(bytes.size());
            return int32_t(used);
        }
        std::string line(begin, crlf);
        used += line.size() + 2;
        // A line that begins with "Test" is taken as a header wherever it comes in the stream, and
        // its names replace the earlier ones.
        if (line.compare(0, 4, "Test") == 0) {
            statusKeys_ = SplitTabs(line);
            continue;
        }
        if (statusKeys_.empty())
            continue; // a value line before the header cannot be read
        std::vector<std::string> values = SplitTabs(line);
        std::string text;
        // Keys and values are paired by position, and the shorter list sets the end. Keys "TestA",
        // "B" with values "1", "2" give the lines "TestA=1" and "B=2".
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
    int kind = MaxMinSetting() ? 3 : 1;
    ws_[3].Mode = "Stream";
    ws_[3].Timeout = TimeoutSetting();
    std::string path = std::string(kind == 1 ? "/realtime?Headers=0&Binary=1&Rate="
                                             : "/realtime?Headers=0&MinMax=1&Binary=1&Rate=") +
                       vb::formatGeneral(node_.ScanRate) + "&" + ChannelList(0);
    // This must follow the building of the path, because ChannelList has just set width_. A scan
    // rate of 50 gives a period of 20 ms, and a rate of 3 gives 333 ms after rounding.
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
            realtimeURL_ = TestServerURL(path);
            Heard(3);
            Watch();
            if (!modWinsock::StartRequest(ws_[3], realtimeURL_) && ws_[3].TimedOut)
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
    // streaming_ stays true during this wait, so an event handled in it cannot start the stream
    // again before the old one is done.
    modWinsock::WaitWithEvents(250);
    streaming_ = false;
}

int32_t frmRUXA::ProcessBytes(std::span<const uint8_t> bytes) {
    Heard(3);
    // A record holds one word per channel, or three with MinMax. Four channels of kind 3 make 12
    // words or 48 bytes, so an arrival of 100 bytes yields two records, the method returns 96, and
    // 4 bytes are left for the next call.
    const std::size_t words = std::size_t(width_) * (kind_ == 3 ? 3 : 1);
    const std::size_t record = words * 4;
    if (record == 0)
        return 0;
    const std::size_t records = bytes.size() / record;
    if (records == 0)
        return 0;
    // Every whole record of the arrival is converted at once: one byte-swap
    // loop over all words (vectorised), then each channel's values go into
    // its ring as one block per run of data records.
    decoded_.resize(records * words);
    sentinel_.resize(records);
    times_.resize(records);
    SwapWords(bytes.data(), records * words, decoded_.data());
    // One marker anywhere in a record makes the whole record count as no data, for all its
    // channels.
    for (std::size_t r = 0; r < records; ++r)
        sentinel_[r] = AnySentinel(bytes.data() + r * record, words);
    recordsDecoded_ += int64_t(records);
    for (std::size_t r = 0; r < records;) {
        if (sentinel_[r]) {
            consecutive_ = 0; // no data: the record clock restarts
            ++r;
            continue;
        }
        // Finds the run of data records from r up to the next marker record and gives each its
        // time.
        std::size_t end = r;
        for (; end < records && !sentinel_[end]; ++end) {
            if (consecutive_ == 0)
                baseTime_ = lastRecordTime_;
            // The time is counted from the base and not added up record by record, so rounding
            // errors do not grow. With a base of 1.5 s and a period of 20 ms the records get 1.5,
            // 1.52 and 1.54. The first record after a restart takes the last record's time as its
            // base.
            times_[end] = baseTime_ + double(consecutive_) * periodMs_ * 0.001;
            lastRecordTime_ = times_[end];
            ++consecutive_;
        }
        const std::size_t n = std::min<std::size_t>(rtTargets_.size(), std::size_t(width_));
        const float* first = decoded_.data() + r * words;
        // The channels' state is fetched a few channels ahead of its use.
        constexpr std::size_t kAhead = 3;
        for (std::size_t i = 0; i < std::min(n, kAhead); ++i)
            rtTargets_[i]->PrefetchLive();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                rtTargets_[i + kAhead]->PrefetchLive();
            // The values stay interleaved: a channel's block starts at its own column, and the
            // step from one record to the next is the record's full word count. With kind 3 the
            // third channel starts at word 6.
            rtTargets_[i]->AddXYBlock(0, int32_t(end - r), times_.data() + r,
                                      first + i * (kind_ == 3 ? 3 : 1), std::ptrdiff_t(words),
                                      kind_ == 3);
        }
        r = end;
    }
    // One event covers the whole arrival, however many runs it held, and it is raised only if the
    // newest record carries data.
    if (!sentinel_[records - 1])
        node_.RaiseDataAvailable(kPlotData, 0);
    return int32_t(records * record);
}

bool frmRUXA::StartStream() {
    // A unit that closed its streams ended streaming (see PeerClosed).
    if (streaming_)
        return false;
    // The Quv list is built first, so the real-time width is the one kept.
    if (AnySelected(1))
        StartQuvStream();
    if (AnySelected(0))
        StartRealtimeStream();
    // Needed when only Quv channels are selected, because StartQuvStream does not set the mark
    // itself.
    streaming_ = true;
    return true;
}

// The current selection decides which streams are stopped, so it must still be the one they were
// started with.
void frmRUXA::StopStream() {
    if (AnySelected(0))
        StopRealtimeStream();
    if (AnySelected(1))
        StopQuvStream();
    streaming_ = false;
}

bool frmRUXA::Streaming() {
    bool realtime = node_.Simulation ? simStreaming_ : !ws_[3].SocketClosed();
    return realtime || !ws_[4].SocketClosed();
}

void frmRUXA::PeerClosed(SocketRequest& request) {
    // The library's handles are freed at once, but streaming_ is cleared only when both sockets
    // are closed, so one stream can end while the other goes on.
    if (&request == &ws_[4])
        FreeQuvStream();
    // A stream the unit closed ends streaming, so StartStream works again.
    if ((&request == &ws_[3] || &request == &ws_[4]) && ws_[3].SocketClosed() &&
        ws_[4].SocketClosed() && !simStreaming_)
        streaming_ = false;
    StreamEnded(request);
}

// Quv data stream.

int32_t frmRUXA::KeepQuvHandle(void* handle) {
    if (!handle)
        return 0;
    for (std::size_t i = 0; i < quvHandles_.size(); ++i)
        if (!quvHandles_[i]) {
            quvHandles_[i] = handle;
            return int32_t(i + 1);
        }
    quvHandles_.push_back(handle);
    return int32_t(quvHandles_.size());
}

void* frmRUXA::QuvHandle(int32_t value) const {
    return value > 0 && std::size_t(value) <= quvHandles_.size()
               ? quvHandles_[std::size_t(value - 1)]
               : nullptr;
}

// Counts the context, the stream and each kept handle. A running stream with one matched channel
// holds 4: context, stream, channel and spigot.
int32_t frmRUXA::QuvHandlesHeld() const {
    int32_t n = (quvStream_ ? 1 : 0) + (quvContext_ ? 1 : 0);
    for (void* h : quvHandles_)
        n += h ? 1 : 0;
    return n;
}

void frmRUXA::FreeQuvChannel(FCChan& chan) {
    if (!chan.StreamSelected(1))
        return;
    // The spigot is released before the channel it was attached to. Clearing the place in the list
    // lets the number be used again and keeps FreeQuvStream from releasing the handle twice.
    for (int32_t value : {chan.QuvSpigot(), chan.QuvChannel()})
        if (void* h = QuvHandle(value)) {
            quv_release(static_cast<quv_handle>(h));
            quvHandles_[std::size_t(value - 1)] = nullptr;
        }
    chan.setQuvSpigot(0);
    chan.setQuvChannel(0);
}

void frmRUXA::FreeQuvStream() {
    for (const auto& chan : node_.RTChans()->items())
        FreeQuvChannel(*chan);
    // Handles of channels no longer selected go too: nothing is left behind.
    for (void*& h : quvHandles_)
        if (h) {
            quv_release(static_cast<quv_handle>(h));
            h = nullptr;
        }
    // The stream goes after its channels and spigots, and the context goes last, because the
    // stream was made from it. Both pointers are then cleared, so the method can be called again
    // without harm to a later stream.
    if (quvStream_)
        quv_release(static_cast<quv_handle>(quvStream_));
    if (quvContext_)
        quv_context_done(static_cast<quv_handle>(quvContext_));
    quvStream_ = quvContext_ = nullptr;
}

void frmRUXA::StartQuvStream() {
    if (!ws_[4].SocketClosed())
        return;
    FreeQuvStream(); // what a stream the unit closed left
    // Context and stream must exist before the request starts, because ProcessQuvBytes throws
    // bytes away while there is no stream.
    quvContext_ = quv_context_new();
    quvStream_ = quv_stream_new(static_cast<quv_handle>(quvContext_));
    if (ChartClear)
        ChartClear();
    nextQuvId_ = 0;
    ws_[4].Mode = "QuvStream";
    ws_[4].Timeout = TimeoutSetting();
    std::string path = "/-/test/_DEFAULT_/data/stream.quv?" + ChannelList(1);
    lastPath_ = path;
    modWinsock::StartRequest(ws_[4], WebServerURL(path));
}

void frmRUXA::StopQuvStream() {
    if (ws_[4].SocketClosed())
        return;
    modWinsock::Close(ws_[4]);
    modWinsock::WaitWithEvents(250);
    // Freed only after the wait, so an arrival handled during it still finds a valid stream.
    FreeQuvStream();
}

// Reports every byte as used on all paths: the library keeps unfinished data itself, so no byte
// may be offered to it twice.
int32_t frmRUXA::ProcessQuvBytes(std::span<const uint8_t> bytes) {
    if (!quvStream_)
        return int32_t(bytes.size()); // no stream to read them (it ended)
    quv_handle stream = static_cast<quv_handle>(quvStream_);
    if (!quv_add_stream_data(stream, bytes.data(), int32_t(bytes.size()))) {
        // A damaged stream never becomes readable: offering its bytes again
        // would only grow the buffer. The stream ends with the reason.
        std::string reason = quv_context_last_error(static_cast<quv_handle>(quvContext_));
        // The reason has already been copied, because FreeQuvStream ends the context it came from.
        // Closing and freeing come before the message, so nothing is fed to the damaged stream
        // while the box is open.
        modWinsock::Close(ws_[4]);
        FreeQuvStream();
        host().MessageBox("The Quv data stream of " + node_.IP + " cannot be read: " + reason);
        return int32_t(bytes.size());
    }
    const auto& chans = node_.RTChans()->items();
    // Channels appear in the stream as their data arrives. nextQuvId_ keeps its value between
    // calls, so each id is taken up once, and the first id not yet present ends the loop until a
    // later arrival.
    while (quv_handle channel = quv_get_channel(stream, nextQuvId_)) {
        std::string name = quv_get_name(channel);
        bool matched = false;
        for (const auto& chan : chans)
            if (chan->StreamSelected(1) && chan->ChanName == name) {
                // If the stream brings a second channel of the same name, the handles of the first
                // are released before the new ones take their place.
                FreeQuvChannel(*chan);
                chan->setQuvChannel(KeepQuvHandle(channel));
                chan->setQuvSpigot(KeepQuvHandle(quv_attach_spigot(channel)));
                if (LiveView && ChartClear)
                    ChartClear();
                matched = true;
                break;
            }
        if (!matched)
            quv_release(channel);
        ++nextQuvId_;
    }
    for (std::size_t d = 0; d < chans.size(); ++d) {
        FCChan& chan = *chans[d];
        if (!chan.StreamSelected(1))
            continue;
        quv_handle spigot = static_cast<quv_handle>(QuvHandle(chan.QuvSpigot()));
        if (!spigot)
            continue;
        while (quv_handle out = quv_spigot_get(spigot)) {
            uint32_t rows = quv_output_get_num_rows(out);
            const double* x = quv_output_get_float64(out, 0);
            const double* y = quv_output_get_float64(out, 1);
            if (!x || !y)
                continue;
            if (LiveView) {
                if (ChartPoints)
                    ChartPoints(x, y, rows);
                continue;
            }
            // The points are copied, so the channel's buffer does not depend on memory that
            // belongs to the library.
            chan.PushQuvBuffer(
                {std::vector<double>(x, x + rows), std::vector<double>(y, y + rows)});
            // The index is the channel's place plus 1, because real-time frames raise the same
            // kind of event with 0.
            node_.RaiseDataAvailable(kPlotData, int16_t(d + 1));
        }
    }
    return int32_t(bytes.size());
}

// Simulated unit.

void frmRUXA::StatusTick() {
    // The status timer ticks once a second, so this counts seconds of a run or preview and stands
    // still while the status stream is stopped.
    if (runStarted_ || runPreview_)
        simRunTime_ += 1;
    lastReply_ = SimulatedStatus();
    ParseStatus(lastReply_);
    node_.RaiseDataAvailable(kStatusChange, 0);
}

void frmRUXA::ScanTick() {
    double t = node_.Owner ? node_.Owner->Module.TimeSinceBase(host()) : 0;
    // Forty steps of 0.1570795 make one full turn of the sine, which is 400 ms with the 10 ms
    // timer. The phase moves on even when no run or preview is active, though no points are stored
    // then.
    float s = float(std::sin(simPhase_ * 0.1570795));
    simPhase_ = (simPhase_ + 1) % 40;
    if (!runStarted_ && !runPreview_)
        return;
    for (const auto& chan : node_.RTChans()->items())
        if (chan->StreamSelected(0)) {
            // The wave swings by a quarter of the full scale around its middle. A scale of 0 to 10
            // gives values from 2.5 to 7.5.
            float v = (chan->FSMax - chan->FSMin) * 0.25f * s + (chan->FSMax + chan->FSMin) * 0.5f;
            chan->AddXYPair(0, v, t * 0.001, v, v);
        }
    node_.RaiseDataAvailable(kPlotData, 0);
}

// Discovery.

std::string DiscoverRuxas(const std::string& localIP, std::vector<DiscoveredUnit>& found,
                          const std::string& target, int port, int localPort, int quietMs,
                          int deadlineMs) {
    // An empty return text means that the search could be carried out, even if no unit answered.
    // Errors are returned before any reply is read, so found is then empty.
    found.clear();
    QUdpSocket socket;
    QHostAddress local(QString::fromStdString(localIP));
    if (local.isNull())
        return "Not a local address: " + localIP;
    if (!socket.bind(local, quint16(localPort),
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return socket.errorString().toStdString();
    QByteArray ask("GET /serial");
    // UDP does not guarantee delivery, so the question is sent four times. The extra replies this
    // brings are filtered out by address below.
    for (int i = 0; i < 4; ++i)
        if (socket.writeDatagram(ask, QHostAddress(QString::fromStdString(target)), quint16(port)) <
            0)
            return socket.errorString().toStdString();
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    // The search ends after a silence of quietMs, or at deadlineMs at the latest. With 500 and
    // 3000, a last reply at 800 ms ends it at about 1300 ms. The deadline is needed because any
    // datagram restarts the silence, even one that is not from a unit.
    while (quiet.elapsed() < quietMs && clock.elapsed() < deadlineMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
        // Waits for data or 20 ms, whichever comes first. Other events of the program are handled
        // meanwhile, so callers must expect their own handlers to run during the search.
        loop.exec();
        while (socket.hasPendingDatagrams()) {
            QNetworkDatagram d = socket.receiveDatagram();
            quiet.restart();
            std::string text = d.data().toStdString();
            if (text.compare(0, 5, "QDNTW") != 0 && text.compare(0, 5, "QHNTW") != 0)
                continue;
            QHostAddress from = d.senderAddress();
            bool ok = false;
            // An IPv4 sender may be reported in IPv6-mapped form. Turning it back into plain IPv4
            // gives a unit one spelling, which the comparison below relies on.
            quint32 v4 = from.toIPv4Address(&ok);
            std::string address =
                ok ? QHostAddress(v4).toString().toStdString() : from.toString().toStdString();
            bool known = false;
            for (const auto& u : found)
                known = known || u.address == address;
            // Only the first reply from an address is kept, and its whole text, prefix included,
            // is stored as the serial.
            if (!known)
                found.push_back({address, text});
        }
    }
    return "";
}

} // namespace testcontrol
