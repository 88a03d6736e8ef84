/*
 * Runs a collection of nodes against fake drivers and checks which driver calls each network
 * command makes, in which order and with which arguments. A test adds nodes with a type and a
 * role, sets what the fake units answer, gives a command and compares the log. takeLog also
 * empties the log, so each comparison covers the calls since the one before. The FCNode tests at
 * the end look at nodes outside the fixture, among them nodes that have no driver or no type.
 */
#include <gtest/gtest.h>

#include "fake_drivers.h"
#include "vbrt/error.h"

using namespace testcontrol;
using namespace testcontrol::fakes;

namespace {

// gtest builds a new fixture for each test, so no nodes carry over. NumSetups is set to 1 because
// at 0 the network answers "No Setup" and status -4, whatever its nodes report.
class Network : public ::testing::Test {
  protected:
    Network() { f.net.NumSetups = 1; }
    FakeNetwork f;
    FCNodesCollection& net = f.net;
};

} // namespace

// The run number is passed by reference and goes up by one for each node started: six nodes take 3
// to 8 and leave 9 for the next start, while "odd" uses up none. The replies follow the start
// order, not the order in which the nodes were added. The clock of "sync" is stopped before
// anything starts, though that node itself starts last.
TEST_F(Network, StartRunsStandAloneAndSlavesLastFirstThenMasters) {
    f.add("sa", fcruxa, fcStandAlone);
    f.add("s1", fcruxa, fcSlave);
    f.add("m", fcruxa, fcMaster);
    f.add("s2", fcruxa, fcSlave);
    f.add("sync", fcruxa, fcMegadacMaster);
    f.add("gsa", fcruxa, fcGPSStandAlone);
    f.add("odd", fcruxa, 0); // no role: not started
    int16_t run = 3;
    std::string replies = net.TestStart("desc", run);
    EXPECT_EQ(f.takeLog(), "sync.StopClock gsa.TestStart(desc,3) sa.TestStart(desc,4) "
                           "s2.TestStart(desc,5) s1.TestStart(desc,6) m.TestStart(desc,7) "
                           "sync.TestStart(desc,8) ");
    EXPECT_EQ(run, 9);
    EXPECT_EQ(replies, "gsa:TestStart(desc,3);sa:TestStart(desc,4);s2:TestStart(desc,5);"
                       "s1:TestStart(desc,6);m:TestStart(desc,7);sync:TestStart(desc,8);");
}

// Preview takes the slaves in the order they were added, unlike a start, which takes them last
// first. Stop turns the roles round: masters go first and the clock of "sync" runs again only
// after the last slave has stopped. The status text keeps the order of the collection, whatever
// the stop order was.
TEST_F(Network, PreviewAndStopOrders) {
    f.add("sa", fcruxa, fcStandAlone);
    f.add("s1", fcruxa, fcSlave);
    f.add("m", fcruxa, fcMaster);
    f.add("s2", fcruxa, fcSlave);
    f.add("sync", fcruxa, fcMegadacMaster);
    f.add("gps", fcruxa, fcGPSMaster);
    net.TestPreview();
    EXPECT_EQ(f.takeLog(), "sync.StopClock sa.TestPreview s1.TestPreview s2.TestPreview "
                           "m.TestPreview sync.TestPreview gps.TestPreview ");
    std::string status = net.TestStop();
    EXPECT_EQ(f.takeLog(), "m.TestStop sync.StopClock sync.TestStop gps.TestStop sa.TestStop "
                           "s1.TestStop s2.TestStop sync.StartClock ");
    EXPECT_EQ(status, "sa ok\r\ns1 ok\r\nm ok\r\ns2 ok\r\nsync ok\r\ngps ok\r\n");
}

TEST_F(Network, StartWhilePreviewingStopsEveryNodeFirst) {
    f.add("a", fcruxa, fcStandAlone);
    f.add("b", fcruxa, fcMaster);
    // Status 4 stands for previewing and 3 for recording. The stop before a start walks the nodes
    // as added, a then b, and leaves ResumePreview set; the stop before a preview takes the master
    // b first and ResumePreview ends up false.
    f.units["a"].status = f.units["b"].status = 4;
    int16_t run = 0;
    net.TestStart("", run);
    EXPECT_EQ(f.takeLog(), "a.TestStop b.TestStop a.TestStart(,0) b.TestStart(,1) ");
    EXPECT_TRUE(net.ResumePreview());
    f.units["a"].status = f.units["b"].status = 3;
    net.TestPreview(); // recording: the ordered stop runs first
    EXPECT_EQ(f.takeLog(), "b.TestStop a.TestStop a.TestPreview b.TestPreview ");
    EXPECT_FALSE(net.ResumePreview());
}

TEST_F(Network, PendingRunValuesAreUsedOnceInEitherMode) {
    f.add("a", fcruxa, fcStandAlone);
    f.add("b", fcruxa, fcStandAlone);
    net.RunDescription = "pending";
    net.NextRunNumber = 7;
    net.Item(1)->Checked = false; // single-node mode: node 2 alone
    int16_t run = 1;
    net.TestStart("given", run);
    EXPECT_EQ(f.takeLog(), "b.TestStart(pending,7) ");
    EXPECT_EQ(net.RunDescription, "");
    EXPECT_EQ(net.NextRunNumber, 0);
    net.Item(1)->Checked = true;
    // TestStart may have changed run through its reference, so it is set again. The pending values
    // were used up by the single-node start, so the given ones count now.
    run = 1;
    net.TestStart("given", run);
    EXPECT_EQ(f.takeLog(), "b.TestStart(given,1) a.TestStart(given,2) ");
}

// In this mode roles play no part: the unchecked clock master "a" gets no StopClock or StartClock
// when "b" stops. TestStop then returns the driver's own reply and TestStatus one status without a
// line end, where the whole network gives one line per node.
TEST_F(Network, SingleNodeModeSendsToTheLastCheckedNodeAlone) {
    f.add("a", fcruxa, fcMegadacMaster);
    f.add("b", fcruxa, fcSlave);
    f.add("c", fcruxa, fcSlave);
    net.Item(1)->Checked = false;
    net.Item(3)->Checked = false;
    EXPECT_TRUE(net.SingleNodeMode());
    EXPECT_EQ(net.SelectedNodeIndex(), 2);
    EXPECT_EQ(net.TestStop(), "b:TestStop;");
    net.TestPreview();
    net.EndTest();
    net.SetBaseTime();
    EXPECT_EQ(f.takeLog(), "b.TestStop b.TestPreview b.EndTest b.SetBaseTime ");
    EXPECT_EQ(net.TestStatus(), "b ok");
    for (auto& node : net.nodes())
        node->Checked = true;
    EXPECT_FALSE(net.SingleNodeMode());
}

TEST_F(Network, StatusFolding) {
    struct Case {
        int16_t a, b, folded;
    };
    // Equal values pass through. Among the unequal pairs, -1 wins over 3 and -3, and -3 wins over
    // 3; 1 with 2 gives 1 and 1 with 0 gives 0. A node at 4 beside one at 3 or 0 gives -2, the
    // answer for nodes that do not agree.
    const Case cases[] = {{3, 4, -2},  {1, 2, 1}, {1, 0, 0},    {3, -1, -1},
                          {3, -3, -3}, {2, 2, 2}, {-3, -1, -1}, {0, 4, -2}};
    f.add("a", fcruxa, fcStandAlone);
    f.add("b", fcruxa, fcStandAlone);
    for (const Case& c : cases) {
        f.units["a"].status = c.a;
        f.units["b"].status = c.b;
        EXPECT_EQ(net.CurrentStatus(), c.folded) << c.a << " and " << c.b;
    }
    net.NumSetups = 0;
    EXPECT_EQ(net.CurrentStatus(), -4);
    EXPECT_EQ(net.TestStatus(), "No Setup");
    EXPECT_FALSE(net.StartContinuousStatus());
    // With a setup but no nodes the status is -1, yet Initialized is true, so the two answers
    // cannot stand in for each other.
    FCNodesCollection empty;
    empty.NumSetups = 1;
    EXPECT_EQ(empty.CurrentStatus(), -1);
    EXPECT_TRUE(empty.Initialized());
}

TEST_F(Network, StreamingAndTheOvixServer) {
    RecordingOvixLink link;
    link.connected = true;
    net.Ovix = &link;
    net.OvixPresent = true;
    f.add("a", fcruxa, fcStandAlone);
    f.add("b", fcruxa, fcStandAlone);
    // One node that refuses to stream keeps both the on and the off command from the server.
    // Streaming likewise turns true only once both nodes stream.
    f.units["b"].streamOk = false;
    net.setStreaming(true);
    net.setStreaming(false);
    EXPECT_TRUE(link.commands.empty());
    f.units["b"].streamOk = true;
    net.setStreaming(true);
    net.setStreaming(false);
    EXPECT_EQ(link.commands,
              (std::vector<std::string>{"RTSTREAM ChanList=ALL, Node=ALL", "RTSTREAMOFF "}));
    f.units["a"].streaming = true;
    EXPECT_FALSE(net.Streaming());
    f.units["b"].streaming = true;
    EXPECT_TRUE(net.Streaming());
    link.connected = false;
    EXPECT_EQ(net.OSTCommand("STATUS"), "");
}

TEST_F(Network, ResetTimeBaseSelectsTheStreams) {
    auto node = f.add("a", fcruxa, fcStandAlone);
    auto c1 = net.TotalChans->Add(), c2 = net.TotalChans->Add();
    node->RTChans()->Add(c1);
    node->RTChans()->Add(c2);
    // The small buffer and the one pair are there to be wiped: the reset must leave size 1000 and
    // a count of 0.
    c1->setBufSize(5);
    c1->AddXYPair(0, 1);
    net.ResetTimeBase(true);
    EXPECT_EQ(c1->BufSize(), 1000);
    EXPECT_EQ(c1->CurrentCount(0), 0);
    EXPECT_TRUE(c1->StreamSelected(0) && c2->StreamSelected(0));
    EXPECT_FALSE(c1->StreamSelected(1));

    MonitorSettings* fft = net.Monitors->Add("QuvFFT");
    fft->checked = true;
    fft->RTChans->Add(c2);
    MonitorSettings* strip = net.Monitors->Add("StripChart"); // not checked
    strip->RTChans->Add(c1);
    // The selection is rebuilt, not added to: stream 0, chosen by the first reset, is cleared on
    // both channels. Only the checked monitor counts, so c2 gets stream 1 and c1 gets none.
    net.ResetTimeBase(false);
    EXPECT_FALSE(c1->StreamSelected(0) || c1->StreamSelected(1));
    EXPECT_TRUE(c2->StreamSelected(1));
    EXPECT_FALSE(c2->StreamSelected(0));
}

TEST_F(Network, DataFilesAreNamedPerNode) {
    auto a = f.add("a", fcruxa, fcStandAlone);
    auto b = f.add("b", fcruxa, fcStandAlone);
    a->FileTypeChosen = b->FileTypeChosen = "QUV";
    // The ".dat" of the given path gives way to the node number and the chosen type, so run.dat
    // becomes run_Node_1.QUV for the first node. The driver must be told the file type before it
    // fetches.
    EXPECT_TRUE(net.TestGetDataFile("/data/F/run.dat", fcAllRuns, false));
    EXPECT_EQ(f.units["a"].lastFile, "/data/F/run_Node_1.QUV");
    EXPECT_EQ(f.units["b"].lastFile, "/data/F/run_Node_2.QUV");
    EXPECT_EQ(f.takeLog(), "a.FileType=QUV a.GetDataFile(0) b.FileType=QUV b.GetDataFile(0) ");
    EXPECT_EQ(a->RecentTransfer(1), "/data/F/run_Node_1.QUV");
    EXPECT_EQ(a->RecentTransfer(2), "");
    f.units["a"].getFileOk = false;
    EXPECT_FALSE(net.TestGetDataFile("/data/F/run.dat", fcCurrentRun, false));
    EXPECT_EQ(f.takeLog(), "a.FileType=QUV a.GetDataFile(-1) "); // stops at the first failure
    // The empty log below shows that neither this run choice nor the simulated transfer reaches
    // the driver. The simulated one succeeds although the unit is still set to fail.
    EXPECT_FALSE(a->TestGetDataFile("x", 3, false));
    a->Simulation = true;
    EXPECT_TRUE(a->TestGetDataFile("x", fcAllRuns, false));
    EXPECT_EQ(f.takeLog(), "");
}

TEST_F(Network, CollectionMembers) {
    EXPECT_EQ(net.Add(4), nullptr);
    EXPECT_EQ(net.Count(), 0);
    auto a = f.add("same", fcruxa, fcStandAlone);
    auto b = f.add("same", fcOvix, fcSlave);
    auto c = f.add("other", fcclassic, fcSlave);
    EXPECT_EQ(c->NodeIndex, 3);
    // Of two nodes with the same name the later one is found. The unknown name and the number 1
    // give that node again, so a number is not read as a position here.
    EXPECT_EQ(net.CurFCNode(std::string("same")), b);
    EXPECT_EQ(net.CurFCNode(std::string("nobody")), b);
    EXPECT_EQ(net.CurFCNode(vb::Variant(int32_t(1))), b);
    EXPECT_TRUE(net.Xml(10));
    EXPECT_THROW(net.Xml(11), vb::Error);
    EXPECT_THROW(net.Item(4), vb::Error);
    net.Remove(1);
    EXPECT_EQ(f.takeLog(), "same.Unload ");
    EXPECT_EQ(a->NodeChans()->Count(), 0);
    net.Clear();
    EXPECT_EQ(net.Count(), 0);
    EXPECT_EQ(net.NumSetups, 0);
}

TEST_F(Network, EventsCarryNodeAndChannel) {
    auto a = f.add("a", fcruxa, fcStandAlone);
    auto b = f.add("b", fcruxa, fcStandAlone);
    std::vector<std::string> seen;
    net.NodeDataAvailable.push_back([&](int16_t index, int32_t type) {
        seen.push_back(std::to_string(index) + "/" + std::to_string(type) + "/" +
                       std::to_string(net.CurrentChanIndex));
    });
    // The handler reads CurrentChanIndex while it runs, so the channel must be stored before the
    // handlers are called: 4 for the first event, 0 for the second.
    b->RaiseDataAvailable(fcPlotDataAvailable, 4);
    a->RaiseDataAvailable(fcRunStopped, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"2/1/4", "1/3/0"}));
    EXPECT_EQ(net.CurrentNodeIndex, 1);
}

TEST_F(Network, PanelVisibilityAndStatusLine) {
    struct Panel : PanelHooks {
        std::vector<std::string> calls;
        void SetPanelVisible(bool v) override { calls.push_back(v ? "show" : "hide"); }
        void UpdateControls() override { calls.push_back("update"); }
    } panel;
    struct StatusBox : TestControlHost {
        std::string text = "untouched";
        void ShowStatusBox(const std::string& t) override { text = t; }
    } host;
    net.Panel = &panel;
    net.Host = &host;
    net.LoadForm();
    net.Module.ShowTestStatus(host, "Recording");
    // The host is called even before the panel is shown, with an empty text that replaces
    // "untouched".
    EXPECT_EQ(host.text, ""); // nothing shown before the panel was
    net.setVisible(false);
    EXPECT_FALSE(net.Visible());
    net.Show();
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"hide", "show", "update"}));
    net.Module.ShowTestStatus(host, "Recording");
    EXPECT_EQ(host.text, "Test Status : Recording");
}

TEST_F(Network, NestedCommandsAreRefusedWhileTheNetworkIsBusy) {
    auto a = f.add("a", fcruxa, fcStandAlone);
    a->Simulation = true;
    // The starting text tells a refused command, which answers "", from a handler that never ran.
    std::string nested = "not run";
    // A status handler that runs while a driver waits tries to start another init.
    net.NodeDataAvailable.push_back([&](int16_t, int32_t) { nested = net.TestInit(); });
    BusyScope outer(net, "test");
    ASSERT_TRUE(outer.ok);
    a->RaiseDataAvailable(fcStatusChange, 0);
    EXPECT_EQ(nested, "");
    EXPECT_FALSE(net.LoadSetup("/tmp/whatever.tcn"));
    EXPECT_EQ(f.takeLog(), "");
}

// Without a driver, questions get an offline answer, while commands such as TestStart throw rather
// than seem to work. The kind of node matters: StartStream throws on the fcruxa node but returns
// false on the one without a type, whose status is 0, not -1.
TEST(FCNode, AnswersWithoutADriverAndRefusesToGuess) {
    FCNodesCollection net; // no driver factories installed
    auto ruxa = net.Add(fcruxa);
    EXPECT_FALSE(ruxa->Init());
    EXPECT_FALSE(ruxa->HasDriver());
    EXPECT_EQ(ruxa->CurrentStatus(), -1);
    EXPECT_EQ(ruxa->TestStatus(), "Offline");
    EXPECT_FALSE(ruxa->Streaming());
    EXPECT_EQ(ruxa->RunTime(), "0");
    int16_t run = 1;
    EXPECT_THROW(ruxa->TestStart("x", run), vb::Error);
    EXPECT_THROW(ruxa->StartStream(), vb::Error);
    EXPECT_EQ(ruxa->TestInit(), ""); // the YOL program is not reachable here
    net.NumSetups = 1;
    EXPECT_EQ(net.TestStatus(), "Offline\r\n");
    EXPECT_EQ(net.CurrentStatus(), -1);
    EXPECT_TRUE(ruxa->Zero());
    EXPECT_EQ(ruxa->DataSetName(), "");
    auto ovix = net.Add(fcOvix);
    EXPECT_FALSE(ovix->Init()); // no server link: no driver
    EXPECT_EQ(ovix->RunTime(), "0");
    EXPECT_EQ(ovix->ErrorCode(), 0);
    EXPECT_TRUE(ovix->StartContinuousStatus());
    EXPECT_EQ(ovix->StopClock(), "No applicable");
    EXPECT_FALSE(ovix->Trigger(1));
    FCNode loose; // no type: status-like members answer empty
    EXPECT_EQ(loose.CurrentStatus(), 0);
    EXPECT_FALSE(loose.StartStream());
    EXPECT_EQ(loose.TestInit(), "");
    EXPECT_FALSE(loose.Zero());
}

TEST(FCNode, FileTypes) {
    struct Case {
        const char* written;
        const char* stored;
        const char* chosen;
    };
    // One node serves all rows, so each setting must also replace the one before. Text naming
    // neither type, even an empty one, falls back to QUF, and QUV is preferred when both are
    // there.
    const Case cases[] = {{"QUV and QUF files", "BOTH", "QUV"},
                          {"QUV", "QUV", "QUV"},
                          {"QUFX", "QUF", "QUF"},
                          {"DAT", "QUF", "QUF"},
                          {"", "QUF", "QUF"}};
    FCNode ruxa;
    ruxa.NodeType = fcruxa;
    for (const Case& c : cases) {
        ruxa.setFileTypeAvailable(c.written);
        EXPECT_EQ(ruxa.FileTypeAvailable(), c.stored) << c.written;
        ruxa.ChooseDefaultFileType();
        EXPECT_EQ(ruxa.FileTypeChosen, c.chosen) << c.written;
    }
    FCNode ovix;
    ovix.NodeType = fcOvix;
    ovix.setFileTypeAvailable("QUV");
    EXPECT_EQ(ovix.FileTypeAvailable(), "DAT");
}

TEST(FCNode, DriverFiguresAndFlags) {
    FakeNetwork f;
    f.net.NumSetups = 1;
    auto a = f.add("a", fcruxa, fcStandAlone);
    EXPECT_EQ(a->RAMUsed(), 2);          // 2.5 to the even neighbour
    EXPECT_EQ(a->DataFileSize(0), 1234); // 1234.5 likewise
    f.units["a"].runNumber = 1;
    EXPECT_FALSE(a->DataAvailable());
    f.units["a"].runNumber = 2;
    EXPECT_TRUE(a->DataAvailable());
    EXPECT_TRUE(f.net.DataAvailable());

    // A simulated unit compares its own document with itself.
    a->Simulation = true;
    a->Xml = std::make_shared<XMLDoc>();
    a->Xml->INIFileString = "[NetNode_1]\r\nNodeName=a\r\n\r\n";
    ASSERT_TRUE(
        a->Xml->LoadXML("<TCNSetup><NetNodes><NetNode NodeName=\"a\"/></NetNodes></TCNSetup>"));
    EXPECT_EQ(a->TestInit(), "a:TestInit;");
    EXPECT_TRUE(a->Initialized());
    EXPECT_TRUE(a->SetupsMatch());
    // A successful TestInit is not enough: Initialized also follows the unit's present status, so
    // -1 or 0 turns it false again.
    for (int16_t status : {-1, 0}) {
        f.units["a"].status = status;
        EXPECT_FALSE(a->Initialized()) << status;
    }
    // A real unit whose setup cannot be read: the YOL program is not reachable here.
    f.units["a"].status = 1;
    a->Simulation = false;
    EXPECT_EQ(a->TestInit(), "");
    EXPECT_FALSE(a->Initialized());
}
