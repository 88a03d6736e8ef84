/*
 * Talks to the server over a local socket in single text lines. A request goes out through
 * transact, which reads until a REPLY line comes; other lines read meanwhile are calls from the
 * server and go into pending_, from which drain serves them in arrival order. The flags
 * awaitingReply_, inCommand_ and inLongCall_ hold back calls that would send commands of their
 * own. ServerCommand adds the polling for slow commands. ConnectServer must succeed first, and
 * after a lost connection it must be called again and the callbacks registered anew.
 */
#include "testcontrol/ovix_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <exception>

#include "testcontrol/ovix_wire.h"
#include "testcontrol/setup_files.h"
#include "tzwin32/user_only.h"

namespace testcontrol {

using ovixwire::Escape;
using ovixwire::SplitFields;
using ovixwire::SplitWord;
using ovixwire::Unescape;

namespace {
constexpr int32_t kMainWindowTarget = 0;

// Calls that send commands of their own or pump events: served only while
// no command is under way and no other such call runs.
bool IsLongCall(const std::string& method) {
    return method == "ChannelMap" || method == "WebCommand" || method == "DownloadFile";
}

// Sets a flag for the life of a scope.
struct Raised {
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    // Sets the flag to false and does not restore an earlier value, so two scopes on the same flag
    // must not nest.
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;
    bool& flag_;
};

int32_t WholeNumber(const std::string& text, int32_t lowest, int32_t highest) {
    long value = std::strtol(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long>(value, lowest, highest));
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<long> VersionParts(const std::string& text) {
    std::vector<long> parts;
    std::size_t at = 0;
    while (true) {
        std::size_t dot = text.find('.', at);
        // strtol stops at the dot, so "3.1.4" gives 3, 1, 4; a part that is no number counts as 0.
        parts.push_back(std::strtol(text.c_str() + at, nullptr, 10));
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return parts;
}
} // namespace

std::string NormalizeVersion(const std::string& version) {
    std::string text = Upper(version);
    if (text.find("UNRELEASED") != std::string::npos)
        return "OK";
    if (text.empty())
        return "";
    // The first character goes whatever it is: "v3_1_4" becomes "3.1.4". A required version must
    // therefore carry such a leading letter too.
    text.erase(0, 1);
    std::replace(text.begin(), text.end(), '_', '.');
    return text;
}

bool VersionAtLeast(const std::string& version, const std::string& required) {
    std::string have = NormalizeVersion(version);
    if (have == "OK")
        return true;
    if (have.empty())
        return false;
    std::vector<long> a = VersionParts(have), b = VersionParts(NormalizeVersion(required));
    std::size_t n = std::max(a.size(), b.size());
    // The shorter version is filled with zeros, so 2.1 equals 2.1.0. Parts compare as numbers,
    // which puts 2.10 above 2.9.
    a.resize(n, 0);
    b.resize(n, 0);
    return !std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

std::string DataModeTypeName(int16_t code) {
    return modTCN::DataModeTypeName(code);
}

OvixServerConnection::OvixServerConnection() : events_(std::make_unique<QObject>()) {
    LoadCardTypeTable();
}

OvixServerConnection::~OvixServerConnection() {
    dropSocket();
}

void OvixServerConnection::LoadCardTypeTable() {
    cardTypes_.clear();
    static const std::pair<int16_t, const char*> rows[] = {
        {1, "STRAIN_ID"},  {2, "DIFFSIG_ID"}, {3, "HIDSC_ID"},    {4, "ANALOG_ID"},
        {5, "DIGITAL_ID"}, {6, "PULSE_ID"},   {7, "ENCODER_ID"},  {8, "MUX_ID"},
        {9, "DEMO_ID"},    {10, "ARITH_ID"},  {11, "NSC800_ID"},  {12, "POWER_ID"},
        {13, "MEMORY_ID"}, {14, "STAT_ID"},   {15, "NETWORK_ID"}, {16, "WDL_ID"},
        {17, "PARA_ID"},   {19, "CF_ID"},     {20, "GPS_ID"},     {100, "FILTER_ID"}};
    for (const auto& [id, name] : rows)
        AddCardType(id, name);
}

void OvixServerConnection::AddCardType(int16_t id, const std::string& name) {
    if (cardTypes_.size() < 30) // the table's fixed size
        cardTypes_.emplace_back(id, name);
}

std::string OvixServerConnection::CardTypeName(int16_t moduleId) {
    // Searched from the end, so a row added later overrides an earlier one with the same id.
    for (auto row = cardTypes_.rbegin(); row != cardTypes_.rend(); ++row)
        if (row->first == moduleId)
            return row->second;
    return "";
}

bool OvixServerConnection::Connected() {
    if (socket_ && socket_->state() != QLocalSocket::ConnectedState)
        dropSocket();
    return socket_ != nullptr;
}

void OvixServerConnection::dropSocket() {
    pending_.clear();
    if (!socket_)
        return;
    socket_->abort();
    socket_.reset();
    // The targets belong to the connection that just ended, so drivers must call SetCallback again
    // after a reconnect.
    targets_.clear();
}

void OvixServerConnection::fail(const std::string& text) {
    if (hooks.message)
        hooks.message(text);
}

void OvixServerConnection::wait(int32_t ms) {
    if (trace)
        trace("wait " + std::to_string(ms));
    if (hooks.wait) {
        hooks.wait(ms);
    } else {
        QElapsedTimer timer;
        timer.start();
        // Events are pumped in steps of about 10 ms so the program stays responsive; handlers that
        // run here and try a command are refused through inCommand_.
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
    ServePending();
}

bool OvixServerConnection::ConnectServer() {
    if (Connected())
        return true;
    std::string path, error;
    if (!tzwin32::PrivatePath(serverName, path, error)) {
        fail("The Ovix server cannot be reached: " + error + ".");
        return false;
    }
    socket_ = std::make_unique<QLocalSocket>();
    socket_->connectToServer(QString::fromStdString(path));
    // Waits two seconds at most and fails without a message, unlike the other failures of this
    // method.
    if (!socket_->waitForConnected(2000)) {
        // No Ostrel running: the node's initialisation fails.
        socket_.reset();
        return false;
    }
    // Whoever listens there must be the user's own server: another account's
    // listener would be handed the user's files, paths and downloads.
    if (std::string problem = tzwin32::PeerProblem(int(socket_->socketDescriptor()));
        !problem.empty()) {
        socket_->abort();
        socket_.reset();
        fail("The Ovix server at '" + path + "' was not used, nothing was sent to it: " + problem +
             ".");
        return false;
    }
    // The server calls whenever it has something (live values while the
    // program idles or a script sleeps); a reply being read serves them
    // itself.
    QObject::connect(socket_.get(), &QLocalSocket::readyRead, events_.get(), [this] {
        if (!awaitingReply_)
            scheduleServe();
    });
    std::string version = ServerCommand("VERSION");
    if (!VersionAtLeast(version, kRequiredOstrelVersion)) {
        std::string ignored;
        // The version command itself may have lost the connection, so the socket is tested before
        // CLOSE is sent.
        if (socket_)
            transact("CLOSE", ignored);
        dropSocket();
        fail(std::string("Ostrel Server Version must be ") + kRequiredOstrelVersion);
        return false;
    }
    ServerCommand("HIDE");
    ServerCommand("HIDE");
    if (hooks.developmentBuild)
        ServerCommand("STAYOPEN");
    ServerCommand("LOGIN", "Tazmero");
    std::string ignored;
    if (socket_) {
        // Entered before the request goes out, because the server may call this target before its
        // reply to CALLBACK arrives.
        targets_.emplace_back(kMainWindowTarget, nullptr);
        transact("CALLBACK " + std::to_string(kMainWindowTarget) + " Tazmero", ignored);
    }
    ServerCommand("MAINWND", std::to_string(hooks.mainWindowHandle ? hooks.mainWindowHandle() : 0));
    return Connected();
}

void OvixServerConnection::DisconnectServer() {
    if (!socket_)
        return;
    if (Connected()) {
        ServerCommand("LOGOUT", "Tazmero");
        std::string ignored;
        if (socket_)
            transact("CLOSE", ignored);
    }
    dropSocket();
}

std::string OvixServerConnection::ServerCommand(const std::string& cmd, const std::string& arg) {
    return ServerCommand(cmd + " " + arg);
}

// A reply of BUSY means the result comes later: CMD BUSY is polled every half second until it no
// longer gives TRUE, then CMD RESULT fetches the reply. An empty string stands for each failure:
// no connection, another command under way, cancelled, too many polls or a lost server.
std::string OvixServerConnection::ServerCommand(const std::string& text) {
    if (!Connected())
        return "";
    if (inCommand_) {
        // A handler that runs during a busy wait must not interleave its
        // command with the one the server is still working on.
        fail("The Ovix server is still working on another command; try again when it is done.");
        return "";
    }
    struct Done {
        OvixServerConnection& c;
        // Calls that had to wait for the command are served next.
        ~Done() {
            if (!c.pending_.empty())
                c.scheduleServe();
        }
    } done{*this};
    // Declared after done and so destroyed before it: the flag is down by the time the held calls
    // are scheduled.
    Raised command(inCommand_);

    std::string reply;
    if (!transact("CMD " + Escape(text), reply))
        return "";
    if (reply != "BUSY")
        return reply;
    wait(500);
    for (int32_t poll = 0;; ++poll) {
        // Cancelling only ends the waiting; the server is not told and the result is not fetched.
        if (hooks.cancelled && hooks.cancelled())
            return "";
        // The wait before the loop counts too: a limit of 10 gives 11 waits, about 5.5 seconds.
        if (poll >= maxBusyPolls) {
            fail("The Ovix server stayed busy with \"" + text + "\" for too long.");
            return "";
        }
        std::string busy;
        if (!transact("CMD BUSY", busy))
            return "";
        if (busy != "TRUE")
            break;
        wait(500);
    }
    if (!transact("CMD RESULT", reply))
        return "";
    return reply;
}

void OvixServerConnection::send(const std::string& line) {
    if (!socket_)
        return;
    // A newline ends a message, so line must not contain one itself.
    socket_->write(QByteArray::fromStdString(line + "\n"));
    socket_->flush();
}

bool OvixServerConnection::readLine(std::string& line, int32_t timeoutMs) {
    while (!socket_->canReadLine()) {
        // The timeout applies to each wait and not to the whole line, so it starts anew whenever
        // some bytes arrive.
        if (socket_->state() != QLocalSocket::ConnectedState ||
            !socket_->waitForReadyRead(timeoutMs))
            return false;
    }
    line = socket_->readLine().toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return true;
}

bool OvixServerConnection::transact(const std::string& line, std::string& reply) {
    if (trace && line.rfind("CMD ", 0) == 0)
        trace(Unescape(line.substr(4)));
    send(line);
    {
        // While this is up, the readyRead handler and ServePending do nothing, so only this loop
        // reads the socket. It falls before the failure path below, whose message hook may run
        // other code.
        Raised reading(awaitingReply_);
        std::string in;
        // A call served by drain may drop the socket, so it is tested in each round.
        while (socket_ && readLine(in, replyTimeoutMs)) {
            std::string kind, rest;
            SplitWord(in, kind, rest);
            if (kind == "REPLY") {
                reply = Unescape(rest);
                // The readyRead signals of lines already buffered were ignored during the wait, so
                // nothing else would announce them.
                if (!pending_.empty() || socket_->canReadLine())
                    scheduleServe();
                return true;
            }
            // Calls that come before the reply are served as the reply is
            // awaited, those that would send commands of their own after it.
            pending_.push_back(in);
            drain();
        }
    }
    // The server died or stopped answering: the connection is dropped so
    // that the next node initialisation can connect afresh.
    dropSocket();
    fail("Server went away");
    return false;
}

void OvixServerConnection::ServePending() {
    if (awaitingReply_)
        return; // the reply's reader serves what comes before it
    std::string line;
    // waitForReadyRead(0) takes in what has arrived without blocking; an unfinished line stays in
    // the buffer for a later call.
    while (socket_ && socket_->state() == QLocalSocket::ConnectedState &&
           (socket_->canReadLine() || socket_->waitForReadyRead(0)) && socket_->canReadLine() &&
           readLine(line, 0))
        pending_.push_back(line);
    drain();
}

void OvixServerConnection::scheduleServe() {
    if (serveScheduled_ || !socket_)
        return;
    serveScheduled_ = true;
    // Served from the event loop, never inside the socket's own signal.
    QMetaObject::invokeMethod(
        events_.get(),
        [this] {
            // Cleared before serving, so that calls arriving meanwhile can queue another serve.
            serveScheduled_ = false;
            ServePending();
        },
        Qt::QueuedConnection);
}

bool OvixServerConnection::canServeNow(const std::string& line) const {
    std::string kind, rest, id, call, method, args;
    SplitWord(line, kind, rest);
    if (kind != "CALL")
        return true;
    SplitWord(rest, id, call);
    SplitWord(call, method, args);
    // "CALL 3 ProcessArray 1 2 3" is served even while a reply is awaited; "CALL 3 ChannelMap"
    // waits until all three flags are down.
    return !IsLongCall(method) || (!awaitingReply_ && !inCommand_ && !inLongCall_);
}

void OvixServerConnection::drain() {
    // In arrival order: a call that must wait holds back the ones after it.
    while (socket_ && !pending_.empty() && canServeNow(pending_.front())) {
        // Taken off the queue before it is served, since serving can lead back into drain, which
        // would then serve it twice.
        std::string line = std::move(pending_.front());
        pending_.pop_front();
        serve(line);
    }
}

void OvixServerConnection::serve(const std::string& line) {
    std::string kind, rest;
    SplitWord(line, kind, rest);
    if (kind == "MESSAGE") {
        bool taken = hooks.callbackBox && hooks.callbackBox(Unescape(rest));
        send(std::string("ANSWER ") + (taken ? "1" : "0"));
        return;
    }
    if (kind != "CALL")
        return;
    std::string id, call;
    SplitWord(rest, id, call);
    std::string method, args;
    SplitWord(call, method, args);
    int32_t target = std::atoi(id.c_str());
    auto found = std::find_if(targets_.begin(), targets_.end(),
                              [&](const auto& t) { return t.first == target; });
    if (found == targets_.end()) {
        send("ERROR No object " + id);
        return;
    }
    if (found->first == kMainWindowTarget) {
        serveMainWindow(method, args);
        return;
    }
    OvixCallbackTarget* driver = found->second;
    try {
        if (method == "ProcessArray" && driver) {
            std::vector<double> values;
            const char* p = args.c_str();
            char* end = nullptr;
            // Reads until strtod takes nothing more: "1 2.5 x" gives 1 and 2.5.
            for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
                values.push_back(v);
                p = end;
            }
            send("ANSWER " + Escape(driver->ProcessArray(values)));
        } else if (method == "TestStatusIndex" && driver) {
            send("ANSWER " + std::to_string(driver->TestStatusIndex()));
        } else if (method == "ChannelMap" && driver) {
            {
                Raised busy(inLongCall_);
                driver->ChannelMap();
            }
            send("ANSWER ");
            scheduleServe();
        } else {
            send("ERROR No method " + Escape(method));
        }
    } catch (const std::exception& e) {
        // An exception becomes an answer, so it does not unwind into the event loop and the server
        // is not left waiting.
        send("ERROR " + Escape(e.what()));
    }
}

void OvixServerConnection::serveMainWindow(const std::string& method, const std::string& args) {
    if (method == "AreYouThere") {
        send("ANSWER " + Escape(mainWindow ? mainWindow->AreYouThere() : "True"));
        return;
    }
    std::vector<std::string> f = SplitFields(args);
    // The field counts are checked here so that f can be indexed below without further tests.
    // AreYouThere alone is answered without a main window.
    if (!mainWindow || (method == "StartCountDown" && f.size() != 2) ||
        (method == "WebCommand" && f.size() != 1) || (method == "DownloadFile" && f.size() != 3)) {
        send("ERROR No method " + Escape(method) + " with these arguments");
        return;
    }
    if (method == "StartCountDown") {
        mainWindow->StartCountDown(f[0], WholeNumber(f[1], INT32_MIN, INT32_MAX));
        send("ANSWER ");
        return;
    }
    if (method != "WebCommand" && method != "DownloadFile") {
        send("ERROR No method " + Escape(method));
        return;
    }
    bool done = true;
    {
        Raised busy(inLongCall_);
        if (method == "WebCommand")
            mainWindow->WebCommand(f[0]);
        else
            done = mainWindow->DownloadFile(int16_t(WholeNumber(f[0], INT16_MIN, INT16_MAX)), f[1],
                                            f[2]);
    }
    send(method == "WebCommand" ? "ANSWER " : done ? "ANSWER True" : "ANSWER False");
    scheduleServe();
}

bool OvixServerConnection::SetCallback(OvixCallbackTarget* target, const std::string& name) {
    // CALLBACK is not sent while a command is under way, as it would come between that command and
    // its polls.
    if (!Connected() || inCommand_)
        return false;
    // Ids are not reused, so a late call for a removed target cannot reach a newer one.
    int32_t id = nextTargetId_++;
    targets_.emplace_back(id, target);
    std::string ignored;
    return transact("CALLBACK " + std::to_string(id) + " " + Escape(name), ignored);
}

void OvixServerConnection::RemoveCallback(OvixCallbackTarget* target) {
    // Takes out every entry of this target, however often it was registered. The server is not
    // told, and its later calls for those ids are answered with ERROR. The target must not be
    // null, since the main window's entry holds a null pointer and would go too.
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [&](const auto& t) { return t.second == target; }),
                   targets_.end());
}

} // namespace testcontrol
