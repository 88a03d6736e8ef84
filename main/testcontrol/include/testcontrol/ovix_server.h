// The program's one connection to the Ovix automation server ("OvixServer",
// hosted by the Ostrel program): log-in, text commands with the busy
// protocol, log-out, and the objects the server may call back (the main
// window's members, each Ovix driver's live values, channel map and status,
// messages for the main window's callback box).
//
// The server is reached over a local socket (sim/ostrel/README.md gives the
// line protocol). Everything runs on the user-interface thread: the server's
// calls are served from the event loop whenever events are processed (the
// program idles, a script sleeps, a command waits), not only while a command
// waits for its reply.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testcontrol/neighbours.h"
#include "testcontrol/ovix_callbacks.h"

class QLocalSocket;
class QObject;

namespace testcontrol {

// "V2_1_4" and "v2.1.4" give "2.1.4"; a text holding "UNRELEASED" gives "OK".
std::string NormalizeVersion(const std::string& version);
// Compares the dotted parts as numbers: 2.1.10 is newer than 2.1.4.
bool VersionAtLeast(const std::string& version, const std::string& required);
std::string DataModeTypeName(int16_t code);

inline constexpr const char* kRequiredOstrelVersion = "v2.1.4";

class OvixServerConnection : public OvixServerLink {
  public:
    struct Hooks {
        // Waits while window events go on (the shell's WaitWithEvents).
        std::function<void(int32_t ms)> wait;
        // A message with an OK button only.
        std::function<void(const std::string& text)> message;
        // Writes a server message into the main window's callback box; the
        // answer goes back to the server as 1 or 0.
        std::function<bool(const std::string& text)> callbackBox;
        // Asked before each busy poll: True stops waiting.
        std::function<bool()> cancelled;
        bool developmentBuild = false;
        // The main window's handle and its callback box's, asked when they
        // are sent (the windows exist only after the network is made).
        std::function<int64_t()> mainWindowHandle, callbackBoxHandle;
    };

    OvixServerConnection();
    ~OvixServerConnection() override;

    Hooks hooks;
    // The main window the server is handed as "Tazmero"; while none is
    // given it answers only AreYouThere.
    OvixMainWindow* mainWindow = nullptr;
    // The local socket the server listens on: a bare name is in the user's
    // private folder (tzwin32::PrivatePath), a name holding '/' is a path.
    std::string serverName = "OvixServer";
    // Busy polls before giving up (500 ms each: one hour).
    int32_t maxBusyPolls = 7200;
    // Milliseconds a single reply may take before the server counts as gone.
    int32_t replyTimeoutMs = 30000;
    // Sees every text sent with `command` and every wait (tests, debug).
    std::function<void(const std::string& event)> trace;

    bool Connected() override;
    bool ConnectServer() override;
    void DisconnectServer() override;
    std::string ServerCommand(const std::string& text) override;
    std::string ServerCommand(const std::string& cmd, const std::string& arg);
    std::string CardTypeName(int16_t moduleId) override;

    // Registers a driver under `name` ("NODE"); false without a server.
    bool SetCallback(OvixCallbackTarget* target, const std::string& name);
    void RemoveCallback(OvixCallbackTarget* target);
    // Serves the calls the server sent that can be served now.
    void ServePending();

    void LoadCardTypeTable();
    void AddCardType(int16_t id, const std::string& name);

  private:
    bool transact(const std::string& line, std::string& reply);
    bool readLine(std::string& line, int32_t timeoutMs);
    // Serves queued calls in order, as far as the channel's state allows.
    void drain();
    bool canServeNow(const std::string& line) const;
    void serve(const std::string& line);
    void serveMainWindow(const std::string& method, const std::string& args);
    // Serves what is left once the current command is done.
    void scheduleServe();
    void send(const std::string& line);
    void wait(int32_t ms);
    void dropSocket();
    void fail(const std::string& text);

    std::unique_ptr<QLocalSocket> socket_;
    // The context of the socket's signal and of the served calls: it lives
    // as long as the connection, the socket may go in between.
    std::unique_ptr<QObject> events_;
    bool inCommand_ = false;
    // Reading lines until the reply of a message sent.
    bool awaitingReply_ = false;
    // A call that runs other requests or pumps events is being served.
    bool inLongCall_ = false;
    bool serveScheduled_ = false;
    // Lines from the server not served yet, in arrival order.
    std::deque<std::string> pending_;
    std::vector<std::pair<int16_t, std::string>> cardTypes_;
    std::vector<std::pair<int32_t, OvixCallbackTarget*>> targets_;
    int32_t nextTargetId_ = 1;
};

} // namespace testcontrol
