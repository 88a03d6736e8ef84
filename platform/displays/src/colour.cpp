/*
 * Turns Windows colour numbers into Qt colours, taking system colours from a palette, and picks
 * text colours that stay readable on a given face.
 */
#include "displays/colour.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace displays {

QColor WindowsColour(uint32_t colour, const QPalette& palette) {
    if (IsSystemColour(colour)) {
        // The low byte selects the palette role; other system colours fall back to the button
        // face.
        switch (colour & 0xFF) {
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x0E:
            return palette.color(QPalette::HighlightedText);
        default:
            return palette.color(QPalette::Button);
        }
    }
    const Rgb rgb = WindowsRgb(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QColor WindowsColour(uint32_t colour) {
    return WindowsColour(colour, QGuiApplication::palette());
}

namespace {

// The relative luminance of a colour, as the web's accessibility guidelines
// define it.
double luminance(const QColor& c) {
    auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter; black and
    // white give 1.05 / 0.05 = 21.
    return std::max(x, y) / std::min(x, y);
}

QColor TextColourOn(const QColor& face, const QColor& preferred) {
    if (ContrastRatio(preferred, face) >= 4.5)
        return preferred;
    const QColor black(Qt::black), white(Qt::white);
    // The two ratios multiply to 21 for an opaque face, so the larger is at least 4.58 and passes
    // the limit above.
    return ContrastRatio(black, face) >= ContrastRatio(white, face) ? black : white;
}

} // namespace displays
