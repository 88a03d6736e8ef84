// The driver interface: what a node asks of the driver of its unit. Ruxa and
// Ruxa Classic units share RuxaDriver; Ovix field computers use OvixDriver.
// A node answers the members a driver kind lacks itself (FCNode), so each
// interface holds only what its kind really does.
//
// Drivers are made by the factories the driver modules install in the
// network (DriverFactories); a factory that cannot reach its unit's server
// returns nullptr and the node's Init fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vbrt/variant.h"

namespace testcontrol {

class FCNode;

// What every driver does.
class NodeDriver {
  public:
    virtual ~NodeDriver() = default;
    virtual int16_t CurrentStatus() = 0;
    // Timeout may be missing (Variant::missing()).
    virtual std::string TestStatus(const vb::Variant& timeout) = 0;
    virtual std::string TestInit() = 0;
    virtual std::string TestStart(const std::string& runDesc, int16_t& runNum) = 0;
    virtual std::string TestPreview() = 0;
    virtual std::string TestStop() = 0;
    virtual void EndTest() = 0;
    virtual bool StartStream() = 0;
    virtual void StopStream() = 0;
    virtual bool Streaming() = 0;
    virtual bool GetDataFile(const std::string& filename, int16_t run, bool testing) = 0;
    virtual void FindPossibleTransfers() = 0;
    virtual double RAMUsed() = 0;
    virtual double RAMTotal() = 0;
    virtual double PCCardUsed() = 0;
    virtual double PCCardTotal() = 0;
    virtual int32_t RunNumber() = 0;
    // What the status does not say of the unit: that it went silent, does
    // not answer, or never confirmed a stop ("stop not confirmed"); a few
    // words for the panel and the status line, empty when there is nothing.
    virtual std::string Concern() const { return ""; }
    // A stop was sent and the unit neither answered it nor showed since that
    // it stopped: its run may go on, so its end is not processed yet.
    virtual bool StopUnconfirmed() const { return false; }
    // The unit does not answer now, and the last it said was that it records:
    // a stop given meanwhile is sent once it answers again.
    virtual bool RecordingWhenLastHeard() const { return false; }
    // The driver's window: shown modeless by FCNode.Show, closed by Teardown.
    virtual void Show() {}
    virtual void Unload() {}
};

class RuxaDriver : public NodeDriver {
  public:
    virtual bool StartContinuousStatus() = 0;
    virtual void StopContinuousStatus() = 0;
    virtual void setFileTypeChosen(const std::string& type) = 0;
    virtual double DataFileSize(int16_t& run) = 0;
    virtual std::string RunTime() = 0;
    virtual int32_t ErrorCode() = 0;
    virtual std::string ErrorString() = 0;
    virtual void WebCommand(const std::string& cmd) = 0;
    virtual void WriteKeyWord(const std::string& key, const std::string& value) = 0;
    virtual std::string ReadKeyWord(const std::string& key) = 0;
    virtual std::string GetHardwareInfo() = 0;
    virtual std::string GetYOLFileString() = 0;
    // Why the last GetYOLFileString gave no setup although the unit answered
    // (a reply cut short, damaged or refused), naming the unit; empty when it
    // gave one or the unit holds none.
    virtual std::string SetupFailure() const { return ""; }
    virtual std::string GetYOLFilename() = 0;
    virtual void SetTrigger(int16_t index, bool value) = 0;
    virtual bool GetTrigger(int16_t index) = 0;
    virtual void SetTriggers(int16_t mask, int16_t value) = 0;
    virtual int16_t GetTriggers() = 0;
    virtual void ClearErrorFlags() = 0;
    virtual void SetBaseTime() = 0;
    virtual std::string StopClock() = 0;
    virtual std::string StartClock() = 0;
};

class OvixDriver : public NodeDriver {
  public:
    virtual void PrepSystem() = 0;
};

// Installed by the driver modules; empty until they are.
struct DriverFactories {
    std::function<std::unique_ptr<RuxaDriver>(FCNode& owner)> ruxa;
    std::function<std::unique_ptr<OvixDriver>(FCNode& owner)> ovix;
    // The discovery of Ruxa units (the main window's GetAllRUXAs).
    std::function<void(const std::string& localIP)> findRuxas;
};

} // namespace testcontrol
