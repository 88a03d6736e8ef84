// A plot object as the drawing code needs it, read once per draw.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "axis_scale.h"

namespace kelo_plot {

struct AxisSettings {
    std::string title, label, drawStyle, faceName, autoScale, transformation;
    int pointSize = 10;
    bool bold = false, italic = false;
    uint32_t textColour = 0; // the font's colour: red in the lowest byte, then green, blue
    double min = 0, max = 0;
    plot_core::TickSettings ticks;

    bool log10() const { return transformation == "LOG10"; }
    bool fromData() const { return autoScale == "DATA" || autoScale == "ON"; }
    plot_core::AxisRange range() const { return {min, max, log10()}; }
};

struct Burst {
    double base = 0;
    int32_t firstScan = 0, lastScan = -1;
    int64_t points() const { return int64_t(lastScan) - firstScan + 1; }
};

struct ChannelInfo {
    KeloHandle handle = 0;
    std::string name, fileName, type, xLabel, yLabel;
    int32_t numDims = 0;
    int32_t column = 1; // the data column shown, 1-based
    double sampleInc = 1;
    int32_t numPoints = 0;
    std::vector<Burst> bursts;

    bool sequential() const { return type == "SEQUENTIAL" || type == "MESSAGE" || type.empty(); }
    bool histogram() const { return type == "HISTOGRAM" || type == "HISTANDSEQ"; }
    // Time of the first and the last sample (0, 0 without samples).
    double firstTime() const;
    double lastTime() const;
};

struct PlotModel {
    KeloHandle plot = 0;
    std::string type; // the class's type word: "OverPlot", "MultiPlot", "XYPlot", ...
    std::vector<ChannelInfo> channels;
    std::vector<AxisSettings> axes;
    std::vector<int32_t> subPlotOrder;
    bool titleChannelOnly = false;
    std::string histogramDisplay;
    double histogramHAngle = 30, histogramVAngle = 30, histogramZMax = 0;
};

// Reads the plot object and the description of each of its channels.
PlotModel readPlot(KeloHandle plot);
ChannelInfo readChannel(KeloHandle channel);

// The axis's limits and the plot area go back to the plot object.
void writeLimits(KeloHandle plot, int axis, double min, double max);
void writePlotArea(KeloHandle plot, int left, int top, int right, int bottom);

} // namespace kelo_plot
