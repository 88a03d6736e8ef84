// Geometry of the windows is given in twips (1/1440 inch) and converted to
// pixels here only, by the widget's logical DPI (15 twips a pixel at 96 DPI).
#pragma once

#include <QRect>
#include <QWidget>

namespace shell::ui {

inline int twips(const QWidget* w, int value) {
    int dpi = w ? w->logicalDpiX() : 96;
    return (value * dpi + 720) / 1440;
}

// Pixels of the widget's coordinates back to twips.
inline double pixelsToTwips(const QWidget* w, double pixels) {
    int dpi = w ? w->logicalDpiX() : 96;
    return pixels * 1440.0 / dpi;
}

inline QRect twipsRect(const QWidget* w, int left, int top, int width, int height) {
    return QRect(twips(w, left), twips(w, top), twips(w, width), twips(w, height));
}

} // namespace shell::ui
