// Scripts reaching the test-control model: Application.FCNodes, the XML
// classes and the INI conversions, through the real engine and type library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

// The model names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ruxa_network.h"

#include "objects/kelo_api.h"
#include "objects/object_context.h"

#include "../../testcontrol/tests/ostrel_process.h"
#include "../../testcontrol/tests/pump_events.h"
#include "script_host_fixture.h"
#include "tzwin32.h"

namespace {

using namespace shell_test;

TEST_F(ScriptHostTest, ScriptsConvertSetupsAndLoadThemIntoTheNetwork) {
    fs::path setup = home / "net.tcn";
    fs::copy_file(fs::path(TZ_SOURCE_DIR) / "main/testcontrol/tests/corpus/ruxa_network.tcn",
                  setup);
    fs::path file = script(
        "tcn.bas",
        "Sub Main()\r\n"
        "    Dim doc As New XMLDoc\r\n"
        "    Dim ini As String\r\n"
        "    ini = \"[Main]\" & vbCrLf & \"Name=T#1\" & vbCrLf & vbCrLf & \"[CHAN_1]\" & vbCrLf & "
        "\"x=1\" & vbCrLf & vbCrLf & \"[CHAN_2]\" & vbCrLf & \"x=2\" & vbCrLf & vbCrLf\r\n"
        "    Debug.Print doc.LoadXML(Application.INI2XML(\"TCNSetup\", ini))\r\n"
        "    Debug.Print Application.XML2INI(doc) = ini\r\n"
        "    Debug.Print doc.SelectedNode(\"CHANs\").NumChildren; "
        "doc.Root.Child(2).Child(2).AttributeValue(\"x\")\r\n"
        "    Dim nodes As FCNodesCollection\r\n"
        "    Set nodes = Application.FCNodes\r\n"
        "    Debug.Print nodes.Count; nodes.CurrentStatus; nodes.TestStatus\r\n"
        "    Debug.Print nodes.LoadSetup(\"" +
            setup.string() +
            "\")\r\n"
            "    Debug.Print nodes.Count; nodes.TotalChans.Count; nodes(2).NodeName; "
            "nodes.TotalChans.Item(1).ChanName\r\n"
            "    Dim n As FCNode\r\n"
            "    For Each n In nodes\r\n"
            "        Debug.Print n.NodeName; n.MasterSlave = fcMaster; n.CurrentStatus\r\n"
            "    Next\r\n"
            "    Debug.Print nodes.Item(1).NodeChans.Item(1).ChanName; nodes.Xml(0).INIFileType\r\n"
            "End Sub\r\n");
    ::testing::internal::CaptureStdout();
    bool ran = scriptHost->RunScript(file.string());
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    // The Ruxa driver reports that the setup's units cannot be reached, once
    // each; nothing else may be shown.
    for (const shell::ShownMessage& m : ui.shown)
        if (m.text.rfind("There is no connection to the Ruxa unit ", 0) != 0)
            ADD_FAILURE() << "shown: " << m.text;
    EXPECT_EQ(out, "True\nTrue\n 2 2\n 0 -4 No Setup\nTrue\n 3  16 ruxa2Strain_A\n"
                   "ruxa1True-1 \nruxa2False-1 \nruxa3False-1 \nStrain_AYOLClassic\n");
}

// A "#" of a key is "_" in the XML form scripts are given, and so in the
// INI text of it.
TEST_F(ScriptHostTest, ScriptsGetAHashOfAKeyAsAnUnderscore) {
    fs::path file = script("ini.bas", "Sub Main()\r\n"
                                      "    Dim doc As New XMLDoc, xml As String\r\n"
                                      "    xml = Application.INI2XML(\"R\", \"[Main]\" & vbLf & "
                                      "\"Ch#1=5\" & vbLf)\r\n"
                                      "    Debug.Print xml;\r\n"
                                      "    Debug.Print doc.LoadXML(xml)\r\n"
                                      "    Debug.Print Application.XML2INI(doc);\r\n"
                                      "End Sub\r\n");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(scriptHost->RunScript(file.string()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "<R>\r\n<Main  Ch_1=\"5\"/>\r\n</R>\r\n\r\nTrue\n[Main]\r\nCh_1=5\r\n\r\n");
}

TEST_F(ScriptHostTest, AScriptStartsOstrelAfterBrowsingForItOnce) {
    ui.fileAnswers = {"/bin/true"}; // a program that starts and ends at once
    fs::path file = script("ost.bas", "Sub Main()\r\n"
                                      "    Application.FCNodes.RunTestControlProgram 2\r\n"
                                      "    Application.FCNodes.RunTestControlProgram 2\r\n"
                                      "End Sub\r\n");
    EXPECT_TRUE(scriptHost->RunScript(file.string()));
    ASSERT_EQ(ui.fileRequests.size(), 1u); // stored after the first browse
    EXPECT_EQ(ui.fileRequests[0].title, "Find Ostrel for Ovix");
    EXPECT_EQ(ui.fileRequests[0].filter, "Programs (*)|*|Ostrel for Ovix File (*.EXE)|*.exe");
    KeloHandle testControl =
        objects::modKELOapi::GetPropObject(objects::context().workspace, "TestControl", "", -1, 0);
    EXPECT_EQ(objects::modKELOapi::GetPropString(testControl, "FCExecutables", "", 1, ""),
              "/bin/true");
    EXPECT_FALSE(session->state.command.quietMode); // quiet only while it starts
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
}

// The program's own Ovix server connection, pointed at an Ostrel stand-in.
class OvixProgramTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ::setenv("TZ_OVIX_SERVER", sim.socket().c_str(), 1);
        ScriptHostTest::SetUp();
        ::unsetenv("TZ_OVIX_SERVER");
        // The main window's callback box: handled as the window handles it.
        box = TzCreateTextWindow(&OvixProgramTest::onBox, this);
        host.callbackBox = box;
    }
    void TearDown() override {
        TzDestroyTextWindow(box);
        ScriptHostTest::TearDown();
    }
    static int32_t onBox(void* self, TzHwnd, const char* text) {
        auto* t = static_cast<OvixProgramTest*>(self);
        t->boxTexts.push_back(text);
        if (std::exchange(t->cancelAtNextMessage, false))
            t->session->state.flags.cancelRequested = true; // the user's Cancel
        int32_t reply = t->session->callbacks.OnCallbackText(text);
        if (std::exchange(t->cancelAfterMessage, false))
            t->session->state.flags.cancelRequested = true;
        return reply;
    }
    OstrelProcess sim{{"--busy-polls", "2"}};
    TzHwnd box = 0;
    std::vector<std::string> boxTexts;
    bool cancelAtNextMessage = false, cancelAfterMessage = false;
};

TEST_F(OvixProgramTest, ServerMessagesReachTheCallbackBoxAndItsAnswerGoesBack) {
    auto& net = *session->app->FCNodes;
    auto node = net.Add(testcontrol::fcOvix);
    node->NodeName = "Rig1";
    node->IP = "127.0.0.1";
    ASSERT_TRUE(node->Init());
    std::vector<std::string> log = sim.log();
    // The main window's handle travels with the log-in.
    EXPECT_NE(std::find(log.begin(), log.end(), "CMD MAINWND 7"), log.end());

    // Two busy polls, each writing a status line to the box: shown in the
    // status box and answered 1 (go on).
    EXPECT_EQ(node->TestInit(), "Initialized");
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_NE(boxTexts[0].find("Message=Ostrel: node Rig1 working"), std::string::npos);
    EXPECT_NE(std::find(display.calls.begin(), display.calls.end(),
                        "status Ostrel: node Rig1 working (1 polls to go)"),
              display.calls.end());
    log = sim.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "CMD TazmeroCallback " + std::to_string(box)),
              log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "ANSWER 1"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ANSWER 0"), 0);

    // Cancel pressed as a message arrives: that message is answered 0 (the
    // server's to act on), the next one 1 again.
    cancelAtNextMessage = true;
    EXPECT_TRUE(node->GetDataFile("run.dat", 0, false));
    log = sim.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "ANSWER 0"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ANSWER 1"), 3);
    EXPECT_FALSE(session->state.flags.cancelRequested);
    // Cancel pressed while the program waits between polls: the wait ends,
    // the transfer fails, and the request is used up.
    cancelAfterMessage = true;
    EXPECT_FALSE(node->GetDataFile("run2.dat", 0, false));
    EXPECT_FALSE(session->state.flags.cancelRequested);
    EXPECT_EQ(node->TestStatus(), "Initialized, Next Run = 2, RAM Used = 0.0%");
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;

    // Scripts read a network channel list's entries through its default
    // member, as Application.ChannelsList(2) reads the list's.
    net.TotalChans->Add()->ChanName = "SG7";
    fs::path file =
        script("chans.bas", "Sub Main()\r\n"
                            "    Debug.Print Application.FCNodes.TotalChans(1).ChanName\r\n"
                            "    On Error Resume Next\r\n"
                            "    Debug.Print Application.FCNodes.TotalChans(2).ChanName\r\n"
                            "    Debug.Print Err.Number\r\n"
                            "End Sub\r\n");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(scriptHost->RunScript(file.string()));
    // A position past the end is the list's run-time error, not an empty name.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "SG7\n 9 \n");
}

TEST_F(OvixProgramTest, LiveValuesMoveWhileAScriptSleepsAndTheServerReachesTheMainWindow) {
    auto& net = *session->app->FCNodes;
    auto node = net.Add(testcontrol::fcOvix);
    node->NodeName = "Rig1";
    node->IP = "127.0.0.1";
    ASSERT_TRUE(node->Init());
    auto chan = node->RTChans()->Add();
    chan->ChanName = "SG1";
    chan->setBufSize(1000);
    net.OSTCommand("NODE Rig1");
    ASSERT_EQ(net.OSTCommand("SIMSET Status=1, Run=1, TestInitialized=1"), "TRUE");
    ASSERT_TRUE(node->StartStream());
    net.OSTCommand("RTSTREAM", vb::Variant(std::string("ChanList=ALL"))); // every 100 ms
    EXPECT_EQ(chan->CurrentCount(0), 0);

    // The script only sleeps: the values come in while it does.
    fs::path file = script("sleep.bas", "Sub Main()\r\n"
                                        "    Application.Sleep 800\r\n"
                                        "End Sub\r\n");
    EXPECT_TRUE(scriptHost->RunScript(file.string()));
    EXPECT_GE(chan->CurrentCount(0), 3);

    // The server reaches the main window's members it was handed.
    ASSERT_EQ(net.OSTCommand("SIMCALL Tazmero StartCountDown Waiting for Ostrel\t2"), "TRUE");
    EXPECT_TRUE(PumpEventsUntil([&] { return session->app->network().CountingDown(); }, 3000));
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
}

} // namespace
