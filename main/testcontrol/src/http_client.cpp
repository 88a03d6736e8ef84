#include "testcontrol/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

#include "testcontrol/neighbours.h"

namespace testcontrol {

namespace {

TestControlHost* host_ = nullptr;
std::function<bool(const std::string&)> releaseFile_;
std::vector<std::string> localIPs_;

bool StartsWithNoCase(const std::string& line, const char* prefix) {
    return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The leading number of a header value; false when there is none.
bool LeadingNumber(const std::string& text, double& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string AfterFirstBlank(const std::string& line) {
    std::size_t blank = line.find(' ');
    return blank == std::string::npos ? "" : line.substr(blank + 1);
}

void Fail(SocketRequest& r, const std::string& error) {
    r.Failed = true;
    if (r.Error.empty())
        r.Error = error;
    if (r.State == 0)
        r.State = -1;
}

void ParseHeader(SocketRequest& r) {
    static const uint8_t kEnd[] = {'\r', '\n', '\r', '\n'};
    auto at = std::search(r.Buffer.begin(), r.Buffer.end(), std::begin(kEnd), std::end(kEnd));
    if (at == r.Buffer.end()) {
        if (r.Buffer.size() > modWinsock::MaxHeaderBytes) {
            Fail(r, "The unit's reply header is longer than " +
                        std::to_string(modWinsock::MaxHeaderBytes) + " bytes.");
            modWinsock::Close(r);
        }
        return;
    }
    r.HeaderText.assign(r.Buffer.begin(), at);
    r.Buffer.erase(r.Buffer.begin(), at + 4);
    r.BytesReceived = double(r.Buffer.size());
    std::size_t start = 0;
    while (start <= r.HeaderText.size()) {
        std::size_t end = r.HeaderText.find("\r\n", start);
        std::string line = r.HeaderText.substr(start, end == std::string::npos ? end : end - start);
        // Header names compare without regard to case, as HTTP says.
        if (StartsWithNoCase(line, "Content-Length"))
            LeadingNumber(AfterFirstBlank(line), r.ContentLength);
        else if (StartsWithNoCase(line, "Location"))
            r.Location = AfterFirstBlank(line);
        else if (line.starts_with("HTTP/1.1") || line.starts_with("HTTP/1.0")) {
            std::string word = AfterFirstBlank(line);
            double code;
            if (LeadingNumber(word.substr(0, word.find(' ')), code))
                r.StatusCode = int32_t(code);
        }
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    r.HeadersDone = true;
}

void ReportTransfer(SocketRequest& r) {
    double percent = std::nearbyint(r.BytesReceived / (r.ContentLength / 100));
    std::string text = "Transferred " + std::to_string(int64_t(r.BytesReceived)) + " of " +
                       std::to_string(int64_t(r.ContentLength)) + " (" +
                       std::to_string(int64_t(percent)) + "%)";
    if (r.ContentLength > 100 && host_ &&
        !host_->UpdateProgressAsk(text, r.BytesReceived, r.ContentLength)) {
        modWinsock::Cancel(r);
        if (host_)
            host_->EndProgress();
    }
}

int32_t OfferToOwner(SocketRequest& r, std::span<const uint8_t> bytes) {
    if (!r.Owner)
        return 0;
    int32_t used = 0;
    try {
        if (r.Mode == "QuvStream")
            used = r.Owner->ProcessQuvBytes(bytes);
        else if (r.Mode == "Stream")
            used = r.Owner->ProcessBytes(bytes);
        else
            used = r.Owner->ProcessStatusBytes(bytes);
    } catch (...) {
        used = 0; // a failing callback consumed nothing
    }
    return std::clamp<int32_t>(used, 0, int32_t(bytes.size()));
}

void CloseFile(SocketRequest& r) {
    r.Download.reset();
    r.Writing = false;
}

void OnDataArrival(SocketRequest& r) {
    if (r.InArrival || !r.Socket)
        return;
    r.InArrival = true;
    QByteArray bytes = r.Socket->readAll();
    modWinsock::ProcessArrival(
        r, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                    std::size_t(bytes.size())));
    if (r.Mode == "QuvStream" || r.Mode == "Stream")
        QCoreApplication::processEvents();
    r.InArrival = false;
}

void EnsureSocket(SocketRequest& r) {
    if (r.Socket)
        return;
    r.Socket = new QTcpSocket();
    SocketRequest* rp = &r;
    QObject::connect(r.Socket, &QTcpSocket::connected, [rp] {
        std::string text = modWinsock::RequestText(*rp);
        rp->Socket->write(text.data(), qint64(text.size()));
    });
    QObject::connect(r.Socket, &QTcpSocket::readyRead, [rp] { OnDataArrival(*rp); });
    QObject::connect(r.Socket, &QTcpSocket::disconnected, [rp] {
        OnDataArrival(*rp); // bytes that came with the close
        modWinsock::OnClose(*rp);
    });
    QObject::connect(r.Socket, &QTcpSocket::errorOccurred, [rp](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            return; // the close itself is handled by OnClose
        Fail(*rp, rp->Socket->errorString().toStdString());
        if (rp->Owner)
            rp->Owner->SocketError(rp->Error);
    });
}

// Processes events until something happens on the socket or 20 ms pass.
void PumpRound(SocketRequest& r) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    if (r.Socket) {
        QObject::connect(r.Socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        QObject::connect(r.Socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        QObject::connect(r.Socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
    }
    loop.exec();
    // A socket does not announce arrivals while one of its announcements is
    // being handled; a request reopened from inside that handling (a stream
    // restarted by events the frames' handling let through) reads here.
    if (r.Socket && r.Socket->bytesAvailable() > 0)
        OnDataArrival(r);
}

std::string AbsoluteLocation(const SocketRequest& r) {
    if (r.Location.starts_with("/"))
        return "http://" + r.Host + ":" + std::to_string(r.Port) + r.Location;
    return r.Location;
}

enum class WaitKind { Text, Length, Start };
enum class WaitEnd { Header, Complete, Failed, TimedOut };

// The wait the three request operations share; redirects share one time-out.
WaitEnd Wait(SocketRequest& r, std::string url, WaitKind kind) {
    QElapsedTimer clock;
    clock.start();
    const int32_t limit = r.Timeout > 0 ? r.Timeout : modWinsock::DefaultBoundMs;
    const int64_t wholeSeconds = std::max<int64_t>(1, limit / 1000);
    int64_t shownSecond = -1;
    int redirects = 0;
    bool headerSeen = false;
    r.State = 0;
    modWinsock::OpenRequest(r, url);
    for (;;) {
        PumpRound(r);
        if (r.HeadersDone && !headerSeen) {
            headerSeen = true;
            if (r.StatusCode == 302) {
                modWinsock::Close(r);
                std::string next = AbsoluteLocation(r);
                if (next.empty() || next == url || ++redirects > modWinsock::MaxRedirects) {
                    Fail(r, "The unit redirected the request in a loop.");
                    return kind == WaitKind::Start ? WaitEnd::TimedOut : WaitEnd::Failed;
                }
                url = next;
                headerSeen = false;
                r.State = 0;
                modWinsock::OpenRequest(r, url);
                continue;
            }
            if (kind == WaitKind::Length) {
                modWinsock::Close(r);
                return WaitEnd::Header;
            }
            if (kind == WaitKind::Start)
                return r.StatusCode == 200 ? WaitEnd::Header : WaitEnd::Failed;
            if (r.StatusCode != 200) {
                Fail(r, "The unit answered with status " + std::to_string(r.StatusCode) + ".");
                modWinsock::Close(r);
                return WaitEnd::Failed;
            }
        }
        if (r.State != 0)
            return r.State == 1 && r.HeadersDone ? WaitEnd::Complete : WaitEnd::Failed;
        if (r.Failed)
            return WaitEnd::Failed;
        int64_t elapsed = clock.elapsed();
        if (kind != WaitKind::Start && host_ && elapsed / 1000 != shownSecond) {
            shownSecond = elapsed / 1000;
            if (!host_->UpdateProgressAsk(
                    "Timeout Countdown : " + std::to_string(wholeSeconds - shownSecond) + " sec.",
                    double(elapsed), double(limit))) {
                modWinsock::Cancel(r);
                return WaitEnd::Failed;
            }
        }
        if (elapsed >= limit) {
            Fail(r, "timed out!");
            modWinsock::Close(r);
            return WaitEnd::TimedOut;
        }
    }
}

void EndProgress() {
    if (host_)
        host_->EndProgress();
}

} // namespace

SocketRequest::SocketRequest() = default;

SocketRequest::~SocketRequest() {
    if (Socket) {
        {
            // The blocker lets go of the socket before the socket goes.
            QSignalBlocker block(Socket);
            Socket->abort();
        }
        delete Socket;
    }
}

bool SocketRequest::SocketClosed() const {
    return !Socket || Socket->state() == QAbstractSocket::UnconnectedState;
}

namespace modWinsock {

void SetHost(TestControlHost* host) {
    host_ = host;
}

void SetReleaseFileHook(std::function<bool(const std::string&)> hook) {
    releaseFile_ = std::move(hook);
}

std::string MakeURL(const std::string& host, const std::string& path) {
    return "http://" + host + path;
}

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool ParseURL(SocketRequest& r, const std::string& url) {
    std::string rest = url.compare(0, 7, "http://") == 0 ? url.substr(7) : url;
    if (rest.find('/') == std::string::npos)
        rest += "/";
    std::size_t slash = rest.find('/');
    r.Host = rest.substr(0, slash);
    r.Path = rest.substr(slash);
    r.Port = 80;
    if (std::size_t colon = r.Host.find(':'); colon != std::string::npos) {
        std::string port = r.Host.substr(colon + 1);
        r.Host.resize(colon);
        char* end = nullptr;
        long value = std::strtol(port.c_str(), &end, 10);
        if (end == port.c_str() || value <= 0 || value > 65535)
            return false;
        r.Port = int32_t(value);
    }
    return true;
}

std::string RequestText(const SocketRequest& r) {
    return "GET " + r.Path + " HTTP/1.1\r\nHost: " + r.Host +
           "\r\nConnection: close\r\nAccept: */*\r\n\r\n";
}

void Cancel(SocketRequest& r) {
    Fail(r, "Cancelled.");
    r.State = -1;
    Close(r);
}

void Close(SocketRequest& r) {
    if (!r.Socket)
        return;
    QSignalBlocker block(r.Socket);
    r.Socket->abort();
}

void OpenRequest(SocketRequest& r, const std::string& url) {
    bool parsed = ParseURL(r, url);
    r.StatusCode = 0;
    r.HeaderText.clear();
    r.Location.clear();
    r.ContentLength = 0;
    r.BytesReceived = 0;
    r.HeadersDone = false;
    r.Buffer.clear();
    r.Failed = false;
    r.Error.clear();
    r.InArrival = false;
    EnsureSocket(r);
    Close(r);
    if (!parsed) {
        Fail(r, "Bad address: " + url);
        return;
    }
    r.Socket->connectToHost(QString::fromStdString(r.Host), quint16(r.Port));
}

void ProcessArrival(SocketRequest& r, std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return;
    // A stream whose earlier bytes were all consumed is offered the arrival
    // as it lies; only what the owner leaves is kept in Buffer.
    if (r.HeadersDone && r.Buffer.empty() && r.Owner &&
        (r.Mode == "Stream" || r.Mode == "QuvStream" || r.Mode == "ContinuousStatus")) {
        r.BytesReceived += double(bytes.size());
        if (r.ContentLength > 0) {
            if (r.BytesReceived >= r.ContentLength)
                r.State = 1;
            ReportTransfer(r);
        }
        int32_t used = OfferToOwner(r, bytes);
        r.Buffer.assign(bytes.begin() + used, bytes.end());
        return;
    }
    r.Buffer.insert(r.Buffer.end(), bytes.begin(), bytes.end());
    r.BytesReceived += double(bytes.size());
    if (!r.HeadersDone) {
        ParseHeader(r);
        if (!r.HeadersDone)
            return;
        if ((r.Mode.empty() || r.Mode == "Modal") && r.ContentLength > MaxModalBytes) {
            Fail(r, "The unit's reply of " + std::to_string(int64_t(r.ContentLength)) +
                        " bytes is too large to be read whole.");
            Close(r);
            return;
        }
    }
    if (r.Buffer.empty())
        return;
    if (r.ContentLength > 0) {
        if (r.BytesReceived >= r.ContentLength)
            r.State = 1;
        ReportTransfer(r);
    }
    if (r.Mode.empty() || r.Mode == "Modal") {
        if (double(r.Buffer.size()) > MaxModalBytes) {
            Fail(r, "The unit's reply is too large to be read whole.");
            Close(r);
        }
    } else if (r.Mode == "Download" || r.Mode == "Transfer") {
        WriteChunk(r, r.Buffer);
        r.Buffer.clear();
    } else if (r.Mode == "QuvStream" || r.Mode == "Stream" || r.Mode == "ContinuousStatus") {
        int32_t used = OfferToOwner(r, r.Buffer);
        r.Buffer.erase(r.Buffer.begin(), r.Buffer.begin() + used);
    }
}

void OnClose(SocketRequest& r) {
    if (!r.HeadersDone)
        Fail(r, "The unit closed the connection before its reply header ended.");
    else if (r.ContentLength <= 0)
        r.State = r.State == 0 ? 1 : r.State;
    else if (r.State == 0)
        Fail(r, "The unit closed the connection after " + std::to_string(int64_t(r.BytesReceived)) +
                    " of " + std::to_string(int64_t(r.ContentLength)) + " bytes.");
    r.Writing = false;
    Close(r);
    if (r.Owner)
        r.Owner->PeerClosed(r);
}

void WriteChunk(SocketRequest& r, std::span<const uint8_t> bytes) {
    auto write = [&] {
        if (r.Download && !bytes.empty() &&
            !r.Download->write(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            Fail(r, r.Download->reason());
    };
    if (r.State == 0 && r.Writing) {
        write();
    } else if (r.State == 1) {
        write();
        // Whole: on the disk now, put in place by the download when it ends.
        if (r.Download && !r.Download->close())
            Fail(r, r.Download->reason());
        EndProgress();
    } else if (r.State == -1) {
        CloseFile(r);
        EndProgress();
    }
}

std::string GetText(SocketRequest& r, const std::string& url) {
    WaitEnd end = Wait(r, url, WaitKind::Text);
    std::string text;
    if (end == WaitEnd::Complete)
        text.assign(r.Buffer.begin(), r.Buffer.end());
    else
        Close(r);
    EndProgress();
    return text;
}

double GetContentLength(SocketRequest& r, const std::string& url) {
    WaitEnd end = Wait(r, url, WaitKind::Length);
    Close(r);
    EndProgress();
    return end == WaitEnd::Header || end == WaitEnd::Complete ? r.ContentLength : 0;
}

bool StartRequest(SocketRequest& r, const std::string& url) {
    r.TimedOut = false;
    WaitEnd end = Wait(r, url, WaitKind::Start);
    if (end == WaitEnd::Header)
        return true;
    if (end == WaitEnd::TimedOut) {
        r.TimedOut = true;
        if (host_)
            host_->ShowStatusBox("timed out!");
        EndProgress();
    }
    Close(r);
    return false;
}

bool DownloadToFile(SocketRequest& r, const std::string& fileName, const std::string& url) {
    if (fileName.empty())
        return false;
    r.Timeout = 300000;
    if (host_)
        host_->BeginProgress();
    CloseFile(r);
    r.FileName = fileName;
    r.Error.clear();
    r.Download = std::make_unique<tzwin32::ReplacingFile>(fileName);
    bool ok = false;
    if (!r.Download->ok()) {
        Fail(r, r.Download->reason());
    } else {
        r.Writing = true;
        r.Mode = "Download";
        if (StartRequest(r, url)) {
            QElapsedTimer idle;
            idle.start();
            double seen = r.BytesReceived;
            while (r.State == 0 && !r.Failed && idle.elapsed() < r.DownloadIdleMs) {
                PumpRound(r);
                if (r.BytesReceived != seen) {
                    seen = r.BytesReceived;
                    idle.restart();
                }
            }
            ok = r.State == 1 && !r.Failed;
            if (r.State == 0)
                Fail(r, "the unit sent nothing for " +
                            (r.DownloadIdleMs % 1000 == 0
                                 ? std::to_string(r.DownloadIdleMs / 1000) + " s."
                                 : std::to_string(r.DownloadIdleMs) + " ms."));
        }
        Close(r);
        // The new file is whole on the disk before the old one's channels
        // are let go, and they are let go only when it can take their place.
        if (ok && (!r.Download || !r.Download->close())) {
            ok = false;
            Fail(r, r.Download ? r.Download->reason() : "the transfer was broken off");
        }
        if (ok && releaseFile_ && !releaseFile_(fileName)) {
            ok = false;
            Fail(r, "the channels of the old file could not be released");
        }
        if (ok && !r.Download->commit()) {
            ok = false;
            Fail(r, r.Download->reason());
        }
    }
    CloseFile(r);
    if (!ok && host_)
        host_->MessageBox(r.Error == "Cancelled." ? "Transfer Aborted!"
                                                  : "Transfer of " + fileName + " failed: " +
                                                        (r.Error.empty() ? "no reply" : r.Error));
    EndProgress();
    return ok;
}

void WaitWithEvents(int32_t ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void EnumerateLocalIPs() {
    localIPs_.clear();
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            localIPs_.push_back(a.toString().toStdString());
}

std::string LocalIPByIndex(int32_t index) {
    if (index < 1 || index > int32_t(localIPs_.size()))
        return "";
    return localIPs_[std::size_t(index - 1)];
}

} // namespace modWinsock
} // namespace testcontrol
