// The panels and series of a plot: which channel is drawn against which axes
// in which plot area, by plot type.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "plot_model.h"
#include "trace_data.h"

namespace kelo_plot {

struct Series {
    int channel = 0;   // index into PlotModel::channels: the y (or only) channel
    int xChannel = -1; // XY plots: the channel giving x
    int xAxis = 0, yAxis = 1;
    Colour colour;
    std::string title;
    Trace trace;
    std::vector<Bin> bins; // histograms
    bool histogram2d = false;
};

struct Panel {
    std::vector<int> series;
    int xAxis = 0;
    bool xNumbers = true; // numbers and label under this panel
    Box area;
};

struct Layout {
    std::vector<Series> series;
    std::vector<Panel> panels;
};

// Which series and panels a plot of this type shows.
Layout planPlot(const PlotModel& model);

} // namespace kelo_plot
