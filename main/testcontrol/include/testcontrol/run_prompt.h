// Between the panel and the network at the start and end of a run: the
// "Start Test Run" prompt's model (run number and description), starting the
// live monitors, and the data-file upload with the model of its "Data File
// Transfer Options" dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testcontrol {

class FCNodesCollection;
class WorkflowServices;

// The prompt's fields and buttons without widgets.
class RunPromptModel {
  public:
    explicit RunPromptModel(FCNodesCollection& net) : net_(net) {}
    // Each activation: description "None", node 1's run number, the stored
    // descriptions.
    void Activate();
    // "Start Run": stores a new description, takes a larger run number as the
    // next one and starts the run. A run number or description the prompt
    // does not take is refused with a message that names its limit, and
    // false is returned: nothing starts and the prompt stays. Failures of the
    // start are reported, not thrown; the prompt closes then.
    bool Start();
    // The limits "Start Run" holds the fields to.
    static constexpr int16_t kLargestRunNumber = 32767;
    static constexpr std::size_t kLongestDescription = 63;
    // Why "Start Run" refuses the fields, naming the field; empty when it
    // takes them.
    std::string Refusal(bool* runNumberField = nullptr) const;
    void Cancel() { OKPressed = false; }

    std::string RunNum, RunDesc;
    std::vector<std::string> Descriptions;
    bool OKPressed = false;

  private:
    FCNodesCollection& net_;
};

// The run number typed: its leading number rounded half to even; nothing
// when that does not fit in 16 bits.
std::optional<int16_t> ParseRunNumber(const std::string& text);

// The upload dialog's options. Positions are twips.
class UploadModel {
  public:
    explicit UploadModel(FCNodesCollection& net) : net_(net) {}

    struct NodeOption {
        std::string Caption;
        int32_t Node = 0; // 0: all nodes
        int32_t Top = 0;
    };

    void Load();
    void ClickQUV();
    void ClickQUF();
    // Option i of the node list (0 "All Nodes").
    void ClickNode(std::size_t option);
    void PressOK();

    bool QUVSelected = true;
    bool CompleteSelected = false, CurrentSelected = false;
    // The "QUF or QUV?" choice shows beside "How Many Runs?".
    bool FileTypeChoiceVisible = false;
    std::vector<NodeOption> Options;
    std::size_t SelectedOption = 0;
    int32_t NodeListTop = 0, NodeListHeight = 0, ButtonTop = 0, DialogHeight = 0;

    // Read by the caller after the dialog closed.
    bool OK = false;
    bool CompleteFile = true;
    int32_t nodenum = 0;

  private:
    void fillFileTypes();
    void buildNodeList();

    FCNodesCollection& net_;
    std::vector<std::string> fileTypes_; // index n: node n's type
    bool anyNodeHasBoth_ = false;
};

namespace modTCN {

// Shows the monitors and starts streaming while the test is initialised,
// recording or previewing.
void StartMonitors(FCNodesCollection& net);
// Asks which runs, nodes and file type, then where, and transfers.
void UploadDataFiles(FCNodesCollection& net, WorkflowServices& ui);
// What a transfer would write (node 0: every node), found without
// transferring, and those of the files that exist already.
struct TrialTransfer {
    std::vector<std::string> named, existing;
};
TrialTransfer TryTransfer(FCNodesCollection& net, int32_t node, const std::string& path,
                          int32_t mode);

} // namespace modTCN
} // namespace testcontrol
