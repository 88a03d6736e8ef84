// FCNode: one data-acquisition node of the test network (a Ruxa unit, a Ruxa
// Classic unit or an Ovix field computer). It keeps the node's settings from
// the setup, its channel lists and transfer lists, and forwards every unit
// operation to the driver of its type, answering itself where that driver
// kind has no such operation.
//
// Without a driver (before Init, or when no driver module is installed) a
// status question answers as for an unreachable unit (Offline, 0, False,
// empty), and a command raises "Object variable not set" (91).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testcontrol/fc_chan.h"
#include "testcontrol/node_driver.h"
#include "testcontrol/xml_document.h"

namespace testcontrol {

class FCNodesCollection;

enum tzFCMasterSlaveTypes : int16_t {
    fcStandAlone = 1,
    fcSlave = 2,
    fcMaster = 3,
    fcMegadacMaster = 4,
    fcGPSMaster = 5,
    fcGPSStandAlone = 6
};
enum tzGetDataModes : int32_t { fcAllRuns = 1, fcCurrentRun = 2 };

// One data file a unit offers for transfer.
struct TestFileAttributes {
    std::string name;
    double size = 0;
    std::string GetURL, DeleteURL, Modified, ext;
};

class FCNode : public vb::Object {
  public:
    FCNode();
    ~FCNode() override;
    std::string className() const override { return "FCNode"; }

    std::string IP, NodeName, Setupfilename, ShortStatus, CurrentSetupFromBox, ExportDir;
    int16_t StatusIndex = 0;
    double ScanRate = 0;
    int16_t SetupFileIndex = 0;
    int16_t NumTransfers = 0;
    int16_t NumPossibleTransfers = 0;
    int16_t NodeIndex = 0;
    FCNodesCollection* Owner = nullptr;
    int32_t NodeType = 0;
    int16_t MasterSlave = 0;
    std::shared_ptr<XMLDoc> Xml;
    bool Simulation = false;
    std::string FileTypeChosen;
    // The type of file a transfer fetches, the extension of its name: the
    // chosen one, or before any is chosen the one the unit then sends.
    std::string TransferType() const;
    bool Checked = true;

    bool Init();
    void Show();
    void Teardown();
    bool HasDriver() const { return ruxa_ || ovix_; }
    // A driver of the node's own kind exists: status questions reach the unit.
    bool live() const { return IsRuxa() ? ruxa_ != nullptr : NodeType == fcOvix && ovix_; }
    bool IsRuxa() const { return NodeType == fcruxa || NodeType == fcclassic; }

    int16_t CurrentStatus();
    int32_t ErrorCode();
    std::string ErrorString();
    std::string RunTime();
    int32_t RAMUsed();
    double RAMTotal();
    double PCCardUsed();
    double PCCardTotal();
    double RunNumber();
    bool DataAvailable();
    // The driver's words on a unit that went silent or never confirmed a stop.
    std::string Concern();
    bool StopUnconfirmed();
    bool RecordingWhenLastHeard();
    bool Zero() const { return NodeType >= 1 && NodeType <= 3; }
    std::string DataSetName() const { return ""; }
    bool StartStream();
    void StopStream();
    bool Streaming();
    void WebCommand(const std::string& cmd);
    void WriteKeyWord(const std::string& key, const std::string& value);
    std::string ReadKeyWord(const std::string& key);
    std::string GetHardwareInfo();
    // A transfer (not a trial) holds the network's busy mark, as Init and the
    // post-run tasks do: no second command starts on the unit meanwhile.
    bool TestGetDataFile(const std::string& filename, int32_t mode, bool testing);
    bool GetDataFile(const std::string& filename, int16_t run, bool testing);
    // TestGetDataFile for a command that holds the busy mark itself.
    bool TransferDataFile(const std::string& filename, int32_t mode, bool testing);
    // Runs a transfer from this node's unit under the network's busy mark:
    // false, after saying so, while another command holds it.
    bool UnderBusyMark(const std::function<bool()>& transfer);
    int32_t DataFileSize(int16_t run);
    std::string TestStatus(const vb::Variant& timeout = vb::Variant::missing());
    bool StartContinuousStatus();
    void StopContinuousStatus();
    std::string TestInit();
    std::string TestStart(const std::string& runDesc, int16_t& runNum);
    std::string TestPreview();
    std::string TestStop();
    void EndTest();
    std::string GetSetupString();
    // Why the last GetSetupString gave nothing although the unit answered.
    std::string SetupFailure();
    std::string FilenameFromBox();
    void ReadSetupFromBox();
    bool Initialized();
    bool SetupsMatch();
    std::string RecentTransfer(int16_t index) const;
    TestFileAttributes PossibleTransfer(int16_t index) const;
    void FindPossibleTransfers();
    bool Trigger(int16_t index);
    void setTrigger(int16_t index, bool value);
    void SetTriggers(int16_t mask, int16_t value);
    int16_t GetTriggers();
    void ClearErrorFlags();
    void SetBaseTime();
    void ChooseDefaultFileType();
    std::string FileTypeAvailable() const;
    void setFileTypeAvailable(const std::string& text);
    const std::shared_ptr<FCChansCollection>& NodeChans() const { return nodeChans_; }
    const std::shared_ptr<FCChansCollection>& RTChans() const { return rtChans_; }

    // For the drivers and the network.
    void RaiseDataAvailable(int32_t callbackType, int16_t chanIndex);
    std::string StopClock();
    std::string StartClock();
    void PrepSystem();
    void AddRecentTransfer(const std::string& name);
    void AddPossibleTransfer(const TestFileAttributes& record);

  private:
    bool getDataFile(const std::string& filename, int16_t run, bool testing);
    NodeDriver& driver();
    RuxaDriver& ruxa();

    std::unique_ptr<RuxaDriver> ruxa_;
    std::unique_ptr<OvixDriver> ovix_;
    std::string fileTypeAvailable_;
    std::shared_ptr<FCChansCollection> nodeChans_, rtChans_;
    std::vector<std::string> recentTransfers_;
    std::vector<TestFileAttributes> possibleTransfers_;
    bool initialized_ = false;
    bool setupsMatch_ = false;
};

} // namespace testcontrol
