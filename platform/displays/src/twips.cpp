/*
 * Converts between twips and pixels at a widget's or the primary screen's logical resolution.
 */
#include "displays/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace displays {

double TwipsPerPixel(const QWidget* on) {
    double dpi = 0;
    if (on)
        dpi = on->logicalDpiX();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchX();
    // An inch has 1440 twips, so 96 dpi gives 15, also the fallback without a usable resolution.
    // The horizontal figure serves heights too.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int TwipsToPixels(double twips, const QWidget* on) {
    return int(std::lround(twips / TwipsPerPixel(on)));
}

double PixelsToTwips(int pixels, const QWidget* on) {
    return pixels * TwipsPerPixel(on);
}

void SetGeometryTwips(QWidget& widget, double left, double top, double width, double height) {
    const double perPixel = TwipsPerPixel(&widget);
    // Each value is rounded by itself: at 15 twips per pixel, 100 becomes 7.
    const auto px = [perPixel](double twips) { return int(std::lround(twips / perPixel)); };
    widget.setGeometry(px(left), px(top), px(width), px(height));
}

} // namespace displays
