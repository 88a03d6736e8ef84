/*
 * Copies a plot object's properties and the descriptions of its channels into plain structs, so
 * that layout and drawing need not ask the object again. The plot is read first, then each channel
 * it holds, then each axis, with a fallback passed for many of the properties. The two write
 * functions carry computed limits and the plot area the other way; they do not change a model read
 * earlier.
 */
#include "plot_model.h"

#include <algorithm>
#include <cstdlib>

#include "kelo_values.h"

namespace kelo_plot {

double ChannelInfo::firstTime() const {
    return bursts.empty() ? 0 : bursts.front().base;
}

// Takes the latest end over the bursts, so they need not be in time order. A burst at 10 with 5
// points and an increment of 0.5 ends at 10 + 4 * 0.5 = 12.
double ChannelInfo::lastTime() const {
    double last = firstTime();
    for (const Burst& b : bursts)
        if (b.points() > 0)
            last = std::max(last, b.base + double(b.points() - 1) * sampleInc);
    return last;
}

namespace {

// "name|size|bold|italic|underline|strikethru|color": only bold and italic
// add to the separate face name and size.
void fontStyle(const std::string& spec, AxisSettings& axis) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = spec.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(spec.substr(start, bar - start));
    // The text after the last bar is a field too, so a spec without bars still gives one field.
    fields.push_back(spec.substr(start));
    auto on = [&](std::size_t i) {
        // A short spec leaves the missing styles off.
        if (i >= fields.size())
            return false;
        std::string f = fields[i];
        std::transform(f.begin(), f.end(), f.begin(), ::tolower);
        return f == "true" || f == "-1" || f == "1";
    };
    axis.bold = on(2);
    axis.italic = on(3);
    // The colour is the seventh field. Text that does not start with a number, or a number outside
    // 24 bits, leaves the colour at its default of 0; "Arial|10|true|0|0|0|255" gives bold and
    // 255, which is pure red.
    if (fields.size() > 6) {
        char* end = nullptr;
        const long colour = std::strtol(fields[6].c_str(), &end, 10);
        if (end != fields[6].c_str() && colour >= 0 && colour <= 0xFFFFFF)
            axis.textColour = uint32_t(colour);
    }
}

std::string dimensionText(KeloHandle channel, int32_t d) {
    KeloHandle dim = object(channel, "Dimensions", d);
    if (!dim)
        return "";
    std::string label = text(dim, "AxisLabel", -1);
    std::string units = text(dim, "AxisUnits", -1);
    // "NA" counts as no text, for the label and the units alike. "Load" with "kN" gives "Load
    // (kN)", and units alone stand without brackets.
    if (label == "NA")
        label.clear();
    if (units == "NA")
        units.clear();
    if (!units.empty())
        return label.empty() ? units : label + " (" + units + ")";
    return label;
}

} // namespace

ChannelInfo readChannel(KeloHandle channel) {
    ChannelInfo c;
    c.handle = channel;
    c.name = text(channel, "ChanName", -1);
    c.fileName = text(channel, "FileName", -1);
    c.type = text(channel, "ChanType", -1, "SEQUENTIAL");
    c.numDims = whole(channel, "NumDims", -1);
    c.sampleInc = real(channel, "SampleInc", -1, 1);
    c.numPoints = whole(channel, "NumPoints", -1);
    // "Element" counts the channel's values from 1: 2 is the y of an x-y
    // curve channel (time, x, y).
    const int32_t element = whole(channel, "Element", -1, 2);
    // One dimension is the time, so three dimensions allow columns 1 and 2. The inner max keeps
    // the upper bound at 1 or more, because std::clamp needs bounds in order even when NumDims is
    // 0.
    c.column = std::clamp(element, 1, std::max(1, c.numDims - 1));
    const int32_t bursts = size(channel, "BurstBase");
    for (int32_t i = 0; i < bursts; ++i) {
        Burst b;
        b.base = real(channel, "BurstBase", i);
        b.firstScan = whole(channel, "BurstBaseScan", i, 0);
        // The fallbacks 0 and -1 describe an empty burst: -1 - 0 + 1 = 0 points, which lastTime
        // and the reads pass over.
        b.lastScan = whole(channel, "BurstEndScan", i, -1);
        c.bursts.push_back(b);
    }
    c.xLabel = dimensionText(channel, 0);
    c.yLabel = dimensionText(channel, c.column);
    return c;
}

PlotModel readPlot(KeloHandle plot) {
    PlotModel m;
    m.plot = plot;
    m.type = text(plot, "ObjectType", -1);
    const int32_t channels = size(plot, "Channels");
    // An entry without an object is skipped and later channels move up, so an index into the
    // model's channels can be lower than the one in the plot object.
    for (int32_t i = 0; i < channels; ++i)
        if (KeloHandle c = object(plot, "Channels", i))
            m.channels.push_back(readChannel(c));
    // The length of "Max" decides how many axes there are; the other per-axis properties are read
    // at the same index.
    const int32_t axes = size(plot, "Max");
    for (int32_t i = 0; i < axes; ++i) {
        AxisSettings a;
        a.title = text(plot, "Title", i);
        a.label = text(plot, "Label", i);
        a.drawStyle = text(plot, "DrawStyle", i, "LinesOnly");
        a.faceName = text(plot, "FaceName", i, "Arial");
        a.pointSize = whole(plot, "PointSize", i, 10);
        fontStyle(text(plot, "Font", i), a);
        a.autoScale = text(plot, "AutoScale", i, "DATA");
        a.transformation = text(plot, "Transformation", i, "LINEAR");
        a.min = real(plot, "Min", i);
        a.max = real(plot, "Max", i);
        a.ticks.autoDecimals = flag(plot, "AutoNumDP", i, true);
        a.ticks.decimals = whole(plot, "NumDP", i, 2);
        a.ticks.autoDivisions = flag(plot, "AutoNumDivs", i, true);
        a.ticks.divisions = whole(plot, "NumDivs", i, 5);
        m.axes.push_back(a);
    }
    for (int32_t i = 0, n = size(plot, "SubPlotOrder"); i < n; ++i)
        m.subPlotOrder.push_back(whole(plot, "SubPlotOrder", i, -1));
    m.titleChannelOnly = flag(plot, "TitleChanOnlyFlag", -1);
    m.histogramDisplay = text(plot, "HistogramDisplay", -1, "2D");
    m.histogramHAngle = real(plot, "3DHistHAngle", -1, 30);
    m.histogramVAngle = real(plot, "3DHistVAngle", -1, 30);
    m.histogramZMax = real(plot, "3DHistZMax", -1, 0);
    return m;
}

// The axis index is the one readPlot used, so the limits return to the elements they came from.
void writeLimits(KeloHandle plot, int axis, double min, double max) {
    keloObjectSetDouble(plot, "Min", nullptr, axis, min);
    keloObjectSetDouble(plot, "Max", nullptr, axis, max);
}

void writePlotArea(KeloHandle plot, int left, int top, int right, int bottom) {
    keloObjectSetLong(plot, "Left", nullptr, -1, left);
    keloObjectSetLong(plot, "Top", nullptr, -1, top);
    keloObjectSetLong(plot, "Right", nullptr, -1, right);
    keloObjectSetLong(plot, "Bottom", nullptr, -1, bottom);
}

} // namespace kelo_plot
