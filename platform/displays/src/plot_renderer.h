// Draws a PlotModel: face, grid, tick labels, titles, legend and traces. The
// plot widgets and the strip chart share it; it keeps its scratch buffers
// between repaints so that a repaint allocates nothing once warmed up.
#pragma once

#include <QLineF>
#include <QList>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

#include "displays/plot_model.h"

class QPainter;

namespace displays {

// Tick values at round steps from lo to hi (about `target` of them).
std::vector<double> AxisTicks(const PlotAxis& axis, double lo, double hi, int target);

// Where a paint puts things, in pixels.
struct PlotLayout {
    QRect plot;          // inside the axes, its frame included
    QRect xLabels;       // the band of the X tick labels under the plot, the whole width
    QRect legend;        // empty without a legend
    int yLabelWidth = 0; // the widest Y tick label
    double scale = 0;    // pixels per X unit; 0 when the X axis has no span
};

// The view's first X counted in whole pixels from X = 0, for a view drawn
// at `viewXMin`; none where the count would not fit.
std::optional<int64_t> ViewPixel(const PlotLayout& layout, double viewXMin);
// `viewXMin` moved onto a whole pixel: a view that moves on by whole pixels
// then draws every point where it drew it before, only further along, so
// what is on screen can be moved rather than drawn again.
double SnappedViewXMin(const PlotLayout& layout, double viewXMin);

// The pixel row a trace's value is drawn at. Values far outside the axis
// are held a little outside the plot, so a pixel coordinate never overflows.
double TraceYPixel(const QRect& plot, const PlotAxis& yAxis, double value);

// The X tick labels of the view from `viewXMin` on: each tick's value and
// the pixels its label may touch.
struct XTickLabel {
    double value;
    QRect pixels;
};
std::vector<XTickLabel> XTickLabels(const PlotLayout& layout, const PlotModel& model,
                                    double viewXMin);

class PlotRenderer {
  public:
    PlotLayout layout(const QRect& area, const PlotModel& model) const;
    // Draws the model's view, moved onto a whole pixel.
    void paint(QPainter& painter, const QRect& area, const PlotModel& model);
    // Draws the view from `viewXMin` on.
    void paint(QPainter& painter, const QRect& area, const PlotModel& model, double viewXMin);
    // The plot area of the last paint (inside the axes), in pixels.
    const QRect& plotArea() const { return plotArea_; }

  private:
    void drawTrace(QPainter& painter, const PlotModel& model, const PlotTrace& trace, double xmin);
    std::vector<ColumnRun> runs_;
    QList<QLineF> lines_;
    QList<QRect> strokes_;
    QRect plotArea_;
};

} // namespace displays
