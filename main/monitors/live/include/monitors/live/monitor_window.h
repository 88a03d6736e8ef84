// What the live monitors ask of the program: the monitor window (a Qt form
// elsewhere; a headless one here for quiet runs and tests), the display
// controls a drawing pass writes to, the option dialogs, and the few
// program services the monitors read (workspace options, status texts,
// the tick count).
//
// The monitor library has no widgets: the window implements
// MonitorWindowHooks and LiveDisplaySink, owns a LiveDataPath
// (live_data_path.h) and hands it the window's data notifications; the
// program gives RTPlotsCollection a factory that makes such windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace monitors {

class RTPlot;

// A window's place and size in twips.
struct TwipsRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

enum class WindowState { Normal, Minimized, Maximized };

// The monitor window as its owner RTPlot calls it. Every call comes from the
// user-interface thread. The owner is fixed when the factory makes the
// window and outlives it (the owner destroys its window).
class MonitorWindowHooks {
  public:
    virtual ~MonitorWindowHooks() = default;
    // The monitor kind, copied from RTPlot.PlotMode at every Show before the
    // window is shown (so before it first loads).
    virtual void SetMode(const std::string& mode) = 0;
    // Shows the window (not modal) with this title; the first call loads it.
    virtual void ShowWindow(const std::string& caption) = 0;
    virtual void HideWindow() = 0;
    virtual bool IsVisible() const = 0;
    virtual WindowState State() const = 0;
    // Place and size in twips; SetGeometry sets Left, Top, Width, Height in
    // that order.
    virtual TwipsRect Geometry() const = 0;
    virtual void SetGeometry(const TwipsRect& rect) = 0;
    // To z-order position `position` among the program's windows (0: front).
    virtual void BringToFront(int32_t position) = 0;
    // New buffers and scan positions; a visible window also clears and
    // rebuilds its displays.
    virtual void Reset() = 0;
    // Builds the kind's displays for the owner's channels, or drops them
    // (refused while the network streams).
    virtual void LoadControls() = 0;
    virtual void UnloadControls() = 0;
    // A node's live-data notification (nodenum: 1-based node index).
    virtual void ShowNewData(int16_t nodenum) = 0;
    // The monitor is removed: the window goes for good (it is destroyed
    // right after this call).
    virtual void Unload() {}
};

using MonitorWindowFactory = std::function<std::unique_ptr<MonitorWindowHooks>(RTPlot& owner)>;

// Which plot of a monitor window a pass draws on.
enum class LivePlot : int32_t {
    Strip = 0,   // rt(i): one plot per channel, index = channel 1..n
    Overlay = 1, // ov(t): one plot per tab, index = tab 1..TabCount
    XY = 2       // xy: the one XY plot, index 1
};

struct PlotId {
    LivePlot kind = LivePlot::Strip;
    int32_t index = 1;
    bool operator==(const PlotId&) const = default;
};

// Colours are Windows colour numbers 0x00BBGGRR.
inline constexpr uint32_t kAlarmWhite = 0xFFFFFF, kAlarmYellow = 0x00FFFF, kAlarmRed = 0x0000FF;
// The colour of a cell for an alarm state 0..3 (3 shows like 0).
inline uint32_t AlarmColour(int16_t state) {
    return state == 1 ? kAlarmYellow : state == 2 ? kAlarmRed : kAlarmWhite;
}

// The display controls of one monitor window, as a drawing pass writes to
// them. Channel numbers are 1-based positions in the monitor's channel list;
// traces are numbered from 0.
class LiveDisplaySink {
  public:
    virtual ~LiveDisplaySink() = default;
    // A batch of appends on one plot: it repaints once, at the end.
    virtual void BeginBatch(PlotId plot) {}
    virtual void EndBatch(PlotId plot) {}
    virtual void AppendPoint(PlotId plot, int32_t trace, double x, double y) = 0;
    // All data of a plot, or of one of its traces.
    virtual void ClearPlot(PlotId plot) = 0;
    virtual void ClearTrace(PlotId plot, int32_t trace) = 0;
    // The gauge of a channel (ang(i)).
    virtual void SetGaugeValue(int32_t channel, double value) = 0;
    // The annunciator or table cell of a channel (an(i)): text and colour.
    virtual void SetCell(int32_t channel, const std::string& text, uint32_t colour) = 0;
    // The lamp of a tab (1-based): 0 "AlarmNever", 1 "AlarmBefore",
    // 2 "AlarmNow".
    virtual void SetTabAlarmImage(int16_t state, int16_t tab) = 0;
};

// The two modeless option dialogs (graphic and tabular monitors).
class MonitorOptionsHooks {
  public:
    virtual ~MonitorOptionsHooks() = default;
    virtual bool OptionsVisible() = 0;
    virtual void ShowOptions(RTPlot& monitor, bool table, const std::string& caption) = 0;
    virtual void HideOptions() = 0;
};

// The program's services the monitors read.
class LiveMonitorHost {
  public:
    virtual ~LiveMonitorHost() = default;
    // Workspace options: "TableRows" and "TableCols" (read as 16-bit
    // numbers; 0 when missing) and "MaxMinStream" (false when missing).
    virtual int16_t TableRows() { return 0; }
    virtual int16_t TableCols() { return 0; }
    virtual bool MaxMinStream() { return false; }
    // Milliseconds, 32 bits wide (wraps after about 49.7 days).
    virtual uint32_t TickCount();
    // "Test Status : " and the text in the status box (while test-control
    // messages are on), and the debug status text.
    virtual void ShowTestStatus(const std::string& text) {}
    virtual void DebugStatus(const std::string& text) {}
    // A monitor failed while drawing new data; the others drew on.
    virtual void MonitorFailed(const std::string& caption, const std::string& error) {}
};

} // namespace monitors
