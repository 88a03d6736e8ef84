// FCNodesCollection: the test network. It owns the nodes, the network-wide
// channel lists and the eleven setup slots; it turns each network command
// into calls on the nodes in a fixed master/slave order, folds the nodes'
// status codes into one, and raises NodeDataAvailable.
//
// Network commands do not stop at a failing node. In single-node mode (at
// least one node unchecked) a command goes to the last checked node alone.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testcontrol/fc_chan.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/module_services.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/node_driver.h"
#include "testcontrol/post_run_tasks.h"
#include "testcontrol/xml_document.h"

namespace testcontrol {

class WorkflowServices;

enum fcCallbackTypes : int32_t {
    fcStatusChange = 0,
    fcPlotDataAvailable = 1,
    fcHiSpeedDataAvailable = 2,
    fcRunStopped = 3
};

inline constexpr int kSetupSlots = 11;

class FCNodesCollection : public vb::Object,
                          public std::enable_shared_from_this<FCNodesCollection> {
  public:
    FCNodesCollection();
    ~FCNodesCollection() override;
    std::string className() const override { return "FCNodesCollection"; }

    // Script-visible fields.
    int16_t CurrentChanIndex = 0;
    int16_t CurrentNodeIndex = 0;
    std::string LastSetupFile;
    bool TCNTestOpen = false;
    std::string CurrentTCNDirectory, CurrentFileString, CurrentFileDateTime;
    std::string RunDescription;
    int16_t NextRunNumber = 0;
    bool RuxaPresent = false, OvixPresent = false;
    int16_t NumSetups = 0;
    std::string TestGetFileStem;

    // What the model uses of the program; set by whoever makes the network.
    TestControlHost* Host;
    // Back to the built-in host (no messages, no progress), for when the
    // program's host ends before a script drops the network.
    void useDefaultHost() { Host = &defaultHost_; }
    DriverFactories Drivers;
    OvixServerLink* Ovix = nullptr;
    LiveMonitors* Monitors;
    // Back to the built-in list, for when the program's monitors end first.
    void useDefaultMonitors() { Monitors = &plainMonitors_; }
    // The test-control panel; a plain one that does nothing until the
    // program gives its own.
    PanelHooks* Panel;
    void useDefaultPanel() { Panel = &plainPanel_; }
    PostRunTasks* Tasks;
    // The post-run tasks of the loaded setup (Application.PRTasks); Tasks
    // points at them unless a test gives its own.
    std::shared_ptr<PostRunTasksCollection> PRTasks = std::make_shared<PostRunTasksCollection>();
    // The program's dialogs and collections for the workflows; none in a
    // bare network (a script's text view then shows nothing).
    WorkflowServices* Workflows = nullptr;
    std::string InstallDir;
    TestControlModule Module;
    // NodeDataAvailable(Index, callbacktype) listeners (the panel's handler).
    std::vector<std::function<void(int16_t, int32_t)>> NodeDataAvailable;

    // Collection members.
    std::shared_ptr<FCNode> Add(int32_t nodeType);
    int32_t Count() const { return int32_t(nodes_.size()); }
    std::shared_ptr<FCNode> Item(int32_t index) const;
    void Remove(int32_t index);
    void Clear();
    void RemoveAll();
    std::shared_ptr<FCNode> CurFCNode(const vb::Variant& name = vb::Variant::missing());
    std::shared_ptr<FCNode> CurFCNode(const std::string& name);
    std::shared_ptr<XMLDoc> Xml(int32_t index);
    // Puts a document (or an empty slot) into a setup slot.
    void setXml(int32_t index, std::shared_ptr<XMLDoc> doc);
    const std::vector<std::shared_ptr<FCNode>>& nodes() const { return nodes_; }
    const std::vector<std::shared_ptr<FCNode>>& items() const { return nodes_; }
    std::shared_ptr<FCChansCollection> TotalChans, TotalTransducerChans, TotalComputedChans,
        QufChans, RTChans;

    // Setup members.
    bool LoadSetup(const std::string& filename);
    bool LoadLastSetup();
    bool SaveSetup(const std::string& filename);
    // The text of setup slot 0 in a new text window.
    void ViewSetup();
    std::string CurrentTCNSetup();
    std::string CurrentSetupString() const { return CurrentFileString; }
    std::string TestDir();
    bool SetupChanged();
    void ReadSetupFromBox();
    bool Initialized();
    bool SetupsMatch();

    // Test commands.
    std::string TestInit();
    std::string TestStart(std::string runDesc, int16_t& runNum);
    std::string TestPreview();
    std::string TestStop();
    void EndTest();
    std::string TestStatus();
    int16_t CurrentStatus();
    // A node's unit never confirmed the stop sent to it: its run may go on.
    bool StopUnconfirmed();
    // A node's unit is out of reach and last said it records.
    bool RecordingWhenLastHeard();
    bool StartContinuousStatus();
    void StopContinuousStatus();
    void SetBaseTime();
    bool ResetTimeBase(bool all);
    bool Streaming();
    void setStreaming(bool on);
    bool DataAvailable();
    // Every node's transfer under one hold of the busy mark.
    bool TestGetDataFile(const std::string& filename, int32_t mode, bool testing);
    void PerformPostRunTasks();

    // The test-control panel: shown or hidden, and shown with a refresh.
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    void Show();
    // Once at start-up: the panel is loaded hidden, status texts stay off.
    void LoadForm();

    // Starts the YOL program on a Ruxa node's setup (fcruxa, fcclassic: the
    // selected node when it has that type, else the first that has) or the
    // Ostrel program (fcOvix); other types do nothing.
    void RunTestControlProgram(int32_t nodeType);

    // Ovix server pass-through: the reply, "" without a connected server.
    std::string OSTCommand(const std::string& cmd, const vb::Variant& arg = vb::Variant::missing());

    // Searches the local network for Ruxa units from localIP (the stored
    // LocalIP setting when empty) through the main window's discovery.
    void FindRUXAS(const std::string& localIP) {
        if (Drivers.findRuxas)
            Drivers.findRuxas(localIP);
    }
    int16_t NumRUXAS() const { return Module.DiscoveredUnitCount(); }
    std::string RUXAIP(int16_t index) const { return Module.DiscoveredUnitIP(index); }
    std::string RUXASerialNum(int16_t index) const { return Module.DiscoveredUnitSerial(index); }

    // For the panel, the drivers and the setup Parts.
    int16_t SelectedNodeIndex() const { return selectedNodeIndex_; }
    bool ResumePreview() const { return resumePreview_; }
    bool StreamWasOn = false;
    // Panel commands running now: the drivers' watch over silent units waits
    // for them, whose own requests tell whether a unit answers. A command
    // counts itself for its life with a CommandScope.
    int32_t CommandsRunning = 0;
    struct CommandScope {
        explicit CommandScope(FCNodesCollection& n) : net(n) { ++net.CommandsRunning; }
        ~CommandScope() { --net.CommandsRunning; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
        FCNodesCollection& net;
    };
    bool SingleNodeMode();
    void RaiseDataAvailable(int16_t nodeIndex, int32_t callbackType, int16_t chanIndex);
    // A node's unit stopped answering during a preview or a recording (its
    // driver marked it Offline, or kept a stop it never confirmed): the live
    // stream stops, the monitors drop the values they showed, and the panel
    // follows. The driver tells the user.
    void UnitLost(FCNode& node);
    // The unit answers again and still previews or records: the monitors the
    // loss stopped go on, as F8 would start them.
    void UnitBack(FCNode& node);
    // True while a command that waits on units runs; nested ones are refused
    // (nothing queues them), and the refusal says what runs and what did not.
    // `doing` names a command as "busy <doing>" reads; `refused` is what a
    // refusal says of it ("<doing> was not started" when empty).
    bool Busy() const { return !busyWith_.empty(); }
    bool beginBusy(const char* doing, const char* refused = nullptr);
    void endBusy() { busyWith_.clear(); }

  private:
    FCNode& selected();
    // Calls `f` on every node whose MasterSlave is one of `roles`, in order.
    template <class F> void forRoles(std::initializer_list<int16_t> roles, bool lastFirst, F f);

    std::vector<std::shared_ptr<FCNode>> nodes_;
    std::shared_ptr<FCNode> current_;
    std::array<std::shared_ptr<XMLDoc>, kSetupSlots> slots_;
    bool streaming_ = false;
    // The live stream a unit's loss stopped, started again when it is back.
    bool streamedBeforeLoss_ = false;
    int16_t selectedNodeIndex_ = 0;
    bool resumePreview_ = false;
    std::string busyWith_;
    bool visible_ = false;
    TestControlHost defaultHost_;
    PlainLiveMonitors plainMonitors_;
    PanelHooks plainPanel_;
};

// Holds the network's busy mark for one command; `ok` is false when another
// command already holds it.
class BusyScope {
  public:
    BusyScope(FCNodesCollection& net, const char* doing, const char* refused = nullptr)
        : net_(net), ok(net.beginBusy(doing, refused)) {}
    ~BusyScope() {
        if (ok)
            net_.endBusy();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    FCNodesCollection& net_;

  public:
    const bool ok;
};

} // namespace testcontrol
