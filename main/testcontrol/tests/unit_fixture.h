// The unit simulator (sim/ruxa) on loopback with a network that talks to it,
// for the workflows and the panel end to end.
#pragma once

#include <QTcpSocket>

#include "pump_events.h"
#include "testcontrol/post_run_workflows.h"
#include "testcontrol/ruxa_driver.h"
#include "unit_simulator.h"
#include "workflow_support.h"

namespace workflow_test {

class WorkflowsWithUnit : public WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        ASSERT_TRUE(sim.Start(20));
        host.appData = folder.string();
        ui.outputDir = path("OutputFiles");
        net.Host = &host;
        net.Workflows = &ui;
        net.Drivers.ruxa = [this](FCNode& owner) -> std::unique_ptr<RuxaDriver> {
            auto d = std::make_unique<frmRUXA>(owner);
            for (const auto& node : net.nodes()) // not the setup reads' passing nodes
                if (node.get() == &owner)
                    lastDriver = d.get();
            return d;
        };
        modTCN::InstallPostRunRunner(net, ui);
        // The panel's handler of a stopped run, where no panel is.
        if (!withPanel)
            net.NodeDataAvailable.push_back([this](int16_t, int32_t type) {
                if (type == fcRunStopped)
                    modTCN::LaunchDeferred(net, ui, "ProcessStopRun");
            });
    }
    void TearDown() override {
        net.StopContinuousStatus();
        net.Clear();
        sim.Stop();
        WorkflowTest::TearDown();
    }
    template <class Pred> bool pumpUntil(Pred done, int ms) { return PumpEventsUntil(done, ms); }
    // Starts a run from the prompt and stops it: at the unit itself, which
    // the status stream reports as a stopped run, or as the panel's Record
    // command does, which asks for the stop-of-run processing itself. "" once
    // that processing waits for the launch timer, else what did not happen.
    // The waits are long for a busy machine; they end as soon as it happened.
    std::string recordOneRun(const std::string& description, bool stopAtUnit) {
        RunPromptModel prompt(net);
        prompt.Activate();
        prompt.RunDesc = description;
        prompt.Start();
        if (!prompt.OKPressed)
            return "the prompt did not start the run";
        if (!pumpUntil([&] { return net.CurrentStatus() == 3; }, 15000))
            return "the unit did not record";
        if (stopAtUnit) {
            QTcpSocket unit;
            unit.connectToHost("127.0.0.1", quint16(sim.testPort));
            if (!unit.waitForConnected(5000))
                return "the unit did not answer";
            unit.write("GET /teststop HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            unit.waitForBytesWritten(5000);
            unit.waitForReadyRead(5000);
        } else {
            net.TestStop();
            modTCN::LaunchDeferred(net, ui, "ProcessStopRun");
        }
        if (!pumpUntil([&] { return bool(ui.pendingTimer); }, 20000))
            return "no stop event came";
        return "";
    }

    // A test with the panel leaves stopped runs to it.
    bool withPanel = false;
    unit_sim::UnitSimulator sim;
    frmRUXA* lastDriver = nullptr;
    RecordingHost host;
    QueuedWorkflows ui;
    FCNodesCollection net;
};

} // namespace workflow_test
