// How well an LED switch's caption reads, measured on its picture: the face
// is the commonest colour inside the border, the ink the pixel of the
// caption's room that stands out from it most; the result is their contrast
// ratio (text wants 4.5).
#pragma once

#include <QImage>
#include <QRect>

#include <algorithm>
#include <map>

#include "displays/colour.h"
#include "displays/led_switch.h"

namespace displays_test {

inline double CaptionContrast(const QImage& picture, const displays::LedSwitch& led) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int lamp = led.indicatorSize().width() > 1 ? led.indicatorSize().width() + 8 : 0;
    const QRect room = image.rect().adjusted(5, 4, -5 - lamp, -4);
    std::map<QRgb, int> counts;
    for (int y = room.top(); y <= room.bottom(); ++y)
        for (int x = room.left(); x <= room.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 1;
    const QColor face(
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first);
    double best = 1;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, displays::ContrastRatio(QColor(rgb), face));
    return best;
}

} // namespace displays_test
