/*
 * Keeps the ordered list of test nodes and runs commands over all of them, or over one node in
 * single-node mode. Starting, previewing and stopping walk the nodes by role in a set order, and
 * the nodes' replies and status codes are merged into one answer. Loading, initialising,
 * transferring and post-run tasks share one busy mark, which refuses a second job while the first
 * runs. Events raised by nodes pass through here to the listeners, and losing a unit stops
 * streaming on the others too.
 */
#include "testcontrol/fc_nodes.h"

#include <optional>
#include <utility>

#include "testcontrol/setup_files.h"
#include "testcontrol/setup_management.h"
#include "tzwin32/file_kind.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace testcontrol {

FCNodesCollection::FCNodesCollection()
    : TotalChans(std::make_shared<FCChansCollection>()),
      TotalTransducerChans(std::make_shared<FCChansCollection>()),
      TotalComputedChans(std::make_shared<FCChansCollection>()),
      QufChans(std::make_shared<FCChansCollection>()),
      RTChans(std::make_shared<FCChansCollection>()) {
    Host = &defaultHost_;
    Monitors = &plainMonitors_;
    Panel = &plainPanel_;
    Tasks = PRTasks.get();
}

// Removal also clears each node's Owner, so a node still held elsewhere through a shared_ptr does
// not point at a destroyed collection.
FCNodesCollection::~FCNodesCollection() {
    RemoveAll();
}

// Types outside fcruxa to fcclassic give null. The new node becomes the current one but has no
// driver until its Init is called.
std::shared_ptr<FCNode> FCNodesCollection::Add(int32_t nodeType) {
    if (nodeType < fcruxa || nodeType > fcclassic)
        return nullptr;
    auto node = std::make_shared<FCNode>();
    node->NodeType = nodeType;
    node->Owner = this;
    nodes_.push_back(node);
    node->NodeIndex = int16_t(nodes_.size());
    current_ = node;
    return node;
}

std::shared_ptr<FCNode> FCNodesCollection::Item(int32_t index) const {
    if (index < 1 || index > Count())
        vb::raise(vb::errSubscriptOutOfRange);
    return nodes_[std::size_t(index - 1)];
}

void FCNodesCollection::Remove(int32_t index) {
    // This reference keeps the node alive after the erase, for the teardown below. Owner is
    // cleared last, so a driver being unloaded can still reach the collection.
    std::shared_ptr<FCNode> node = Item(index);
    nodes_.erase(nodes_.begin() + (index - 1));
    if (current_ == node)
        current_.reset();
    node->Teardown();
    node->Owner = nullptr;
}

void FCNodesCollection::RemoveAll() {
    // Going from the end keeps the erase from shifting the nodes that remain.
    while (!nodes_.empty())
        Remove(Count());
}

void FCNodesCollection::Clear() {
    NumSetups = 0;
    RemoveAll();
    if (Ovix)
        Ovix->DisconnectServer();
}

std::shared_ptr<FCNode> FCNodesCollection::CurFCNode(const vb::Variant& name) {
    if (name.isString())
        return CurFCNode(name.get<std::string>());
    return current_;
}

// The loop does not stop at a match, so the last of several equal names becomes current; an
// unknown name leaves the current node as it was.
std::shared_ptr<FCNode> FCNodesCollection::CurFCNode(const std::string& name) {
    for (const auto& node : nodes_)
        if (node->NodeName == name)
            current_ = node;
    return current_;
}

// Slots count from 0, unlike nodes. A document is made on first use, so the result is never null,
// even after setXml stored a null.
std::shared_ptr<XMLDoc> FCNodesCollection::Xml(int32_t index) {
    if (index < 0 || index >= kSetupSlots)
        vb::raise(vb::errSubscriptOutOfRange);
    auto& slot = slots_[std::size_t(index)];
    if (!slot)
        slot = std::make_shared<XMLDoc>();
    return slot;
}

void FCNodesCollection::setXml(int32_t index, std::shared_ptr<XMLDoc> doc) {
    Xml(index);
    slots_[std::size_t(index)] = std::move(doc);
}

// Marks do not nest: a member holding one must not call another that asks for it. A transfer tried
// during a load is refused with "The test network is busy loading a setup, so transferring data
// files was not started."; text given in refused replaces the words after "so".
bool FCNodesCollection::beginBusy(const char* doing, const char* refused) {
    if (!busyWith_.empty()) {
        Host->MessageBox(
            "The test network is busy " + busyWith_ + ", so " +
            (refused ? std::string(refused) : doing + std::string(" was not started")) + ".");
        return false;
    }
    busyWith_ = doing;
    return true;
}

// ---- setup members ----

bool FCNodesCollection::LoadSetup(const std::string& filename) {
    bool ok;
    {
        // The inner block limits the mark to the load. Status and panel are refreshed after it,
        // also when the load failed, but not when the mark was refused.
        BusyScope busy(*this, "loading a setup");
        if (!busy.ok)
            return false;
        // The setup's path is kept (the recent setups, the workspace): whole.
        ok = modTCN::LoadSetupFile(*this, tzwin32::wholePath(filename));
    }
    TestStatus();
    Panel->UpdateControls();
    return ok;
}

bool FCNodesCollection::LoadLastSetup() {
    std::string file = Host->RecentSetupFile();
    if (file.empty()) {
        Host->MessageBox("There is no recent setup file to load.");
        return false;
    }
    return LoadSetup(file);
}

void FCNodesCollection::RunTestControlProgram(int32_t nodeType) {
    if (nodeType == fcOvix) {
        Host->RunOstrel();
        return;
    }
    if (nodeType != fcruxa && nodeType != fcclassic)
        return;
    auto hasType = [&](int32_t index) {
        return index >= 1 && index <= Count() && Item(index)->NodeType == nodeType;
    };
    // Prefers the current node if it has the wanted type, else takes the first that has. With
    // types classic, ruxa, ruxa and current index 1, asking for fcruxa opens node 2.
    int32_t node = hasType(CurrentNodeIndex) ? CurrentNodeIndex : 0;
    for (int32_t i = 1; node == 0 && i <= Count(); ++i)
        if (hasType(i))
            node = i;
    if (node != 0)
        Host->OpenSetupInYOL(int16_t(node));
}

bool FCNodesCollection::SaveSetup(const std::string& filename) {
    return modTCN::SaveMainSetupFile(*this, tzwin32::wholePath(filename));
}

void FCNodesCollection::ViewSetup() {
    if (Workflows)
        modTCN::ViewSetupText(*this, *Workflows);
}

std::string FCNodesCollection::CurrentTCNSetup() {
    return NumSetups == 0 ? "No File" : Xml(0)->INIfilename;
}

std::string FCNodesCollection::TestDir() {
    std::string file = CurrentTCNSetup();
    std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

// Compares file times, not contents, with the text kept in each document. The kSetupSlots bound
// keeps Xml from raising.
bool FCNodesCollection::SetupChanged() {
    for (int16_t i = 0; i < NumSetups && i < kSetupSlots; ++i) {
        auto doc = Xml(i);
        if (FileDateTimeText(doc->INIfilename) != doc->INIFileDateTime)
            return true;
    }
    return false;
}

void FCNodesCollection::ReadSetupFromBox() {
    for (const auto& node : nodes_)
        node->ReadSetupFromBox();
}

// Besides the answer, this records which node is checked, so call it right before selected(). One
// unchecked node turns the mode on: with only node 2 of 3 checked it returns true and the index is
// 2. With all checked, or no nodes, commands go to the whole list.
bool FCNodesCollection::SingleNodeMode() {
    bool single = false;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i]->Checked)
            selectedNodeIndex_ = int16_t(i + 1);
        else
            single = true;
    }
    return single;
}

FCNode& FCNodesCollection::selected() {
    if (selectedNodeIndex_ < 1 || selectedNodeIndex_ > Count())
        throw vb::Error(vb::errInvalidProcedureCall, "FCNodesCollection",
                        "No node is checked for single-node commands.");
    return *nodes_[std::size_t(selectedNodeIndex_ - 1)];
}

bool FCNodesCollection::Initialized() {
    if (SingleNodeMode())
        return selected().Initialized();
    for (const auto& node : nodes_)
        if (!node->Initialized())
            return false;
    return true;
}

bool FCNodesCollection::SetupsMatch() {
    if (SingleNodeMode())
        return selected().SetupsMatch();
    for (const auto& node : nodes_)
        if (!node->SetupsMatch())
            return false;
    return true;
}

// ---- test commands ----

template <class F>
void FCNodesCollection::forRoles(std::initializer_list<int16_t> roles, bool lastFirst, F f) {
    // A copy: handlers that run while a driver waits must not shift the order.
    std::vector<std::shared_ptr<FCNode>> order = nodes_;
    // Nodes are visited in list order, whatever the order of roles, and f is called at most once
    // for each.
    auto visit = [&](const std::shared_ptr<FCNode>& node) {
        for (int16_t role : roles)
            if (node->MasterSlave == role) {
                f(*node);
                return;
            }
    };
    if (lastFirst)
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            visit(*it);
    else
        for (const auto& node : order)
            visit(node);
}

std::string FCNodesCollection::TestInit() {
    BusyScope busy(*this, "initialising the test");
    if (!busy.ok)
        return "";
    LastSetupFile.clear();
    if (SingleNodeMode())
        return selected().TestInit();
    std::string replies;
    // The copy holds shared pointers, so a node removed by a handler during the wait neither
    // breaks the loop nor is destroyed in mid-call.
    for (auto node : std::vector(nodes_))
        replies += node->TestInit();
    return replies;
}

std::string FCNodesCollection::TestStart(std::string runDesc, int16_t& runNum) {
    // RunDescription and NextRunNumber are one-shot overrides, also in single-node mode: each
    // replaces the caller's value for this start and is then cleared.
    if (!RunDescription.empty()) {
        runDesc = RunDescription;
        RunDescription.clear();
    }
    if (NextRunNumber > 0) {
        runNum = NextRunNumber;
        NextRunNumber = 0;
    }
    if (SingleNodeMode())
        return selected().TestStart(runDesc, runNum);
    // Over several nodes this is 4 only when each reports 4, since a mix containing it gives a
    // negative code.
    if (CurrentStatus() == 4) {
        for (auto node : std::vector(nodes_))
            node->TestStop();
        resumePreview_ = true;
    }
    // The fcMegadacMaster clocks stop before any node starts. Stand-alone nodes follow, then
    // slaves, both from the end of the list. Masters come last, so the slaves have had their start
    // command by then.
    forRoles({fcMegadacMaster}, false, [](FCNode& n) { n.StopClock(); });
    std::string replies;
    auto start = [&](FCNode& n) { replies += n.TestStart(runDesc, runNum); };
    forRoles({fcGPSStandAlone, fcStandAlone}, true, start);
    forRoles({fcSlave}, true, start);
    forRoles({fcGPSMaster, fcMegadacMaster, fcMaster}, false, start);
    return replies;
}

std::string FCNodesCollection::TestPreview() {
    if (SingleNodeMode())
        return selected().TestPreview();
    resumePreview_ = false;
    if (CurrentStatus() == 3)
        TestStop();
    // Must come after the TestStop above, which ends by starting these clocks again.
    forRoles({fcMegadacMaster}, false, [](FCNode& n) { n.StopClock(); });
    std::string replies;
    auto preview = [&](FCNode& n) { replies += n.TestPreview(); };
    forRoles({fcGPSStandAlone, fcStandAlone}, false, preview);
    forRoles({fcSlave}, false, preview);
    forRoles({fcGPSMaster, fcMegadacMaster, fcMaster}, false, preview);
    return replies;
}

std::string FCNodesCollection::TestStop() {
    if (SingleNodeMode())
        return selected().TestStop();
    // Masters stop first and slaves last, the reverse of starting. The fcMegadacMaster clocks run
    // again only after each group has had its stop command.
    forRoles({fcMegadacMaster, fcGPSMaster, fcMaster}, false, [](FCNode& n) {
        if (n.MasterSlave == fcMegadacMaster)
            n.StopClock();
        n.TestStop();
    });
    forRoles({fcGPSStandAlone, fcStandAlone}, false, [](FCNode& n) { n.TestStop(); });
    forRoles({fcSlave}, false, [](FCNode& n) { n.TestStop(); });
    forRoles({fcMegadacMaster}, false, [](FCNode& n) { n.StartClock(); });
    return TestStatus();
}

void FCNodesCollection::EndTest() {
    if (SingleNodeMode())
        return selected().EndTest();
    for (auto node : std::vector(nodes_))
        node->EndTest();
}

void FCNodesCollection::SetBaseTime() {
    if (SingleNodeMode())
        return selected().SetBaseTime();
    for (auto node : std::vector(nodes_))
        node->SetBaseTime();
}

void FCNodesCollection::StopContinuousStatus() {
    if (NumSetups == 0)
        return;
    if (SingleNodeMode())
        return selected().StopContinuousStatus();
    for (auto node : std::vector(nodes_))
        node->StopContinuousStatus();
    Panel->UpdateControls();
}

bool FCNodesCollection::StartContinuousStatus() {
    if (NumSetups == 0)
        return false;
    if (SingleNodeMode())
        return selected().StartContinuousStatus();
    bool all = true;
    // The node is called before all is looked at, so one failure does not keep later nodes from
    // starting.
    for (auto node : std::vector(nodes_))
        all = node->StartContinuousStatus() && all;
    Panel->UpdateControls();
    return all;
}

std::string FCNodesCollection::TestStatus() {
    if (NumSetups == 0)
        return "No Setup";
    if (SingleNodeMode())
        return selected().TestStatus();
    std::string text;
    for (auto node : std::vector(nodes_))
        text += node->TestStatus() + "\r\n";
    Panel->UpdateControls();
    return text;
}

int16_t FCNodesCollection::CurrentStatus() {
    if (NumSetups == 0)
        return -4;
    if (nodes_.empty())
        return -1;
    if (SingleNodeMode())
        return selected().CurrentStatus();
    std::vector<int16_t> codes;
    for (auto node : std::vector(nodes_))
        codes.push_back(node->CurrentStatus());
    auto any = [&](std::initializer_list<int16_t> wanted) {
        for (int16_t c : codes)
            for (int16_t w : wanted)
                if (c == w)
                    return true;
        return false;
    };
    // Equal codes pass through unchanged. Otherwise the first rule that fits decides: -1 with 3
    // gives -1, -3 with 0 gives -3, 3 with 1 gives -2, 0 with 1 gives 0, and 1 with 2 gives 1.
    bool same = true;
    for (int16_t c : codes)
        same = same && c == codes.front();
    if (same)
        return codes.front();
    if (any({-1}))
        return -1;
    if (any({-3}))
        return -3;
    if (any({3, 4}))
        return -2;
    if (any({0}))
        return 0;
    return 1;
}

bool FCNodesCollection::StopUnconfirmed() {
    for (auto node : std::vector(nodes_))
        if (node->StopUnconfirmed())
            return true;
    return false;
}

bool FCNodesCollection::RecordingWhenLastHeard() {
    for (auto node : std::vector(nodes_))
        if (node->RecordingWhenLastHeard())
            return true;
    return false;
}

bool FCNodesCollection::DataAvailable() {
    bool any = false;
    for (auto node : std::vector(nodes_))
        any = node->DataAvailable() || any;
    return any;
}

void FCNodesCollection::setStreaming(bool on) {
    if (on) {
        streaming_ = true;
        for (auto node : std::vector(nodes_))
            if (!node->StartStream())
                streaming_ = false;
        if (streaming_ && OvixPresent)
            OSTCommand("RTSTREAM", vb::Variant(std::string("ChanList=ALL, Node=ALL")));
        return;
    }
    for (auto node : std::vector(nodes_))
        node->StopStream();
    // The server is told only if streaming_ is still set, so the flag is cleared last.
    if (streaming_ && OvixPresent)
        OSTCommand("RTSTREAMOFF", vb::Variant(std::string()));
    streaming_ = false;
}

bool FCNodesCollection::Streaming() {
    if (nodes_.empty())
        return false;
    // Recomputed from the nodes on each call, so this query also changes the flag that
    // setStreaming and UnitLost read.
    streaming_ = true;
    for (auto node : std::vector(nodes_))
        if (!node->Streaming())
            streaming_ = false;
    return streaming_;
}

bool FCNodesCollection::ResetTimeBase(bool all) {
    Module.TimeBase = Host->TickCount();
    for (const auto& node : nodes_)
        for (const auto& chan : node->RTChans()->items()) {
            chan->ResetLiveData();
            chan->setBufSize(1000);
            chan->setCurrentCount(0, 0);
            chan->setCurrentCount(1, 0);
        }
    Monitors->ResetAll();
    // Both streams are switched off first, so the selection comes from just one case below: all
    // channels, those of the hand-held, or those of the checked monitors.
    for (const auto& chan : TotalChans->items()) {
        chan->setStreamSelected(0, false);
        chan->setStreamSelected(1, false);
    }
    if (all) {
        for (const auto& chan : TotalChans->items())
            chan->setStreamSelected(0, true);
        return false;
    }
    if (Monitors->HandHeldVisible()) {
        for (const auto& chan : Monitors->HandHeld().RTChans->items())
            chan->setStreamSelected(0, true);
        return false;
    }
    for (int32_t i = 1; i <= Monitors->Count(); ++i) {
        MonitorSettings& m = Monitors->Item(i);
        if (!m.checked)
            continue;
        const std::string& k = m.PlotMode;
        // The four Quv plot modes use stream 1, others stream 0. A channel in a "QuvFFT" plot and
        // in a stream 0 plot ends with both selected.
        int16_t stream =
            k == "QuvFFT" || k == "QuvOverlay" || k == "QuvXYPlot" || k == "QuvStripChart" ? 1 : 0;
        for (const auto& chan : m.RTChans->items())
            chan->setStreamSelected(stream, true);
    }
    return false;
}

bool FCNodesCollection::TestGetDataFile(const std::string& filename, int32_t mode, bool testing) {
    std::optional<BusyScope> busy;
    if (!testing && !busy.emplace(*this, "transferring data files").ok)
        return false;
    std::size_t slash = filename.find_last_of('/');
    // For "/data/run7.quf" the folder is "/data/" and the stem "run7", so node 2 with type QUF
    // gets "/data/run7_Node_2.QUF". The stem ends at the first dot of the name, and dots in the
    // folder do not matter.
    std::string folder = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
    std::string name = filename.substr(folder.size());
    std::string stem = name.substr(0, name.find('.'));
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        auto node = nodes_[i];
        std::string target =
            folder + stem + "_Node_" + std::to_string(i + 1) + "." + node->TransferType();
        if (!node->TransferDataFile(target, mode, testing))
            return false;
    }
    return true;
}

void FCNodesCollection::PerformPostRunTasks() {
    BusyScope busy(*this, "running the post-run tasks", "the post-run tasks were not run");
    if (busy.ok)
        Tasks->PerformPostRunTasks();
}

void FCNodesCollection::setVisible(bool visible) {
    visible_ = visible;
    Panel->SetPanelVisible(visible);
}

void FCNodesCollection::Show() {
    Module.PanelShown = true;
    Panel->SetPanelVisible(true);
    Panel->UpdateControls();
}

void FCNodesCollection::LoadForm() {
    Module.PanelShown = false;
}

// Without a connected server the command is dropped and the reply is empty. The argument follows a
// space, as in "RTSTREAM ChanList=ALL, Node=ALL"; a missing one leaves the bare command.
std::string FCNodesCollection::OSTCommand(const std::string& cmd, const vb::Variant& arg) {
    if (!Ovix || !Ovix->Connected())
        return "";
    std::string text = cmd;
    if (!arg.isMissing())
        text += " " + vb::CStr(arg);
    return Ovix->ServerCommand(text);
}

void FCNodesCollection::UnitLost(FCNode& node) {
    // The other units' streams stop too: monitors that go on moving for some
    // channels would hide that the others are gone.
    if (streaming_ || node.Streaming()) {
        // Recorded separately because setStreaming(false) clears streaming_, and UnitBack needs to
        // know that a stream was running.
        streamedBeforeLoss_ = true;
        setStreaming(false);
    }
    // Rebuilt empty: the last values are not shown as live ones.
    Monitors->ResetAll();
    node.RaiseDataAvailable(fcStatusChange, 0);
}

void FCNodesCollection::UnitBack(FCNode& node) {
    if (!std::exchange(streamedBeforeLoss_, false) || streaming_)
        return;
    // Every unit must be there again, as for F8: the stream runs for all or
    // none.
    for (const auto& n : nodes_)
        if (const int16_t code = n->CurrentStatus(); code != 1 && code != 3 && code != 4)
            return;
    // The order matters: ResetTimeBase picks channels by what the monitors show, and that choice
    // has to stand before the nodes start streaming.
    Panel->ShowRTPlots();
    ResetTimeBase(false);
    setStreaming(true);
    node.RaiseDataAvailable(fcStatusChange, 0);
}

void FCNodesCollection::RaiseDataAvailable(int16_t nodeIndex, int32_t callbackType,
                                           int16_t chanIndex) {
    // Set before the listeners run, because they are passed the node and callback type but not the
    // channel. Walking a copy lets a listener change the list while it is being called.
    CurrentChanIndex = chanIndex;
    CurrentNodeIndex = nodeIndex;
    for (const auto& listener : std::vector(NodeDataAvailable))
        listener(nodeIndex, callbackType);
}

} // namespace testcontrol
