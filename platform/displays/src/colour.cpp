#include "displays/colour.h"

#include <QGuiApplication>

namespace displays {

QColor WindowsColour(uint32_t colour, const QPalette& palette) {
    if (IsSystemColour(colour)) {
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

} // namespace displays
