// Pictures: image bytes fitted into the plot area, or a file at its natural size.
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "gdi_state.h"

using namespace tormex;

namespace {

constexpr int kHimetricPerInch = 2540;

int mulDiv(double a, double b, double c) {
    return int(std::lround(a * b / c));
}

// The picture's size in pixels of the target: its size in hundredths of a
// millimetre (from its own resolution, 96 per inch when it has none) at the
// target's pixels per inch.
QSize pictureSize(const QImage& picture, int targetDpi) {
    const double dpmX = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() : 96 / 0.0254;
    const double himetricW = picture.width() / (dpmX * 0.0254) * kHimetricPerInch;
    const double himetricH = picture.height() / (dpmY * 0.0254) * kHimetricPerInch;
    return QSize(mulDiv(himetricW, targetDpi, kHimetricPerInch),
                 mulDiv(himetricH, targetDpi, kHimetricPerInch));
}

} // namespace

extern "C" {

TORMEX_EXPORT int MSLoadPicture(TormexHandle error, const void* bytes, int32_t count) {
    QPainter* painter = gdi::surfacePainter(state().targetDc);
    if (!bytes || count <= 0 || !painter)
        return reportf(error, "Error in MSLoadPicture line %d\n", 714);
    QImage picture;
    if (!picture.loadFromData(static_cast<const uchar*>(bytes), count))
        return report(error, "This Message channel is not a valid picture channel.\n");
    const QSize size = pictureSize(picture, gdi::surfaceDpiX(state().targetDc));
    const int pw = size.width(), ph = size.height();
    // The plot area is the device rectangle of the model unit square.
    const GdiDrawingState& s = state();
    const int left = deviceClamp(s.offsetX), right = deviceClamp(s.offsetX + s.scaleX);
    const int bottom = deviceClamp(s.offsetY), top = deviceClamp(s.offsetY + s.scaleY);
    const int aw = right - left, ah = bottom - top;
    if (pw <= 0 || ph <= 0 || aw <= 0 || ah <= 0)
        return report(error, "In MSLoadPicture. The picture or the plot area has no size.");
    QRect destination;
    if (double(aw) / ah < double(pw) / ph) {
        const int dh = int(double(aw) * ph / pw);
        destination = QRect(left, top + (ah - dh) / 2, aw, dh);
    } else {
        const int dw = int(double(ah) * pw / ph);
        destination = QRect(left + (aw - dw) / 2, top, dw, ah);
    }
    painter->drawImage(destination, picture);
    return 1;
}

TORMEX_EXPORT int MSLoadPictureFile(TormexHandle error, const char* fileName) {
    QFile file(QString::fromLocal8Bit(fileName ? fileName : ""));
    if (!fileName || !file.open(QIODevice::ReadOnly))
        return reportf(error, "Error in LoadPictureFile line %d\n", 635);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return reportf(error, "Error in LoadPictureFile line %d\n", 665);
    QImage picture;
    if (!picture.loadFromData(bytes))
        return reportf(error, "Error in LoadPictureFile line %d\n", 682);
    QPainter* painter = gdi::surfacePainter(state().targetDc);
    if (!painter)
        return reportf(error, "Error in LoadPictureFile line %d\n", 682);
    const QSize size = pictureSize(picture, gdi::surfaceDpiX(state().targetDc));
    painter->drawImage(QRect(QPoint(0, 0), size), picture);
    return 1;
}

} // extern "C"
