/*
 * Draws text, lines and markers on one surface through Tormex, which serves a single Canvas at a
 * time. The drawing calls go through bind, which takes Tormex over from another canvas when needed
 * and puts this canvas's own transform back. Two canvases may therefore be used in turn without
 * setting their transforms again. Pens and fonts sit in a cache shared by all canvases and outlive
 * the Canvas that made them.
 */
#include "canvas.h"

#include <map>
#include <tuple>

#include <tormex.h>

#include "gdi/gdi.h"

namespace kelo_plot {

namespace {

// Pens and fonts by surface and description; an entry of a surface that is
// gone is dropped, and surface ids are never reused.
struct ObjectKey {
    int32_t surface;
    std::string what;
    // Compares surface first, then description, which gives std::map the order it needs.
    auto operator<=>(const ObjectKey&) const = default;
};

std::map<ObjectKey, int32_t>& objectCache() {
    static std::map<ObjectKey, int32_t> cache;
    return cache;
}

void dropDeadSurfaces() {
    std::erase_if(objectCache(),
                  [](const auto& entry) { return !gdi::surfaceExists(entry.first.surface); });
}

// The canvas whose surface and transform Tormex holds now, or none.
Canvas*& holder() {
    static Canvas* canvas = nullptr;
    return canvas;
}

const char* orientation(bool vertical) {
    return vertical ? "+VERTICAL" : "HORIZONTAL";
}

} // namespace

Colour traceColour(int i) {
    static const Colour palette[] = {{0.0, 0.2, 0.8},  {0.85, 0.1, 0.1}, {0.0, 0.55, 0.0},
                                     {0.7, 0.0, 0.7},  {0.95, 0.5, 0.0}, {0.0, 0.6, 0.7},
                                     {0.45, 0.3, 0.1}, {0.3, 0.3, 0.3}};
    // Colours repeat after eight: trace 9 gets the second one again. The conversion to an unsigned
    // type keeps the index inside the palette for a negative number too.
    return palette[std::size_t(i) % (sizeof palette / sizeof palette[0])];
}

Canvas::Canvas(KeloHandle errorObject, int32_t surface, int width, int height)
    : error_(errorObject), surface_(surface), width_(width), height_(height) {
    dropDeadSurfaces();
    // One unit per pixel with y growing downwards. It has to be stored before bind, which applies
    // it, and a surface without width or height is not bound at all.
    transform_ = {0, "LINEAR", "LINEAR", 0, width, 0, height, 0, double(width), 0, double(height)};
    ok_ = width > 0 && height > 0 && bind();
}

Canvas::~Canvas() {
    // The holder is a plain pointer, so it must be reset here, or the next bind would compare with
    // a canvas that is gone.
    if (holder() == this) {
        MSDisable(0);
        holder() = nullptr;
    } else if (gdi::surfaceExists(surface_)) {
        // Displaced by another canvas: Tormex is that one's, the clip is ours.
        gdi::clearClip(surface_);
    }
}

bool Canvas::bind() {
    // Nothing to apply for the current holder, as setTransform passes its changes on at once.
    if (holder() == this)
        return true;
    if (MSEnable(error_, surface_) != 1)
        return false;
    holder() = this;
    return applyTransform();
}

bool Canvas::applyTransform() {
    const Transform& t = transform_;
    return MSSetXForm(error_, t.clip, t.xScale, t.yScale, t.left, t.right, t.top, t.bottom,
                      t.modelLeft, t.modelRight, t.modelTop, t.modelBottom) == 1;
}

bool Canvas::setTransform(const Transform& t) {
    // Stored first: if another canvas holds Tormex, bind applies it on taking over, and again
    // whenever this canvas comes back.
    transform_ = t;
    return holder() == this ? applyTransform() : bind();
}

bool Canvas::pixelSpace() {
    return setTransform(
        {0, "LINEAR", "LINEAR", 0, width_, 0, height_, 0, double(width_), 0, double(height_)});
}

bool Canvas::dataSpace(const Box& box, const plot_core::AxisRange& x, const plot_core::AxisRange& y,
                       bool clip) {
    // y.upper goes to the top edge and y.lower to the bottom, so larger values appear higher
    // although pixel rows count downwards.
    return setTransform({clip ? 1 : 0, x.log10 ? "LOG10" : "LINEAR", y.log10 ? "LOG10" : "LINEAR",
                         box.left, box.right, box.top, box.bottom, x.lower, x.upper, y.upper,
                         y.lower});
}

int32_t Canvas::font(const std::string& face, int points, bool bold, bool italic, bool vertical) {
    const std::string key = "font|" + face + "|" + std::to_string(points) + (bold ? "b" : "") +
                            (italic ? "i" : "") + (vertical ? "v" : "h");
    // A miss adds an entry with id 0. The reference stays valid while other entries come and go,
    // as std::map does not move its elements.
    int32_t& id = objectCache()[{surface_, key}];
    // A cached id may outlive its font, so gdi is asked before it is used again; if the font is
    // gone, a new one replaces the id under the same key.
    if (id && gdi::font(id))
        return id;
    id = 0;
    if (!bind())
        return 0;
    MSNewFont(error_, &id, face.c_str(), points, orientation(vertical), bold ? "HEAVY" : "NORMAL",
              italic ? 1 : 0, 0, 0);
    return id;
}

TextSize Canvas::measure(int32_t font, const std::string& text, bool vertical) {
    TextSize size;
    // Without a font or a binding nothing is measured and the initial TextSize is returned.
    if (font && bind())
        MSGetTextExtents(error_, &font, text.c_str(), orientation(vertical), &size.width,
                         &size.height);
    return size;
}

bool Canvas::text(int32_t font, const std::string& text, double x, double y, bool vertical,
                  const char* horizontal, const char* verticalAlign, Colour c) {
    return font && bind() &&
           MSText(error_, &font, text.c_str(), x, y, orientation(vertical), horizontal,
                  verticalAlign, c.red, c.green, c.blue) == 1;
}

int32_t Canvas::pen(Colour c, int width, const char* style) {
    // Width and style belong to the key, so a thin dotted pen and a thick solid one of the same
    // colour are separate entries.
    const std::string key = "pen|" + std::to_string(c.red) + "|" + std::to_string(c.green) + "|" +
                            std::to_string(c.blue) + "|" + std::to_string(width) + style;
    int32_t& id = objectCache()[{surface_, key}];
    if (id && gdi::pen(id))
        return id;
    id = 0;
    if (!bind())
        return 0;
    MSNewPen(error_, &id, style, width, c.red, c.green, c.blue);
    return id;
}

bool Canvas::strip(int32_t pen, const std::vector<double>& xy) {
    // A line needs two points, which are four numbers. Fewer leave nothing to draw, and that
    // counts as success.
    if (xy.size() < 4)
        return true;
    // The count is in numbers, not points, and is rounded down to whole x, y pairs: 7 becomes 6.
    return bind() && MSPolyLine(error_, &pen, "LINE_STRIP", xy.data(),
                                uint32_t(xy.size() & ~std::size_t(1))) == 1;
}

bool Canvas::segments(int32_t pen, const std::vector<double>& xy) {
    if (xy.size() < 4)
        return true;
    // Each separate line takes four numbers, so an incomplete last one is dropped: 10 becomes 8.
    return bind() &&
           MSPolyLine(error_, &pen, "LINES", xy.data(), uint32_t(xy.size() & ~std::size_t(3))) == 1;
}

bool Canvas::markers(const std::vector<double>& xy, int size, Colour c) {
    // An empty list succeeds without binding, so callers need not check for it.
    return xy.empty() || (bind() && MSPolyPoints(error_, xy.data(), uint32_t(xy.size()), size,
                                                 c.red, c.green, c.blue) == 1);
}

bool Canvas::cells(const std::vector<double>& cells) {
    return cells.empty() ||
           (bind() && MSPolyPointsEx(error_, cells.data(), uint32_t(cells.size())) == 1);
}

} // namespace kelo_plot
