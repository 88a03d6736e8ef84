/*
 * Finds Ruxa units on the network and hands them to the module, sends URL requests through a small
 * set of request slots, and runs a one-second countdown that is shown through hooks.
 * ConfigureFromEnvironment changes the discovery target and ports, so it has an effect only if it
 * runs before GetAllRUXAs. Each hook is tested before it is called, so an absent one just drops
 * its part of the display.
 */
#include "testcontrol/ruxa_network.h"

#include <QTimer>
#include <cstdlib>

#include "testcontrol/module_services.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/ruxa_driver.h"

namespace testcontrol {

MainFrmNetwork::MainFrmNetwork(TestControlModule& module, Hooks hooks)
    : module_(module), hooks_(std::move(hooks)) {
    // The requests keep a pointer to this object, so it must stay at one address as long as they
    // are in use.
    for (auto& r : ws_)
        r.Owner = this;
}

void MainFrmNetwork::ConfigureFromEnvironment() {
    // A unit simulator beside the program (scripts/run) answers discovery on
    // loopback at its own port; nothing is broadcast then.
    if (const char* v = std::getenv("TZ_RUXA_UDP_PORT"); v && std::atoi(v) > 0 &&
                                                         std::atoi(v) < 65536) {
        DiscoveryTarget = "127.0.0.1";
        DiscoveryPort = std::atoi(v);
        // Port 0 lets the system choose a free local port, so the program does not compete with
        // the simulator for one on the same machine.
        DiscoveryLocalPort = 0;
    }
}

MainFrmNetwork::~MainFrmNetwork() = default;

void MainFrmNetwork::GetAllRUXAs(std::string localIP) {
    if (localIP.empty() && hooks_.localIPSetting)
        localIP = hooks_.localIPSetting();
    // The list is emptied before the search, so a failed search leaves no units of an earlier one
    // behind.
    module_.ClearDiscoveredUnits();
    std::vector<DiscoveredUnit> found;
    LastError = DiscoverRuxas(localIP, found, DiscoveryTarget, DiscoveryPort, DiscoveryLocalPort,
                              DiscoveryQuietMs, DiscoveryDeadlineMs);
    for (const DiscoveredUnit& u : found)
        module_.AddDiscoveredUnit(u.address, u.serial);
    if (!LastError.empty() && hooks_.message)
        hooks_.message("No Ruxa units can be searched from " +
                                 (localIP.empty() ? std::string("an empty address") : localIP) +
                                 ": " + LastError);
}

std::string MainFrmNetwork::OpenURL(int16_t index, const std::string& url) {
    // The index is signed, so it is checked before the cast, which would turn -1 into a huge
    // position.
    if (index < 0 || index > 2)
        return "";
    return modWinsock::GetText(ws_[std::size_t(index)], url);
}

bool MainFrmNetwork::DownloadFile(int16_t index, const std::string& fileName,
                                  const std::string& url) {
    if (index < 0 || index > 2)
        return false;
    return modWinsock::DownloadToFile(ws_[std::size_t(index)], fileName, url);
}

void MainFrmNetwork::CancelRequests() {
    for (auto& r : ws_)
        modWinsock::Cancel(r);
}

void MainFrmNetwork::StartCountDown(const std::string& message, int32_t limit) {
    countMessage_ = message;
    count_ = 0;
    limit_ = limit;
    if (hooks_.setQuiet)
        hooks_.setQuiet(true);
    if (hooks_.openProgress)
        hooks_.openProgress();
    if (hooks_.showProgress)
        hooks_.showProgress(message, 0, limit);
    // The timer is made once and reused. Starting it while it runs begins a new period, so a
    // second countdown replaces the first.
    if (!countDown_) {
        countDown_ = std::make_unique<QTimer>();
        QObject::connect(countDown_.get(), &QTimer::timeout, [this] { CountDownTick(); });
    }
    countDown_->start(1000);
}

bool MainFrmNetwork::CountingDown() const {
    return countDown_ && countDown_->isActive();
}

void MainFrmNetwork::CountDownTick() {
    // With a limit of 3 the display shows 0 at the start, then 1, 2 and 3, and closes after about
    // three seconds.
    ++count_;
    if (hooks_.showProgress)
        hooks_.showProgress(countMessage_, count_, limit_);
    // A limit of 0 or less ends at the first tick instead of never.
    if (count_ >= limit_) {
        if (hooks_.closeProgress)
            hooks_.closeProgress();
        if (hooks_.setQuiet)
            hooks_.setQuiet(false);
        countDown_->stop();
    }
}

} // namespace testcontrol
