// A start script that loads a setup (/S): the test-control panel opened
// afterwards shows that setup as loaded, with its commands usable.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <cstdio>

#include "displays/led_switch.h"
#include "main_window.h"
#include "panel_window.h"
#include "program.h"
#include "program_driver.h"
#include "shell/session.h"

namespace {

using program_driver::WaitUntil;

// True only when every byte was accepted: write() gives -1 on error, which never equals the size.
// The QFile closes on return, so the data is on disk before a caller hands the path on.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TEST(StartScript, ASetupItLoadsShowsAsLoadedInThePanel) {
    program_driver::FreshUser user;
    // A unit that answers, so that the commands of a loaded setup apply.
    QProcess unit;
    // Port 0 leaves the choice of ports to the run; the numbers in use are read back from the
    // first line the unit prints.
    unit.start(RUXA_SIM, {"--test-port", "0", "--web-port", "0", "--udp-port", "0"});
    int test = 0, web = 0, udp = 0;
    ASSERT_TRUE(unit.waitForStarted(5000) && unit.waitForReadyRead(5000));
    // sscanf counts the conversions made, so 3 means that all the ports were read.
    ASSERT_EQ(std::sscanf(unit.readLine().constData(), "ruxa_sim test=%d web=%d udp=%d", &test,
                          &web, &udp),
              3);
    // Set before runProgram, so that the program started below finds these values in its
    // environment.
    qputenv("TZ_RUXA_TEST_PORT", QByteArray::number(test));
    qputenv("TZ_RUXA_WEB_PORT", QByteArray::number(web));
    const QString setup = user.home.path() + "/rig.yol";
    ASSERT_TRUE(WriteFile(setup, "[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\nNumChanItems=1\r\n"
                                 "[NetNode_1]\r\nNodeName=127.0.0.1\r\nNodeType=1\r\n"
                                 "[ChanItem_1]\r\nNumIDs=1\r\nNodeName=127.0.0.1\r\n"
                                 "Connector=LoLev_1.c01\r\nPrefix=XDMS_LOLEV\r\nID_1=ch1\r\n"
                                 "Units_1=V\r\nFS_Min_1=-10\r\nFS_Max_1=10\r\nSampleRate=100\r\n"));
    const QString script = user.home.path() + "/load.bas";
    ASSERT_TRUE(WriteFile(script, "Sub Main()\r\n    Application.FCNodes.LoadSetup \"" +
                                      setup.toUtf8() + "\"\r\nEnd Sub\r\n"));

    // argv needs writable characters, so start and name are local buffers that outlive the
    // runProgram call.
    QByteArray start = "/S" + script.toUtf8();
    char name[] = "tazmero";
    char* argv[] = {name, start.data(), nullptr};
    int argc = 2;
    // An ASSERT in the callback returns from that lambda alone, and the test would carry on. This
    // flag stays false unless the checks reached their end.
    bool checked = false;
    int rc = shell::ui::runProgram(argc, argv, [&](shell::ui::MainWindow& window) {
        // A zero timer defers the checks until the event loop runs.
        QTimer::singleShot(0, &window, [&] {
            // The destructor runs on every way out, a failed ASSERT included, so the window is
            // closed even when the checks stop early.
            struct CloseAtEnd {
                shell::ui::MainWindow& window;
                ~CloseAtEnd() { window.close(); }
            } closeAtEnd{window};
            testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
            // Checked before the panel is opened, so the setup cannot have come from opening it.
            ASSERT_EQ(net.NumSetups, 1) << "the start script loaded no setup";
            window.menuEntry({"&Tools", "Test Control Dialog..."})->trigger();
            auto* panel = program_driver::FindChild<testcontrol::frmTCN>(window);
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return panel->isVisible(); }, 5000));
            EXPECT_NE(panel->model().Caption.find("rig.yol"), std::string::npos)
                << panel->model().Caption;
            EXPECT_TRUE(net.TCNTestOpen);
            EXPECT_TRUE(net.RuxaPresent);
            for (const char* key : {"Export", "Status", "Initialize", "HHD"})
                EXPECT_TRUE(panel->toolbarAction(key)->isEnabled()) << key;
            EXPECT_TRUE(panel->ledButton[0]->isEnabled()) << "F5 Status";
            EXPECT_TRUE(window.ledButton(0)->isEnabled()) << "the main window's F5 Status";
            checked = true;
        });
    });
    unit.kill();
    // Reaps the killed process, waiting at most two seconds, before the QProcess is destroyed.
    unit.waitForFinished(2000);
    EXPECT_TRUE(checked);
    EXPECT_EQ(rc, 0);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
