// The unit simulator (sim/ruxa) as a process on loopback ports of its own
// choosing, with the Ruxa driver's settings pointed at it while it runs, and
// a network unit that talks to it. Test programs that use it define RUXA_SIM.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/ruxa_driver.h"

namespace unit_sim {

class UnitSimulator {
  public:
    UnitSimulator() = default;
    UnitSimulator(const UnitSimulator&) = delete;
    UnitSimulator& operator=(const UnitSimulator&) = delete;
    ~UnitSimulator() { Stop(); }

    // Starts the simulator `timeScale` times faster than real time and points
    // the driver at its ports; a failure says what went wrong.
    ::testing::AssertionResult Start(int timeScale) {
        process.start(RUXA_SIM, {"--test-port", "0", "--web-port", "0", "--udp-port", "0",
                                 "--time-scale", QString::number(timeScale)});
        if (!process.waitForStarted(5000))
            return ::testing::AssertionFailure() << "the unit simulator did not start";
        if (!process.waitForReadyRead(5000))
            return ::testing::AssertionFailure() << "the unit simulator named no ports";
        const std::string line = process.readLine().toStdString();
        if (std::sscanf(line.c_str(), "ruxa_sim test=%d web=%d udp=%d", &testPort, &webPort,
                        &udpPort) != 3)
            return ::testing::AssertionFailure() << "the unit simulator said: " << line;
        testcontrol::RuxaConfig().TestServerPort = testPort;
        testcontrol::RuxaConfig().WebServerPort = webPort;
        testcontrol::RuxaConfig().TimeoutMs = 3000;
        return ::testing::AssertionSuccess();
    }

    // The unit falls silent: the process is held (its connections stay
    // open, nothing arrives on them) until Resume.
    void Pause() { Signal(SIGSTOP); }
    void Resume() { Signal(SIGCONT); }
    // The unit's link is cut: what is sent to it is lost and it sends
    // nothing, while it goes on as it was (a run goes on recording).
    void CutLink(bool cut) { Signal(cut ? SIGUSR1 : SIGUSR2); }

    // Gives the driver its own settings back and ends the process.
    void Stop() {
        testcontrol::RuxaConfig() = testcontrol::RuxaSettings();
        Resume();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    void Signal(int signal) {
        if (process.state() != QProcess::NotRunning)
            ::kill(pid_t(process.processId()), signal);
    }

    QProcess process;
    int testPort = 0, webPort = 0, udpPort = 0;
};

// The simulated unit in a network: a Ruxa node on 127.0.0.1 at 100 scans a
// second with the unit's live channels "strain1" and "accel2", each handed
// to `setUp`. The node is not started (Init) yet.
inline std::shared_ptr<testcontrol::FCNode>
AddSimulatedUnit(testcontrol::FCNodesCollection& net,
                 const std::function<void(std::shared_ptr<testcontrol::FCChan>)>& setUp) {
    auto node = net.Add(testcontrol::fcruxa);
    node->IP = "127.0.0.1";
    node->ScanRate = 100;
    for (const char* name : {"strain1", "accel2"}) {
        auto c = node->RTChans()->Add();
        c->ChanName = name;
        setUp(c);
    }
    return node;
}

// The simulated unit for live monitors: its channels at 100 samples a second
// ticked in the network's list, and, as the panel would, new samples handed
// to every monitor shown. The node is not started (Init) yet.
inline std::shared_ptr<testcontrol::FCNode> AddMonitoredUnit(testcontrol::FCNodesCollection& net,
                                                             testcontrol::LiveMonitors& monitors) {
    net.Drivers.ruxa = [](testcontrol::FCNode& owner) -> std::unique_ptr<testcontrol::RuxaDriver> {
        return std::make_unique<testcontrol::frmRUXA>(owner);
    };
    net.Monitors = &monitors;
    auto node = AddSimulatedUnit(net, [&net](std::shared_ptr<testcontrol::FCChan> c) {
        c->SampleRate = 100;
        net.TotalChans->Add(c)->setChecked(true);
    });
    net.NodeDataAvailable.push_back([&monitors](int16_t index, int32_t type) {
        if (type != testcontrol::fcPlotDataAvailable)
            return;
        for (int32_t i = 1; i <= monitors.Count(); ++i)
            if (monitors.Item(i).LiveShown)
                monitors.ShowNewData(i, index);
    });
    return node;
}

// Stops what AddMonitoredUnit started: the streams, the monitors, the network.
inline void RemoveMonitoredUnit(testcontrol::FCNodesCollection& net,
                                testcontrol::LiveMonitors& monitors) {
    if (net.Count() > 0)
        net.setStreaming(false);
    monitors.Clear();
    net.Clear();
}

} // namespace unit_sim
