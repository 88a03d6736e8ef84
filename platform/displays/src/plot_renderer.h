// Draws a PlotModel: face, grid, tick labels, titles, legend and traces. The
// plot widgets and the strip chart share it; it keeps its scratch buffers
// between repaints so that a repaint allocates nothing once warmed up.
#pragma once

#include <QLineF>
#include <QList>

#include <vector>

#include "displays/plot_model.h"

class QPainter;
class QRect;

namespace displays {

// Tick values at round steps from lo to hi (about `target` of them).
std::vector<double> AxisTicks(const PlotAxis& axis, double lo, double hi, int target);

class PlotRenderer {
  public:
    void paint(QPainter& painter, const QRect& area, const PlotModel& model);
    // The plot area of the last paint (inside the axes), in pixels.
    const QRect& plotArea() const { return plotArea_; }

  private:
    void drawTrace(QPainter& painter, const PlotModel& model, const PlotTrace& trace);
    std::vector<ColumnRun> runs_;
    QList<QLineF> lines_;
    QList<QRect> strokes_;
    QRect plotArea_;
};

} // namespace displays
