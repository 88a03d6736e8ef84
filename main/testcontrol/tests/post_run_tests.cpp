// Post-run tasks: the collection, the editors, and the runner, whose
// transfers write real Quf files that the kernel adds to the channel list.
#include "another_user.h"
#include "fake_drivers.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/post_run_tasks.h"
#include "testcontrol/post_run_workflows.h"
#include "workflow_support.h"

using namespace workflow_test;

namespace {

// A unit whose transfer writes a Quf file of the channels it holds.
class RecordingUnitDriver : public fakes::FakeRuxa {
  public:
    // The channel list is a reference to the fixture's entry for the node, so a test can fill it
    // after SetUp has made the nodes and the next transfer writes the new names. The entry has to
    // outlive the driver.
    RecordingUnitDriver(FCNode& owner, std::vector<std::string>& log, fakes::Unit& unit,
                        std::vector<std::string>& channels)
        : FakeRuxa(owner, log, unit), channels_(channels) {}
    // The call is logged before the result is decided, so a refused or testing call counts in
    // transfers() too. A refusal leaves no file and no recent transfer; a testing call succeeds
    // and adds the recent transfer but writes nothing.
    bool GetDataFile(const std::string& f, int16_t run, bool testing) override {
        call("GetDataFile(" + std::to_string(run) + ")");
        if (!unit_.getFileOk)
            return false;
        if (!testing)
            WriteQuf(f, channels_);
        owner_.AddRecentTransfer(f);
        return true;
    }

  private:
    std::vector<std::string>& channels_;
};

class PostRunTasksTest : public WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        host.appData = folder.string();
        ui.outputDir = path("OutputFiles");
        net.Host = &host;
        net.Workflows = &ui;
        // The factory looks up the unit and the channel list by NodeName when it makes a driver,
        // so a node needs its name before that. Indexing the maps creates an empty entry for a new
        // name, and std::map keeps the references valid as more are added.
        net.Drivers.ruxa = [this](FCNode& n) -> std::unique_ptr<RuxaDriver> {
            return std::make_unique<RecordingUnitDriver>(n, log, units[n.NodeName],
                                                         files[n.NodeName]);
        };
        for (const char* name : {"front", "rear"}) {
            auto node = net.Add(fcruxa);
            node->NodeName = name;
            node->setFileTypeAvailable("QUF");
            node->Init();
        }
        net.NumSetups = 1;
        for (const char* name : {"A", "B", "C"})
            net.QufChans->Add()->ChanName = name;
        modTCN::InstallPostRunRunner(net, ui);
    }
    void TearDown() override {
        net.Clear();
        WorkflowTest::TearDown();
    }
    // Channels are added in the order the caller names them, not in QufChans order, and a name
    // that no QufChans entry has adds nothing. The returned reference stays good while PRTasks
    // holds the task.
    PostRunTask& task(const std::string& mode, std::vector<std::string> chans,
                      bool checked = true) {
        auto t = net.PRTasks->AddTask(mode);
        t->Checked = checked;
        for (const std::string& name : chans)
            for (const auto& c : net.QufChans->items())
                if (c->ChanName == name)
                    t->PRChans->Add(c);
        return *t;
    }
    // Counts over both nodes and over the whole log, which is not emptied between runs unless the
    // test does it. With two nodes, one round of transfers gives 2.
    int transfers() {
        int n = 0;
        for (const auto& entry : log)
            n += entry.find("GetDataFile") != std::string::npos;
        return n;
    }

    // The drivers in net refer to log, units and files, and net points to host and ui. With net
    // declared last it is destroyed first, before anything it uses.
    std::vector<std::string> log;
    std::map<std::string, fakes::Unit> units;
    std::map<std::string, std::vector<std::string>> files;
    RecordingHost host;
    QueuedWorkflows ui;
    FCNodesCollection net;
};

TEST(PostRunTaskList, KeysModesNamesAndMoves) {
    PostRunTasksCollection tasks;
    auto first = tasks.AddTask("XYPlot");
    tasks.AddTask("Plot");
    // Removes PRTask2, so the next task takes position 2 but the key PRTask3. A key made from the
    // count would give PRTask2 again.
    tasks.RemoveTask(vb::Variant(int32_t(2)));
    auto third = tasks.AddTask("");
    auto fourth = tasks.AddTask("Script");
    EXPECT_EQ(first->Key, "PRTask1");
    EXPECT_EQ(third->Key, "PRTask3") << "keys are not given twice";
    EXPECT_EQ(third->TaskMode, "None");
    EXPECT_EQ(fourth->DisplayName, "Script");
    // Here the shown name keeps the file name up to a second dot and puts the part after the first
    // dot in capitals, so /x/x.y.ana shows as x.Y and its last part is dropped.
    fourth->SetFilePath("/scripts/brake.plt");
    EXPECT_EQ(fourth->DisplayName, "brake.PLT");
    fourth->SetFilePath("/x/x.y.ana");
    EXPECT_EQ(fourth->DisplayName, "x.Y");
    fourth->SetFilePath("");
    EXPECT_EQ(fourth->DisplayName, "x.Y") << "an empty path keeps the name";
    EXPECT_EQ(tasks.Task(vb::Variant(std::string("PRTask3"))), third);

    // The order goes from first, third, fourth to first, fourth, third. The three moves further
    // down would lead to positions 0, 4 and 4 in a list of three, so they leave that order alone.
    tasks.Move(3, -1);
    EXPECT_EQ(tasks.Task(vb::Variant(int32_t(2))), fourth);
    EXPECT_THROW(tasks.Task(vb::Variant(std::string("PRTask4"))), vb::Error)
        << "a moved task is reached by position only";
    tasks.Move(1, -1);
    tasks.Move(3, 1);
    tasks.Move(2, 2);
    EXPECT_EQ(tasks.Task(vb::Variant(int32_t(1))), first) << "moves past the ends do nothing";
    // The third task is left as AddTask made it, so a count of 2 also shows that a new task starts
    // unchecked.
    first->Checked = fourth->Checked = true;
    EXPECT_EQ(tasks.NumChecked(), 2);
    first->PRChans->Add()->ChanName = "B";
    first->PRChans->Add()->ChanName = "A";
    // The names come in the order they were added, each followed by a space, the last one too.
    EXPECT_EQ(first->ChanListString(), "B A ");
    EXPECT_EQ(tasks.CurTask(), nullptr);
}

TEST_F(PostRunTasksTest, EditorsAskForModeScriptAndChannels) {
    // Each queue holds one answer: the mode for the first question, then the channels for the
    // picker. The picker's order is kept, so C before A ends up as "C A " in the task.
    ui.inputAnswers = {std::vector<std::string>{"XYPlot"}};
    ui.orderedAnswers = {std::vector<std::string>{"C", "A"}};
    std::string mode;
    ASSERT_TRUE(modTCN::AddPostRunTask(net, ui, mode));
    EXPECT_EQ(ui.inputs[0].Caption, "Select Post Run Task");
    EXPECT_EQ(ui.inputs[0].rows[0].items[0].second, "Transfer to ChanList");
    EXPECT_EQ(ui.ordered[0].Caption, "Pick Channels for XYPlot");
    EXPECT_EQ(ui.ordered[0].MinimumChoices, 2);
    PostRunTask& added = *net.PRTasks->Task(vb::Variant(int32_t(1)));
    EXPECT_TRUE(added.Checked);
    EXPECT_EQ(added.ChanListString(), "C A ");

    mode = "Transfer";
    EXPECT_TRUE(modTCN::AddPostRunTask(net, ui, mode)) << "no picker for a transfer";
    EXPECT_EQ(ui.ordered.size(), 1u);

    mode = "Script";
    ui.openAnswers = {""};
    EXPECT_FALSE(modTCN::AddPostRunTask(net, ui, mode)) << "no script chosen";
    EXPECT_EQ(ui.fileRequests.back().DialogTitle, "Choose Tazmero Script");
    mode = "Table";
    // The one queued channel answer went to the XYPlot task, so this picker gets none and counts
    // as cancelled. The count of 2 below is XYPlot and Transfer: neither failed attempt leaves a
    // task behind.
    EXPECT_FALSE(modTCN::AddPostRunTask(net, ui, mode)) << "picker cancelled";
    EXPECT_EQ(net.PRTasks->Count(), 2);

    ui.orderedAnswers = {std::vector<std::string>{"B"}};
    // The picker opens with the task's present channels, C and A, and its answer replaces them
    // instead of adding to them.
    modTCN::EditPostRunTask(net, ui, 1);
    EXPECT_EQ(ui.ordered.back().choices, (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(added.ChanListString(), "B ");
    // Position 5 does not exist and changes nothing. The move then puts Transfer first, deleting 1
    // removes it, and deleting 0 does nothing, which leaves XYPlot alone.
    modTCN::EditPostRunTask(net, ui, 5);
    modTCN::MovePostRunTask(net, 2, -1);
    EXPECT_EQ(net.PRTasks->Task(vb::Variant(int32_t(1)))->TaskMode, "Transfer");
    modTCN::DeletePostRunTask(net, 1);
    modTCN::DeletePostRunTask(net, 0);
    EXPECT_EQ(net.PRTasks->Count(), 1);
}

TEST_F(PostRunTasksTest, OneTransferServesEveryTaskAndRunSuffixesMatch) {
    // The names carry a run suffix that the tasks' channels lack. The task channel A takes both
    // A.RN_3 and the plain A, so XYPlot gets three channels for the two it names.
    files["front"] = {"B.RN_3", "A.RN_3", "load.RN_3", "A"};
    files["rear"] = {"C.RN_3"};
    task("Transfer", {});
    task("XYPlot", {"B", "A"});
    task("Table", {"C"}, false);
    task("OverPlot", {"C", "Load"});
    net.PerformPostRunTasks();
    EXPECT_EQ(transfers(), 2) << "one transfer of each node for all the tasks";
    EXPECT_EQ(ChannelNames(ui.list),
              (std::vector<std::string>{"B.RN_3", "A.RN_3", "load.RN_3", "A", "C.RN_3"}));
    EXPECT_EQ(ui.actions, (std::vector<std::string>{"XYPlot: B.RN_3 A.RN_3 A", "OverPlot: C.RN_3"}))
        << "channel-list order; load does not match Load";
    // The post-run channels are those of the last task that ran: what XYPlot loaded is gone by the
    // time OverPlot has its own. The unchecked Table task shows no action.
    EXPECT_EQ(ChannelNames(ui.postRun), std::vector<std::string>{"C.RN_3"});
    EXPECT_GE(ui.listRefreshes, 1);
    // Each node's file under its own free stem in OutputFiles.
    EXPECT_TRUE(std::filesystem::exists(path("OutputFiles/test_00000_Node_1.QUF")));
    EXPECT_TRUE(std::filesystem::exists(path("OutputFiles/test_00001_Node_2.QUF")));
}

TEST_F(PostRunTasksTest, NoneTasksTransferNothingAndEmptyThePostRunChannels) {
    files["front"] = {"A"};
    // The post-run channels need something in them beforehand, or a count of 0 at the end would
    // not show that the run emptied them.
    WriteQuf(path("earlier.quf"), {"A"});
    ui.postRun.AddFile(path("earlier.quf"));
    ASSERT_EQ(ui.postRun.Count(), 1);
    task("None", {"A"});
    net.PerformPostRunTasks();
    EXPECT_EQ(transfers(), 0);
    EXPECT_EQ(ui.postRun.Count(), 0);
    EXPECT_EQ(host.progressEnds, 1);
}

TEST_F(PostRunTasksTest, FailuresCancelTheRestOfTheTasks) {
    files["front"] = {"A"};
    files["rear"] = {"B"};
    // The file is not created, so the script fails only after its channels have been fetched, one
    // transfer for each node. The XYPlot task behind it is then not played.
    task("Script", {"A"}).SetFilePath(path("gone.bas"));
    task("XYPlot", {"A", "B"});
    net.PerformPostRunTasks();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Script failed, Post Run Tasks Cancelled");
    // A document that is not there is not even asked for.
    EXPECT_EQ(ui.actions, std::vector<std::string>{});
    EXPECT_EQ(transfers(), 2) << "the task's transfer came first";

    ui.messages.clear();
    ui.actions.clear();
    // Front still delivers its file, but one failing node is enough to cancel the plot. The
    // message has no task name in front, unlike that of a script that fails.
    units["rear"].getFileOk = false;
    net.PRTasks->Clear();
    task("XYPlot", {"A", "B"});
    net.PerformPostRunTasks();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Post Run Tasks Cancelled");
    EXPECT_TRUE(ui.actions.empty());
}

// A setup's Script task may name a document someone else wrote or can still
// swap: one in a folder anyone writes in, one of another user's, or one a
// relative path takes out of the setup's folder. Loaded from a file and run
// after a run, such a task plays nothing, transfers nothing, and one box
// names the document and why; the user's own documents play.
TEST_F(PostRunTasksTest, OnlyTheUsersOwnPostRunDocumentsArePlayed) {
    namespace fs = std::filesystem;
    const bool asAnother = another_user::Possible(); // only root can give a file away
    files["front"] = {"A"};
    // The mode is set with chmod because the umask would cut bits from a newly created folder. It
    // applies to the file's own folder alone and again on each call, so calls for the same folder
    // have to pass the same mode.
    auto made = [&](const fs::path& file, mode_t folderMode, bool theirs = false) {
        fs::create_directories(file.parent_path());
        ::chmod(file.parent_path().c_str(), folderMode);
        std::ofstream(file) << "Sub Main()\r\nEnd Sub\r\n";
        if (theirs) {
            EXPECT_EQ(::chown(file.c_str(), another_user::kUid, another_user::kUid), 0);
        }
        return file.string();
    };
    ::chmod(folder.c_str(), 0755);
    const std::string setups = path("setups") + "/";
    const std::string own = made(path("setups/scripts/brake.bas"), 0755);
    const std::string open = made(path("open/brake.bas"), 0777);
    made(path("beside.bas"), 0755);
    // In a sticky folder anyone writes in, as /tmp and /dev/shm are.
    const std::string shared = path("shared");
    // The sticky bit keeps others from replacing a file they do not own, so here the file's owner
    // decides: mine plays and dropped does not. Without that bit, as in the folder open, even the
    // user's own file is refused.
    const std::string mine = made(shared + "/mine.bas", 01777);
    const std::string dropped = made(shared + "/127.0.0.2.bas", 01777, asAnother);
    const std::string theirs = made(path("setups/scripts/theirs.bas"), 0755, asAnother);
    // The named path goes into the setup's FilePath as it stands; played is the path the script
    // action must show. Dots are resolved before the check: scripts/../scripts/./brake.bas stays
    // inside and plays, while scripts/../../open/brake.bas leaves the folder.
    struct Case {
        std::string named, played, problem; // played: "" when refused
        bool needsAnother = false;
    } cases[] = {
        {own, own, ""},
        {"scripts/brake.bas", setups + "scripts/brake.bas", ""},
        {"scripts/../scripts/./brake.bas", setups + "scripts/brake.bas", ""},
        {mine, mine, ""},
        {open, "", "other users can write in the folder '" + path("open") + "' (mode 0777)"},
        {"../beside.bas", "", "its relative path climbs out of the setup's folder " + setups},
        {"scripts/../../open/brake.bas", "",
         "its relative path climbs out of the setup's folder " + setups},
        {dropped, "",
         "'" + dropped + "' lies in '" + shared +
             "', which other users can write in, and belongs to another user (user id 65534)",
         true},
        {theirs, "", "the file '" + theirs + "' belongs to another user (user id 65534)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        if (c.needsAnother && !asAnother)
            continue;
        // The setup is written anew for each case in the folder setups, the one relative document
        // paths start from. Loading it replaces the previous case's task, so the count stays 1.
        const std::string setup = setups + "brakes.tcn";
        std::ofstream(setup, std::ios::binary)
            << "[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\nNumPostRunTasks=1\r\n"
               "[NetNode_1]\r\nNodeName=front\r\nNodeType=1\r\n"
               "[PostRunTask_1]\r\nType=Script\r\nChecked=True\r\nFilePath="
            << c.named << "\r\nInputChs=0\r\n";
        ASSERT_TRUE(net.LoadSetup(setup)) << (host.messages.empty() ? "" : host.messages[0]);
        ASSERT_EQ(net.Tasks->Count(), 1);
        net.Item(1)->setFileTypeAvailable("QUF");
        ui.messages.clear();
        ui.actions.clear();
        log.clear();
        net.PerformPostRunTasks();
        if (!c.played.empty()) {
            EXPECT_EQ(ui.actions, std::vector<std::string>{"Script " + c.played + ":"});
            // The text after << is evaluated only when the check fails, so at(0) is not reached on
            // an empty list.
            EXPECT_TRUE(ui.messages.empty()) << ui.messages.at(0).text;
            EXPECT_EQ(transfers(), 1);
            continue;
        }
        EXPECT_TRUE(ui.actions.empty()) << ui.actions.at(0);
        // The refusal comes before any transfer, unlike the document that does not exist, which is
        // found out after the transfers. A played case makes one transfer because the loaded setup
        // has a single node.
        EXPECT_EQ(transfers(), 0);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].style, 0) << "an OK button only";
        EXPECT_EQ(ui.messages[0].text, "The post-run document " + c.named + " was not played: " +
                                           c.problem + ". Post Run Tasks Cancelled");
    }
}

TEST_F(PostRunTasksTest, AFixedStemNeverOverwritesAnEarlierRun) {
    files["front"] = {"A"};
    files["rear"] = {"B"};
    // Both runs start from the same stem. The second finds brake_Node_1.QUF taken and puts a
    // further number behind the node part, giving brake_Node_1_1.QUF.
    net.TestGetFileStem = path("brake");
    task("Transfer", {});
    net.PerformPostRunTasks();
    net.PerformPostRunTasks();
    for (const char* name :
         {"brake_Node_1.QUF", "brake_Node_2.QUF", "brake_Node_1_1.QUF", "brake_Node_2_1.QUF"})
        EXPECT_TRUE(std::filesystem::exists(path(name))) << name;
}

TEST_F(PostRunTasksTest, StopOfRunRunsOnceWithTheNewestWordAndOnlyWhenInitialised) {
    task("Transfer", {});
    // The task is checked, so only the uninitialised units hold the run back. The count of ended
    // progress serves as the count of runs, since even a run without transfers ends its progress
    // once.
    modTCN::RunLaunchedCommand(net, ui, "ProcessStopRun");
    EXPECT_EQ(host.progressEnds, 0) << "units whose setups are unknown are not initialised";

    // Simulated nodes compare their own setup: initialised.
    const std::string setup = "[Main]\r\nDataFormat=QUF\r\n";
    for (const auto& node : net.nodes()) {
        // The node's document and its INI text have to be in place before ReadSetupFromBox, which
        // for a simulated node takes its setup from them.
        node->Simulation = true;
        node->Xml = std::make_shared<XMLDoc>();
        ASSERT_TRUE(node->Xml->LoadXML(ConvertINIToXML("TCNSetup", setup)));
        node->Xml->INIFileString = setup;
        node->ReadSetupFromBox();
    }
    ASSERT_TRUE(net.Initialized());
    modTCN::LaunchDeferred(net, ui, "Other");
    // The second word replaces the first while the timer is pending. Firing uses the word up, so
    // the second fireTimer finds nothing to run and the count stays 1.
    modTCN::LaunchDeferred(net, ui, "ProcessStopRun");
    EXPECT_EQ(ui.timerMs, 100);
    EXPECT_EQ(host.progressEnds, 0) << "nothing before the timer fires";
    ui.fireTimer();
    ui.fireTimer();
    EXPECT_EQ(host.progressEnds, 1) << "the tasks ran once";
    modTCN::RunLaunchedCommand(net, ui, "Record");
    EXPECT_EQ(host.progressEnds, 1) << "another word does nothing";
    net.PRTasks->Task(vb::Variant(int32_t(1)))->Checked = false;
    modTCN::RunLaunchedCommand(net, ui, "ProcessStopRun");
    EXPECT_EQ(host.progressEnds, 1) << "no checked task, no run";
}

} // namespace
