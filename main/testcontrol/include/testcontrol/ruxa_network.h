// The main window's network members: Ruxa discovery over UDP, three request
// records for plain GET requests and downloads, and the seconds count-down
// shown in the separate progress window. A model without widgets: the main
// window and Application call it, tests drive it directly.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "testcontrol/http_client.h"
#include "testcontrol/ovix_callbacks.h"

class QTimer;

namespace testcontrol {

class TestControlModule;

class MainFrmNetwork : public SocketOwner, public OvixMainWindow {
  public:
    // What the members use of the program.
    struct Hooks {
        std::function<std::string()> localIPSetting; // the TestControl "LocalIP"
        std::function<void(bool)> setQuiet;          // progress in the separate window
        std::function<void()> openProgress, closeProgress;
        std::function<void(const std::string&, double, double)> showProgress;
        std::function<void(const std::string&)> message; // a message box
    };
    MainFrmNetwork(TestControlModule& module, Hooks hooks);
    ~MainFrmNetwork() override;
    // TZ_RUXA_UDP_PORT: discovery asks the unit simulator on loopback there.
    void ConfigureFromEnvironment();

    // Finds the units that answer the broadcast; the found-unit list of the
    // module holds them. Discovery ends 2000 ms after the last datagram and
    // never later than DiscoveryDeadlineMs; an error (no such local address,
    // port in use) is shown as a message.
    void GetAllRUXAs(std::string localIP);
    // GetText of url on ws(index); empty for an index outside 0..2.
    std::string OpenURL(int16_t index, const std::string& url);
    // What the Ovix server may call (the main window is handed to it).
    void WebCommand(const std::string& cmd) override { OpenURL(0, cmd); }
    bool DownloadFile(int16_t index, const std::string& fileName, const std::string& url) override;
    std::string AreYouThere() const override { return "True"; }
    void StartCountDown(const std::string& message, int32_t limit) override;
    bool CountingDown() const;
    // Ends every request of the three records (their waits then return).
    void CancelRequests();
    SocketRequest& Request(int index) { return ws_[std::size_t(index)]; }

    // Where discovery sends and listens (tests point it at a simulator).
    std::string DiscoveryTarget = "255.255.255.255";
    int DiscoveryPort = 7734, DiscoveryLocalPort = 7734;
    int DiscoveryQuietMs = 2000, DiscoveryDeadlineMs = 10000;
    std::string LastError;

  private:
    void CountDownTick();

    TestControlModule& module_;
    Hooks hooks_;
    std::array<SocketRequest, 3> ws_;
    std::unique_ptr<QTimer> countDown_;
    std::string countMessage_;
    int32_t count_ = 0, limit_ = 0;
};

} // namespace testcontrol
