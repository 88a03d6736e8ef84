// The Ovix driver's control panel, offscreen, against sim/ostrel. With
// TZ_SCREENSHOT set to a folder the panel is saved there as a PNG.
#include <gtest/gtest.h>

#include "testcontrol/ovix_driver.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "ostrel_process.h"
#include "ovix_window.h"
#include "testcontrol/fc_nodes.h"

using namespace testcontrol;

TEST(OvixWindow, ButtonsDriveTheUnitAndCloseOnlyHides) {
    OstrelProcess sim;
    OvixServerConnection server;
    server.serverName = sim.socket();
    // Waits the connection asks for through this hook return at once, so the test does not spend
    // real time on them.
    server.hooks.wait = [](int32_t) {};
    std::vector<std::string> sent;
    server.trace = [&](const std::string& e) { sent.push_back(e); };
    FCNodesCollection net;
    InstallOvixDriver(net, server);
    OvixNodeDriver* driver = nullptr;
    auto make = net.Drivers.ovix;
    // The factory is wrapped, not replaced: the node gets the same driver as before and the test
    // keeps a borrowed pointer to it. This must be in place before the node is added and
    // initialised, or driver stays null.
    net.Drivers.ovix = [&](FCNode& owner) {
        auto d = make(owner);
        driver = static_cast<OvixNodeDriver*>(d.get());
        return d;
    };
    OvixWindows windows;
    setOvixDriverWindows(&windows);
    auto node = net.Add(fcOvix);
    node->NodeName = "Truck1";
    node->IP = "10.0.0.7";
    ASSERT_TRUE(node->Init());
    node->Show();
    OvixWindow* w = windows.window(*driver);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(351, 251));

    server.ServerCommand("NODE", "Truck1");
    server.ServerCommand("SIMSET", "Status=3, Run=4, TestInitialized=1, RAMUsed=256");
    // Drops the set-up traffic, so the exact comparison below sees just what the click on Start
    // sends.
    sent.clear();
    QTest::mouseClick(w->button("Start"), Qt::LeftButton);
    std::vector<std::string> start = {"NODE Truck1", "STATUS 10.0.0.7", "NEWRUN",
                                      "STATUS 10.0.0.7"};
    EXPECT_EQ(sent, start);
    EXPECT_EQ(w->feedback()->toPlainText(), "Running");

    sent.clear();
    QTest::mouseClick(w->button("Scan"), Qt::LeftButton);
    EXPECT_FALSE(w->button("Scan")->isEnabled());
    EXPECT_TRUE(driver->Scanning);
    EXPECT_EQ(sent.back(), "RTSTREAM ChanList=ALL");
    QTest::mouseClick(w->button("Stop Scan"), Qt::LeftButton);
    EXPECT_TRUE(w->button("Scan")->isEnabled());
    EXPECT_FALSE(driver->Scanning);
    EXPECT_EQ(sent.back(), "RTSTREAMOFF");

    QTest::mouseClick(w->button("Status"), Qt::LeftButton);
    EXPECT_NE(w->feedback()->toPlainText().indexOf("Status=1"), -1);
    if (const char* dir = std::getenv("TZ_SCREENSHOT"))
        w->grab().save(QString(dir) + "/ovix_window.png");
    QTest::mouseClick(w->feedback()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(w->feedback()->toPlainText().isEmpty());

    w->close(); // only hides
    EXPECT_FALSE(w->isVisible());
    // Asked before Teardown, while driver still points to a live object; the same pointer shows
    // that closing did not destroy the window.
    EXPECT_EQ(windows.window(*driver), w);
    node->Teardown(); // the node's window goes with its driver
    EXPECT_EQ(sent.back(), "HIDE");
    // windows is a local object, so its registration is taken back before it goes out of scope.
    setOvixDriverWindows(nullptr);
}

// Widgets need a QApplication, so the tests bring their own main. The last argument 0 of setenv
// keeps a platform already chosen in the environment.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
