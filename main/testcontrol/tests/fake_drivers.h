// Drivers that answer from settings and log every call as "<node>.<member>",
// so tests see the order in which the network visits its nodes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/node_driver.h"

namespace testcontrol::fakes {

// Settings a test changes to steer one node's driver. The driver keeps a reference, so a change
// takes effect at its next call, even long after the driver was made. lastFile runs the other way:
// GetDataFile writes it for the test to read.
struct Unit {
    int16_t status = 1;
    bool streamOk = true;
    bool streaming = false;
    int32_t runNumber = 0;
    bool getFileOk = true;
    std::string lastFile;
};

// The base is a template parameter so that the same logging serves both RuxaDriver and OvixDriver.
// Owner, log and unit are held by reference and must outlive the driver.
template <class Base> class LoggingDriver : public Base {
  public:
    LoggingDriver(FCNode& owner, std::vector<std::string>& log, Unit& unit)
        : owner_(owner), log_(log), unit_(unit) {}
    // The name is read at the time of the call, so a renamed node logs under its new name, while
    // unit_ stays the one bound at construction. For node "A", TestStop adds "A.TestStop" to the
    // log and returns "A:TestStop;".
    std::string call(const std::string& member) {
        log_.push_back(owner_.NodeName + "." + member);
        return owner_.NodeName + ":" + member + ";";
    }
    int16_t CurrentStatus() override { return unit_.status; }
    std::string TestStatus(const vb::Variant&) override { return owner_.NodeName + " ok"; }
    std::string TestInit() override { return call("TestInit"); }
    std::string TestStart(const std::string& desc, int16_t& run) override {
        // The entry is built before the increment: called with run 5 it ends in ",5)", and the
        // caller gets 6 back.
        std::string reply = call("TestStart(" + desc + "," + std::to_string(run) + ")");
        ++run; // a unit may hand the next node another number
        return reply;
    }
    std::string TestPreview() override { return call("TestPreview"); }
    std::string TestStop() override { return call("TestStop"); }
    void EndTest() override { call("EndTest"); }
    bool StartStream() override {
        // Logged whether or not the start succeeds. unit_.streaming is not changed here; a test
        // sets it itself.
        call("StartStream");
        return unit_.streamOk;
    }
    void StopStream() override { call("StopStream"); }
    bool Streaming() override { return unit_.streaming; }
    bool GetDataFile(const std::string& f, int16_t run, bool) override {
        unit_.lastFile = f;
        call("GetDataFile(" + std::to_string(run) + ")");
        // Noted with the owner before the result is returned, so also when getFileOk is false.
        owner_.AddRecentTransfer(f);
        return unit_.getFileOk;
    }
    void FindPossibleTransfers() override { call("FindPossibleTransfers"); }
    double RAMUsed() override { return 2.5; }
    double RAMTotal() override { return 100; }
    double PCCardUsed() override { return 1; }
    double PCCardTotal() override { return 2; }
    int32_t RunNumber() override { return unit_.runNumber; }
    void Unload() override { call("Unload"); }

  protected:
    FCNode& owner_;
    std::vector<std::string>& log_;
    Unit& unit_;
};

class FakeRuxa : public LoggingDriver<RuxaDriver> {
  public:
    using LoggingDriver::LoggingDriver;
    bool StartContinuousStatus() override {
        call("StartContinuousStatus");
        return true;
    }
    void StopContinuousStatus() override { call("StopContinuousStatus"); }
    void setFileTypeChosen(const std::string& type) override { call("FileType=" + type); }
    double DataFileSize(int16_t&) override { return 1234.5; }
    std::string RunTime() override { return "12:00"; }
    int32_t ErrorCode() override { return 7; }
    std::string ErrorString() override { return "err"; }
    void WebCommand(const std::string& c) override { call("Web " + c); }
    void WriteKeyWord(const std::string& k, const std::string& v) override { call(k + "=" + v); }
    std::string ReadKeyWord(const std::string& k) override { return "kw:" + k; }
    std::string GetHardwareInfo() override { return "hw"; }
    std::string GetYOLFileString() override { return "setup"; }
    std::string GetYOLFilename() override { return "file.yol"; }
    void SetTrigger(int16_t i, bool v) override { call("SetTrigger " + std::to_string(i)); }
    bool GetTrigger(int16_t) override { return true; }
    void SetTriggers(int16_t, int16_t) override { call("SetTriggers"); }
    int16_t GetTriggers() override { return 5; }
    void ClearErrorFlags() override { call("ClearErrorFlags"); }
    void SetBaseTime() override { call("SetBaseTime"); }
    std::string StopClock() override { return call("StopClock"); }
    std::string StartClock() override { return call("StartClock"); }
};

class FakeOvix : public LoggingDriver<OvixDriver> {
  public:
    using LoggingDriver::LoggingDriver;
    void PrepSystem() override { call("PrepSystem"); }
};

// An Ovix server link that records the commands sent to it.
struct RecordingOvixLink : OvixServerLink {
    bool connected = false;
    std::vector<std::string> commands;
    bool Connected() override { return connected; }
    bool ConnectServer() override { return connected = true; }
    void DisconnectServer() override { connected = false; }
    std::string ServerCommand(const std::string& text) override {
        commands.push_back(text);
        return "";
    }
    std::string CardTypeName(int16_t id) override { return id == 3 ? "Strain Card" : ""; }
};

// A network whose nodes get logging drivers; units are kept per node name.
struct FakeNetwork {
    // Declared before the network, which unloads its drivers (and logs) as it ends.
    std::vector<std::string> log;
    // Drivers hold references into this map. std::map keeps them valid while units of further
    // nodes are inserted. It stands before net so that it outlives the drivers as well.
    std::map<std::string, Unit> units;
    bool ovixReachable = true;
    FCNodesCollection net;

    FakeNetwork() {
        // The lambda keeps this, so a FakeNetwork must stay where it was built and not be copied.
        // Indexing units creates a Unit with default settings for a name not met before.
        net.Drivers.ruxa = [this](FCNode& n) {
            return std::make_unique<FakeRuxa>(n, log, units[n.NodeName]);
        };
        net.Drivers.ovix = [this](FCNode& n) -> std::unique_ptr<OvixDriver> {
            if (!ovixReachable)
                return nullptr;
            return std::make_unique<FakeOvix>(n, log, units[n.NodeName]);
        };
    }
    std::shared_ptr<FCNode> add(const std::string& name, int32_t type, int16_t role) {
        auto node = net.Add(type);
        // Name and role are set before Init, so a driver requested from Init on finds its unit
        // under this name.
        node->NodeName = name;
        node->MasterSlave = role;
        node->Init();
        return node;
    }
    // Returns the entries since the last call and empties the log, so a test can check one step at
    // a time. "A.TestInit" and "B.TestInit" give "A.TestInit B.TestInit ", with a blank at the
    // end.
    std::string takeLog() {
        std::string text;
        for (const auto& entry : log)
            text += entry + " ";
        log.clear();
        return text;
    }
};

} // namespace testcontrol::fakes
