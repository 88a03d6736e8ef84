// Scripts driving the program's real objects through the host's engine:
// the channel objects over the real translator and kernel, and the global
// names ExportList gives every script.
#include <gtest/gtest.h>

#include "script_host_fixture.h"

namespace {

using namespace shell_test;

// Returns what the script printed with Debug.Print, which arrives on stdout. The capture ends
// before the checks, so that googletest's own failure messages are not swallowed with the script's
// output. The checks are EXPECT because ASSERT cannot be used in a function that returns a value;
// a failed run still hands back what it printed.
std::string runCapturing(shell::ScriptHost& host, const fs::path& file) {
    ::testing::internal::CaptureStdout();
    bool ran = host.RunScript(file.string());
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(host.lastRunFailed());
    return out;
}

TEST_F(ScriptHostTest, ScriptReadsTheExampleRecordingThroughTheChannelObjects) {
    fs::path scripts = SHELL_TEST_SCRIPTS;
    // The script and its expected output lie side by side: a change to what channel_objects.bas
    // prints needs the same change in channel_objects.out.
    std::string out = runCapturing(*scriptHost, scripts / "channel_objects.bas");
    // CR LF in the expected file only because it is a text file of the project.
    std::string expected = readBytes(scripts / "channel_objects.out");
    std::erase(expected, '\r');
    EXPECT_EQ(out, expected);
    // A message box leaves no trace in the captured text, so one that the script raised is
    // reported here with its words.
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

// Both runs use the same host, so an object the first script puts under a global name must still
// be there for the second.
TEST_F(ScriptHostTest, ExportListNamesAreGlobalsThatKeepTheirObjectsBetweenRuns) {
    fs::path first =
        script("first.bas", "Sub Main()\r\n"
                            "    Debug.Print TazmeroApp.InstallDir = Application.InstallDir\r\n"
                            "    Debug.Print tazmero_ActiveCollection Is Nothing\r\n"
                            "    Set tazmero_ActiveCollection = New keloCollection\r\n"
                            "    On Error Resume Next\r\n"
                            "    Set tazmero_RF = New ChannelsCollection\r\n"
                            "    Debug.Print Err.Number; tazmero_RF Is Nothing\r\n"
                            "End Sub\r\n");
    // A number prints with a space for its sign and one after it, hence " 13 True": error 13, type
    // mismatch, for a ChannelsCollection set into tazmero_RF, which stays Nothing.
    EXPECT_EQ(runCapturing(*scriptHost, first), "True\nTrue\n 13 True\n");
    // Slot 25 is the one behind tazmero_ActiveCollection. ASSERT, because the next line
    // dereferences what it holds.
    ASSERT_TRUE(scriptHost->exportList()->value(25));
    EXPECT_EQ(scriptHost->exportList()->value(25)->className(), "keloCollection");

    fs::path second = script("second.bas", "Sub Main()\r\n"
                                           "    Debug.Print TypeName(tazmero_ActiveCollection)\r\n"
                                           "    Set tazmero_ActiveCollection = Nothing\r\n"
                                           "End Sub\r\n");
    EXPECT_EQ(runCapturing(*scriptHost, second), "keloCollection\n");
    // Setting the name to Nothing in a script empties the host's slot itself, not a copy belonging
    // to the run.
    EXPECT_FALSE(scriptHost->exportList()->value(25));
}

// Arguments given by name (name:=value) reach the parameter of that name,
// whatever their order, through the type library to the kernel's channels,
// to the XML objects and to a Collection; a name the member does not have is
// error 448.
TEST_F(ScriptHostTest, NamedArgumentsReachTheParametersTheyName) {
    fs::path file = script(
        "named.bas",
        "Sub Main()\r\n"
        "    Dim recording As New ChannelsCollection, ch As Channel, values(0 To 2) As Double\r\n"
        "    recording.Init\r\n"
        "    recording.AddFile key:=\"rec\", filename:=Application.InstallDir & "
        "\"/Examples/StrainGaugeRecording.quf\"\r\n"
        "    Set ch = recording.Item(IndexKey:=2)\r\n"
        "    Debug.Print recording.Count; ch.ChanName\r\n"
        "    Set ch = recording(1)\r\n"
        "    ch.SetPosition ScanNumber:=3100\r\n"
        "    Debug.Print ch.GetDoubleBuffer(NumberOfScans:=1, ValueArray:=values); "
        "Format(values(0), \"0.00\")\r\n"
        "    Dim doc As New XMLDoc, n As Object\r\n"
        "    Debug.Print doc.LoadXML(Xml:=\"<r/>\")\r\n"
        "    Set n = doc.NewNode(NodeName:=\"CHAN\")\r\n"
        "    n.SetAttribute value:=\"mV\", name:=\"Unit\"\r\n"
        "    doc.Root.AppendChild NewNode:=n\r\n"
        "    Debug.Print doc.Root.Child(1).AttributeTable;\r\n"
        "    Dim c As New Collection\r\n"
        "    c.Add \"a\", \"ka\"\r\n"
        "    c.Add \"b\"\r\n"
        "    c.Add \"d\", After:=1\r\n"
        "    Debug.Print c(1); c(2); c(3); c.Count\r\n"
        "    On Error Resume Next\r\n"
        "    n.SetAttribute nam:=\"x\", value:=\"y\"\r\n"
        "    Debug.Print Err.Number; Err.Description; n.NumAttributes\r\n"
        "    Err.Clear\r\n"
        "    ch.SetPosition Scan:=1\r\n"
        "    Debug.Print Err.Number; Err.Description\r\n"
        "End Sub\r\n");
    // Item 2 of the 4 channels is SG2_Bending. AttributeTable ends its line with CR LF itself, so
    // the script prints it with a closing semicolon. "d" added after item 1 gives a, d, b. The
    // first 448 is followed by 1, the attribute count: the refused SetAttribute added nothing.
    EXPECT_EQ(runCapturing(*scriptHost, file), " 4 SG2_Bending\n"
                                               " 1 825.78\n"
                                               "True\n"
                                               "Unit\tmV\r\n"
                                               "adb 3 \n"
                                               " 448 Named argument not found 1 \n"
                                               " 448 Named argument not found\n");
    // Both 448 errors are trapped by On Error Resume Next, so they must not come up as boxes
    // either.
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

} // namespace
