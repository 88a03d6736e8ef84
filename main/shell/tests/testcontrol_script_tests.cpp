// Scripts reaching the test-control model: Application.FCNodes, the XML
// classes and the INI conversions, through the real engine and type library.
#include <gtest/gtest.h>

#include "script_host_fixture.h"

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
    // The Ruxa driver reports that the setup's units cannot be reached
    // (socket 0, the test server); nothing else may be shown.
    for (const shell::ShownMessage& m : ui.shown)
        if (m.text.rfind("0\r\n", 0) != 0)
            ADD_FAILURE() << "shown: " << m.text;
    EXPECT_EQ(out, "True\nTrue\n 2 2\n 0 -4 No Setup\nTrue\n 3  16 ruxa2Strain_A\n"
                   "ruxa1True-1 \nruxa2False-1 \nruxa3False-1 \nStrain_AYOLClassic\n");
}

} // namespace
