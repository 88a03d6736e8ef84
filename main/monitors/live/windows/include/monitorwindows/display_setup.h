// The displays a live-monitor window builds for its kind, planned without
// widgets: the tabs, one plot per channel (strip charts), one per tab
// (overlays, spectra), the XY plot, the gauges and the annunciator or table
// cells, each with the ranges, titles, traces and capacities the monitor's
// settings and channels give. The window applies the plan to its controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testcontrol/neighbours.h"

namespace monitors {

struct AxisSetup {
    double min = 0, span = 0;
    std::string title;
    bool titleShown = false;
    bool logarithmic = false;
};

struct TraceSetup {
    std::string name;
    // Points the trace keeps; nothing: it keeps the capacity it has (a strip
    // chart set up while the network streams).
    std::optional<int32_t> capacity;
    bool lines = true, markers = false;
};

struct PlotSetup {
    int32_t tab = 0; // 1-based; 0 for a window without tabs
    std::string title;
    AxisSetup x, y;
    std::vector<TraceSetup> traces;
};

struct GaugeSetup {
    double min = 0, max = 0;
    std::string caption, units;
};

// An annunciator tile or a table row.
struct CellSetup {
    int32_t tab = 0; // 1-based for tables, 0 for annunciators
    int32_t row = 0, column = 0;
    int16_t channum = 0;
    std::string name, units;
    bool strip = false; // a table row ("Strip") or a tile ("Annunciator")
};

struct DisplaySetup {
    std::string mode;
    // Captions of the tabs; none: the window shows no tab strip.
    std::vector<std::string> tabs;
    // The channels per tab the set-up used (lowered to the channel count).
    int32_t chansPerTab = 1;
    // Tables: rows x columns a tab.
    int32_t cellsPerTab = 1, tableRows = 1, tableCols = 1;
    std::vector<PlotSetup> strips;   // rt(1..n)
    std::vector<PlotSetup> overlays; // ov(1..tabs)
    std::optional<PlotSetup> xy;
    std::vector<GaugeSetup> gauges; // ang(1..n)
    std::vector<CellSetup> cells;   // an(1..n)
};

// Points a strip chart keeps per second of its width.
inline constexpr double kStripPointsPerSecond = 100 * 3 * 3;
// Points of an overlay or spectrum trace, and of all XY traces together.
inline constexpr int32_t kOverlayPoints = 20000;
// A width that is not above 0 s draws as the monitor's default width.
inline constexpr double kDefaultWidthInSeconds = 30;

// The plan for a kind (the window's copy of the monitor's) and the
// monitor's channels. It lowers the monitor's
// ChansPerTab to the channel count for the strip-chart, overlay and
// spectrum kinds, as the displays show it. Kinds not named build nothing.
DisplaySetup PlanDisplays(testcontrol::MonitorSettings& monitor, const std::string& kind,
                          bool streaming);
inline DisplaySetup PlanDisplays(testcontrol::MonitorSettings& monitor, bool streaming) {
    return PlanDisplays(monitor, monitor.PlotMode, streaming);
}

// The kinds whose tabs the space bar steps through.
bool SpaceBarStepsTabs(const std::string& kind);

} // namespace monitors
