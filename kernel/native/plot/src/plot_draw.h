// Lays out and draws a whole plot object into a drawing surface.
#pragma once

#include <keloapi.h>

#include <cstdint>

namespace kelo_plot {

// The plot into the box (left, top)-(right, bottom) of the surface: frame,
// axes, ticks, labels, legends and traces. Autoscaled limits and the plot
// area go back to the object. False after a failure reported on the plot.
bool drawPlot(KeloHandle plot, int left, int right, int top, int bottom, int32_t surface);

// Cross-hair which (0 or 1) moved by the steps (pixels of the plot area) and
// shown by inversion; slots: its eight-integer table of shown rectangles.
bool drawCrossHair(KeloHandle plot, int which, int xSteps, int ySteps, int32_t surface,
                   int32_t* slots);

} // namespace kelo_plot
