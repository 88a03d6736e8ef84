/*
 * Wraps an AngularGauge as a control with a clickable margin, passing names, units, scale and
 * colours straight on to it. Presses on the gauge arrive through its mouseDown signal and presses
 * on the margin through mousePressEvent; both end in pressed, which raises the click signals.
 */
#include "monitors/controls/tz_gauge.h"

#include <QMouseEvent>

#include <cmath>

#include "displays/live_plot.h"

namespace monitors {

// The gauge is a Qt child of this control, which therefore deletes it.
TzGauge::TzGauge(QWidget* parent) : QWidget(parent), gauge_(new displays::AngularGauge(this)) {
    connect(gauge_, &displays::AngularGauge::mouseDown, this, &TzGauge::pressed);
}

void TzGauge::setChanName(const std::string& name) {
    gauge_->setLabel1(name);
}

void TzGauge::setUnits(const std::string& units) {
    gauge_->setLabel2(units);
}

void TzGauge::setFSMax(double value) {
    gauge_->setScaleMax(value);
}

void TzGauge::setFSMin(double value) {
    gauge_->setScaleMin(value);
}

void TzGauge::setPosition(double value) {
    gauge_->setPosition(value);
}

void TzGauge::setTickMajorCount(int32_t count) {
    gauge_->setTickMajorCount(count);
}

void TzGauge::setColor(uint32_t colour) {
    gauge_->setPartColours(colour);
}

void TzGauge::setFONTSIZE(int32_t points) {
    gauge_->setFontSizes(points, points, points);
    // The offsets are fixed and don't grow with the font size.
    gauge_->setLabelOffsets(-10, 20);
}

void TzGauge::resizeEvent(QResizeEvent*) {
    // The gauge fills the middle 80 %; the margin is the control's own.
    const auto px = [](double v) { return int(std::lround(v)); };
    gauge_->setGeometry(px(0.1 * width()), px(0.1 * height()), px(0.8 * width()),
                        px(0.8 * height()));
}

void TzGauge::mousePressEvent(QMouseEvent* event) {
    pressed(displays::MouseButtonCodeOf(event->button()));
}

// Takes the button codes of displays, not Qt's enum; other buttons raise nothing.
void TzGauge::pressed(int button) {
    if (button == displays::kLeftButton)
        emit LeftClick();
    else if (button == displays::kRightButton)
        emit RightClick();
}

} // namespace monitors
