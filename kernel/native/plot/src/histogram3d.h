// A two-dimensional histogram seen from above at an angle: one bar per
// nonzero bin, height by count, drawn back to front with shaded faces.
#pragma once

#include "canvas.h"
#include "plot_layout.h"

namespace kelo_plot {

struct View3D {
    double horizontalDegrees = 30; // turn about the vertical axis
    double verticalDegrees = 30;   // elevation of the eye above the floor
    double zMax = 0;               // top of the z axis; 0: the largest count
};

bool drawHistogram3D(Canvas& canvas, const Series& series, const Box& area, const View3D& view,
                     const std::string& xLabel, const std::string& yLabel, int32_t font);

} // namespace kelo_plot
