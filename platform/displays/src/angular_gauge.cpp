/*
 * Draws a round gauge and keeps its repaints small. GaugeModel turns scale values into angles and
 * tick positions; the widget holds one model, and its setters change it and ask for a frame. A
 * change through model() marks the whole face for redrawing, while a new position asks for a frame
 * only when the needle would visibly move. frame() then settles the angle in shownAngle_ and
 * invalidates either everything or just the needle's old and new places, and paintEvent draws the
 * needle from shownAngle_.
 */
#include "displays/angular_gauge.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "displays/live_plot.h"
#include "displays/redraw_pacer.h"

namespace displays {

void GaugeModel::SetPartColours(uint32_t colour) {
    PointerColour = ArcColour = TickColour = TickLabelColour = colour;
}

// A reversed scale works too: from 100 to 0, the value 75 gives -25 / -100 = 0.25 of the sweep.
// Values beyond either end stop at that end.
double GaugeModel::AngleOf(double value) const {
    const double span = ScaleMax - ScaleMin;
    // std::clamp would let NaN through, and a span of zero would divide by zero, so the needle
    // rests at the start angle instead.
    if (std::isnan(value) || span == 0 || !std::isfinite(span))
        return kStartAngle;
    const double fraction = std::clamp((value - ScaleMin) / span, 0.0, 1.0);
    return kStartAngle - fraction * kSweep;
}

std::vector<double> GaugeModel::MajorTickValues() const {
    // At least two ticks, so count - 1 below is never zero. Five ticks on a scale from 0 to 100
    // fall at 0, 25, 50, 75 and 100.
    const int count = std::max(TickMajorCount, 2);
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = ScaleMin + (ScaleMax - ScaleMin) * i / (count - 1);
    return values;
}

namespace {

struct Face {
    QPointF centre;
    double radius;
};

Face faceOf(const QRect& area) {
    // The radius stops two pixels short of the edge to leave room for the rim's pen: a 200 by 120
    // widget gets centre (100, 60) and radius 58.
    const double side = std::min(area.width(), area.height());
    return {QPointF(area.width() / 2.0, area.height() / 2.0), side / 2 - 2};
}

// Angles are degrees anticlockwise from three o'clock, as QPainter::drawArc takes them; the sine
// is subtracted because y grows downwards on screen.
QPointF pointAt(const Face& face, double angle, double r) {
    const double a = angle * std::numbers::pi / 180;
    return {face.centre.x() + r * std::cos(a), face.centre.y() - r * std::sin(a)};
}

// A slim kite: at a radius of 100 its tip lies 78 pixels out, its tail 12 behind the centre and
// its sides 3.5 to the left and right.
QPainterPath needleAt(const Face& face, double angle) {
    QPainterPath needle;
    needle.moveTo(pointAt(face, angle, face.radius * 0.78));
    needle.lineTo(pointAt(face, angle + 90, face.radius * 0.035));
    needle.lineTo(pointAt(face, angle + 180, face.radius * 0.12));
    needle.lineTo(pointAt(face, angle - 90, face.radius * 0.035));
    needle.closeSubpath();
    return needle;
}

// The pixels the needle at `angle` touches, its smoothed edge included.
QRegion needleRegion(const Face& face, double angle) {
    const QPainterPath needle = needleAt(face, angle);
    QPainterPathStroker edge;
    // Half of this width lies outside the outline, a margin of two pixels for the antialiased edge
    // and for toPolygon's rounding to whole pixels.
    edge.setWidth(4);
    return QRegion(edge.createStroke(needle).united(needle).toFillPolygon().toPolygon());
}

} // namespace

AngularGauge::AngularGauge(QWidget* parent) : QWidget(parent) {
    model_.Label1Offset = -10;
    model_.Label2Offset = 20;
}

void AngularGauge::requestFrame() {
    // Requests made while a frame is pending join it, and that frame reads the model as it is by
    // then.
    if (!framePending_) {
        framePending_ = true;
        RequestRedraw(this, [this] {
            framePending_ = false;
            frame();
        });
    }
}

void AngularGauge::frame() {
    // Between frames only the needle moves: the face is drawn again where it
    // was and where it goes, which a remote display takes in a few KB.
    const double next = model_.PointerAngle();
    const Face face = faceOf(rect());
    // With no angle shown yet there is no old needle to erase, so the whole widget is updated, as
    // it is after a changed setting.
    if (whole_ || !shownAngle_ || !isVisible() || face.radius < 4) {
        whole_ = false;
        shownAngle_ = next;
        update();
        return;
    }
    // The old place must be included or the previous needle would stay on screen beside the new
    // one.
    const QRegion dirty = needleRegion(face, *shownAngle_) + needleRegion(face, next);
    shownAngle_ = next;
    update(dirty);
}

GaugeModel& AngularGauge::model() {
    // The frame is drawn later, so it sees what the caller writes through the returned reference
    // straight away. Writes through a reference kept for longer schedule nothing.
    whole_ = true;
    requestFrame();
    return model_;
}

void AngularGauge::setScaleMin(double value) {
    model().ScaleMin = value;
}

void AngularGauge::setScaleMax(double value) {
    model().ScaleMax = value;
}

void AngularGauge::setPosition(double value) {
    // Goes past model(), which would mark the whole face for redrawing at every new value.
    model_.Position = value;
    // Redraw only for a visible move: an arc of half a pixel at the tip.
    const double radius = std::min(width(), height()) / 2.0;
    // Measured from the angle on screen, not from the previous position, so small moves add up
    // until they show. At a radius of 100 pixels, half a pixel is about 0.29 degrees. The huge
    // default makes the first position count as a move.
    const double moved = std::abs(model_.PointerAngle() - shownAngle_.value_or(1e9)) *
                         std::numbers::pi / 180 * radius;
    if (moved >= 0.5)
        requestFrame();
}

void AngularGauge::setLabel1(const std::string& text) {
    model().Label1 = text;
}

void AngularGauge::setLabel2(const std::string& text) {
    model().Label2 = text;
}

void AngularGauge::setTickMajorCount(int count) {
    model().TickMajorCount = count;
}

void AngularGauge::setPartColours(uint32_t colour) {
    model().SetPartColours(colour);
}

void AngularGauge::setFontSizes(double tickLabels, double label1, double label2) {
    GaugeModel& m = model();
    m.TickLabelFontSize = tickLabels;
    m.Label1FontSize = label1;
    m.Label2FontSize = label2;
}

void AngularGauge::setLabelOffsets(double label1, double label2) {
    GaugeModel& m = model();
    m.Label1Offset = label1;
    m.Label2Offset = label2;
}

void AngularGauge::paintEvent(QPaintEvent* event) {
    // A repaint of the full area has drawn every setting, so a frame still pending need only move
    // the needle.
    if (QRegion(rect()).subtracted(event->region()).isEmpty())
        whole_ = false;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Face face = faceOf(rect());
    const double radius = face.radius;
    if (radius < 4)
        return;
    const QPointF centre = face.centre;
    const auto at = [&](double angle, double r) { return pointAt(face, angle, r); };
    // The face.
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(centre, radius, radius);

    // The scale arc and its ticks.
    const double arcRadius = radius * 0.82;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(WindowsColour(model_.ArcColour), std::max(2.0, radius * 0.025)));
    const QRectF arcRect(centre.x() - arcRadius, centre.y() - arcRadius, 2 * arcRadius,
                         2 * arcRadius);
    // drawArc counts in sixteenths of a degree, and a negative sweep runs clockwise.
    p.drawArc(arcRect, int(GaugeModel::kStartAngle * 16), int(-GaugeModel::kSweep * 16));
    const std::vector<double> ticks = model_.MajorTickValues();
    QFont tickFont = font();
    tickFont.setPointSizeF(std::max(model_.TickLabelFontSize, 1.0));
    p.setFont(tickFont);
    const QFontMetricsF metrics(tickFont);
    const double step = ticks.size() > 1 ? std::abs(ticks[1] - ticks[0]) : 1;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double angle = model_.AngleOf(ticks[i]);
        p.setPen(QPen(WindowsColour(model_.TickColour), std::max(1.5, radius * 0.02)));
        p.drawLine(at(angle, arcRadius), at(angle, arcRadius - radius * 0.1));
        // Minor ticks: four between two major ones.
        if (i + 1 < ticks.size()) {
            p.setPen(QPen(WindowsColour(model_.TickColour), 1));
            const double next = model_.AngleOf(ticks[i + 1]);
            for (int m = 1; m < 5; ++m) {
                const double a = angle + (next - angle) * m / 5;
                p.drawLine(at(a, arcRadius), at(a, arcRadius - radius * 0.05));
            }
        }
        double value = ticks[i];
        // Rounding can leave the middle tick of a scale through zero at something like 1e-17,
        // which would be printed as such.
        if (std::abs(value) < step * 1e-9)
            value = 0;
        const QString text = QString::number(value, 'g', 4);
        const QPointF place = at(angle, arcRadius - radius * 0.1 - metrics.height() * 0.9);
        const double w = metrics.horizontalAdvance(text);
        p.setPen(WindowsColour(model_.TickLabelColour));
        p.drawText(QRectF(place.x() - w / 2 - 1, place.y() - metrics.height() / 2, w + 2,
                          metrics.height()),
                   Qt::AlignCenter, text);
    }

    // The two texts in the open lower part of the face.
    const auto text = [&](const std::string& caption, double points, double offset) {
        if (caption.empty())
            return;
        QFont f = font();
        f.setPointSizeF(std::max(points, 1.0));
        p.setFont(f);
        const QFontMetricsF m(f);
        // An offset is a percentage of the radius, added to 45 percent below the centre: -10 puts
        // the text at 0.35 of the radius, 20 at 0.65.
        const double y = centre.y() + radius * (0.45 + offset / 100);
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRectF(centre.x() - radius, y - m.height() / 2, 2 * radius, m.height()),
                   Qt::AlignCenter, QString::fromStdString(caption));
    };
    text(model_.Label1, model_.Label1FontSize, model_.Label1Offset);
    text(model_.Label2, model_.Label2FontSize, model_.Label2Offset);

    // The pointer and its hub, where the last frame put it: a repaint
    // between frames matches the rest of the screen.
    if (!shownAngle_)
        shownAngle_ = model_.PointerAngle();
    p.setPen(Qt::NoPen);
    p.setBrush(WindowsColour(model_.PointerColour));
    p.drawPath(needleAt(face, *shownAngle_));
    p.setBrush(QColor(160, 160, 160));
    p.drawEllipse(centre, radius * 0.06, radius * 0.06);
}

void AngularGauge::mousePressEvent(QMouseEvent* event) {
    // A button whose code is 0 raises no signal.
    if (const int button = MouseButtonCodeOf(event->button()))
        emit mouseDown(button);
}

} // namespace displays
