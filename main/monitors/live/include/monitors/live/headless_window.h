// A monitor window without widgets: it keeps the window's visibility and
// geometry, and runs the data path into a display sink (none: the data are
// taken and drawn nowhere). Quiet runs, which show no windows, use it, and
// tests give it a sink that records what a pass draws.
#pragma once

#include "monitors/live/live_data_path.h"
#include "monitors/live/monitor_window.h"

namespace monitors {

class HeadlessMonitorWindow : public MonitorWindowHooks {
  public:
    // `sink` outlives the window; nullptr draws nowhere.
    HeadlessMonitorWindow(RTPlot& owner, LiveDisplaySink* sink = nullptr);

    void SetMode(const std::string& mode) override { Mode = mode; }
    void ShowWindow(const std::string& caption) override;
    void HideWindow() override { visible_ = false; }
    bool IsVisible() const override { return visible_; }
    WindowState State() const override { return WindowState::Normal; }
    TwipsRect Geometry() const override { return geometry_; }
    void SetGeometry(const TwipsRect& rect) override { geometry_ = rect; }
    void BringToFront(int32_t) override {}
    void Reset() override;
    void LoadControls() override;
    void UnloadControls() override {}
    void ShowNewData(int16_t nodenum) override { path_.ShowNewData(nodenum, visible_); }

    std::string Mode, Caption;
    LiveDataPath& Path() { return path_; }

  private:
    bool streaming() const;
    // The set-up of the displays: the kind's tab size and the pass's layout.
    void setUp();

    // Takes everything and draws nothing.
    struct NoDisplays : LiveDisplaySink {
        void AppendPoint(PlotId, int32_t, double, double) override {}
        void ClearPlot(PlotId) override {}
        void ClearTrace(PlotId, int32_t) override {}
        void SetGaugeValue(int32_t, double) override {}
        void SetCell(int32_t, const std::string&, uint32_t) override {}
        void SetTabAlarmImage(int16_t, int16_t) override {}
    };

    RTPlot& owner_;
    NoDisplays none_;
    LiveDataPath path_;
    bool visible_ = false, loaded_ = false;
    TwipsRect geometry_;
};

} // namespace monitors
