#include "plot_frames.h"

#include <QPointF>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "plot_renderer.h"

namespace displays {

void PlotFrames::touched(double x) {
    if (std::isnan(x))
        return;
    newFrom_ = std::min(newFrom_, x);
    newTo_ = std::max(newTo_, x);
}

void PlotFrames::adding(const TraceBuffer& trace, double x) {
    if (!trace.empty())
        touched(trace.x(trace.size() - 1));
    touched(x);
}

void PlotFrames::addingXY(const TraceBuffer& trace, const PlotAxis& yAxis, double x, double y) {
    // Before the first frame, or with a whole one due, a frame draws all.
    if (whole_ || !shown_ || !snapped_)
        return;
    if (tilesFor_ != plot_ || tilesScale_ != scale_) {
        // The plot took another place since the marks were made (a paint
        // after a resize): they stand for other pixels.
        if (marked_) {
            whole_ = true;
            return;
        }
        tilesFor_ = plot_;
        tilesScale_ = scale_;
        tileColumns_ = plot_.width() / kTile + 1;
        tileRows_ = plot_.height() / kTile + 1;
        tiles_.assign(std::size_t(tileColumns_) * std::size_t(tileRows_), 0);
    }
    const double xmin = double(pixel_) / scale_;
    // Where the trace's drawing puts a point, held as it holds far points.
    const auto pixel = [&](double px, double py) {
        return QPointF(plot_.left() + std::clamp((px - xmin) * scale_, -1.0, double(plot_.width())),
                       TraceYPixel(plot_, yAxis, py));
    };
    const auto line = [&](double x0, double y0, double x1, double y1) {
        // A point without a value draws nothing, nor a line to or from it.
        const bool from = !std::isnan(x0) && !std::isnan(y0),
                   to = !std::isnan(x1) && !std::isnan(y1);
        if (!from && !to)
            return;
        const QPointF a = from ? pixel(x0, y0) : pixel(x1, y1);
        markLine(a, to ? pixel(x1, y1) : a);
    };
    const std::size_t n = trace.size();
    if (n > 0)
        line(trace.x(n - 1), trace.y(n - 1), x, y);
    else
        line(x, y, x, y);
    if (n > 0 && n >= trace.capacity()) {
        const std::size_t next = n > 1 ? 1 : 0;
        line(trace.x(0), trace.y(0), trace.x(next), trace.y(next));
    }
}

void PlotFrames::markLine(QPointF a, QPointF b) {
    // Boxes along the line rather than one around it, so a long slanted
    // line does not draw the area beside it again; each reaches a marker's
    // pixel and a line's step past the line.
    constexpr double kPiece = 16, kReach = 2;
    const QPointF d = b - a;
    const int pieces =
        std::max(1, int(std::ceil(std::max(std::abs(d.x()), std::abs(d.y())) / kPiece)));
    const auto tile = [](double at, int tiles) {
        return std::clamp(int(std::floor(at / kTile)), 0, tiles - 1);
    };
    QPointF from = a - QPointF(plot_.topLeft());
    for (int p = 1; p <= pieces; ++p) {
        const QPointF to = a + d * (double(p) / pieces) - QPointF(plot_.topLeft());
        const int left = tile(std::min(from.x(), to.x()) - kReach, tileColumns_),
                  right = tile(std::max(from.x(), to.x()) + kReach, tileColumns_),
                  top = tile(std::min(from.y(), to.y()) - kReach, tileRows_),
                  bottom = tile(std::max(from.y(), to.y()) + kReach, tileRows_);
        for (int r = top; r <= bottom; ++r)
            std::fill_n(tiles_.begin() + std::ptrdiff_t(r) * tileColumns_ + left, right - left + 1,
                        uint8_t(1));
        from = to;
    }
    marked_ = true;
}

QRegion PlotFrames::markedTiles() const {
    // One rectangle per run of marked tiles in a row: rows of equal height
    // in order, runs apart, as a region is made of.
    std::vector<QRect> runs;
    for (int r = 0; r < tileRows_; ++r) {
        const uint8_t* row = tiles_.data() + std::ptrdiff_t(r) * tileColumns_;
        for (int c = 0; c < tileColumns_;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < tileColumns_ && row[c])
                ++c;
            runs.emplace_back(plot_.left() + first * kTile, plot_.top() + r * kTile,
                              (c - first) * kTile, kTile);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

void PlotFrames::moveTo(const QRect& plot, const PlotModel& model, double scale) {
    PlotLayout layout;
    layout.scale = scale;
    const std::optional<int64_t> pixel = ViewPixel(layout, model.ViewXMin());
    plot_ = plot;
    scale_ = scale;
    snapped_ = pixel.has_value();
    pixel_ = pixel.value_or(0);
    viewXMin_ = model.ViewXMin();
    shown_ = true;
}

double PlotFrames::viewXMin(const QRect& area, const QRegion& region, const PlotModel& model,
                            const PlotRenderer& renderer) {
    // A paint of everything (the widget shown) leaves nothing of the
    // settings before on screen.
    if (QRegion(area).subtracted(region).isEmpty())
        whole_ = false;
    const PlotLayout layout = renderer.layout(area, model);
    if (!shown_ || layout.plot != plot_ || layout.scale != scale_)
        moveTo(layout.plot, model, layout.scale);
    return snapped_ ? double(pixel_) / scale_ : viewXMin_;
}

// The X tick labels that moving the band of labels along with the view did
// not put right: those that reach past the plot's edges, where the band
// ends, and those of ticks that came into view or left it.
QRegion PlotFrames::labelsNotMoved(const PlotLayout& layout, const PlotModel& model, double from,
                                   double to, int shift) {
    const std::vector<XTickLabel> before = XTickLabels(layout, model, from);
    const std::vector<XTickLabel> after = XTickLabels(layout, model, to);
    const QRect& plot = layout.plot;
    const auto inside = [&](const QRect& r) {
        return r.left() >= plot.left() && r.right() <= plot.right();
    };
    const auto in = [](const std::vector<XTickLabel>& labels, const XTickLabel& label) {
        const double near = std::abs(label.value) * 1e-9 + 1e-12;
        return std::any_of(labels.begin(), labels.end(), [&](const XTickLabel& l) {
            return std::abs(l.value - label.value) <= near &&
                   l.pixels.width() == label.pixels.width();
        });
    };
    QRegion dirty;
    for (const XTickLabel& l : before)
        if (!inside(l.pixels) || !in(after, l))
            dirty += QRegion(l.pixels) + l.pixels.translated(shift, 0);
    for (const XTickLabel& l : after)
        if (!inside(l.pixels) || !in(before, l))
            dirty += l.pixels;
    return dirty;
}

void PlotFrames::frame(QWidget& widget, const PlotModel& model, const PlotRenderer& renderer) {
    const QRect area = widget.rect();
    const PlotLayout layout = renderer.layout(area, model);
    const QRect inside = layout.plot.adjusted(1, 1, -1, -1);
    const bool onScreen = shown_ && snapped_ && layout.plot == plot_ && layout.scale == scale_;
    const bool whole = whole_;
    const int64_t before = pixel_;
    const double from = newFrom_, to = newTo_;
    newFrom_ = std::numeric_limits<double>::infinity();
    newTo_ = -std::numeric_limits<double>::infinity();
    whole_ = false;
    moveTo(layout.plot, model, layout.scale);
    const int64_t dx = before - pixel_;
    const double xmin = snapped_ ? double(pixel_) / scale_ : 0;
    const bool kept = !whole && onScreen && snapped_ && widget.isVisible() && inside.width() >= 4 &&
                      inside.height() >= 4;
    if (model.kind() == PlotModel::Kind::XYPlot) {
        // The picture stays where it is: the lines to the new points and
        // from the points dropped are drawn over it.
        const bool marked = std::exchange(marked_, false);
        const bool fits = tilesFor_ == plot_ && tilesScale_ == scale_;
        const QRegion dirty =
            kept && dx == 0 && marked && fits ? markedTiles() & inside : QRegion();
        if (marked)
            std::fill(tiles_.begin(), tiles_.end(), uint8_t(0));
        if (!kept || dx != 0 || (marked && !fits))
            widget.update();
        else if (!dirty.isEmpty())
            widget.update(dirty);
        return;
    }
    const auto dropped = [&] {
        // A full trace drops its oldest points; where they were in view
        // (more than the pixel or two a trace that just fits its view keeps
        // losing), what is on screen would go on showing them.
        for (int t = 0; t < model.TraceCount(); ++t) {
            const TraceBuffer& data = model.Trace(t).Data;
            if (!data.empty() && data.size() >= data.capacity() && (data.x(0) - xmin) * scale_ > 2)
                return true;
        }
        return false;
    };
    if (!kept || std::llabs(dx) >= inside.width() || dropped()) {
        widget.update();
        return;
    }
    QRegion dirty;
    if (dx != 0) {
        const int shift = int(dx);
        widget.scroll(shift, 0, inside);
        const QRect band(layout.plot.left(), layout.xLabels.top(), layout.plot.width(),
                         layout.xLabels.height());
        widget.scroll(shift, 0, band);
        dirty += labelsNotMoved(layout, model, double(before) / scale_, xmin, shift);
        if (!layout.legend.isEmpty())
            dirty += layout.legend.adjusted(std::min(shift, 0), 0, std::max(shift, 0), 0);
    }
    if (from <= to) {
        // The columns of the new points and of the lines to them, and the
        // column before, so the line into the last point drawn is drawn
        // again there whole rather than cut at its column; a marker reaches a
        // pixel to either side.
        const auto column = [&](double x) {
            return int(std::floor(std::clamp((x - xmin) * scale_, -8.0, area.width() + 8.0)));
        };
        bool markers = false;
        for (int t = 0; t < model.TraceCount(); ++t)
            markers = markers || model.Trace(t).MarkersVisible;
        const int first = column(from) - 1 - (markers ? 1 : 0);
        const int last = column(to) + (markers ? 1 : 0);
        dirty +=
            QRect(layout.plot.left() + first, inside.top(), last - first + 1, inside.height()) &
            inside;
    }
    if (!dirty.isEmpty())
        widget.update(dirty);
}

} // namespace displays
