/*
 * Holds the logic behind the run prompt and the upload of data files, apart from the screen: the
 * models keep what the user sees and chooses, and messages go out through the host or the
 * WorkflowServices. For a run, Activate fills the prompt, Refusal checks it and Start hands it to
 * the network. For an upload, UploadDataFiles loads an UploadModel and shows it, makes a trial
 * transfer to learn the file names, asks before replacing files and then transfers for real. In
 * the upload, node number 0 stands for all nodes.
 */
#include "testcontrol/run_prompt.h"

#include <cmath>
#include <filesystem>

#include "automation/type_library.h"
#include "objects/channels_collection.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/workflow_services.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace testcontrol {

namespace {

// Rounds halves to the even neighbour, then goes through an integer so that no decimals are
// printed: 2.5 gives "2" and 3.5 gives "4".
std::string wholeText(double value) {
    return std::to_string(int64_t(vb::roundHalfEven(value)));
}

} // namespace

std::optional<int16_t> ParseRunNumber(const std::string& text) {
    double value = vb::roundHalfEven(vb::Val(text));
    // Tested after rounding and before the cast, which is undefined outside the range: 32767.5
    // rounds to 32768 and is refused, -32768.5 rounds to -32768 and passes. The negated form also
    // refuses a value that is not a number.
    if (!(value >= -32768 && value <= 32767))
        return std::nullopt;
    return int16_t(value);
}

void RunPromptModel::Activate() {
    net_.Monitors->HideOptions();
    RunDesc = "None";
    RunNum = net_.Count() >= 1 ? wholeText(net_.Item(1)->RunNumber()) : "0";
    Descriptions.clear();
    for (std::size_t i = 1; i <= net_.Module.RunDescriptionList.size(); ++i)
        Descriptions.push_back(net_.Module.RunDescriptionItem(int32_t(i)));
}

// Returns the message for the first entry refused, or an empty string when both can be used. The
// run number is checked before the description, and runNumberField, which may be null, tells
// whether the message is about the number.
std::string RunPromptModel::Refusal(bool* runNumberField) const {
    const auto first = RunNum.find_first_not_of(' ');
    const auto last = RunNum.find_last_not_of(' ');
    const std::string number =
        first == std::string::npos ? std::string() : RunNum.substr(first, last - first + 1);
    // At most five digits keeps std::stoi below 100000 and so within int. A sign or a decimal
    // point is refused: "-1" and "1.5" do not pass this test, while " 12 " does.
    const bool digits = !number.empty() && number.size() <= 5 &&
                        number.find_first_not_of("0123456789") == std::string::npos;
    if (runNumberField)
        *runNumberField = false;
    if (!digits || std::stoi(number) > kLargestRunNumber) {
        if (runNumberField)
            *runNumberField = true;
        return "The run number takes a whole number from 0 to " +
               std::to_string(kLargestRunNumber) + ": \"" + RunNum + "\" is not taken.";
    }
    // Characters, not bytes: a description in any script has the same room.
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so é, stored as C3 A9,
    // counts once.
    for (unsigned char c : RunDesc)
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    if (characters > kLongestDescription)
        return "The run description takes at most " + std::to_string(kLongestDescription) +
               " characters: this one has " + std::to_string(characters) + ".";
    return {};
}

// False means that the entries were refused. An error raised during the start is shown to the
// user, and the result is still true.
bool RunPromptModel::Start() {
    if (std::string refusal = Refusal(); !refusal.empty()) {
        net_.Host->MessageBox(refusal);
        return false;
    }
    try {
        std::optional<int16_t> wanted = ParseRunNumber(RunNum);
        const std::string description = RunDesc;
        bool known = false;
        for (const std::string& d : net_.Module.RunDescriptionList)
            known = known || automation::sameName(d, description);
        if (!known) {
            net_.Module.AddRunDescription(description);
            net_.Module.JoinRunDescriptions();
            net_.Monitors->HandHeldLoadRunDescriptions();
        }
        // Only a number above the first node's own is taken over: with that node at 12, an entry
        // of 15 sets NextRunNumber, while 12 or less leaves it alone.
        if (wanted && net_.Count() >= 1 && *wanted > net_.Item(1)->RunNumber())
            net_.NextRunNumber = *wanted;
        OKPressed = true;
        int16_t run = 0;
        net_.TestStart(description, run);
    } catch (const vb::Error& e) {
        net_.Host->MessageBox("The run did not start: " + e.description());
    } catch (const std::exception& e) {
        net_.Host->MessageBox(std::string("The run did not start: ") + e.what());
    }
    return true;
}

void UploadModel::Load() {
    OK = false;
    nodenum = 0;
    FileTypeChoiceVisible = false;
    QUVSelected = true;
    // Fills fileTypes_, which buildNodeList reads by node number. The list is built again further
    // down once NodeListTop is set, since the button and dialog positions derive from it.
    ClickQUV();
    anyNodeHasBoth_ = false;
    for (const auto& node : net_.nodes())
        anyNodeHasBoth_ = anyNodeHasBoth_ || node->FileTypeAvailable() == "BOTH";
    if (net_.Count() == 1 && net_.Item(1)->FileTypeAvailable() == "BOTH")
        FileTypeChoiceVisible = true;
    NodeListTop = 1440;
    if (net_.Count() == 0)
        return;
    buildNodeList();
    ClickNode(0);
}

void UploadModel::fillFileTypes() {
    // Slot 0 stays empty so that a node number serves directly as the index.
    fileTypes_.assign(std::size_t(net_.Count()) + 1, "");
    for (int32_t n = 1; n <= net_.Count(); ++n) {
        std::string type = net_.Item(n)->FileTypeAvailable();
        if (type == "BOTH")
            type = QUVSelected ? "QUV" : "QUF";
        fileTypes_[std::size_t(n)] = type;
    }
}

// Nodes without data get no entry, so an option's position is not its node number. With three
// nodes and no data on the second, the entries are All Nodes at 360, node 1 at 720 and node 3 at
// 1080. b is then 2, the list height 4.5 * 360 = 1620, and with the list top at 1440 the button
// sits at 3160 and the dialog is 4010 high.
void UploadModel::buildNodeList() {
    constexpr int32_t kRow = 360;
    Options.clear();
    Options.push_back({"All Nodes", 0, kRow});
    int32_t b = 0;
    for (int32_t n = 1; n <= net_.Count(); ++n) {
        std::shared_ptr<FCNode> node = net_.Item(n);
        if (!node->DataAvailable())
            continue;
        ++b;
        Options.push_back(
            {node->NodeName + " - " + fileTypes_[std::size_t(n)], n, kRow + b * kRow});
    }
    if (SelectedOption >= Options.size())
        SelectedOption = 0;
    NodeListHeight = int32_t((b + 2.5) * kRow);
    ButtonTop = NodeListTop + NodeListHeight + 100;
    DialogHeight = ButtonTop + 850;
}

void UploadModel::ClickQUV() {
    QUVSelected = true;
    fillFileTypes();
    buildNodeList();
}

void UploadModel::ClickQUF() {
    QUVSelected = false;
    fillFileTypes();
    buildNodeList();
}

void UploadModel::ClickNode(std::size_t option) {
    if (option >= Options.size())
        return;
    SelectedOption = option;
    FileTypeChoiceVisible = false;
    if (option == 0)
        FileTypeChoiceVisible = anyNodeHasBoth_;
    else
        FileTypeChoiceVisible = net_.Item(Options[option].Node)->FileTypeAvailable() == "BOTH";
}

void UploadModel::PressOK() {
    OK = true;
    CompleteFile = CompleteSelected;
    // A network with a single node leaves nodenum at 0, which covers that node as well.
    if (net_.Count() > 1 && SelectedOption < Options.size())
        nodenum = Options[SelectedOption].Node;
    fillFileTypes();
    for (int32_t n = 1; n <= net_.Count(); ++n)
        net_.Item(n)->FileTypeChosen = fileTypes_[std::size_t(n)];
}

namespace modTCN {

void StartMonitors(FCNodesCollection& net) {
    net.TestStatus();
    int16_t status = net.CurrentStatus();
    if (status != 1 && status != 3 && status != 4)
        return;
    net.Module.ShowTestStatus(*net.Host, "Starting Monitors...");
    net.Module.FrontMonitorIndex = 0;
    net.Panel->ShowRTPlots();
    net.ResetTimeBase(false);
    net.setStreaming(true);
}

// Requests the transfer with the testing flag set and gathers the names the nodes then report. A
// failed request leaves both lists empty.
TrialTransfer TryTransfer(FCNodesCollection& net, int32_t node, const std::string& path,
                          int32_t mode) {
    TrialTransfer trial;
    std::vector<std::string>& named = trial.named;
    auto collect = [&](FCNode& n) {
        for (int16_t k = 1; k <= n.NumTransfers; ++k)
            named.push_back(n.RecentTransfer(k));
    };
    if (node > 0) {
        std::shared_ptr<FCNode> n = net.Item(node);
        if (n->TestGetDataFile(path, mode, true))
            collect(*n);
    } else if (net.TestGetDataFile(path, mode, true)) {
        for (const auto& n : net.nodes())
            collect(*n);
    }
    // With an error code passed in, a path that cannot be examined counts as not existing instead
    // of throwing.
    std::error_code ec;
    for (const std::string& f : named)
        if (!f.empty() && std::filesystem::is_regular_file(f, ec))
            trial.existing.push_back(f);
    return trial;
}

namespace {

// Every file the last transfer of the node (or of all nodes) wrote, in order.
std::vector<std::string> transferredFiles(FCNodesCollection& net, int32_t node) {
    std::vector<std::string> files;
    for (int32_t n = 1; n <= net.Count(); ++n) {
        if (node > 0 && n != node)
            continue;
        std::shared_ptr<FCNode> each = net.Item(n);
        for (int16_t k = 1; k <= each->NumTransfers; ++k)
            files.push_back(each->RecentTransfer(k));
    }
    return files;
}

} // namespace

void UploadDataFiles(FCNodesCollection& net, WorkflowServices& ui) {
    if (!net.DataAvailable()) {
        std::string text;
        for (const char* line :
             {"WARNING!", "There is no valid data available for upload!", "",
              "Possible Actions:", "1. Perform a valid initialization and run the test again.", "",
              "2. If the QUV files have been quarantined, you can access them only from YOL"})
            text += std::string(line) + "\r\n";
        ui.MessageBox(text, 3, "No Data for Upload");
        return;
    }
    UploadModel options(net);
    options.Load();
    options.CompleteFile = true;
    ui.UploadOptions(options);
    if (!options.OK)
        return;
    const int32_t mode = options.CompleteFile ? fcAllRuns : fcCurrentRun;
    const int32_t node = options.nodenum;
    std::string setup = net.Xml(0)->INIfilename;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare name is kept
    // whole. The suggested name then ends at the first dot: /tests/run.b.ini gives run.
    setup = setup.substr(setup.find_last_of('/') + 1);
    const std::string defaultName = setup.substr(0, setup.find('.'));
    const std::string type = net.Item(node > 0 ? node : 1)->FileTypeChosen;
    FileDialogChoice request;
    request.DialogTitle =
        std::string(options.CompleteFile ? "Get All Runs" : "Get Current Run") +
        (node > 0 ? " from FC Node #" + std::to_string(node) + " (" + net.Item(node)->NodeName + ")"
                  : std::string(" from All FC Nodes"));
    request.Filters = {type + " File (*." + type + ")|*." + type};
    request.FilterIndex = 1;
    request.InitDir = net.Module.LastUploadDir.empty() ? net.TestDir() : net.Module.LastUploadDir;
    request.FileName = defaultName;
    std::string path = ui.ShowSaveDialog(request);
    if (path.empty())
        return;
    net.Module.LastUploadDir = path.substr(0, path.find_last_of('/') + 1);

    TrialTransfer trial = TryTransfer(net, node, path, mode);
    if (!trial.existing.empty()) {
        std::string text = "The following file(s) will be replaced.\r\n\r\n";
        for (const std::string& f : trial.existing)
            text += f + "\r\n";
        text += "\r\nDo you want to replace?\r\n";
        if (ui.MessageBox(text, 20, "SaveAs DataFile") != vbYes)
            return;
    }
    objects::ChannelsCollection& list = ui.ChannelsList();
    // The named files leave the channel list before the real transfer writes them, whether they
    // exist yet or not. Declining the replacement returns earlier and leaves the list as it was.
    for (const std::string& f : trial.named)
        list.RemoveFile(f);
    bool ok = node > 0 ? net.Item(node)->TestGetDataFile(path, mode, false)
                       : net.TestGetDataFile(path, mode, false);
    if (!ok)
        return;
    if (ui.ReplaceCurrentFiles())
        list.Clear();
    // Asks the nodes for their names again, so the list shows what the real transfer reported and
    // not what the trial did.
    for (const std::string& f : transferredFiles(net, node))
        list.AddFile(f);
    ui.RefreshChannelList();
    net.Host->EndProgress();
}

} // namespace modTCN
} // namespace testcontrol
