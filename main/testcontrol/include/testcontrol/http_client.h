// modWinsock: the program's HTTP/1.1 GET client over one TCP socket per
// request record. Waits pump the event loop (one UI thread) and are always
// bounded in time. The byte handling (header parse, receive modes) works on
// byte spans, so it is tested without sockets.
#pragma once

#include "tzwin32/replacing_file.h"
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QTcpSocket;

namespace testcontrol {

class TestControlHost;

// The owner of a stream request: takes the waiting bytes, answers how many
// it consumed from the front; the rest is offered again with newer bytes.
class SocketOwner {
  public:
    virtual ~SocketOwner() = default;
    virtual int32_t ProcessBytes(std::span<const uint8_t> bytes) { return 0; }
    virtual int32_t ProcessQuvBytes(std::span<const uint8_t> bytes) { return 0; }
    virtual int32_t ProcessStatusBytes(std::span<const uint8_t> bytes) { return 0; }
    // A socket error (not a peer close) on the record's socket.
    virtual void SocketError(const std::string& description) {}
    // The peer closed the connection of `request`.
    virtual void PeerClosed(struct SocketRequest& request) {}
};

struct SocketRequest {
    SocketRequest();
    ~SocketRequest();
    SocketRequest(const SocketRequest&) = delete;
    SocketRequest& operator=(const SocketRequest&) = delete;

    std::string Host, Path;
    std::vector<uint8_t> Buffer; // BufferCount is Buffer.size()
    int32_t StatusCode = 0;
    std::string HeaderText, Location;
    bool HeadersDone = false;
    double ContentLength = 0, BytesReceived = 0;
    // The header named a length (ContentLength alone cannot tell "0" from none).
    bool LengthGiven = false;
    int32_t Port = 80;
    std::string Mode;
    int32_t Timeout = 0; // ms; 0 waits up to modWinsock::DefaultBoundMs
    // A download's body may take as long as it needs while bytes keep coming;
    // it is abandoned once none has arrived for this long (ms).
    int32_t DownloadIdleMs = 300000;
    bool TimedOut = false;
    QTcpSocket* Socket = nullptr; // made on first use
    SocketOwner* Owner = nullptr;
    int16_t State = 0; // 0 in progress, 1 complete, -1 aborted
    bool Writing = false;
    bool InArrival = false;
    // Set by a socket error before the reply completed; ends a wait.
    bool Failed = false;
    std::string Error;
    // A download is written beside FileName, which it replaces only whole.
    std::unique_ptr<tzwin32::ReplacingFile> Download;
    // The most a download's body may hold (0: no limit), and that limit as
    // messages name it ("a QUF file can hold (4294967296 bytes)"). A reply
    // that announces more is refused before a byte is written; one that
    // sends more is cut off there.
    double MaxBodyBytes = 0;
    std::string MaxBodyText;
    // A download without a length is read to the close: its file is then
    // taken only when its reader finds it whole.
    bool ReadToClose = false;
    std::string FileName;
    // Who answers, as messages name it ("the Ruxa unit at 10.0.0.5"); the
    // host of the URL when empty.
    std::string PeerName;
    // A request the program makes on its own in the background (a watch
    // asking a silent unit for its status) shows no progress of its reply.
    bool Quiet = false;

    int32_t BufferCount() const { return int32_t(Buffer.size()); }
    bool SocketClosed() const;
};

namespace modWinsock {

// Longest wait of a request whose Timeout is 0.
inline constexpr int32_t DefaultBoundMs = 60000;
// A header longer than this is refused (a peer that never ends its header).
inline constexpr std::size_t MaxHeaderBytes = 64 * 1024;
// A reply read whole into memory may not be larger than this.
inline constexpr double MaxModalBytes = 64.0 * 1024 * 1024;
inline constexpr int MaxRedirects = 10;

// Progress and message sink of the module (the program's host); may be null.
void SetHost(TestControlHost* host);
// Told each file a download put in place, so that the lists and plots that
// showed an older file of that name read it anew.
void SetFileReplacedHook(std::function<void(const std::string& fileName)> hook);
// Why a transfer may not write `fileName` (a file a run is still writing),
// asked before the unit is; "" when it may. Its answer ends the transfer.
void SetWriteRefusedHook(std::function<std::string(const std::string& fileName)> hook);
// Why the file a download wrote (`written`, to replace `fileName`) is not
// what it should be, empty when it is.
using DownloadCheck =
    std::function<std::string(const std::string& written, const std::string& fileName)>;
// The most a file of the kind a download fetches can hold (0: no limit of
// its own), and the kind as messages name it ("a QUF file").
struct FormatLimit {
    double bytes = 0;
    std::string kind;
};

std::string MakeURL(const std::string& host, const std::string& path);
// Every byte but letters, digits and "-_.~" as %XX (UTF-8 bytes one by one),
// so a text cannot end a query value, add a key or cut the request line.
std::string PercentEncode(std::string_view text);
// Host, Port and Path from a URL ("http://" optional); false for a bad port.
bool ParseURL(SocketRequest& request, const std::string& url);
// The exact bytes of the request.
std::string RequestText(const SocketRequest& request);
// Resets the parse fields and connects.
void OpenRequest(SocketRequest& request, const std::string& url);
void Close(SocketRequest& request);
// Aborts the request (State -1, the error "Cancelled."); its wait ends.
void Cancel(SocketRequest& request);

// One arrival of bytes: header parse, progress, receive mode.
void ProcessArrival(SocketRequest& request, std::span<const uint8_t> bytes);
// The peer closed the connection.
void OnClose(SocketRequest& request);
void WriteChunk(SocketRequest& request, std::span<const uint8_t> bytes);

std::string GetText(SocketRequest& request, const std::string& url);
double GetContentLength(SocketRequest& request, const std::string& url);
bool StartRequest(SocketRequest& request, const std::string& url);
// Replaces fileName only with a reply that is whole by the length the unit
// announced and that `check` accepts; otherwise the old file stays and one
// message names the unit and says why. A reply without a length is read to
// the close when there is a `check` to find it whole, and refused when there
// is none. The body may hold no more than `format` allows nor than the free
// space of the target's file system. While it waits, the host shows it and
// the user's Cancel or Ctrl+Break abandons it at once.
bool DownloadToFile(SocketRequest& request, const std::string& fileName, const std::string& url,
                    const DownloadCheck& check = {}, const FormatLimit& format = {});
// After a reply has come to the length it announced: waits up to graceMs for
// the unit to close, and answers whether nothing came beyond that length
// (more would show the length was wrong).
bool EndsWhole(SocketRequest& request, int32_t graceMs = 500);
// Who answers `request`, as messages name it.
std::string PeerOf(const SocketRequest& request);
// A failure's reason ("The unit closed ...", "Connection refused") as the end
// of a sentence: a lower-case start and one full stop.
std::string Sentence(std::string reason);

// Pumps events for `ms` milliseconds.
void WaitWithEvents(int32_t ms);

void EnumerateLocalIPs();
std::string LocalIPByIndex(int32_t index);

} // namespace modWinsock
} // namespace testcontrol
