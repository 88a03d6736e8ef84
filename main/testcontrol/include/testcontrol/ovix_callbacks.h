// What the Ovix server may call in the program: the main window it was handed
// as "Tazmero" and each Ovix driver registered as "NODE". Interfaces only, so
// the main window's network members can offer themselves without linking the
// server connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testcontrol {

// An Ovix driver window registered with the server.
class OvixCallbackTarget {
  public:
    virtual ~OvixCallbackTarget() = default;
    // The live values; throws std::exception to report a failure back.
    virtual std::string ProcessArray(const std::vector<double>& values) = 0;
    // Rebuilds the node's live channels from the server's channel list.
    virtual void ChannelMap() = 0;
    // The unit's status number from the last status reply.
    virtual int32_t TestStatusIndex() const = 0;
};

// The main window's members the server may call.
class OvixMainWindow {
  public:
    virtual ~OvixMainWindow() = default;
    virtual std::string AreYouThere() const { return "True"; }
    virtual void StartCountDown(const std::string& message, int32_t limit) = 0;
    virtual void WebCommand(const std::string& cmd) = 0;
    virtual bool DownloadFile(int16_t index, const std::string& fileName,
                              const std::string& url) = 0;
};

} // namespace testcontrol
