// The driver of an Ovix field computer: each node operation is a short
// sequence of text commands to the Ovix server; the unit's state comes from
// the "STATUS" reply, and the live values arrive through ProcessArray,
// which the server calls once the driver is registered for streaming.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testcontrol/node_driver.h"
#include "testcontrol/ovix_driver_windows.h"
#include "testcontrol/ovix_server.h"

namespace testcontrol {

class FCNodesCollection;

class OvixNodeDriver : public OvixDriver, public OvixCallbackTarget {
  public:
    OvixNodeDriver(FCNode& owner, OvixServerConnection& server);
    ~OvixNodeDriver() override;

    FCNode& Owner;
    bool Scanning = false;
    double RAMUsedValue = 0, RAMTotalValue = 1, PCCardUsedValue = 0, PCCardTotalValue = 0;
    int32_t RunNumberValue = 1;
    // What the driver window's feedback box shows.
    std::string Feedback;

    int16_t CurrentStatus() override;
    std::string TestStatus(const vb::Variant& timeout) override;
    std::string TestInit() override;
    std::string TestStart(const std::string& runDesc, int16_t& runNum) override;
    std::string TestPreview() override;
    std::string TestStop() override;
    std::string TestReset();
    void EndTest() override;
    void PrepSystem() override;
    bool GetDataFile(const std::string& filename, int16_t run, bool testing) override;
    void FindPossibleTransfers() override;
    bool StartStream() override;
    void StopStream() override;
    bool Streaming() override { return Scanning; }
    double RAMUsed() override { return RAMUsedValue; }
    double RAMTotal() override { return RAMTotalValue; }
    double PCCardUsed() override { return PCCardUsedValue; }
    double PCCardTotal() override { return PCCardTotalValue; }
    int32_t RunNumber() override { return RunNumberValue; }
    void Unload() override;

    std::string ProcessArray(const std::vector<double>& values) override;
    void ChannelMap() override;
    int32_t TestStatusIndex() const override { return statusNumber_; }
    // One command through the server (the window's Scan, Stop Scan, Show CMD).
    std::string Command(const std::string& cmd);
    std::string Command(const std::string& cmd, const std::string& arg);
    void Show() override;
    std::string StatusText() const;
    std::string RefreshStatus();

    // The leading number of key's value in a key=value reply, rounded; 0
    // when missing.
    static int32_t ReplyNumber(const std::string& reply, const std::string& key);
    static std::string ReplyValue(const std::string& reply, const std::string& key);

  private:
    void node();
    void updateShortStatus();
    std::string finish();
    void beginProgress();
    void endProgress();
    // The main window's callback box, in decimal, where the server writes.
    std::string callbackBox() const;

    OvixServerConnection& server_;
    int32_t statusNumber_ = 2;
    bool testInitialized_ = false;
};

// Makes Ovix nodes of `network` drive their units through `server`.
void InstallOvixDriver(FCNodesCollection& network, OvixServerConnection& server);

} // namespace testcontrol
