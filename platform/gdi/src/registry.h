// The surfaces and drawing objects behind the ids of gdi.h.
#pragma once

#include <QBrush>
#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gdi/gdi.h"

class QSvgGenerator;
class QPdfWriter;

namespace gdi::detail {

struct Surface {
    SurfaceKind kind = SurfaceKind::Image;
    int width = 0;
    int height = 0;
    int dpi = 96;
    std::string path;                   // document surfaces: the file to write
    std::unique_ptr<QImage> image;      // image surfaces
    std::unique_ptr<QBuffer> buffer;    // document surfaces: bytes until finished
    std::unique_ptr<QSvgGenerator> svg; // SVG surfaces
    std::unique_ptr<QPdfWriter> pdf;    // PDF surfaces
    std::unique_ptr<QPainter> painter;
    std::optional<QRect> clip;
    bool finished = false;
    bool written = false;
    bool abandoned = false; // document surfaces: finished without a file
    std::string failure;    // document surfaces: why the file was not written
};

struct FontRecord {
    QFont font;
    int escapement = 0;
};

using Object = std::variant<QPen, QBrush, FontRecord>;

struct ObjectRecord {
    SurfaceId owner = 0;
    Object value;
};

Surface* findSurface(SurfaceId id);
SurfaceId addSurface(std::unique_ptr<Surface> surface);
// Drops every object owned by the surface.
void dropObjectsOf(SurfaceId owner);

} // namespace gdi::detail
