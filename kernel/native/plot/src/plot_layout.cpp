/*
 * Maps each plot type to the series it draws and the panels that hold them, working only on the
 * model already read. Series sit in one list and panels refer to them by index, so the series
 * order also fixes the trace colours. Without channels or axes the layout comes back empty.
 */
#include "plot_layout.h"

namespace kelo_plot {

namespace {

std::string seriesTitle(const PlotModel& m, int channel, int axis) {
    if (axis >= 0 && std::size_t(axis) < m.axes.size() && !m.axes[std::size_t(axis)].title.empty())
        return m.axes[std::size_t(axis)].title;
    const ChannelInfo& c = m.channels[std::size_t(channel)];
    if (m.titleChannelOnly || c.fileName.empty())
        return c.name;
    return c.fileName + " - " + c.name;
}

// Limits only the upper end: with 3 axes, a request for axis 5 gives 2. With no axes it would give
// -1, so planPlot returns before using it in that case.
int axisOr(const PlotModel& m, int axis) {
    return axis < int(m.axes.size()) ? axis : int(m.axes.size()) - 1;
}

} // namespace

Layout planPlot(const PlotModel& m) {
    Layout l;
    const int n = int(m.channels.size());
    auto add = [&](int channel, int xChannel, int xAxis, int yAxis) {
        Series s;
        s.channel = channel;
        s.xChannel = xChannel;
        s.xAxis = axisOr(m, xAxis);
        s.yAxis = axisOr(m, yAxis);
        s.colour = traceColour(int(l.series.size()));
        s.title = seriesTitle(m, channel, yAxis);
        l.series.push_back(s);
        return int(l.series.size()) - 1;
    };
    if (n == 0 || m.axes.empty())
        return l;
    if (m.type == "MultiPlot") {
        std::vector<int> shown;
        for (int32_t slot : m.subPlotOrder)
            if (slot >= 0 && slot < n)
                shown.push_back(slot);
        // An order without a usable slot shows every channel in its own order, so the plot is not
        // left blank.
        if (shown.empty())
            for (int i = 0; i < n; ++i)
                shown.push_back(i);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            Panel p;
            // Axis 0 is the shared x axis, so channel 2 takes y axis 3.
            p.series.push_back(add(shown[k], -1, 0, shown[k] + 1));
            p.xNumbers = k + 1 == shown.size();
            l.panels.push_back(p);
        }
    } else if (m.type == "XYPlot") {
        Panel p;
        for (int i = 1; i < n; ++i)
            p.series.push_back(add(i, 0, 0, i));
        l.panels.push_back(p);
    } else if (m.type == "XYXYOverPlot" || m.type == "XYXYMultiPlot") {
        const bool multi = m.type == "XYXYMultiPlot";
        Panel shared;
        // Channels pair up as x, y: five channels give (0, 1) and (2, 3), and the odd fifth is
        // left out.
        for (int k = 0; 2 * k + 1 < n; ++k) {
            const int s = add(2 * k + 1, 2 * k, 2 * k, 2 * k + 1);
            if (multi) {
                Panel p;
                p.series.push_back(s);
                p.xAxis = l.series[std::size_t(s)].xAxis;
                l.panels.push_back(p);
            } else {
                shared.series.push_back(s);
            }
        }
        if (!multi)
            l.panels.push_back(shared);
    } else { // OverPlot, and histograms, which share its class
        Panel p;
        for (int i = 0; i < n; ++i)
            p.series.push_back(add(i, -1, 0, i + 1));
        l.panels.push_back(p);
    }
    return l;
}

} // namespace kelo_plot
