// Surface registry: creation, completion and deletion of the drawing surfaces.
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "registry.h"
#include "tzwin32/replacing_file.h"

namespace gdi {
namespace detail {
namespace {

// Surfaces are held by pointer, so the Surface* from findSurface stays valid until deleteSurface
// erases its entry.
std::map<SurfaceId, std::unique_ptr<Surface>>& surfaces() {
    static std::map<SurfaceId, std::unique_ptr<Surface>> all;
    return all;
}
SurfaceId lastId = 0;

QImage::Format formatFor(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 32:
        return QImage::Format_RGB32;
    case 24:
        return QImage::Format_RGB888;
    case 16:
        return QImage::Format_RGB555;
    case 8:
        return QImage::Format_Indexed8;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

Surface* findSurface(SurfaceId id) {
    auto it = surfaces().find(id);
    return it == surfaces().end() ? nullptr : it->second.get();
}

SurfaceId addSurface(std::unique_ptr<Surface> surface) {
    // Ids stop at INT32_MAX instead of wrapping. The refused surface is destroyed on return, as
    // this function owns it by then.
    if (lastId == INT32_MAX)
        return 0;
    surfaces().emplace(++lastId, std::move(surface));
    return lastId;
}

} // namespace detail

using detail::findSurface;
using detail::Surface;

void ensureGuiApplication() {
    // An application the process already has is used as it is.
    if (QCoreApplication::instance())
        return;
    // Libraries and tests draw without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "tazmero";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

SurfaceId createImageSurface(int width, int height, int bitsPerPixel, int dpi) {
    const QImage::Format format = detail::formatFor(bitsPerPixel);
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid || dpi <= 0)
        return 0;
    ensureGuiApplication();
    auto s = std::make_unique<Surface>();
    s->kind = SurfaceKind::Image;
    s->width = width;
    s->height = height;
    s->dpi = dpi;
    s->image = std::make_unique<QImage>(width, height, format);
    // QImage reports a failed allocation or an oversized request as a null image, not as an
    // exception.
    if (s->image->isNull())
        return 0;
    // A grey ramp makes index 255 white, so filling with 255 gives the same white start as the
    // other forms.
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table(256);
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(i, i, i);
        s->image->setColorTable(table);
        s->image->fill(255);
    } else {
        s->image->fill(Qt::white);
    }
    // Rounded to the nearest whole number: 96 dpi is 3779.53 dots per metre, stored as 3780. It is
    // set before the painter begins, which takes its resolution from the image.
    const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
    s->image->setDotsPerMeterX(dotsPerMeter);
    s->image->setDotsPerMeterY(dotsPerMeter);
    // An indexed image cannot take a painter; it only exists to be refused.
    if (format != QImage::Format_Indexed8) {
        s->painter = std::make_unique<QPainter>();
        if (!s->painter->begin(s->image.get()))
            return 0;
    }
    return detail::addSurface(std::move(s));
}

SurfaceId createSvgSurface(const std::string& path, int width, int height, int dpi) {
    if (path.empty() || width <= 0 || height <= 0 || dpi <= 0)
        return 0;
    ensureGuiApplication();
    auto s = std::make_unique<Surface>();
    s->kind = SurfaceKind::Svg;
    s->width = width;
    s->height = height;
    s->dpi = dpi;
    s->path = path;
    s->buffer = std::make_unique<QBuffer>();
    // The document is collected in memory, so the file at path is untouched until finishSurface.
    s->buffer->open(QIODevice::WriteOnly);
    s->svg = std::make_unique<QSvgGenerator>();
    s->svg->setOutputDevice(s->buffer.get());
    // Size, view box, resolution and title must be set before the painter begins; QSvgGenerator
    // refuses to change them while it is being painted on.
    s->svg->setSize(QSize(width, height));
    s->svg->setViewBox(QRect(0, 0, width, height));
    s->svg->setResolution(dpi);
    s->svg->setTitle(QString::fromStdString(path));
    s->painter = std::make_unique<QPainter>();
    if (!s->painter->begin(s->svg.get()))
        return 0;
    // SVG has no page colour, so the white page is the first shape drawn.
    s->painter->fillRect(QRect(0, 0, width, height), Qt::white);
    return detail::addSurface(std::move(s));
}

SurfaceId createPdfSurface(const std::string& path, double widthInches, double heightInches,
                           int dpi) {
    // The negated comparisons also refuse NaN, which a plain "<= 0" would let through.
    if (path.empty() || !(widthInches > 0) || !(heightInches > 0) || dpi <= 0 ||
        widthInches > 200 || heightInches > 200)
        return 0;
    ensureGuiApplication();
    auto s = std::make_unique<Surface>();
    s->kind = SurfaceKind::Pdf;
    s->dpi = dpi;
    s->path = path;
    // Fractions of a pixel are cut off: 4 inches at 96 dpi give 384, 8.27 inches give 793 (from
    // 793.92).
    s->width = int(widthInches * dpi);
    s->height = int(heightInches * dpi);
    s->buffer = std::make_unique<QBuffer>();
    s->buffer->open(QIODevice::WriteOnly);
    s->pdf = std::make_unique<QPdfWriter>(s->buffer.get());
    s->pdf->setResolution(dpi);
    // ExactMatch keeps the size asked for; a looser match could turn it into a standard paper size
    // close to it.
    s->pdf->setPageSize(QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch, QString(),
                                  QPageSize::ExactMatch));
    // Without margins the painter's origin is the corner of the page, so coordinates agree with
    // width and height.
    s->pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    s->painter = std::make_unique<QPainter>();
    if (!s->painter->begin(s->pdf.get()))
        return 0;
    return detail::addSurface(std::move(s));
}

bool finishSurface(SurfaceId id) {
    Surface* s = findSurface(id);
    if (!s)
        return false;
    // A document is finished once; later calls repeat the first result and do not write again.
    if (s->kind == SurfaceKind::Image || s->finished)
        return s->kind == SurfaceKind::Image || s->written;
    s->finished = true;
    // The painter ends before the buffer is read, because Qt writes the closing part of an SVG or
    // PDF document at that point.
    if (s->painter && s->painter->isActive())
        s->painter->end();
    s->buffer->close();
    // The painter and buffer are closed by now, but written stays false and failure stays empty.
    if (s->abandoned)
        return false;
    const QByteArray& bytes = s->buffer->data();
    std::string reason;
    // The view points into the buffer's own bytes without copying them; they live as long as the
    // surface.
    s->written = tzwin32::replaceFileSafely(
        s->path, std::string_view(bytes.constData(), bytes.size()), &reason);
    if (!s->written)
        s->failure = "Cannot write " + s->path + ": " + reason;
    return s->written;
}

std::string surfaceWriteFailure(SurfaceId id) {
    Surface* s = findSurface(id);
    return s ? s->failure : std::string();
}

bool abandonSurface(SurfaceId id) {
    Surface* s = findSurface(id);
    if (!s || s->kind == SurfaceKind::Image)
        return false;
    // Takes effect only before finishSurface; a document already finished keeps its file and its
    // result.
    s->abandoned = true;
    return true;
}

bool deleteSurface(SurfaceId id) {
    Surface* s = findSurface(id);
    if (!s)
        return false;
    // The result is dropped, and deletion succeeds even when the file could not be written. A
    // caller who needs to know must call finishSurface first and read surfaceWriteFailure before
    // deleting.
    if (s->kind != SurfaceKind::Image)
        finishSurface(id);
    else if (s->painter && s->painter->isActive())
        s->painter->end();
    // Pointers obtained from pen, brush or font for this surface's objects dangle from here on.
    detail::dropObjectsOf(id);
    detail::surfaces().erase(id);
    return true;
}

bool surfaceExists(SurfaceId id) {
    return findSurface(id) != nullptr;
}

SurfaceKind surfaceKind(SurfaceId id) {
    Surface* s = findSurface(id);
    // An unknown id also answers Image; surfaceExists tells the two apart.
    return s ? s->kind : SurfaceKind::Image;
}

int surfaceWidth(SurfaceId id) {
    Surface* s = findSurface(id);
    return s ? s->width : 0;
}

int surfaceHeight(SurfaceId id) {
    Surface* s = findSurface(id);
    return s ? s->height : 0;
}

int surfaceDpiX(SurfaceId id) {
    Surface* s = findSurface(id);
    return s ? s->dpi : 0;
}

int surfaceDpiY(SurfaceId id) {
    return surfaceDpiX(id);
}

QImage* surfaceImage(SurfaceId id) {
    Surface* s = findSurface(id);
    return s ? s->image.get() : nullptr;
}

QPainter* surfacePainter(SurfaceId id) {
    Surface* s = findSurface(id);
    // Null for an indexed image, which has no painter, and for a document once finishSurface has
    // ended its painter.
    return s && s->painter && s->painter->isActive() ? s->painter.get() : nullptr;
}

int liveSurfaceCount() {
    return int(detail::surfaces().size());
}

} // namespace gdi
