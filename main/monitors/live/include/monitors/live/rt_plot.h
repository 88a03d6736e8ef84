// RTPlot, one live monitor (its kind, display options, stored window
// geometry in twips, channels and tick in the panel's list), and
// RTPlotsCollection, every monitor of the loaded test in display order
// (Application.RTPlots). The collection is the network's LiveMonitors: the
// panel, the setup reader and writer and the channel picker reach the
// monitors through it.
//
// A monitor makes its window on its first Show through the factory the
// program gives the collection, keeps it until it is removed, and forwards
// data and commands to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/keyed_list.h"
#include "monitors/live/monitor_window.h"
#include "testcontrol/neighbours.h"
#include "vbrt/variant.h"

namespace testcontrol {
class FCNodesCollection;
}

namespace automation {
class TypeLibrary;
}

namespace monitors {

// What every monitor of one collection shares: the network it shows, the
// program's services and the window factory. Monitors keep it alive, so a
// script that holds a monitor after the collection has gone still works.
struct MonitorEnvironment {
    testcontrol::FCNodesCollection* Network = nullptr;
    LiveMonitorHost* Host = nullptr;
    MonitorOptionsHooks* Options = nullptr;
    MonitorWindowFactory WindowFactory;
    LiveMonitorHost& host() { return Host ? *Host : plainHost; }
    LiveMonitorHost plainHost;
};

class RTPlot : public vb::Object, public testcontrol::MonitorSettings {
  public:
    explicit RTPlot(std::shared_ptr<MonitorEnvironment> environment);
    ~RTPlot() override;
    std::string className() const override { return "RTPlot"; }

    // Setters that do more than store: ChansPerTab 0 or less stores 1; a
    // table size of 0 or less takes the workspace option of its name.
    void setChansPerTab(int16_t value);
    void setTableRows(int16_t value);
    void setTableCols(int16_t value);
    // Geometry in twips; a visible window's current geometry first.
    int32_t left();
    int32_t top();
    int32_t width();
    int32_t height();

    void Show();
    void Hide();
    bool Visible();
    void Reset();
    // Fails with "Object variable not set" when the monitor has no window.
    void ShowNewData(int16_t nodenum);
    void RecordPosition();
    bool IsShown() const;
    void CloseWindow();
    void BringToFront(int32_t position);
    void LoadControls();
    void UnloadControls();
    // Every channel name followed by one blank.
    std::string ChannelList() const;

    std::string Key;
    MonitorWindowHooks* Window() const { return window_.get(); }
    MonitorEnvironment& Environment() const { return *environment_; }

  private:
    std::shared_ptr<MonitorEnvironment> environment_;
    std::unique_ptr<MonitorWindowHooks> window_;
    bool firstShow_ = true;
};

class RTPlotsCollection : public vb::Object, public testcontrol::LiveMonitors {
  public:
    RTPlotsCollection();
    ~RTPlotsCollection() override;
    std::string className() const override { return "RTPlotsCollection"; }

    // The network shown, the program's services, the option dialogs and
    // the window factory (a headless window when none is given).
    void setNetwork(testcontrol::FCNodesCollection* network);
    void setHost(LiveMonitorHost* host);
    void setOptions(MonitorOptionsHooks* options);
    void setWindowFactory(MonitorWindowFactory factory);
    MonitorEnvironment& Environment() { return *environment_; }

    // Automation members.
    std::shared_ptr<RTPlot> AddPlot(const std::string& kind);
    std::shared_ptr<RTPlot> Plot(const vb::Variant& indexKey) const;
    void RemovePlot(const vb::Variant& indexKey);
    std::shared_ptr<RTPlot> CurPlot() const { return current_; }
    std::vector<std::shared_ptr<RTPlot>> members() const { return plots_.items(); }

    // LiveMonitors.
    testcontrol::MonitorSettings* Add(const std::string& kind) override;
    int32_t Count() override { return int32_t(plots_.count()); }
    testcontrol::MonitorSettings& Item(int32_t index) override;
    void Remove(int32_t index) override { RemovePlot(vb::Variant(index)); }
    void Clear() override;
    void ResetAll() override;
    void Move(int32_t index, int32_t direction) override;
    void UnloadControls(testcontrol::MonitorSettings& monitor) override;
    void LoadControls(testcontrol::MonitorSettings& monitor) override;
    bool OptionsVisible() override;
    void ShowOptions(testcontrol::MonitorSettings& monitor, bool table,
                     const std::string& caption) override;
    void HideOptions() override;
    void ShowMonitor(int32_t index) override;
    void HideMonitor(int32_t index) override;
    bool MonitorVisible(int32_t index) override;
    void BringMonitorToFront(int32_t index) override;
    // The panel's fan-out: a monitor that fails is reported to the host and
    // the others still draw.
    void ShowNewData(int32_t index, int16_t nodeIndex) override;
    void RecordPositions() override;

  private:
    std::shared_ptr<MonitorEnvironment> environment_;
    automation::KeyedList<std::shared_ptr<RTPlot>> plots_;
    int32_t serial_ = 0; // never lowered: a key is not given twice
    std::shared_ptr<RTPlot> current_;
};

// The monitor behind a LiveMonitors item, or nullptr for another kind.
RTPlot* AsRTPlot(testcontrol::MonitorSettings& monitor);

void registerLiveMonitorClasses(automation::TypeLibrary& library);

} // namespace monitors
