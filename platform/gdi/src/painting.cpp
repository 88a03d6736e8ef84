// Whole-surface operations: clearing, the clip rectangle and pixel inversion.
#include "registry.h"

namespace gdi {

using detail::findSurface;
using detail::Surface;

namespace {

// The pixels of rect that lie on the image and inside the clip.
QRect visiblePart(const Surface& s, const QRect& rect) {
    QRect r = rect.normalized() & QRect(0, 0, s.width, s.height);
    if (s.clip)
        r &= *s.clip;
    return r;
}

// Flips every colour bit of the pixels in r, whatever the pixel form.
void invertPixels(QImage& image, const QRect& r) {
    const int bytesPerPixel = image.depth() / 8;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uchar* line = image.scanLine(y) + std::size_t(r.left()) * bytesPerPixel;
        switch (image.format()) {
        case QImage::Format_RGB32: {
            auto* p = reinterpret_cast<uint32_t*>(line);
            for (int x = 0; x < r.width(); ++x)
                p[x] ^= 0x00FFFFFFu;
            break;
        }
        case QImage::Format_RGB555: {
            auto* p = reinterpret_cast<uint16_t*>(line);
            for (int x = 0; x < r.width(); ++x)
                p[x] ^= 0x7FFFu;
            break;
        }
        default:
            for (int i = 0; i < r.width() * bytesPerPixel; ++i)
                line[i] ^= 0xFFu;
        }
    }
}

} // namespace

bool clearSurface(SurfaceId id) {
    Surface* s = findSurface(id);
    if (!s)
        return false;
    s->clip.reset();
    if (s->painter && s->painter->isActive()) {
        s->painter->setClipping(false);
        s->painter->fillRect(QRect(0, 0, s->width, s->height), Qt::white);
    } else if (s->image) {
        s->image->fill(s->image->format() == QImage::Format_Indexed8 ? 255u : 0xFFFFFFFFu);
    }
    return true;
}

bool setClip(SurfaceId id, const QRect& rect) {
    Surface* s = findSurface(id);
    if (!s)
        return false;
    s->clip = rect.normalized();
    if (s->painter && s->painter->isActive())
        s->painter->setClipRect(*s->clip);
    return true;
}

bool clearClip(SurfaceId id) {
    Surface* s = findSurface(id);
    if (!s)
        return false;
    s->clip.reset();
    if (s->painter && s->painter->isActive())
        s->painter->setClipping(false);
    return true;
}

bool hasClip(SurfaceId id) {
    Surface* s = findSurface(id);
    return s && s->clip.has_value();
}

QRect clipRect(SurfaceId id) {
    Surface* s = findSurface(id);
    return s && s->clip ? *s->clip : QRect();
}

bool invertRect(SurfaceId id, const QRect& rect) {
    Surface* s = findSurface(id);
    if (!s)
        return false;
    // Cut to the clip here: a document surface keeps no clip of its own.
    const QRect r = visiblePart(*s, rect);
    if (r.isEmpty())
        return true;
    if (s->image)
        invertPixels(*s->image, r);
    else if (s->painter && s->painter->isActive())
        s->painter->fillRect(r, Qt::black);
    return true;
}

} // namespace gdi
