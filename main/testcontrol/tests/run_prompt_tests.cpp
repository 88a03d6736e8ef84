// The run prompt's model, the upload dialog's model and the upload's file
// names and replace question, over logging unit drivers.
#include "fake_drivers.h"
#include "testcontrol/run_prompt.h"
#include "workflow_support.h"

using namespace workflow_test;

namespace {

// Text behind the number is ignored and text without a number gives 0. Halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4. A value past 16 bits gives no number instead of
// wrapping: 32767 passes, 32768 does not. Negative numbers pass here; the prompt itself refuses
// them.
TEST(RunNumberText, LeadingNumberRoundedOrNothingOutside16Bits) {
    struct Case {
        const char* text;
        std::optional<int16_t> number;
    } cases[] = {
        {"12", 12},           {"12abc", 12}, {" 7", 7},  {"abc", 0},       {"", 0},
        {"-3", -3},           {"2.5", 2},    {"3.5", 4}, {"32767", 32767}, {"32768", std::nullopt},
        {"1e9", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseRunNumber(c.text), c.number) << c.text;
}

class PromptAndUpload : public WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        host.appData = folder.string();
        fake.net.Host = &host;
        fake.net.Workflows = &ui;
        fake.net.NumSetups = 1;
    }
    void TearDown() override {
        fake.net.Clear();
        WorkflowTest::TearDown();
    }
    // The unit is found by the node's name, so a test can change its run number later through
    // fake.units. The upload dialog takes a run number of 1 as no recorded data, so a node that
    // should be listed needs 2 or more.
    std::shared_ptr<FCNode> node(const std::string& name, const std::string& available,
                                 int32_t runNumber) {
        auto n = fake.add(name, fcruxa, fcStandAlone);
        n->setFileTypeAvailable(available);
        fake.units[name].runNumber = runNumber;
        return n;
    }
    // The network points to host and ui, so it is declared after them and destroyed before them.
    RecordingHost host;
    QueuedWorkflows ui;
    fakes::FakeNetwork fake;
};

TEST_F(PromptAndUpload, PromptTakesOnlyALargerRunNumberAndStoresNewDescriptions) {
    node("front", "QUF", 5);
    fake.net.Module.SetRunDescriptions("Hot day\r\nCold day");
    RunPromptModel prompt(fake.net);
    prompt.Activate();
    EXPECT_EQ(prompt.RunNum, "5");
    EXPECT_EQ(prompt.RunDesc, "None");
    EXPECT_EQ(prompt.Descriptions, (std::vector<std::string>{"Hot day", "Cold day"}));
    // A run number or description the prompt does not take starts nothing
    // and stores nothing; the message names the limit.
    const std::string longest(63, 'x');
    // The cases share one prompt and one description list, so their order matters: stored is the
    // whole list so far. The unit stands at run 5, so 9 is passed on while 5 and 0 start with 0. A
    // known description in other capitals is not stored again, but the unit gets it as typed.
    struct Case {
        const char* number;
        std::string description;
        std::optional<int16_t> nextRun; // what the run starts with; none: refused
        std::vector<std::string> stored;
    } cases[] = {
        {"9", "hot DAY", 9, {"Hot day", "Cold day"}},
        {"5", "Wet", 0, {"Hot day", "Cold day", "Wet"}},
        {"0", "", 0, {"Hot day", "Cold day", "Wet"}},
        {" 12 ", "Dry", 12, {"Hot day", "Cold day", "Wet", "Dry"}},
        {"32767", longest, 32767, {"Hot day", "Cold day", "Wet", "Dry", longest}},
        {"-4", "wet", std::nullopt, {"Hot day", "Cold day", "Wet", "Dry", longest}},
        {"40000", "Dry", std::nullopt, {"Hot day", "Cold day", "Wet", "Dry", longest}},
        {"12abc", "Dry", std::nullopt, {"Hot day", "Cold day", "Wet", "Dry", longest}},
        {"abc", "Dry", std::nullopt, {"Hot day", "Cold day", "Wet", "Dry", longest}},
        {"7", longest + "x", std::nullopt, {"Hot day", "Cold day", "Wet", "Dry", longest}},
    };
    for (const Case& c : cases) {
        prompt.RunNum = c.number;
        prompt.RunDesc = c.description;
        // OKPressed, the log and the messages outlast a case, so each is reset here; otherwise an
        // accepted case would hide that the next one was refused.
        prompt.OKPressed = false;
        fake.takeLog();
        host.messages.clear();
        EXPECT_EQ(prompt.Start(), c.nextRun.has_value()) << c.number;
        EXPECT_EQ(prompt.OKPressed, c.nextRun.has_value()) << c.number;
        EXPECT_EQ(fake.takeLog(), c.nextRun ? "front.TestStart(" + c.description + "," +
                                                  std::to_string(*c.nextRun) + ") "
                                            : "")
            << c.number;
        EXPECT_EQ(fake.net.Module.RunDescriptionList, c.stored) << c.description;
        if (c.nextRun) {
            EXPECT_TRUE(host.messages.empty()) << c.number;
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u) << c.number;
        // The description of 64 characters comes with a valid number, 7, so its message must name
        // the length. The other refused cases fail on the number.
        EXPECT_NE(host.messages[0].find(c.description.size() > 63
                                            ? "takes at most 63 characters: this one has 64"
                                            : "takes a whole number from 0 to 32767"),
                  std::string::npos)
            << host.messages[0];
    }
    // A failing start is reported and the prompt still closes.
    FCNodesCollection unreachable;
    unreachable.Host = &host;
    unreachable.Add(fcruxa)->MasterSlave = fcStandAlone; // no driver
    RunPromptModel failing(unreachable);
    failing.Activate();
    failing.Start();
    EXPECT_TRUE(failing.OKPressed);
    ASSERT_FALSE(host.messages.empty());
    // The last refused case left its own message in the host, so the newest one is checked.
    // Finding the text at position 0 means that the message starts with it.
    EXPECT_EQ(host.messages.back().rfind("The run did not start: ", 0), 0u);
}

TEST_F(PromptAndUpload, UploadOptionsListNodesWithDataAndTheFileTypeChoice) {
    node("front", "QUV and QUF", 3);
    node("mid", "QUF", 1); // no recorded data
    node("rear", "QUF", 2);
    UploadModel m(fake.net);
    m.Load();
    // Option 0 stands for all nodes and mid is left out, which makes rear option 2 although it is
    // node 3.
    ASSERT_EQ(m.Options.size(), 3u);
    EXPECT_EQ(m.Options[1].Caption, "front - QUV");
    EXPECT_EQ(m.Options[2].Caption, "rear - QUF");
    EXPECT_EQ(m.Options[2].Node, 3) << "an option keeps its node's number";
    EXPECT_EQ(m.Options[2].Top, 1080);
    EXPECT_EQ(m.NodeListTop, 1440);
    // The list is 4.5 rows of 360 high, 1620 in all. That puts the buttons at 1440 + 1620 + 100 =
    // 3160 and makes the dialog 3160 + 850 = 4010 high.
    EXPECT_EQ(m.NodeListHeight, int32_t(4.5 * 360));
    EXPECT_EQ(m.ButtonTop, 1440 + 1620 + 100);
    EXPECT_EQ(m.DialogHeight, m.ButtonTop + 850);
    EXPECT_TRUE(m.FileTypeChoiceVisible) << "All Nodes, and a node offers both";
    // ClickNode takes the option's index, not the node's number: 2 is rear, which offers QUF alone
    // and so has no file type to choose.
    m.ClickNode(2);
    EXPECT_FALSE(m.FileTypeChoiceVisible);
    m.ClickNode(1);
    EXPECT_TRUE(m.FileTypeChoiceVisible);
    m.ClickQUF();
    EXPECT_EQ(m.Options[1].Caption, "front - QUF");
    m.ClickNode(2);
    m.CurrentSelected = true;
    m.PressOK();
    EXPECT_TRUE(m.OK);
    EXPECT_FALSE(m.CompleteFile);
    // The result is the node's number, 3, and not the index 2 that was clicked.
    EXPECT_EQ(m.nodenum, 3);
    EXPECT_EQ(fake.net.Item(1)->FileTypeChosen, "QUF");
}

TEST_F(PromptAndUpload, ManyNodesFitTheList) {
    for (int i = 1; i <= 14; ++i)
        node("n" + std::to_string(i), "QUF", 2);
    UploadModel m(fake.net);
    m.Load();
    ASSERT_EQ(m.Options.size(), 15u);
    // All nodes have data, so no option is skipped and index 14 is also node 14.
    m.ClickNode(14);
    m.PressOK();
    EXPECT_EQ(m.nodenum, 14);
    EXPECT_EQ(fake.net.Item(14)->FileTypeChosen, "QUF");
}

TEST_F(PromptAndUpload, UploadNamesEachNodesFileAndAsksOnlyForExistingOnes) {
    auto front = node("front", "QUV and QUF", 3);
    node("rear", "QUF", 2);
    fake.net.Xml(0)->INIfilename = path("brake.tcn");
    fake.net.NumSetups = 1;
    WriteFile(folder / "out_Node_2.QUF", "old"); // exists already
    // Stands in for the user at the dialog. No node is clicked, so the choice stays on all nodes.
    ui.upload = [](UploadModel& m) {
        m.CompleteSelected = true;
        m.PressOK();
    };
    // The chosen name is a pattern when all nodes are uploaded: each node adds its number and uses
    // its own file type, giving out_Node_1.QUV and out_Node_2.QUF. Only the second exists, so only
    // that one is in the question, and with no queued answer the reply is No.
    ui.saveAnswers = {path("out.QUV")};
    modTCN::UploadDataFiles(fake.net, ui);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    const FileDialogChoice& asked = ui.fileRequests[0];
    EXPECT_EQ(asked.DialogTitle, "Get All Runs from All FC Nodes");
    EXPECT_EQ(asked.Filters, std::vector<std::string>{"QUV File (*.QUV)|*.QUV"});
    EXPECT_EQ(asked.FileName, "brake");
    EXPECT_EQ(asked.InitDir, folder.string() + "/");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The following file(s) will be replaced.\r\n\r\n" +
                                       path("out_Node_2.QUF") +
                                       "\r\n\r\nDo you want to replace?\r\n");
    EXPECT_EQ(fake.units["front"].lastFile, path("out_Node_1.QUV")) << "the trial only";
    EXPECT_EQ(fake.takeLog().find("GetDataFile(0) rear.GetDataFile(0) front.GetDataFile(0)"),
              std::string::npos)
        << "No: nothing transferred after the trial";

    // One node chosen, current run, a file that exists: Yes replaces it, and
    // its channels come into the list once.
    ui.upload = [](UploadModel& m) {
        m.ClickQUF();
        m.ClickNode(1);
        m.CurrentSelected = true;
        m.PressOK();
    };
    std::filesystem::create_directories(folder / "sub");
    WriteQuf(path("sub/x.QUF"), {"A"});
    // The file's channel is in the list before the upload, so a list of one A at the end shows
    // that the reload did not add it a second time.
    ui.list.AddFile(path("sub/x.QUF"));
    ui.saveAnswers = {path("sub/x.QUF")};
    ui.messageAnswers = {vbYes};
    fake.takeLog();
    modTCN::UploadDataFiles(fake.net, ui);
    EXPECT_EQ(ui.fileRequests[1].DialogTitle, "Get Current Run from FC Node #1 (front)");
    EXPECT_EQ(ui.fileRequests[1].Filters, std::vector<std::string>{"QUF File (*.QUF)|*.QUF"});
    // Each transfer is made twice, first as a trial and then for real, with the file type set
    // before each. The run argument is -1 for the current run and 0 for the complete file.
    EXPECT_EQ(fake.takeLog(), "front.FileType=QUF front.GetDataFile(-1) front.FileType=QUF "
                              "front.GetDataFile(-1) ");
    EXPECT_EQ(ChannelNames(ui.list), std::vector<std::string>{"A"});
    EXPECT_EQ(fake.net.Module.LastUploadDir, folder.string() + "/sub/");
    (void)front;

    // No data anywhere: the warning and nothing else.
    fake.units["front"].runNumber = fake.units["rear"].runNumber = 0;
    ui.messages.clear();
    modTCN::UploadDataFiles(fake.net, ui);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "No Data for Upload");
    EXPECT_EQ(ui.messages[0].style, 3);
    // The count is still that of the two earlier uploads: without data the dialog does not open.
    EXPECT_EQ(ui.uploadDialogs, 2);
}

} // namespace
