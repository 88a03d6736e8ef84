// What a live display sends to the screen, measured in the test programs of
// the displays and of the controls made of them: the pixels each paint
// covers, and whether what is on screen after frames that painted only
// what changed is the picture a whole repaint draws.
#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace displays_test {

// Painted pixels per paint, as a remote display receives them.
class PaintArea : public QObject {
  public:
    long long pixels = 0;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += static_cast<long long>(r.width()) * r.height();
            ++paints;
        }
        return false;
    }
};

// Pixels where what is on screen differs from a whole repaint of the widget.
// Drawn under another clip, a smoothed edge may take a shade more or less
// and a line's step fall a pixel higher or lower: a pixel counts when it
// differs by more than that from the whole repaint there and above and
// below.
inline int differingPixels(QWidget& w) {
    const QImage screen =
        w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != whole.size())
        return screen.width() * screen.height();
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 16 && std::abs(qGreen(a) - qGreen(b)) <= 16 &&
               std::abs(qBlue(a) - qBlue(b)) <= 16;
    };
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb shown = screen.pixel(x, y);
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                matched =
                    y + dy >= 0 && y + dy < whole.height() && near(shown, whole.pixel(x, y + dy));
            differing += !matched;
        }
    return differing;
}

} // namespace displays_test
