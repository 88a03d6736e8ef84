#include "plot_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "axes_draw.h"
#include "canvas.h"
#include "histogram3d.h"
#include "kelo_values.h"
#include "plot_layout.h"
#include "plot_model.h"
#include "trace_data.h"

#include "gdi/gdi.h"

namespace kelo_plot {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Extent {
    double lower = kInf, upper = -kInf;
    void add(double lo, double hi) {
        if (std::isfinite(lo))
            lower = std::min(lower, lo);
        if (std::isfinite(hi))
            upper = std::max(upper, hi);
    }
    bool known() const { return lower <= upper; }
};

int fail(KeloHandle plot, const char* text) {
    keloObjectError(plot, text);
    return 0;
}

// The x extent of a series before its samples are read.
Extent xExtentOf(const PlotModel& m, const Series& s) {
    Extent e;
    const ChannelInfo& c = m.channels[std::size_t(s.channel)];
    if (s.xChannel >= 0)
        e.add(s.trace.xMin, s.trace.xMax);
    else if (c.histogram())
        for (const Bin& b : s.bins)
            e.add(b.lower[0], b.upper[0]);
    else if (c.numPoints > 0)
        e.add(c.firstTime(), c.lastTime());
    return e;
}

Extent yExtentOf(const Series& s) {
    Extent e;
    if (!s.bins.empty()) {
        for (const Bin& b : s.bins) {
            if (s.histogram2d)
                e.add(b.lower[1], b.upper[1]);
            else
                e.add(std::min(0.0, b.value), std::max(0.0, b.value));
        }
    } else if (s.trace.hasData()) {
        e.add(s.trace.yMin, s.trace.yMax);
    }
    return e;
}

// Limits of an axis: from the data when it scales to the data, else as set;
// a data range is written back to the plot object.
plot_core::AxisRange settle(KeloHandle plot, PlotModel& m, int axis, const Extent& data) {
    AxisSettings& a = m.axes[std::size_t(axis)];
    if (a.fromData() && data.known()) {
        plot_core::AxisRange r{data.lower, data.upper, a.log10()};
        if (r.log10 && !(r.lower > 0))
            r.lower = data.upper > 0 ? data.upper / 1000 : 0;
        // A flat trace still needs an axis with some height.
        if (r.lower == r.upper || (r.log10 && !(r.lower > 0)))
            r = plot_core::drawableRange(r);
        a.min = r.lower;
        a.max = r.upper;
        writeLimits(plot, axis, a.min, a.max);
    }
    return plot_core::drawableRange(a.range());
}

bool readSeries(KeloHandle plot, const PlotModel& m, Series& s, bool before, double x0, double x1,
                int columns) {
    const ChannelInfo& c = m.channels[std::size_t(s.channel)];
    if (s.xChannel >= 0)
        return !before || xyExtent(plot, m.channels[std::size_t(s.xChannel)], c, s.trace);
    if (c.histogram()) {
        s.histogram2d = c.numDims >= 3;
        return !before || histogramBins(plot, c, s.bins);
    }
    if (before)
        return true;
    const bool whole = x0 <= c.firstTime() && x1 >= c.lastTime();
    return sequentialTrace(plot, c, x0, x1, whole, columns, s.trace);
}

// Rectangles of a one-dimensional histogram as closed outlines, or the cells
// of a two-dimensional one sized by their value.
void histogramShapes(const Series& s, std::vector<double>& outline, std::vector<double>& cells) {
    double largest = 0;
    for (const Bin& b : s.bins)
        largest = std::max(largest, std::fabs(b.value));
    for (const Bin& b : s.bins) {
        if (s.histogram2d) {
            const double fraction = largest > 0 ? std::fabs(b.value) / largest : 0;
            cells.insert(cells.end(), {b.lower[0], b.upper[0], b.lower[1], b.upper[1], fraction,
                                       s.colour.red, s.colour.green, s.colour.blue, 2.0});
        } else {
            outline.insert(outline.end(), {b.lower[0], 0, b.lower[0], b.value, b.upper[0], b.value,
                                           b.upper[0], 0, b.lower[0], 0, kBreakValue, kBreakValue});
        }
    }
}

// Bars of exact samples: a closed box one sample wide from 0 to each value.
std::vector<double> barOutlines(const Trace& t, double width) {
    std::vector<double> out;
    const double h = width * 0.5;
    for (std::size_t i = 0; i + 1 < t.xy.size(); i += 2) {
        const double x = t.xy[i], v = t.xy[i + 1];
        if (x == kBreakValue || std::isnan(v))
            continue;
        out.insert(out.end(),
                   {x - h, 0, x - h, v, x + h, v, x + h, 0, x - h, 0, kBreakValue, kBreakValue});
    }
    return out;
}

std::vector<double> pointsOf(const Trace& t) {
    std::vector<double> out;
    out.reserve(t.xy.size());
    for (std::size_t i = 0; i + 1 < t.xy.size(); i += 2)
        if (t.xy[i] != kBreakValue)
            out.insert(out.end(), {t.xy[i], t.xy[i + 1]});
    return out;
}

// A reduced trace as separate segments: each column's line from its minimum
// to its maximum, and a join to the next column only where their ranges do
// not meet. Dense data then costs one line per column instead of two.
std::vector<double> columnSegments(const Trace& t) {
    std::vector<double> out;
    out.reserve(t.xy.size() * 2);
    bool havePrevious = false;
    double px = 0, plo = 0, phi = 0;
    for (std::size_t i = 0; i + 3 < t.xy.size(); i += 4) {
        const double x = t.xy[i], hi = t.xy[i + 1], lo = t.xy[i + 3];
        if (x == kBreakValue) {
            havePrevious = false;
            i -= 2; // a burst separator is one pair, not two
            continue;
        }
        out.insert(out.end(), {x, lo, x, hi});
        if (havePrevious) {
            if (lo > phi)
                out.insert(out.end(), {px, phi, x, lo});
            else if (hi < plo)
                out.insert(out.end(), {px, plo, x, hi});
        }
        havePrevious = true;
        px = x;
        plo = lo;
        phi = hi;
    }
    return out;
}

// An XY pair drawn as it is read, a block at a time.
bool drawXY(KeloHandle plot, Canvas& canvas, const PlotModel& m, const Series& s, bool lines,
            bool points) {
    const int32_t pen = canvas.pen(s.colour);
    std::vector<double> xy;
    return forEachXYBlock(plot, m.channels[std::size_t(s.xChannel)],
                          m.channels[std::size_t(s.channel)],
                          [&](const std::vector<double>& xs, const std::vector<double>& ys, bool) {
                              xy.clear();
                              for (std::size_t k = 0; k < xs.size(); ++k)
                                  xy.insert(xy.end(), {xs[k], ys[k]});
                              if (lines && xy.size() >= 4 && !canvas.strip(pen, xy))
                                  return false;
                              return !points || canvas.markers(xy, 4, s.colour);
                          });
}

bool drawSeries(KeloHandle plot, Canvas& canvas, const PlotModel& m, const Series& s) {
    const AxisSettings& a = m.axes[std::size_t(s.yAxis)];
    const int32_t pen = canvas.pen(s.colour);
    if (!s.bins.empty()) {
        std::vector<double> outline, cells;
        histogramShapes(s, outline, cells);
        return canvas.strip(pen, outline) && canvas.cells(cells);
    }
    const bool points = a.drawStyle == "PointsOnly" || a.drawStyle == "Lines+Points";
    const bool lines = a.drawStyle != "PointsOnly";
    if (s.xChannel >= 0)
        return drawXY(plot, canvas, m, s, lines, points);
    if (a.drawStyle == "Bars" && s.trace.exact)
        return canvas.strip(pen,
                            barOutlines(s.trace, m.channels[std::size_t(s.channel)].sampleInc));
    if (lines && !(s.trace.exact ? canvas.strip(pen, s.trace.xy)
                                 : canvas.segments(pen, columnSegments(s.trace))))
        return false;
    return !points || canvas.markers(pointsOf(s.trace), 4, s.colour);
}

// The three-dimensional view of a two-dimensional histogram: the whole
// frame below the legend, no flat axes.
bool drawHistogramView(Canvas& canvas, const PlotModel& m, Layout& layout, const DrawBox& frame) {
    Panel& p = layout.panels.front();
    const Series& s = layout.series.front();
    p.area.left = frame.left + 8;
    p.area.right = frame.right - 8;
    p.area.bottom = frame.bottom - 8;
    drawLegend(canvas, m, layout, frame);
    const AxisSettings& a = m.axes[std::size_t(s.yAxis)];
    const int32_t font = canvas.font(a.faceName, a.pointSize, a.bold, a.italic, false);
    const int h = canvas.measure(font, "0", false).height;
    const ChannelInfo& c = m.channels[std::size_t(s.channel)];
    // Room for the z number on the left and the floor labels below.
    const Box inner{p.area.left + 4 * h, p.area.top + h, p.area.right - 2 * h,
                    p.area.bottom - 3 * h};
    const View3D view{m.histogramHAngle, m.histogramVAngle, m.histogramZMax};
    if (!drawHistogram3D(canvas, s, inner, view, c.xLabel, c.yLabel, font))
        return false;
    writePlotArea(m.plot, p.area.left, p.area.top, p.area.right, p.area.bottom);
    return true;
}

// What a plot that has no series to draw says inside its empty frame.
std::string missingSeriesText(const PlotModel& m) {
    if (m.channels.empty())
        return "No channels to plot.";
    if (m.type == "XYPlot")
        return "An XY plot needs an X channel and at least one Y channel.";
    if (m.type == "XYXYOverPlot" || m.type == "XYXYMultiPlot")
        return "An XY-XY plot needs its channels in X and Y pairs.";
    return "Nothing to plot.";
}

// A plot with too few channels for its type: its frame and why it is empty,
// so the window shows something and nothing is taken for a failure.
bool drawEmptyFrame(Canvas& canvas, const PlotModel& m, const DrawBox& frame) {
    if (!canvas.pixelSpace())
        return false;
    const int margin = 8;
    const Box area{frame.left + margin, frame.top + margin, frame.right - margin,
                   frame.bottom - margin};
    if (area.width() < 2 || area.height() < 2)
        return true;
    const AxisSettings fallback;
    const AxisSettings& a = m.axes.empty() ? fallback : m.axes.front();
    const std::string face = a.faceName.empty() ? std::string("Arial") : a.faceName;
    const int32_t font = canvas.font(face, a.pointSize, false, false, false);
    const std::vector<double> outline = {
        double(area.left),  double(area.top),    double(area.right), double(area.top),
        double(area.right), double(area.bottom), double(area.left),  double(area.bottom),
        double(area.left),  double(area.top)};
    if (!canvas.strip(canvas.pen(Colour{}), outline))
        return false;
    canvas.text(font, missingSeriesText(m), (area.left + area.right) / 2.0,
                (area.top + area.bottom) / 2.0, false, "CENTER", "CENTER", Colour{});
    writePlotArea(m.plot, area.left, area.top, area.right, area.bottom);
    return true;
}

} // namespace

bool drawPlot(KeloHandle plot, int left, int right, int top, int bottom, int32_t surface) {
    if (!gdi::surfaceExists(surface))
        return fail(plot, "In Draw. The device context is not a drawing surface.");
    if (right - left <= 0 || bottom - top <= 0)
        return fail(plot, "In Draw. The drawing area has no size.");
    PlotModel m = readPlot(plot);
    Layout layout = planPlot(m);
    Canvas canvas(plot, surface, right, bottom);
    if (!canvas.ok())
        return fail(plot, "In Draw. The drawing surface cannot be used.");
    if (layout.series.empty())
        return drawEmptyFrame(canvas, m, DrawBox{left, top, right, bottom});
    const int columns = std::max(1, right - left);
    double samples = 0;
    for (const ChannelInfo& c : m.channels)
        samples += c.numPoints;
    const ReadProgress progress(object(plot, "KELO", -1), samples);

    // Data that does not depend on the x range: XY pairs and histogram bins.
    for (Series& s : layout.series)
        if (!readSeries(plot, m, s, true, 0, 0, columns))
            return false;
    std::map<int, plot_core::AxisRange> xRanges;
    for (const Series& s : layout.series) {
        if (xRanges.count(s.xAxis))
            continue;
        Extent e;
        for (const Series& t : layout.series)
            if (t.xAxis == s.xAxis) {
                const Extent x = xExtentOf(m, t);
                e.add(x.lower, x.upper);
            }
        xRanges[s.xAxis] = settle(plot, m, s.xAxis, e);
    }
    for (Series& s : layout.series) {
        const plot_core::AxisRange& x = xRanges[s.xAxis];
        if (!readSeries(plot, m, s, false, x.lower, x.upper, columns))
            return false;
    }

    // Y axes: in a shared panel the axes that scale to the data share one
    // range, so the traces compare; a panel of its own scales alone.
    std::map<int, plot_core::AxisRange> yRanges;
    for (const Panel& p : layout.panels) {
        Extent shared;
        for (int i : p.series)
            if (m.axes[std::size_t(layout.series[std::size_t(i)].yAxis)].fromData()) {
                const Extent y = yExtentOf(layout.series[std::size_t(i)]);
                shared.add(y.lower, y.upper);
                // Bars stand on zero, which must be in view.
                if (y.known() &&
                    m.axes[std::size_t(layout.series[std::size_t(i)].yAxis)].drawStyle == "Bars")
                    shared.add(0, 0);
            }
        for (int i : p.series) {
            const int axis = layout.series[std::size_t(i)].yAxis;
            yRanges[axis] = settle(plot, m, axis, shared);
        }
    }

    const DrawBox frame{left, top, right, bottom};
    if (!placePanels(canvas, m, layout, xRanges, yRanges, frame)) {
        // Too small to hold axes: nothing drawn, nothing wrong; the empty
        // area tells a caller that prints or exports the picture so.
        writePlotArea(plot, 0, 0, 0, 0);
        return true;
    }
    if (m.histogramDisplay == "3D" && layout.series.size() == 1 &&
        layout.series.front().histogram2d)
        return drawHistogramView(canvas, m, layout, frame);
    for (const Panel& p : layout.panels)
        if (!drawAxes(canvas, m, layout, p, xRanges[p.xAxis], yRanges))
            return false;
    drawLegend(canvas, m, layout, frame);
    for (const Panel& p : layout.panels) {
        for (int i : p.series) {
            const Series& s = layout.series[std::size_t(i)];
            if (!canvas.dataSpace(p.area, xRanges[s.xAxis], yRanges[s.yAxis], true) ||
                !drawSeries(plot, canvas, m, s))
                return false;
        }
    }
    const Box& first = layout.panels.front().area;
    const Box& last = layout.panels.back().area;
    writePlotArea(plot, first.left, first.top, first.right, last.bottom);
    return true;
}

bool drawCrossHair(KeloHandle plot, int which, int xSteps, int ySteps, int32_t surface,
                   int32_t* slots) {
    if (!gdi::surfaceExists(surface))
        return fail(plot, "In DrawCrossHairs. The device context is not a drawing surface.");
    const Box area{whole(plot, "Left", -1), whole(plot, "Top", -1), whole(plot, "Right", -1),
                   whole(plot, "Bottom", -1)};
    if (area.width() <= 0 || area.height() <= 0)
        return true; // not drawn yet: nothing to show
    const PlotModel m = readPlot(plot);
    if (m.axes.size() < 2)
        return true;
    const int xAxis = 0, yAxis = 1;
    const plot_core::AxisRange x = plot_core::drawableRange(m.axes[xAxis].range());
    const plot_core::AxisRange y = plot_core::drawableRange(m.axes[yAxis].range());
    const std::string suffix = which == 0 ? "1" : "2";
    const std::string xName = "XCrossHair" + suffix, yName = "YCrossHair" + suffix;
    double cx = real(plot, xName.c_str(), -1), cy = real(plot, yName.c_str(), 0);
    // A step is one pixel of the plot area, in the axis's own (log) space.
    auto step = [](double v, int steps, int pixels, const plot_core::AxisRange& r) {
        if (steps == 0)
            return v;
        auto to = [&](double d) { return r.log10 ? std::log10(std::max(d, 1e-300)) : d; };
        const double moved = to(v) + steps * (to(r.upper) - to(r.lower)) / pixels;
        const double clamped = std::clamp(moved, to(r.lower), to(r.upper));
        return r.log10 ? std::pow(10.0, clamped) : clamped;
    };
    cx = step(cx, xSteps, area.width(), x);
    cy = step(cy, ySteps, area.height(), y);
    keloObjectSetDouble(plot, xName.c_str(), nullptr, -1, cx);
    for (int32_t axis = 0, n = size(plot, yName.c_str()); axis < n; ++axis)
        keloObjectSetDouble(plot, yName.c_str(), nullptr, axis, cy);

    Canvas canvas(plot, surface, gdi::surfaceWidth(surface), gdi::surfaceHeight(surface));
    if (!canvas.ok())
        return false;
    if ((xSteps != 0 || ySteps != 0) && !eraseCrossHair(plot, slots))
        return false;
    if (!canvas.dataSpace(area, x, y, false))
        return false;
    return showCrossHair(plot, x, y, cx, cy, slots);
}

} // namespace kelo_plot
