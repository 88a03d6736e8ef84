// Frames, ticks, numbers, labels and legends of a plot's panels, and the
// cross-hair lines shown over them.
#pragma once

#include <map>

#include "canvas.h"
#include "plot_layout.h"
#include "plot_model.h"

namespace kelo_plot {

struct DrawBox {
    int left, top, right, bottom;
};

using AxisRanges = std::map<int, plot_core::AxisRange>;

// Sets the plot area of every panel inside frame, leaving room for the
// legend, the numbers and the labels. False when the frame is too small.
bool placePanels(Canvas& canvas, const PlotModel& m, Layout& layout, const AxisRanges& xRanges,
                 const AxisRanges& yRanges, const DrawBox& frame);
bool drawAxes(Canvas& canvas, const PlotModel& m, const Layout& layout, const Panel& panel,
              const plot_core::AxisRange& x, const AxisRanges& yRanges);
void drawLegend(Canvas& canvas, const PlotModel& m, const Layout& layout, const DrawBox& frame);

// The cross-hair at (x, y) in data units of the current transform; slots
// keep what is shown so that showing it again changes nothing.
bool showCrossHair(KeloHandle plot, const plot_core::AxisRange& xRange,
                   const plot_core::AxisRange& yRange, double x, double y, int32_t* slots);
bool eraseCrossHair(KeloHandle plot, int32_t* slots);

} // namespace kelo_plot
