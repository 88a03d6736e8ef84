#include "plot_frames.h"

#include <QPointF>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

void PlotFrames::addingXY(const TraceBuffer& trace, double x, double y) {
    if (whole_)
        return;
    if (segments_.size() + 2 > kMostSegments) {
        whole_ = true;
        segments_.clear();
        return;
    }
    const std::size_t n = trace.size();
    segments_.push_back(n > 0 ? Segment{trace.x(n - 1), trace.y(n - 1), x, y}
                              : Segment{x, y, x, y});
    if (n > 0 && n >= trace.capacity()) {
        const std::size_t next = n > 1 ? 1 : 0;
        segments_.push_back({trace.x(0), trace.y(0), trace.x(next), trace.y(next)});
    }
}

namespace {

// The pixels a line from a to b may touch, a marker at either end included:
// boxes along the line rather than one around it, so a long slanted line
// does not draw the area beside it again.
QRegion lineRegion(QPointF a, QPointF b) {
    constexpr double kPiece = 16;
    constexpr int kReach = 2;
    const QPointF d = b - a;
    const int pieces =
        std::max(1, int(std::ceil(std::max(std::abs(d.x()), std::abs(d.y())) / kPiece)));
    QRegion region;
    QPointF from = a;
    for (int p = 1; p <= pieces; ++p) {
        const QPointF to = a + d * (double(p) / pieces);
        region += QRect(QPoint(int(std::floor(std::min(from.x(), to.x()))) - kReach,
                               int(std::floor(std::min(from.y(), to.y()))) - kReach),
                        QPoint(int(std::ceil(std::max(from.x(), to.x()))) + kReach,
                               int(std::ceil(std::max(from.y(), to.y()))) + kReach));
        from = to;
    }
    return region;
}

} // namespace

QRegion PlotFrames::segmentsDrawn(const PlotLayout& layout, const PlotModel& model,
                                  double xmin) const {
    const QRect& plot = layout.plot;
    const PlotAxis& yAxis = model.YAxis();
    // Where the trace's drawing puts a point, held as it holds far points.
    const auto pixel = [&](double x, double y) {
        return QPointF(plot.left() +
                           std::clamp((x - xmin) * layout.scale, -1.0, double(plot.width())),
                       TraceYPixel(plot, yAxis, y));
    };
    const auto valued = [](double x, double y) { return !std::isnan(x) && !std::isnan(y); };
    QRegion dirty;
    for (const Segment& s : segments_) {
        // A point without a value draws nothing, nor a line to or from it.
        const bool from = valued(s.x0, s.y0), to = valued(s.x1, s.y1);
        if (!from && !to)
            continue;
        const QPointF a = from ? pixel(s.x0, s.y0) : pixel(s.x1, s.y1);
        dirty += lineRegion(a, to ? pixel(s.x1, s.y1) : a);
    }
    return dirty;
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
        const QRegion dirty =
            kept && dx == 0 ? segmentsDrawn(layout, model, xmin) & inside : QRegion();
        segments_.clear();
        if (!kept || dx != 0)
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
