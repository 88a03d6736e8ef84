#include "data_lamp.h"

#include <QPainter>

namespace shell::ui {

DataLamp::DataLamp(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        timer_.stop();
        paint(Qt::white);
    });
}

void DataLamp::TweakLED() {
    paint(QColor(0, 255, 0));
    // A new flash while lit restarts the tick, so the lamp stays green while
    // data keeps coming.
    timer_.start();
}

void DataLamp::paint(QColor colour) {
    colour_ = colour;
    update();
}

void DataLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

} // namespace shell::ui
