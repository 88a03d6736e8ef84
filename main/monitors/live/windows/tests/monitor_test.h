// The fixture of the monitor windows' tests: scripted UI services, and a
// program side that records what the option dialogs and windows ask of it.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_host.h"
#include "controls/grid_control.h"
#include "monitorwindows/monitor_options.h"
#include "services/ui_services.h"
#include "testcontrol/fc_chan.h"
#include "testcontrol/neighbours.h"

namespace monitor_test {

// The program around the dialogs: the network's streaming switch, the
// window's unload and load (in call order, with the settings seen at each),
// the channel picker and the workspace table sizes.
class RecordingHost : public monitors::MonitorOptionsHost {
  public:
    bool Streaming() override { return streaming; }
    void UnloadControls(testcontrol::MonitorSettings& m) override {
        calls.push_back("Unload " + std::to_string(m.ChansPerTab));
    }
    void LoadControls(testcontrol::MonitorSettings& m) override {
        calls.push_back("Load " + std::to_string(m.ChansPerTab));
    }
    void PickChannels(testcontrol::MonitorSettings& m) override {
        calls.push_back("Pick");
        if (pick)
            pick(m);
    }
    int16_t WorkspaceTableSize(const std::string& name) override {
        return name == "TableRows" ? 32 : 150;
    }

    bool streaming = false;
    std::vector<std::string> calls;
    std::function<void(testcontrol::MonitorSettings&)> pick;
};

class MonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        controlHost.ui = &ui;
        controls::installHost(&controlHost);
    }
    void TearDown() override { controls::installHost(nullptr); }

    // A network channel and the monitor's own channel over it.
    std::shared_ptr<testcontrol::FCChan> networkChannel(const std::string& name, float lo, float hi,
                                                        double rate = 1000) {
        auto chan = std::make_shared<testcontrol::FCChan>();
        chan->ChanName = name;
        chan->Units = "ue";
        chan->FSMin = lo;
        chan->FSMax = hi;
        chan->SampleRate = rate;
        chan->setBufSize(1000); // as the live time base's reset leaves it
        network.push_back(chan);
        return chan;
    }
    testcontrol::MonitorSettings& monitor(const std::string& kind, int channels) {
        monitorSettings.PlotMode = kind;
        monitorSettings.Caption = "Monitor #1";
        monitorSettings.WidthInSeconds = 30;
        for (int i = 1; i <= channels; ++i)
            monitorSettings.RTChans->Add(
                networkChannel("ch" + std::to_string(i), -float(10 * i), float(10 * i)));
        return monitorSettings;
    }

    // Types a value into a cell of the channel-limits grid, as a user does.
    static void typeInGrid(controls::GridControl& grid, int32_t row, int32_t col,
                           const std::string& text) {
        grid.ctl()->setCurrentIndex(grid.ctl()->model()->index(row, col));
        for (char c : text)
            QTest::keyClick(
                grid.EditBox->isVisible() ? static_cast<QWidget*>(grid.EditBox) : grid.ctl(), c);
        QTest::keyClick(grid.EditBox, Qt::Key_Return);
    }

    shell::ScriptedUi ui;
    controls::ControlHost controlHost;
    RecordingHost host;
    std::vector<std::shared_ptr<testcontrol::FCChan>> network;
    testcontrol::MonitorSettings monitorSettings;
};

} // namespace monitor_test
