// Scripts driving the program's real objects through the host's engine:
// the channel objects over the real translator and kernel, and the global
// names ExportList gives every script.
#include <gtest/gtest.h>

#include "script_host_fixture.h"

namespace {

using namespace shell_test;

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
    std::string out = runCapturing(*scriptHost, scripts / "channel_objects.bas");
    // CR LF in the expected file only because it is a text file of the project.
    std::string expected = readBytes(scripts / "channel_objects.out");
    std::erase(expected, '\r');
    EXPECT_EQ(out, expected);
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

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
    EXPECT_EQ(runCapturing(*scriptHost, first), "True\nTrue\n 13 True\n");
    ASSERT_TRUE(scriptHost->exportList()->value(25));
    EXPECT_EQ(scriptHost->exportList()->value(25)->className(), "keloCollection");

    fs::path second = script("second.bas", "Sub Main()\r\n"
                                           "    Debug.Print TypeName(tazmero_ActiveCollection)\r\n"
                                           "    Set tazmero_ActiveCollection = Nothing\r\n"
                                           "End Sub\r\n");
    EXPECT_EQ(runCapturing(*scriptHost, second), "keloCollection\n");
    EXPECT_FALSE(scriptHost->exportList()->value(25));
}

} // namespace
