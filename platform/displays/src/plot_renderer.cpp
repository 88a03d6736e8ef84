/*
 * Works out where the parts of a plot go and draws them. The layout takes its margins from the
 * fonts, titles and Y tick labels, and paint then draws background, grid, labels, titles, traces
 * and legend in that order. PlotFrames uses the same layout, label rectangles and pixel functions
 * to decide what to scroll and repaint, so they must agree with what paint draws. Drawing a trace
 * relies on plotArea_, which paint sets first, and reuses the run, line and stroke lists from
 * trace to trace.
 */
#include "plot_renderer.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "displays/colour.h"

namespace displays {

namespace {

const QColor kFace(0, 0, 0), kGrid(48, 64, 48), kFrame(128, 128, 128), kText(210, 210, 210);

QFont fontOfSize(double points) {
    QFont font;
    // Qt takes only point sizes above zero, so a size of zero or less becomes 1.
    font.setPointSizeF(std::max(points, 1.0));
    return font;
}

QString tickText(double value, double step) {
    // Rounding may leave a tick meant to be zero at something like 1e-17, which would be printed
    // as such.
    if (std::abs(value) < step * 1e-9)
        value = 0;
    return QString::number(value, 'g', 6);
}

// Where the label of an X tick at pixel x goes.
QRect xLabelRect(const QRect& plot, const QFontMetrics& metrics, const QString& text, int x) {
    // Paint and XTickLabels both place labels through here, so the area repainted is where the
    // text is. A text 20 pixels wide at x = 100 gets a rectangle from 89, 22 wide.
    const int w = metrics.horizontalAdvance(text);
    return {x - w / 2 - 1, plot.bottom() + 3, w + 2, metrics.height()};
}

} // namespace

std::vector<double> AxisTicks(const PlotAxis& axis, double lo, double hi, int target) {
    std::vector<double> ticks;
    // Written as a negation so that NaN ends here too. Callers get an empty list and fall back to
    // a step of 1.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return ticks;
    if (axis.ScaleType == 1) {
        // The same six decades as in PlotAxis::fraction, so the ticks fall on the axis as it is
        // drawn.
        const double top = hi, bottom = lo > 0 ? lo : top * 1e-6;
        if (top <= 0)
            return ticks;
        // Whole powers of ten only: 0 to 100 gives 0.0001 up to 100, while 2 to 9 gives no tick at
        // all.
        for (double e = std::ceil(std::log10(bottom)); e <= std::floor(std::log10(top)) + 1e-9; ++e)
            ticks.push_back(std::pow(10.0, e));
        return ticks;
    }
    const double raw = (hi - lo) / std::max(target, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    // Rounds the step to 1, 2, 5 or 10 times a power of ten. For 0 to 10 with a target of 6, raw
    // is 1.67 and the step 2, which gives six ticks.
    const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
    // The small allowance keeps a tick at hi that rounding pushed just past it. The limit of 100
    // also ends the loop when the step is too small beside v for the addition to change it.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9 && ticks.size() < 100;
         v += step)
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
    return ticks;
}

PlotLayout PlotRenderer::layout(const QRect& area, const PlotModel& model) const {
    PlotLayout l;
    const PlotAxis& xAxis = model.XAxis();
    const PlotAxis& yAxis = model.YAxis();
    const QFontMetrics tickMetrics(fontOfSize(8));
    // Span may be negative, so the ends are put in order for AxisTicks, which returns nothing for
    // a reversed range.
    const double ymin = yAxis.Min, ymax = yAxis.Min + yAxis.Span;
    const std::vector<double> yTicks =
        AxisTicks(yAxis, std::min(ymin, ymax), std::max(ymin, ymax), 5);
    const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1;

    // Margins from what goes into them; none depends on where the view is
    // along X, so a view that moves on keeps its plot area.
    int top = 6, left = 8, bottom = tickMetrics.height() + 6, right = 12;
    if (!model.Title.empty())
        top += QFontMetrics(fontOfSize(model.TitleFontSize)).height();
    for (double v : yTicks)
        l.yLabelWidth = std::max(l.yLabelWidth, tickMetrics.horizontalAdvance(tickText(v, yStep)));
    left += l.yLabelWidth + 4;
    if (yAxis.TitleVisible && !yAxis.Title.empty())
        left += QFontMetrics(fontOfSize(yAxis.TitleFontSize)).height() + 2;
    if (xAxis.TitleVisible && !xAxis.Title.empty())
        bottom += QFontMetrics(fontOfSize(xAxis.TitleFontSize)).height() + 2;
    // May come out empty or inverted in a small widget; paint checks the size before it draws in
    // it.
    l.plot = area.adjusted(left, top, -right, -bottom);
    // As wide as the whole area, because labels near the ends reach past the sides of the plot.
    l.xLabels = QRect(area.left(), l.plot.bottom() + 1, area.width(), tickMetrics.height() + 4);
    if (model.TraceCount() > 1) {
        int width = 0, rows = 0;
        for (int t = 0; t < model.TraceCount(); ++t) {
            const std::string& name = model.Trace(t).Name;
            if (name.empty())
                continue;
            width = std::max(width, tickMetrics.horizontalAdvance(QString::fromStdString(name)));
            ++rows;
        }
        // Has to cover what paint draws for the legend, since PlotFrames repaints this rectangle
        // after scrolling. The text starts 16 pixels in, after the colour bar, and only named
        // traces take a row.
        if (rows > 0)
            l.legend = QRect(l.plot.left() + 6, l.plot.top() + 4, 16 + width + 2,
                             rows * tickMetrics.height() + 2);
    }
    // Pixels per unit of X. ViewPixel gives no pixel unless this is above zero.
    if (xAxis.Span > 0 && l.plot.width() > 0)
        l.scale = l.plot.width() / xAxis.Span;
    return l;
}

// Far values are held 4 pixels outside the plot, where the clip hides them, so coordinates stay
// small. With the plot's top at 10 and a height of 101, a fraction of 0.5 gives 60 and a fraction
// of 2 is held at 6.
double TraceYPixel(const QRect& plot, const PlotAxis& yAxis, double value) {
    return std::clamp(plot.top() + (1 - yAxis.fraction(value)) * (plot.height() - 1),
                      plot.top() - 4.0, plot.bottom() + 4.0);
}

// The view's start as a whole number of pixels, so two frames differ by a whole shift that can be
// scrolled. At 50 pixels per unit, a start of 2.013 is 100.65 and becomes 101.
std::optional<int64_t> ViewPixel(const PlotLayout& layout, double viewXMin) {
    const double at = viewXMin * layout.scale;
    // The negated tests also turn NaN away. Below 1e15 the rounded number fits in int64_t and a
    // double still holds it exactly.
    if (!(layout.scale > 0) || !(std::abs(at) < 1e15))
        return std::nullopt;
    return std::llround(at);
}

double SnappedViewXMin(const PlotLayout& layout, double viewXMin) {
    const std::optional<int64_t> pixel = ViewPixel(layout, viewXMin);
    // In the example of 50 pixels per unit, 101 turns back into 2.02. Without a pixel the view
    // stays unsnapped.
    return pixel ? double(*pixel) / layout.scale : viewXMin;
}

std::vector<XTickLabel> XTickLabels(const PlotLayout& layout, const PlotModel& model,
                                    double viewXMin) {
    const PlotAxis& xAxis = model.XAxis();
    // The target of 6 and the font size of 8 must match those in paint, or these rectangles would
    // belong to other labels than the ones drawn.
    const std::vector<double> ticks = AxisTicks(xAxis, viewXMin, viewXMin + xAxis.Span, 6);
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    const QFontMetrics metrics(fontOfSize(8));
    std::vector<XTickLabel> labels;
    for (double v : ticks) {
        // A glyph's smoothed edge may reach a pixel or two past its advance.
        const QRect r =
            xLabelRect(layout.plot, metrics, tickText(v, step),
                       int(std::lround(layout.plot.left() + (v - viewXMin) * layout.scale)))
                .adjusted(-2, 0, 2, 0);
        labels.push_back({v, r});
    }
    return labels;
}

void PlotRenderer::paint(QPainter& painter, const QRect& area, const PlotModel& model) {
    // For callers without a frame of their own to match: the view comes straight from the model,
    // snapped to whole pixels.
    paint(painter, area, model, SnappedViewXMin(layout(area, model), model.ViewXMin()));
}

void PlotRenderer::paint(QPainter& painter, const QRect& area, const PlotModel& model,
                         double viewXMin) {
    painter.fillRect(area, kFace);
    const PlotLayout l = layout(area, model);
    const PlotAxis& xAxis = model.XAxis();
    const PlotAxis& yAxis = model.YAxis();
    const QFont tickFont = fontOfSize(8);
    const QFontMetrics tickMetrics(tickFont);
    const double xmin = viewXMin, xmax = xmin + xAxis.Span;
    const double ymin = yAxis.Min, ymax = yAxis.Min + yAxis.Span;
    const std::vector<double> yTicks =
        AxisTicks(yAxis, std::min(ymin, ymax), std::max(ymin, ymax), 5);
    const std::vector<double> xTicks = AxisTicks(xAxis, xmin, xmax, 6);
    const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1;
    const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : 1;
    const int labelWidth = l.yLabelWidth;
    const int top = l.plot.top() - area.top();
    const bool title = !model.Title.empty();
    const QFont titleFont = fontOfSize(model.TitleFontSize);
    const bool yTitle = yAxis.TitleVisible && !yAxis.Title.empty();
    const bool xTitle = xAxis.TitleVisible && !xAxis.Title.empty();
    const QFont yTitleFont = fontOfSize(yAxis.TitleFontSize),
                xTitleFont = fontOfSize(xAxis.TitleFontSize);
    // Kept for drawTrace, which places its points by it.
    plotArea_ = l.plot;
    if (plotArea_.width() < 4 || plotArea_.height() < 4)
        return;
    const QRect& plot = plotArea_;
    const auto xPixel = [&](double v) {
        return plot.left() + (xAxis.Span != 0 ? (v - xmin) / xAxis.Span : 0) * plot.width();
    };
    // Uses height - 1 so that both ends land on rows of the plot: with the top at 10 and a height
    // of 101, fraction 1 is row 10 and fraction 0 row 110.
    const auto yPixel = [&](double v) {
        return plot.top() + (1 - yAxis.fraction(v)) * (plot.height() - 1);
    };

    // Grid and tick labels.
    painter.setFont(tickFont);
    for (double v : yTicks) {
        const int y = int(std::lround(yPixel(v)));
        painter.setPen(kGrid);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(kText);
        painter.drawText(QRect(plot.left() - labelWidth - 6, y - tickMetrics.height() / 2,
                               labelWidth + 2, tickMetrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, tickText(v, yStep));
    }
    for (double v : xTicks) {
        const int x = int(std::lround(xPixel(v)));
        // A tick at the very end of the span falls a pixel past the frame.
        painter.setPen(kGrid);
        // Only the grid line is left out; the label is drawn even when its tick falls just
        // outside.
        if (x >= plot.left() && x <= plot.right())
            painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(kText);
        const QString text = tickText(v, xStep);
        painter.drawText(xLabelRect(plot, tickMetrics, text, x), Qt::AlignCenter, text);
    }
    painter.setPen(kFrame);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle each way, so it is
    // made smaller to keep the frame on the plot's outermost pixels.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    // Titles.
    painter.setPen(Qt::white);
    if (title) {
        painter.setFont(titleFont);
        painter.drawText(QRect(area.left(), area.top() + 2, area.width(), top - 4), Qt::AlignCenter,
                         QString::fromStdString(model.Title));
    }
    painter.setPen(kText);
    if (xTitle) {
        painter.setFont(xTitleFont);
        painter.drawText(QRect(plot.left(), area.bottom() - QFontMetrics(xTitleFont).height() - 1,
                               plot.width(), QFontMetrics(xTitleFont).height()),
                         Qt::AlignCenter, QString::fromStdString(xAxis.Title));
    }
    if (yTitle) {
        painter.save();
        painter.setFont(yTitleFont);
        // After the move and the turn, the painter's x runs up the screen from the plot's middle.
        // The text rectangle is therefore as wide as the plot is high and centred on zero.
        painter.translate(area.left() + 2, plot.center().y());
        painter.rotate(-90);
        painter.drawText(
            QRect(-plot.height() / 2, 0, plot.height(), QFontMetrics(yTitleFont).height()),
            Qt::AlignCenter, QString::fromStdString(yAxis.Title));
        painter.restore();
    }

    // Traces, clipped to the plot area.
    painter.save();
    // Leaves out the frame's own pixels. PlotFrames scrolls this same inner area, so the frame
    // stays in place while the traces move.
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int t = 0; t < model.TraceCount(); ++t)
        drawTrace(painter, model, model.Trace(t), xmin);
    painter.restore();

    // Legend: the names of several traces in their colours.
    if (model.TraceCount() > 1) {
        // Drawn after the clip is gone and on top of the traces. The offsets from here on must
        // stay in step with the legend rectangle in layout.
        painter.setFont(tickFont);
        int y = plot.top() + 4;
        for (int t = 0; t < model.TraceCount(); ++t) {
            const PlotTrace& trace = model.Trace(t);
            if (trace.Name.empty())
                continue;
            // The name takes the trace's present colour, while each point is drawn in the colour
            // stored with it.
            const QColor colour = WindowsColour(trace.Colour, QPalette());
            painter.fillRect(QRect(plot.left() + 6, y + tickMetrics.height() / 2 - 1, 12, 3),
                             colour);
            painter.setPen(colour);
            painter.drawText(QPoint(plot.left() + 22, y + tickMetrics.ascent()),
                             QString::fromStdString(trace.Name));
            y += tickMetrics.height();
        }
    }
}

void PlotRenderer::drawTrace(QPainter& painter, const PlotModel& model, const PlotTrace& trace,
                             double xmin) {
    const TraceBuffer& data = trace.Data;
    if (data.empty() || (!trace.LinesVisible && !trace.MarkersVisible))
        return;
    const QRect& plot = plotArea_;
    const PlotAxis& yAxis = model.YAxis();
    const double span = model.XAxis().Span;
    // The range is half open: last itself is not drawn.
    const auto [first, last] = data.visibleRange(xmin, xmin + span);
    const auto yPixel = [&](double v) { return TraceYPixel(plot, yAxis, v); };
    const QPalette palette;
    const auto pen = [&](uint32_t colour) {
        // Width 0 makes a cosmetic pen, one pixel wide under any transform.
        painter.setPen(QPen(WindowsColour(colour, palette), 0));
    };

    if (trace.LinesVisible) {
        // Each run: its vertical stroke low..high, and a joint from the last
        // value of the run before it to its first value. Every pixel of the
        // strokes is drawn once, where a polyline through first, low, high
        // and last would go over most of them twice.
        ReduceToColumns(data, first, last, xmin, span, plot.width(), runs_);
        lines_.clear();
        strokes_.clear();
        // Draws what has been collected in one colour and empties the lists, so the pen changes
        // once per stretch of colour and not once per run.
        const auto flush = [&](uint32_t c) {
            const QColor q = WindowsColour(c, palette);
            for (const QRect& r : strokes_)
                painter.fillRect(r, q);
            pen(c);
            painter.drawLines(lines_);
            lines_.clear();
            strokes_.clear();
        };
        uint32_t colour = runs_.empty() ? 0 : runs_.front().colour;
        QPointF previous;
        bool joined = false;
        for (const ColumnRun& run : runs_) {
            // Has to come before the joint is added, so the strokes so far keep the old colour and
            // the joint takes that of the new run.
            if (run.colour != colour && (!lines_.isEmpty() || !strokes_.isEmpty()))
                flush(colour);
            colour = run.colour;
            const double x = plot.left() + run.column + 0.5;
            const QPointF start(x, yPixel(run.first));
            // A gap in the data breaks the line, so no joint leads into this run.
            if (run.gapBefore)
                joined = false;
            if (joined)
                lines_.append(QLineF(previous, start));
            // A run of values 1, 5, 2, 3 gives a stroke from 1 to 5, entered at 1 and left from 3.
            // A run of a single value needs a dot only when no joint ends on it.
            if (run.low != run.high) {
                // An axis running downwards puts the high value below the low one.
                const int high = int(yPixel(run.high)), low = int(yPixel(run.low));
                const int top = std::min(high, low), bottom = std::max(high, low);
                // The + 1 takes in both end pixels, so values that share a pixel still give a
                // stroke one pixel high.
                strokes_.append(QRect(plot.left() + run.column, top, 1, bottom - top + 1));
            } else if (!joined)
                lines_.append(QLineF(start, start));
            previous = QPointF(x, yPixel(run.last));
            joined = true;
        }
        // The loop draws only when the colour changes, so the last stretch is still waiting here.
        flush(colour);
    }
    if (trace.MarkersVisible) {
        const double scale = span > 0 ? plot.width() / span : 0;
        // Far from any place a marker can have, so the first one is never taken for a repeat.
        QPoint previous(-1000000, -1000000);
        for (std::size_t i = first; i < last; ++i) {
            const double x = plot.left() + (data.x(i) - xmin) * scale;
            // The negated range test skips a NaN x as well. The 3 pixels let a marker centred just
            // outside show the part that reaches in.
            if (!(x >= plot.left() - 3 && x <= plot.right() + 3) || std::isnan(data.y(i)))
                continue;
            const QPoint at(int(x), int(yPixel(data.y(i))));
            // Points in a row that fall on the same pixel are drawn once, in the colour of the
            // first.
            if (at == previous)
                continue;
            previous = at;
            painter.fillRect(QRect(at.x() - 1, at.y() - 1, 3, 3),
                             WindowsColour(data.colour(i), palette));
        }
    }
}

} // namespace displays
