// The program's one connection to the Ovix automation server ("OvixServer",
// hosted by the Ostrel program): log-in, text commands with the busy
// protocol, log-out, and the objects the server may call back while the
// program waits (the main window's AreYouThere, each Ovix driver's
// ProcessArray, messages for the main window's callback box).
//
// The server is reached over a local socket (sim/ostrel/README.md gives the
// line protocol). Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testcontrol/neighbours.h"

class QLocalSocket;

namespace testcontrol {

// An object registered with the server (an Ovix driver window).
class OvixCallbackTarget {
  public:
    virtual ~OvixCallbackTarget() = default;
    // The live values; throws std::exception to report a failure back.
    virtual std::string ProcessArray(const std::vector<double>& values) = 0;
};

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
    // The local-socket name (or path) the server listens on.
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
    // Serves the calls the server sent while no command was waiting.
    void ServePending();

    void LoadCardTypeTable();
    void AddCardType(int16_t id, const std::string& name);

  private:
    bool transact(const std::string& line, std::string& reply);
    bool readLine(std::string& line, int32_t timeoutMs);
    void serve(const std::string& line);
    void send(const std::string& line);
    void wait(int32_t ms);
    void dropSocket();
    void fail(const std::string& text);

    std::unique_ptr<QLocalSocket> socket_;
    bool inCommand_ = false;
    std::vector<std::pair<int16_t, std::string>> cardTypes_;
    std::vector<std::pair<int32_t, OvixCallbackTarget*>> targets_;
    int32_t nextTargetId_ = 1;
};

} // namespace testcontrol
