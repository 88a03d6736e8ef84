/*
 * Turns a monitor's settings and channel list into a DisplaySetup, a plan of tabs, plots, gauges
 * and cells that holds no widgets. PlanDisplays stores the kind as the plan's mode and hands over
 * to one planner per family of displays. The planners read the mode back from the plan, so it has
 * to be set before they run. Channels are numbered from 1 and planned in list order, and
 * frmRTPlot::BuildDisplays relies on that order when it makes the widgets.
 */
#include "monitorwindows/display_setup.h"

#include <algorithm>
#include <cmath>

#include "monitors/live/live_data_path.h"
#include "monitorwindows/monitor_layout.h"

namespace monitors {

using testcontrol::FCChan;
using testcontrol::MonitorSettings;

namespace {

double widthInSeconds(const MonitorSettings& m) {
    return m.WidthInSeconds > 0 ? m.WidthInSeconds : kDefaultWidthInSeconds;
}

// Points as a whole number: halves to even, never below 0 nor past 32 bits.
int32_t points(double value) {
    // Written as a negated test so that NaN gives 0 as well.
    if (!(value > 0))
        return 0;
    // The limit is tested before rounding because converting a double that does not fit into
    // int32_t is undefined.
    return value >= 2147483647.0 ? 2147483647 : RoundTwips(value);
}

void planStripCharts(MonitorSettings& m, const std::vector<std::shared_ptr<FCChan>>& chans,
                     bool streaming, DisplaySetup& plan) {
    const int32_t n = int32_t(chans.size());
    plan.chansPerTab = SetUpChansPerTab(m, plan.mode);
    plan.tabs = TabCaptions(n, plan.chansPerTab);
    const bool quv = plan.mode == "QuvStripChart";
    const double seconds = widthInSeconds(m);
    for (int32_t i = 1; i <= n; ++i) {
        const FCChan& c = *chans[std::size_t(i - 1)];
        PlotSetup plot;
        plot.tab = TabOfChannel(i, plan.chansPerTab);
        plot.title = c.ChanName;
        plot.x = {0, seconds, "", false, false};
        // Axes are held as minimum and span: limits of -5 and 5 give a minimum of -5 and a span of
        // 10.
        plot.y = {c.FSMin, double(c.FSMax) - double(c.FSMin), c.ChanName, true, false};
        TraceSetup trace;
        trace.name = c.ChanName;
        // When streaming, the capacity stays unset and applyPlot leaves the trace's own limit
        // alone. Otherwise a QuvStripChart of 10 seconds at 100 samples per second gets room for
        // 3000 points, three times what it shows.
        if (!streaming)
            trace.capacity =
                points(quv ? seconds * c.SampleRate * 3 : seconds * kStripPointsPerSecond);
        plot.traces.push_back(trace);
        plan.strips.push_back(plot);
    }
}

void planOverlays(MonitorSettings& m, const std::vector<std::shared_ptr<FCChan>>& chans,
                  DisplaySetup& plan) {
    const int32_t n = int32_t(chans.size());
    plan.chansPerTab = SetUpChansPerTab(m, plan.mode);
    plan.tabs = TabCaptions(n, plan.chansPerTab);
    const bool fft = plan.mode == "QuvFFT", quvOverlay = plan.mode == "QuvOverlay";
    double lo = 0, hi = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const FCChan& c = *chans[std::size_t(i - 1)];
        const int32_t r = PlaceInTab(i, plan.chansPerTab);
        // Place 0 opens a plot for a new tab and restarts the range from this channel. Channel 1
        // is at place 0, so the back() below finds a plot.
        if (r == 0) {
            PlotSetup plot;
            plot.tab = TabOfChannel(i, plan.chansPerTab);
            plot.x = {0, widthInSeconds(m), "", false, false};
            plan.overlays.push_back(plot);
            lo = c.FSMin;
            hi = c.FSMax;
        }
        // Fetched again for each channel, since a push_back may move the plots and leave an older
        // reference dangling.
        PlotSetup& plot = plan.overlays.back();
        lo = std::min(lo, double(c.FSMin));
        hi = std::max(hi, double(c.FSMax));
        TraceSetup trace;
        trace.name = c.ChanName;
        // For QuvOverlay the span is still the width in seconds here, because only QuvFFT widens
        // it further down.
        trace.capacity = quvOverlay ? points(plot.x.span * c.SampleRate) : kOverlayPoints;
        plot.traces.push_back(trace);
        if (fft) {
            plot.x.title = "Frequency (Hz)";
            plot.x.titleShown = true;
            plot.y.title = "FFT Magnitude";
            // A spectrum reaches up to half the sample rate. The span starts at the width in
            // seconds and only grows: width 10 with rates of 200 and 500 ends at 250.
            plot.x.span = std::max(plot.x.span, c.SampleRate / 2);
            plot.y.logarithmic = m.LogScale;
        }
        // The tab's last channel closes the range. The second test serves a last tab that is not
        // full: 5 channels at 2 per tab close after channels 2, 4 and 5.
        if (r + 1 == plan.chansPerTab || i == n) {
            plot.y.min = lo;
            plot.y.span = hi - lo;
            plot.y.titleShown = fft;
        }
    }
}

void planXY(MonitorSettings& m, const std::vector<std::shared_ptr<FCChan>>& chans,
            DisplaySetup& plan) {
    const int32_t n = int32_t(chans.size());
    PlotSetup plot;
    // The first channel supplies the x axis and each later one a trace against it. PlanDisplays
    // returns early for an empty list, so chans[0] exists.
    const FCChan& first = *chans[0];
    plot.x = {first.FSMin, double(first.FSMax) - double(first.FSMin), first.ChanName, true, false};
    double lo = 0, hi = 0;
    for (int32_t j = 2; j <= n; ++j) {
        const FCChan& c = *chans[std::size_t(j - 1)];
        // Channel 2 sets the range outright. Starting from the zeros above would stretch a range
        // of 5 to 9 down to 0.
        lo = j == 2 ? c.FSMin : std::min(lo, double(c.FSMin));
        hi = j == 2 ? c.FSMax : std::max(hi, double(c.FSMax));
        TraceSetup trace;
        trace.name = c.ChanName;
        // The traces share one allowance of points, so 5 channels give each of the 4 traces a
        // quarter. A lone channel never gets here, and n - 1 is at least 1.
        trace.capacity = points(double(kOverlayPoints) / (n - 1));
        trace.markers = true;
        trace.lines = m.TraceVisible;
        plot.traces.push_back(trace);
    }
    plot.y = {lo, hi - lo, "", false, false};
    plan.xy = plot;
}

void planCells(MonitorSettings& m, const std::vector<std::shared_ptr<FCChan>>& chans,
               DisplaySetup& plan) {
    const int32_t n = int32_t(chans.size());
    const bool table = plan.mode == "Table" || plan.mode == "TableAll";
    if (table) {
        // A size of 0 (the workspace has none) would leave no cell a tab.
        plan.tableRows = std::max<int32_t>(m.TableRows, 1);
        plan.tableCols = std::max<int32_t>(m.TableCols, 1);
        plan.cellsPerTab = plan.tableRows * plan.tableCols;
        plan.tabs = TabCaptions(n, plan.cellsPerTab);
    }
    for (int32_t i = 1; i <= n; ++i) {
        const FCChan& c = *chans[std::size_t(i - 1)];
        CellSetup cell;
        // Clamped before the cast so that a channel past 32767 does not turn negative. SetCell
        // finds cells by their place in the list, not by this number.
        cell.channum = int16_t(std::min<int32_t>(i, 32767));
        cell.name = c.ChanName;
        cell.units = c.Units;
        cell.strip = table;
        if (table) {
            // Only tab, row and column are wanted, so the cell size is given as 0. buildTableRows
            // works out positions once the real size is known.
            TableCellPlace place = TableCell(i, plan.tableRows, plan.tableCols, 0, 0);
            cell.tab = place.tab;
            cell.row = place.row;
            cell.column = place.column;
        }
        plan.cells.push_back(cell);
    }
}

} // namespace

DisplaySetup PlanDisplays(MonitorSettings& monitor, const std::string& kind, bool streaming) {
    DisplaySetup plan;
    plan.mode = kind;
    plan.chansPerTab = std::max<int32_t>(monitor.ChansPerTab, 1);
    const auto& chans = monitor.RTChans->items();
    // A monitor without channels still gets its mode and a chansPerTab of at least 1, but no tabs
    // or displays.
    if (chans.empty())
        return plan;
    if (kind == "StripChart" || kind == "QuvStripChart")
        planStripCharts(monitor, chans, streaming, plan);
    else if (kind == "Overlay" || kind == "QuvOverlay" || kind == "QuvFFT")
        planOverlays(monitor, chans, plan);
    else if (kind == "XYPlot" || kind == "QuvXYPlot")
        planXY(monitor, chans, plan);
    else if (kind == "Annunciator" || kind == "Table" || kind == "TableAll")
        planCells(monitor, chans, plan);
    else if (kind == "AngularGauge")
        for (const auto& c : chans)
            plan.gauges.push_back({c->FSMin, c->FSMax, c->ChanName, c->Units});
    return plan;
}

bool SpaceBarStepsTabs(const std::string& kind) {
    return kind == "StripChart" || kind == "Table" || kind == "Overlay" || kind == "TableAll" ||
           kind == "QuvOverlay" || kind == "QuvFFT";
}

} // namespace monitors
