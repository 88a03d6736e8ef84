/*
 * Fetches replies by plain HTTP GET over a QTcpSocket and lets the caller wait for them while Qt
 * events keep running. OpenRequest resets a SocketRequest and connects it; the socket's signals
 * then feed arriving bytes to ProcessArrival, which splits off the header and, by Mode, keeps the
 * body, writes it to a file or offers it to the owner. Wait pumps events and reads the outcome
 * from State: 0 while the reply is open, 1 when it is complete, -1 when it failed. DownloadToFile
 * adds limits, checks and the final replacement of the old file. The host and hooks set through
 * the Set functions are shared by the requests, so they belong in place before the first one.
 */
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
#include <limits>
#include <strings.h>

#include "testcontrol/neighbours.h"

namespace testcontrol {

namespace {

// Not owned here. While it is null, no progress is shown and no question is asked, so waits go on
// as if the user had agreed.
TestControlHost* host_ = nullptr;
// Called with the file name once a download has taken the old file's place; an empty hook is
// skipped.
std::function<void(const std::string&)> fileReplaced_;
// Returns the reason why a file may not be written; an empty string lets the download begin.
std::function<std::string(const std::string&)> writeRefused_;
// Filled by EnumerateLocalIPs and read by LocalIPByIndex, so it is empty until the former has run.
std::vector<std::string> localIPs_;

// Blanks and tabs around a header value are no part of it.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    // A first non-blank exists here, so a last one does too: for two blanks, "12" and a tab, first
    // is 2, last is 3 and the length is 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A Content-Length value: decimal digits only. A sign, a fraction or other
// text is no length.
bool LengthValue(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtod(text.c_str(), nullptr);
    // A digit string beyond the range of a double comes back from strtod as infinity. The largest
    // finite value keeps it comparable, so the size limits still turn it down.
    if (!std::isfinite(value))
        value = std::numeric_limits<double>::max();
    return true;
}

// A count of bytes as messages show it (whole, however large a unit claims).
std::string ByteCount(double bytes) {
    char text[400]; // room for the largest double's 309 digits
    std::snprintf(text, sizeof text, "%.0f", bytes);
    return text;
}

// The leading number of a header value; false when there is none.
bool LeadingNumber(const std::string& text, double& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    // strtod stops where the number ends, so text after it is ignored. On false, value is left
    // alone, which keeps StatusCode at 0 for a status line without a number.
    if (end == begin || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// "HTTP/1.1 404 Not Found" gives "404 Not Found"; a line without a blank gives an empty string.
std::string AfterFirstBlank(const std::string& line) {
    std::size_t blank = line.find(' ');
    return blank == std::string::npos ? "" : line.substr(blank + 1);
}

// The first error is kept, so a later consequence cannot hide its cause. State leaves 0 only: a
// reply already complete stays at 1 with Failed set, which is why DownloadToFile tests both.
void Fail(SocketRequest& r, const std::string& error) {
    r.Failed = true;
    if (r.Error.empty())
        r.Error = error;
    if (r.State == 0)
        r.State = -1;
}

void ParseHeader(SocketRequest& r) {
    static const uint8_t kEnd[] = {'\r', '\n', '\r', '\n'};
    // The whole buffer is searched at each arrival, because the blank line that ends the header
    // may be split between two arrivals.
    auto at = std::search(r.Buffer.begin(), r.Buffer.end(), std::begin(kEnd), std::end(kEnd));
    if (at == r.Buffer.end()) {
        // Reached only while the end of the header is missing; it keeps a peer that never ends its
        // header from growing Buffer without bound.
        if (r.Buffer.size() > modWinsock::MaxHeaderBytes) {
            Fail(r, "The unit's reply header is longer than " +
                        std::to_string(modWinsock::MaxHeaderBytes) + " bytes.");
            modWinsock::Close(r);
        }
        return;
    }
    r.HeaderText.assign(r.Buffer.begin(), at);
    // The four bytes of the blank line go too, so Buffer now starts with the body. BytesReceived
    // had counted the header and is set anew: 200 bytes with a header ending at byte 150 leave 50.
    r.Buffer.erase(r.Buffer.begin(), at + 4);
    r.BytesReceived = double(r.Buffer.size());
    std::size_t start = 0;
    // The last header line has lost its line end together with the blank line, so it is handled
    // with end at npos before the loop breaks.
    while (start <= r.HeaderText.size()) {
        std::size_t end = r.HeaderText.find("\r\n", start);
        std::string line = r.HeaderText.substr(start, end == std::string::npos ? end : end - start);
        const std::size_t colon = line.find(':');
        if (line.starts_with("HTTP/1.1") || line.starts_with("HTTP/1.0")) {
            std::string word = AfterFirstBlank(line);
            double code;
            if (LeadingNumber(word.substr(0, word.find(' ')), code))
                r.StatusCode = int32_t(code);
        } else if (colon != std::string::npos) {
            // A field is its name, a colon and its value with blanks about
            // it or none; names compare without regard to case.
            const std::string name = Trimmed(line.substr(0, colon));
            const std::string value = Trimmed(line.substr(colon + 1));
            if (strcasecmp(name.c_str(), "Content-Length") == 0) {
                // LengthValue leaves its target alone when it refuses a text, so the length is
                // zeroed first. LengthGiven then tells an announced 0 from a length that is
                // missing or unreadable.
                r.ContentLength = 0;
                r.LengthGiven = LengthValue(value, r.ContentLength);
            } else if (strcasecmp(name.c_str(), "Location") == 0) {
                r.Location = value;
            }
        }
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    r.HeadersDone = true;
}

bool IsDownload(const SocketRequest& r) {
    return r.Mode == "Download" || r.Mode == "Transfer";
}

std::string TransferText(const SocketRequest& r) {
    // Divides by the length, so callers must have seen ContentLength above 0. For 512 of 2048
    // bytes it is 512 / 20.48, shown as 25%.
    double percent = std::nearbyint(r.BytesReceived / (r.ContentLength / 100));
    return "Transferred " + ByteCount(r.BytesReceived) + " of " + ByteCount(r.ContentLength) +
           " (" + ByteCount(percent) + "%)";
}

void ReportTransfer(SocketRequest& r) {
    // Replies of up to 100 bytes are not worth a report; this also keeps an unknown length, held
    // as 0, out of the division in TransferText.
    if (r.ContentLength <= 100 || !host_ || r.Quiet)
        return;
    const std::string text = TransferText(r);
    // A download is abandoned without a question: its old file stays anyway.
    const bool goOn = IsDownload(r)
                          ? host_->TransferGoesOn(text, r.BytesReceived, r.ContentLength)
                          : host_->UpdateProgressAsk(text, r.BytesReceived, r.ContentLength);
    if (!goOn) {
        // Sets State to -1 even when this arrival had just completed the reply, so the WriteChunk
        // call that follows in ProcessArrival drops the file.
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
    // Callers use the result as an offset into the bytes, so it must lie within them: a claim of
    // 500 out of 200 becomes 200, a negative one 0.
    return std::clamp<int32_t>(used, 0, int32_t(bytes.size()));
}

void CloseFile(SocketRequest& r) {
    // With Download gone and Writing false, WriteChunk has nothing left to write to, whatever
    // State says.
    r.Download.reset();
    r.Writing = false;
}

void OnDataArrival(SocketRequest& r) {
    // The processEvents call below can bring in another arrival for the same request. It returns
    // here, its bytes stay in the socket, and PumpRound or the next arrival reads them in order.
    if (r.InArrival || !r.Socket)
        return;
    r.InArrival = true;
    QByteArray bytes = r.Socket->readAll();
    // The span points into the byte array above, which lives until this call has returned; what is
    // needed later must be copied into Buffer.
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
    // The handlers keep this plain pointer for as long as the socket lives, so a request must not
    // move in memory once it has a socket. The socket is made once and reused for redirects and
    // later requests.
    SocketRequest* rp = &r;
    QObject::connect(r.Socket, &QTcpSocket::connected, [rp] {
        // Built when the connection stands, from the Host and Path that ParseURL last stored.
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
        // The owner is given the stored error, which may be an earlier one than the socket's own.
        if (rp->Owner)
            rp->Owner->SocketError(rp->Error);
    });
}

// Processes events until something happens on the socket or 20 ms pass.
void PumpRound(SocketRequest& r) {
    QEventLoop loop;
    // The loop is the timer's context, so a shot still pending when the loop is destroyed is
    // dropped.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    if (r.Socket) {
        // Queued, so that the handlers from EnsureSocket have dealt with the signal before the
        // loop quits. The connections end with the loop, so rounds do not pile them up on the
        // socket.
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
    // A location that starts with a slash gets the host and port of the request just answered.
    // Other text is returned as it is, and an empty one stays empty, which Wait takes for a loop.
    if (r.Location.starts_with("/"))
        return "http://" + r.Host + ":" + std::to_string(r.Port) + r.Location;
    return r.Location;
}

// What the status line says after its version ("500 Internal Server Error").
std::string StatusWords(const SocketRequest& r) {
    std::string line = r.HeaderText.substr(0, r.HeaderText.find("\r\n"));
    std::string words = AfterFirstBlank(line);
    // A status line without words falls back to the number, which is 0 if none could be read.
    return words.empty() ? std::to_string(r.StatusCode) : words;
}

void FailByStatus(SocketRequest& r) {
    Fail(r, "the unit answered " + StatusWords(r));
}

// Shows a waiting download and asks whether it goes on; false once the user
// asked it to stop.
bool DownloadGoesOn(SocketRequest& r, int64_t elapsedMs) {
    if (!host_)
        return true;
    std::string text;
    // The percentage needs a length above 0. Without a length the bytes are counted, and before
    // that the wait is shown in whole seconds: 4500 ms reads as 4 s.
    if (r.HeadersDone && r.ContentLength > 0)
        text = TransferText(r);
    else if (r.HeadersDone && !r.LengthGiven && r.BytesReceived > 0)
        text = "Transferred " + ByteCount(r.BytesReceived);
    else
        text =
            "Waiting for " + modWinsock::PeerOf(r) + ": " + std::to_string(elapsedMs / 1000) + " s";
    return host_->TransferGoesOn(text, r.BytesReceived, r.ContentLength);
}

// Download waits as Start does, and shows that it waits; the user may stop it.
enum class WaitKind { Text, Length, Start, Download };
// Header means that the header is in while the body may still be on its way; Complete means that
// the whole reply is in.
enum class WaitEnd { Header, Complete, Failed, TimedOut };

// The wait the three request operations share; redirects share one time-out.
WaitEnd Wait(SocketRequest& r, std::string url, WaitKind kind) {
    QElapsedTimer clock;
    clock.start();
    // In milliseconds; a Timeout of zero or less selects the default.
    const int32_t limit = r.Timeout > 0 ? r.Timeout : modWinsock::DefaultBoundMs;
    const int64_t wholeSeconds = std::max<int64_t>(1, limit / 1000);
    // Differs from second 0, so the first round already shows the countdown.
    int64_t shownSecond = -1;
    int redirects = 0;
    bool headerSeen = false;
    // OpenRequest does not reset State, and a bad address in it must be able to move State from 0
    // to -1, so this comes first.
    r.State = 0;
    modWinsock::OpenRequest(r, url);
    for (;;) {
        PumpRound(r);
        // Handled before State is looked at, because a short reply can bring its header and its
        // whole body in one round. headerSeen keeps later rounds of the same reply from judging
        // the header again.
        if (r.HeadersDone && !headerSeen) {
            headerSeen = true;
            if (r.StatusCode == 302) {
                modWinsock::Close(r);
                std::string next = AbsoluteLocation(r);
                // A redirect to the same address is refused at once; otherwise up to MaxRedirects
                // are followed.
                if (next.empty() || next == url || ++redirects > modWinsock::MaxRedirects) {
                    Fail(r, "The unit redirected the request in a loop.");
                    return kind == WaitKind::Start || kind == WaitKind::Download ? WaitEnd::TimedOut
                                                                                 : WaitEnd::Failed;
                }
                url = next;
                headerSeen = false;
                // The redirect's own reply may already have set State to 1 or -1, which would end
                // the wait for the new address.
                r.State = 0;
                modWinsock::OpenRequest(r, url);
                continue;
            }
            if (kind == WaitKind::Length) {
                // The length stands in the header, so the body is not waited for.
                modWinsock::Close(r);
                return WaitEnd::Header;
            }
            if (r.StatusCode != 200) {
                FailByStatus(r);
                modWinsock::Close(r);
                return WaitEnd::Failed;
            }
            // The connection stays open: the body goes on arriving through the socket's signals
            // while the caller carries on.
            if (kind == WaitKind::Start || kind == WaitKind::Download)
                return WaitEnd::Header;
        }
        if (r.State != 0)
            return r.State == 1 && r.HeadersDone ? WaitEnd::Complete : WaitEnd::Failed;
        if (r.Failed)
            return WaitEnd::Failed;
        int64_t elapsed = clock.elapsed();
        // Asked at each round, about every 20 ms or sooner, so a stop takes effect quickly.
        if (kind == WaitKind::Download && !DownloadGoesOn(r, elapsed)) {
            modWinsock::Cancel(r);
            return WaitEnd::Failed;
        }
        if ((kind == WaitKind::Text || kind == WaitKind::Length) && host_ &&
            elapsed / 1000 != shownSecond) {
            // The question is put once for each elapsed second: with a limit of 5000 ms, 1200 ms
            // elapsed shows 4 sec.
            shownSecond = elapsed / 1000;
            if (!host_->UpdateProgressAsk(
                    "Timeout Countdown : " + std::to_string(wholeSeconds - shownSecond) + " sec.",
                    double(elapsed), double(limit))) {
                modWinsock::Cancel(r);
                return WaitEnd::Failed;
            }
        }
        if (elapsed >= limit) {
            // DownloadToFile compares Error with this very text to recognise a time-out, so the
            // two must stay alike. The check comes last in the round, so a header that arrived in
            // it still counts.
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
            // With signals on, abort() could run OnClose and the owner's callback on a request
            // that is being destroyed.
            Socket->abort();
        }
        delete Socket;
    }
}

bool SocketRequest::SocketClosed() const {
    // A request that never had a socket counts as closed, which lets EndsWhole return at once.
    return !Socket || Socket->state() == QAbstractSocket::UnconnectedState;
}

namespace modWinsock {

void SetHost(TestControlHost* host) {
    host_ = host;
}

void SetFileReplacedHook(std::function<void(const std::string&)> hook) {
    fileReplaced_ = std::move(hook);
}

void SetWriteRefusedHook(std::function<std::string(const std::string&)> hook) {
    writeRefused_ = std::move(hook);
}

std::string MakeURL(const std::string& host, const std::string& path) {
    return "http://" + host + path;
}

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type keeps bytes above 127 from becoming negative indexes into kHex. A slash,
    // 0x2F, becomes "%2F", so this is for single parts of an address and not for a whole path.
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
    // Makes sure that a slash exists, so Path has at least "/" and the split below cannot miss.
    // "unit:8080/a" yields the host unit, port 8080 and path /a.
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
        // OpenRequest casts Port to 16 bits and relies on this range. On false, Host is already
        // filled in and Port is still 80.
        if (end == port.c_str() || value <= 0 || value > 65535)
            return false;
        r.Port = int32_t(value);
    }
    return true;
}

std::string RequestText(const SocketRequest& r) {
    // "Connection: close" has the unit close after its reply; OnClose needs that to see the end of
    // a reply without a length.
    return "GET " + r.Path + " HTTP/1.1\r\nHost: " + r.Host +
           "\r\nConnection: close\r\nAccept: */*\r\n\r\n";
}

void Cancel(SocketRequest& r) {
    Fail(r, "Cancelled.");
    // Fail would leave a completed reply at 1; a cancelled one must not count as complete.
    r.State = -1;
    Close(r);
}

void Close(SocketRequest& r) {
    if (!r.Socket)
        return;
    // Without the blocker, abort() would emit disconnected and run OnClose, which calls Close
    // itself and tells the owner that the peer closed. The socket object stays for the next
    // request.
    QSignalBlocker block(r.Socket);
    r.Socket->abort();
}

void OpenRequest(SocketRequest& r, const std::string& url) {
    // The result is held back until the fields are reset, because the reset would wipe out an
    // error recorded here. Mode, Owner, Timeout and the download are left as the caller set them.
    bool parsed = ParseURL(r, url);
    r.StatusCode = 0;
    r.HeaderText.clear();
    r.Location.clear();
    r.ContentLength = 0;
    r.BytesReceived = 0;
    r.HeadersDone = false;
    r.LengthGiven = false;
    r.Buffer.clear();
    r.Failed = false;
    r.Error.clear();
    // A request may be reopened from inside the handling of its own arrival; with the flag still
    // set, the new reply's bytes would not be read until that handling ended.
    r.InArrival = false;
    EnsureSocket(r);
    // Drops the old connection with its unread bytes, so they cannot be taken for the new reply.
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
        // If 100 bytes arrive and 80 are used, 20 stay. The next 50 then take the path below,
        // which joins them, and the owner is offered 70 in one piece.
        r.Buffer.assign(bytes.begin() + used, bytes.end());
        return;
    }
    r.Buffer.insert(r.Buffer.end(), bytes.begin(), bytes.end());
    r.BytesReceived += double(bytes.size());
    if (!r.HeadersDone) {
        ParseHeader(r);
        if (!r.HeadersDone)
            return;
        // These modes keep the reply whole in memory, so one announced as too large is refused
        // before its body is collected.
        if ((r.Mode.empty() || r.Mode == "Modal") && r.ContentLength > MaxModalBytes) {
            Fail(r, "The unit's reply of " + ByteCount(r.ContentLength) +
                        " bytes is too large to be read whole.");
            Close(r);
            return;
        }
        // Without a length, only the file's reader can tell a whole file
        // from one cut short: a download with none to ask is not taken.
        if (IsDownload(r) && r.StatusCode == 200 && !r.LengthGiven && !r.ReadToClose) {
            Fail(r, "the unit did not say how long its reply is, so a reply cut short could "
                    "not be told from a whole one");
            Close(r);
            r.Buffer.clear();
            return;
        }
        // Only a 200 reply is judged here; Wait reports other statuses in the unit's own words.
        if (IsDownload(r) && r.StatusCode == 200 && r.LengthGiven && r.MaxBodyBytes > 0 &&
            r.ContentLength > r.MaxBodyBytes) {
            Fail(r, "it announced " + ByteCount(r.ContentLength) + " bytes, more than " +
                        r.MaxBodyText);
            Close(r);
            r.Buffer.clear();
            return;
        }
    }
    // A header that came alone ends here. A reply with an empty body is completed later by
    // OnClose.
    if (r.Buffer.empty())
        return;
    // Whatever the unit announced, a download stops at its limit.
    if (IsDownload(r) && r.MaxBodyBytes > 0 && r.BytesReceived > r.MaxBodyBytes) {
        Fail(r, "it sent more than " + r.MaxBodyText);
        Close(r);
        r.Buffer.clear();
        return;
    }
    // Bytes beyond the announced length show that the length was wrong: a
    // reply read whole is then not taken.
    if ((IsDownload(r) || r.Mode.empty() || r.Mode == "Modal") && r.LengthGiven &&
        r.BytesReceived > r.ContentLength) {
        Fail(r,
             "the unit sent more than the " + ByteCount(r.ContentLength) + " bytes it announced");
        Close(r);
        r.Buffer.clear();
        return;
    }
    if (r.ContentLength > 0) {
        // Set before the report and the write, because WriteChunk closes the file when it finds
        // State at 1.
        if (r.BytesReceived >= r.ContentLength)
            r.State = 1;
        ReportTransfer(r);
    }
    if (r.Mode.empty() || r.Mode == "Modal") {
        // Checks what really arrived, which also bounds a reply that announced no length.
        if (double(r.Buffer.size()) > MaxModalBytes) {
            Fail(r, "The unit's reply is too large to be read whole.");
            Close(r);
        }
    } else if (IsDownload(r)) {
        WriteChunk(r, r.Buffer);
        r.Buffer.clear();
    } else if (r.Mode == "QuvStream" || r.Mode == "Stream" || r.Mode == "ContinuousStatus") {
        int32_t used = OfferToOwner(r, r.Buffer);
        // What the owner left moves to the front and is offered again together with the next
        // arrival.
        r.Buffer.erase(r.Buffer.begin(), r.Buffer.begin() + used);
    }
}

void OnClose(SocketRequest& r) {
    // Without a length, the close is the end of the reply and completes it unless it had already
    // failed. With one, a close while State is 0 means a reply cut short, such as 700 of 1000
    // bytes.
    if (!r.HeadersDone)
        Fail(r, "The unit closed the connection before its reply header ended.");
    else if (r.ContentLength <= 0)
        r.State = r.State == 0 ? 1 : r.State;
    else if (r.State == 0)
        Fail(r, "The unit closed the connection after " + ByteCount(r.BytesReceived) + " of " +
                    ByteCount(r.ContentLength) + " bytes.");
    r.Writing = false;
    Close(r);
    // Called last, so the owner sees the final State and Error, after failures as well.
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
    // State picks the work: 0 appends a piece, 1 writes the last piece and closes the file, -1
    // drops the download. A write that fails at State 1 shows only in Failed.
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
    // A failed wait and an empty reply both return an empty string; Failed and Error tell them
    // apart.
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
    // Zero stands for a failed request as well as for a reply that gave no length.
    return end == WaitEnd::Header || end == WaitEnd::Complete ? r.ContentLength : 0;
}

bool StartRequest(SocketRequest& r, const std::string& url) {
    r.TimedOut = false;
    WaitEnd end = Wait(r, url, WaitKind::Start);
    // The connection is left open here. The caller must set Mode and Owner beforehand, since body
    // bytes can arrive along with the header.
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

std::string Sentence(std::string reason) {
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    // Lowers the first letter so the reason can follow a colon: "The unit" becomes "the unit". A
    // capital followed by another capital, as in "HTTP", stays.
    if (reason.size() > 1 && std::isupper(uint8_t(reason[0])) && std::islower(uint8_t(reason[1])))
        reason[0] = char(std::tolower(uint8_t(reason[0])));
    return reason + ".";
}

bool EndsWhole(SocketRequest& r, int32_t graceMs) {
    QElapsedTimer grace;
    grace.start();
    // A reply that reached its announced length may still be followed by surplus bytes, which
    // ProcessArrival turns into a failure. This gives them time to show; a peer that merely keeps
    // the connection open past graceMs does no harm.
    while (!r.Failed && !r.SocketClosed() && grace.elapsed() < graceMs)
        PumpRound(r);
    return !r.Failed;
}

std::string PeerOf(const SocketRequest& r) {
    return r.PeerName.empty() ? "the unit at " + r.Host : r.PeerName;
}

namespace {

// The most a download into `fileName` may write: what its format holds, and
// no more than its file system has free (the old file stays until the new
// one is whole, so its room does not count).
void SetBodyLimit(SocketRequest& r, const std::string& fileName, const FormatLimit& format) {
    r.MaxBodyBytes = format.bytes;
    r.MaxBodyText = format.bytes > 0
                        ? format.kind + " can hold (" + ByteCount(format.bytes) + " bytes)"
                        : std::string();
    // The space is measured in the folder of the file that is really replaced; a bare file name
    // has no parent and stands for the current folder.
    const std::filesystem::path folder = tzwin32::replacedFile(fileName).parent_path();
    std::error_code ec;
    const std::filesystem::space_info space =
        std::filesystem::space(folder.empty() ? "." : folder, ec);
    if (ec)
        return; // the file cannot be made there either; that says why
    const double free = double(space.available);
    // The smaller limit wins and brings its own wording: a format of 1000000 bytes with 400000
    // free gives 400000 and the disk's text. A format limit of zero or less means none.
    if (r.MaxBodyBytes <= 0 || free < r.MaxBodyBytes) {
        r.MaxBodyBytes = free;
        r.MaxBodyText = "the " + ByteCount(free) + " bytes free on the disk of " +
                        (folder.empty() ? std::string(".") : folder.string());
    }
}

} // namespace

// Goes through fixed stages: refusal hook, temporary file, header, body, close, check, commit. The
// result turns true once the body is whole, and each later stage can take it back. The old file is
// replaced only at the commit.
bool DownloadToFile(SocketRequest& r, const std::string& fileName, const std::string& url,
                    const DownloadCheck& check, const FormatLimit& format) {
    if (fileName.empty())
        return false;
    ParseURL(r, url); // the unit's address for the messages below
    auto tell = [&](const std::string& reason) {
        if (host_)
            host_->MessageBox("Transfer of " + fileName + " from " + PeerOf(r) +
                              " failed: " + reason);
    };
    // A file the program may not write is refused before the unit is asked.
    if (writeRefused_)
        if (const std::string why = writeRefused_(fileName); !why.empty()) {
            tell(why);
            return false;
        }
    // Five minutes, for the wait up to the header; the body is bounded by DownloadIdleMs instead.
    r.Timeout = 300000;
    if (host_) {
        // Both are matched by EndTransfer and EndProgress at the end, so nothing between may
        // return early.
        host_->BeginProgress();
        host_->BeginTransfer();
    }
    CloseFile(r);
    r.FileName = fileName;
    // Fail keeps the first error, and the temporary file can fail before OpenRequest clears the
    // old one.
    r.Error.clear();
    r.Failed = false;
    r.Download = std::make_unique<tzwin32::ReplacingFile>(fileName);
    r.ReadToClose = bool(check);
    SetBodyLimit(r, fileName, format);
    bool ok = false;
    if (!r.Download->ok()) {
        Fail(r, r.Download->reason());
    } else {
        // Set before the wait, because the first body bytes can arrive with the header and are
        // written from inside it.
        r.Writing = true;
        r.Mode = "Download";
        r.TimedOut = false;
        if (Wait(r, url, WaitKind::Download) == WaitEnd::Header) {
            QElapsedTimer idle, clock;
            idle.start();
            clock.start();
            double seen = r.BytesReceived;
            // Cancel is asked at every round, bytes or not.
            while (r.State == 0 && !r.Failed && idle.elapsed() < r.DownloadIdleMs) {
                PumpRound(r);
                if (r.BytesReceived != seen) {
                    seen = r.BytesReceived;
                    idle.restart();
                }
                // State is tested again because the round may have finished the transfer, which
                // must then not be cancelled.
                if (r.State == 0 && !r.Failed && !DownloadGoesOn(r, clock.elapsed()))
                    Cancel(r);
            }
            // Still 0 means that the idle time ran out, as a failure or a cancel would have made
            // it -1. 30000 is told as "30 s", 1500 as "1500 ms".
            if (r.State == 0)
                Fail(r, "the unit sent nothing for " +
                            (r.DownloadIdleMs % 1000 == 0
                                 ? std::to_string(r.DownloadIdleMs / 1000) + " s"
                                 : std::to_string(r.DownloadIdleMs) + " ms"));
            ok = r.State == 1 && !r.Failed && EndsWhole(r);
        } else if (r.Error == "timed out!") {
            r.TimedOut = true;
            r.Error = "it did not answer within " + std::to_string(r.Timeout / 1000) + " s";
        }
        Close(r);
        // The new file is whole on the disk, and is what it should be, before
        // it takes the old one's place.
        if (ok && (!r.Download || !r.Download->close())) {
            ok = false;
            Fail(r, r.Download ? r.Download->reason() : "the transfer was broken off");
        }
        if (ok && check) {
            // The check reads the temporary file but also gets the final name; a text it returns
            // is the reason for refusal, and the old file then stays.
            if (std::string wrong = check(r.Download->temporary().string(), fileName);
                !wrong.empty()) {
                ok = false;
                Fail(r, wrong);
            }
        }
        if (ok && !r.Download->commit()) {
            ok = false;
            Fail(r, r.Download->reason());
        }
        if (ok && fileReplaced_)
            fileReplaced_(fileName);
    }
    // Releases the file before a message box can hold things up.
    CloseFile(r);
    if (host_)
        host_->EndTransfer();
    if (!ok && host_) {
        // Cancel's text marks the user's own stop, which gets a short notice instead of a reason.
        if (r.Error == "Cancelled.")
            host_->MessageBox("Transfer Aborted!");
        else
            tell(Sentence(r.Error.empty() ? "no reply came" : r.Error));
    }
    EndProgress();
    return ok;
}

void WaitWithEvents(int32_t ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Blocks the caller but not the program: socket handlers and timers of other requests run
    // meanwhile and may change shared state.
    loop.exec();
}

void EnumerateLocalIPs() {
    // Emptied first, so a repeated call does not list addresses twice.
    localIPs_.clear();
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            localIPs_.push_back(a.toString().toStdString());
}

std::string LocalIPByIndex(int32_t index) {
    // Counts from 1, so 0, negative numbers and numbers past the end give an empty string.
    if (index < 1 || index > int32_t(localIPs_.size()))
        return "";
    return localIPs_[std::size_t(index - 1)];
}

} // namespace modWinsock
} // namespace testcontrol
