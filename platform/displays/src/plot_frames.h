// What a live plot repaints with each frame. A remote display (ssh -X) gets
// every repainted pixel through its link, so a strip chart that drew its
// whole face for each frame sent about a megabyte a frame. Between frames a
// live plot's view only moves on along X and points arrive at its right
// edge: the X server moves what is on screen (QWidget::scroll, done within
// the server where the backing store allows it) and only the new columns,
// the tick labels crossing the edges and the legend are drawn again. An XY
// plot's view stands still: only the lines to its new points are drawn, and
// those from the oldest points a full trace drops. Anything else (a
// setting, a cleared trace, a resize) repaints the whole.
#pragma once

#include <QPointF>
#include <QRect>

#include <cstdint>
#include <limits>
#include <vector>

#include "displays/plot_model.h"

class QRegion;
class QWidget;

namespace displays {

class PlotRenderer;
struct PlotLayout;

class PlotFrames {
  public:
    // The next frame repaints everything.
    void invalidate() { whole_ = true; }
    // Before a point at `x` is appended to `trace`: the columns from the
    // trace's last point to it change.
    void adding(const TraceBuffer& trace, double x);
    // Points at `x` are drawn differently (their colour changed).
    void touched(double x);
    // XY plots, before (x, y) is appended to `trace` on a plot whose Y axis
    // is `yAxis`: the line from the trace's last point to it is drawn, and a
    // full trace drops its oldest point with the line from that to the next.
    void addingXY(const TraceBuffer& trace, const PlotAxis& yAxis, double x, double y);
    // Moves what moved and schedules the repaint of the rest.
    void frame(QWidget& widget, const PlotModel& model, const PlotRenderer& renderer);
    // The view a paint of `region` of the widget's `area` draws: the one the
    // last frame moved to, so that a paint between frames matches what is
    // on screen.
    double viewXMin(const QRect& area, const QRegion& region, const PlotModel& model,
                    const PlotRenderer& renderer);

  private:
    // An XY plot's pixels in square tiles of this side, marked where a line
    // added since the last frame may reach. However many lines come between
    // two frames (a slow link makes frames rare), a frame draws no more than
    // the tiles they cross.
    static constexpr int kTile = 4;

    static QRegion labelsNotMoved(const PlotLayout& layout, const PlotModel& model, double from,
                                  double to, int shift);
    void moveTo(const QRect& plot, const PlotModel& model, double scale);
    void markLine(QPointF a, QPointF b);
    QRegion markedTiles() const;

    bool whole_ = true;
    bool shown_ = false;
    QRect plot_;
    double scale_ = 0;
    bool snapped_ = false;
    int64_t pixel_ = 0;   // the view's first X in whole pixels, when snapped_
    double viewXMin_ = 0; // the view's first X otherwise
    double newFrom_ = std::numeric_limits<double>::infinity();
    double newTo_ = -std::numeric_limits<double>::infinity();
    // The tiles, made for the plot's place and scale of the frame before.
    std::vector<uint8_t> tiles_;
    QRect tilesFor_;
    double tilesScale_ = 0;
    int tileColumns_ = 0, tileRows_ = 0;
    bool marked_ = false;
};

} // namespace displays
