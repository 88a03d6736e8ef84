#include "displays/angular_gauge.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "displays/live_plot.h"
#include "displays/redraw_pacer.h"

namespace displays {

void GaugeModel::SetPartColours(uint32_t colour) {
    PointerColour = ArcColour = TickColour = TickLabelColour = colour;
}

double GaugeModel::AngleOf(double value) const {
    const double span = ScaleMax - ScaleMin;
    if (std::isnan(value) || span == 0 || !std::isfinite(span))
        return kStartAngle;
    const double fraction = std::clamp((value - ScaleMin) / span, 0.0, 1.0);
    return kStartAngle - fraction * kSweep;
}

std::vector<double> GaugeModel::MajorTickValues() const {
    const int count = std::max(TickMajorCount, 2);
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = ScaleMin + (ScaleMax - ScaleMin) * i / (count - 1);
    return values;
}

AngularGauge::AngularGauge(QWidget* parent) : QWidget(parent) {
    model_.Label1Offset = -10;
    model_.Label2Offset = 20;
}

GaugeModel& AngularGauge::model() {
    RequestRedraw(this);
    return model_;
}

void AngularGauge::setScaleMin(double value) {
    model().ScaleMin = value;
}

void AngularGauge::setScaleMax(double value) {
    model().ScaleMax = value;
}

void AngularGauge::setPosition(double value) {
    model_.Position = value;
    // Redraw only for a visible move: an arc of half a pixel at the tip.
    const double radius = std::min(width(), height()) / 2.0;
    const double moved =
        std::abs(model_.PointerAngle() - drawnAngle_) * std::numbers::pi / 180 * radius;
    if (moved >= 0.5)
        RequestRedraw(this);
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

void AngularGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double radius = side / 2 - 2;
    if (radius < 4)
        return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const auto at = [&](double angle, double r) {
        const double a = angle * std::numbers::pi / 180;
        return QPointF(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
    };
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
        const double y = centre.y() + radius * (0.45 + offset / 100);
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRectF(centre.x() - radius, y - m.height() / 2, 2 * radius, m.height()),
                   Qt::AlignCenter, QString::fromStdString(caption));
    };
    text(model_.Label1, model_.Label1FontSize, model_.Label1Offset);
    text(model_.Label2, model_.Label2FontSize, model_.Label2Offset);

    // The pointer and its hub.
    drawnAngle_ = model_.PointerAngle();
    const QColor pointer = WindowsColour(model_.PointerColour);
    QPainterPath needle;
    const double a = drawnAngle_;
    needle.moveTo(at(a, radius * 0.78));
    needle.lineTo(at(a + 90, radius * 0.035));
    needle.lineTo(at(a + 180, radius * 0.12));
    needle.lineTo(at(a - 90, radius * 0.035));
    needle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(pointer);
    p.drawPath(needle);
    p.setBrush(QColor(160, 160, 160));
    p.drawEllipse(centre, radius * 0.06, radius * 0.06);
}

void AngularGauge::mousePressEvent(QMouseEvent* event) {
    if (const int button = MouseButtonCodeOf(event->button()))
        emit mouseDown(button);
}

} // namespace displays
