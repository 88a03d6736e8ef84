// The workflows end to end against the unit simulator (sim/ruxa): the unit's
// own setup loaded, a run started from the prompt and stopped, the post-run
// tasks transferring the run file, and the upload of the unit's files.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "testcontrol/http_client.h"
#include "testcontrol/setup_management.h"
#include "unit_fixture.h"

using namespace workflow_test;
namespace fs = std::filesystem;

namespace {

TEST_F(WorkflowsWithUnit, UnitSetupRunStopTransferAndUpload) {
    // The unit's own setup, loaded through the query box and written to the
    // data folder under the name the unit reports.
    ui.inputAnswers = {std::vector<std::string>{"127.0.0.1"}};
    ASSERT_TRUE(modTCN::LoadSetupFromConnectedRuxa(net, ui))
        << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(ui.inputs[0].Caption, "Load Setup from Connected Ruxa");
    EXPECT_TRUE(fs::exists(path("sim.yol")));
    EXPECT_EQ(ui.recent, std::vector<std::string>{path("sim.yol")});
    EXPECT_EQ(FCChanNames(*net.TotalChans), (std::vector<std::string>{"ch1", "ch2"}));
    EXPECT_EQ(FCChanNames(*net.QufChans), (std::vector<std::string>{"TH@ch1", "TH@ch2"}));
    for (const ShownMessage& m : ui.messages)
        EXPECT_NE(m.title, "Inconsistent Setup") << "the unit holds this very setup";

    // The unit's setup plots its time histories over each other after a run;
    // an XY plot of both is added.
    ASSERT_EQ(net.PRTasks->Count(), 1);
    std::string mode = "XYPlot";
    ui.orderedAnswers = {std::vector<std::string>{"TH@ch1", "TH@ch2"}};
    ASSERT_TRUE(modTCN::AddPostRunTask(net, ui, mode));

    // A unit with no test is initialised by the YOL program; here its driver
    // does what YOL does. From then on the network initialises it directly,
    // since the unit's setup matches the loaded one.
    ASSERT_NE(lastDriver, nullptr);
    lastDriver->TestInit();
    net.TestStatus();
    net.TestInit();
    ASSERT_TRUE(net.Initialized());
    ASSERT_TRUE(net.StartContinuousStatus());
    ASSERT_EQ(recordOneRun("first", true), "");
    EXPECT_EQ(net.Module.RunDescriptionList, std::vector<std::string>{"first"});
    ui.fireTimer(); // the panel's launch timer
    EXPECT_EQ(ChannelNames(ui.list), (std::vector<std::string>{"TH@ch1", "TH@ch2"}));
    EXPECT_EQ(ui.actions,
              (std::vector<std::string>{"OverPlot: TH@ch1 TH@ch2", "XYPlot: TH@ch1 TH@ch2"}));
    ASSERT_EQ(ui.list.Count(), 2);
    EXPECT_EQ(fs::path(ui.list.Item(vb::Variant(int32_t(1)))->text("FilePath")).filename(),
              "test_00000_Node_1.QUF");

    // A second run, without tasks; then the unit offers both run files.
    for (int32_t task : {1, 2})
        net.PRTasks->Task(vb::Variant(task))->Checked = false;
    ASSERT_EQ(recordOneRun("second", false), "");
    ui.fireTimer();
    EXPECT_EQ(ui.list.Count(), 2) << "no checked task: no transfer";
    std::shared_ptr<FCNode> unit = net.Item(1);
    unit->ChooseDefaultFileType();
    unit->FindPossibleTransfers();
    ASSERT_EQ(unit->NumPossibleTransfers, 2);
    EXPECT_EQ(unit->PossibleTransfer(1).name, "Run1.QUF");
    EXPECT_EQ(unit->PossibleTransfer(2).name, "Run2.QUF");
    EXPECT_GT(unit->PossibleTransfer(2).size, 0);

    // Upload of the current run; asked again, only the existing file is
    // listed for replacing, and No leaves the channel list alone.
    ui.upload = [](UploadModel& m) {
        EXPECT_EQ(m.Options.size(), 2u) << "All Nodes and the unit";
        m.CurrentSelected = true;
        m.PressOK();
    };
    ui.saveAnswers = {path("brake.QUF"), path("brake.QUF")};
    modTCN::UploadDataFiles(net, ui);
    EXPECT_EQ(ui.fileRequests.back().DialogTitle, "Get Current Run from All FC Nodes");
    EXPECT_TRUE(fs::exists(path("brake_Node_1.QUF")));
    EXPECT_EQ(ui.list.Count(), 4);
    ui.messages.clear();
    modTCN::UploadDataFiles(net, ui);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "SaveAs DataFile");
    EXPECT_EQ(ui.messages[0].style, 20);
    EXPECT_EQ(ui.messages[0].text, "The following file(s) will be replaced.\r\n\r\n" +
                                       path("brake_Node_1.QUF") +
                                       "\r\n\r\nDo you want to replace?\r\n");
    EXPECT_EQ(ui.list.Count(), 4);
}

std::string fileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(WorkflowsWithUnit, UnitNamingAFileOfTheProgramsOwnSavesUnderItsAddress) {
    // The unit's setup, given back to it under the name of the readers'
    // settings in the data folder, as a YOL program could.
    ui.inputAnswers = {std::vector<std::string>{"127.0.0.1"}};
    ASSERT_TRUE(modTCN::LoadSetupFromConnectedRuxa(net, ui));
    const std::string setup = fileText(path("sim.yol"));
    SocketRequest request;
    request.Timeout = 3000;
    ASSERT_NE(modWinsock::GetText(request, "http://127.0.0.1:" + std::to_string(sim.testPort) +
                                               "/yolinit?Setup=AsciiTranslator.INI&Content=" +
                                               modWinsock::PercentEncode(setup)),
              "");
    const std::string settings = path("AsciiTranslator.INI");
    std::ofstream(settings, std::ios::binary) << "[Options]\r\nDelimiter=;\r\n";
    ui.messages.clear();
    ASSERT_TRUE(modTCN::LoadSetupFromUnit(net, ui, "127.0.0.1"));
    EXPECT_EQ(fileText(settings), "[Options]\r\nDelimiter=;\r\n")
        << "the settings are as they were";
    EXPECT_TRUE(fs::exists(path("127.0.0.1.yol")));
    EXPECT_EQ(ui.recent.front(), path("127.0.0.1.yol"));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.front().text,
              "The Ruxa at 127.0.0.1 names its setup file AsciiTranslator.INI, the name of one of "
              "the program's own files. The setup is saved as 127.0.0.1.yol instead.");
}

// A unit hands back the setup it was given, as a file would be read: one
// whose channel items count more channels than a network holds is refused at
// the count that passes it, at once, and nothing of it is loaded or kept.
TEST_F(WorkflowsWithUnit, ASetupTheUnitHandsBackIsRefusedWhereItsCountPassesTheNetwork) {
    const std::string damaged = "[Main]\r\nDataFormat=QUV\r\n\r\n[NetNode_1]\r\n"
                                "NodeName=127.0.0.1\r\nNodeType=3\r\n\r\n[ChanItem_1]\r\n"
                                "NumIDs=32767\r\nNodeName=127.0.0.1\r\nID_1=Strain_A\r\n"
                                "[ChanItem_2]\r\nNumIDs=32767\r\nNodeName=127.0.0.1\r\n"
                                "ID_1=Strain_B\r\n";
    SocketRequest request;
    request.Timeout = 3000;
    ASSERT_NE(modWinsock::GetText(request, "http://127.0.0.1:" + std::to_string(sim.testPort) +
                                               "/yolinit?Setup=sim.yol&Content=" +
                                               modWinsock::PercentEncode(damaged)),
              "");
    ui.messages.clear();
    host.messages.clear();
    EXPECT_FALSE(modTCN::LoadSetupFromUnit(net, ui, "127.0.0.1"));
    std::vector<std::string> said = host.messages;
    for (const ShownMessage& m : ui.messages)
        said.push_back(m.text);
    const std::string words = "is damaged at line 13: with [ChanItem_2] (NumIDs=32767) the setup "
                              "names 65534 channels; a network holds at most 32767";
    EXPECT_EQ(std::count_if(
                  said.begin(), said.end(),
                  [&](const std::string& text) { return text.find(words) != std::string::npos; }),
              1)
        << (said.empty() ? "nothing was said" : said.front());
    EXPECT_EQ(net.TotalChans->Count(), 0);
    EXPECT_FALSE(fs::exists(path("sim.yol")));
}

} // namespace
