/*
 * Turns a series' bins into boxes in parallel projection, using only line segments and text. Data
 * coordinates are scaled to a unit cube, which Projection turns and tilts; the cube's projected
 * corners then fix one scale and centre for the conversion to pixels. Hiding rests on paint order
 * alone: bars are sorted by the depth of their centres and later ones overwrite earlier ones.
 * Input that leaves nothing to draw returns true, while a refused pixel space or shape returns
 * false at once.
 */
#include "histogram3d.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "axis_scale.h"

namespace kelo_plot {

namespace {

// Serves both for picture-plane points, where y grows upwards, and for pixels, where y grows
// downwards.
struct Point2 {
    double x, y;
};

// Floor coordinates (0..1 each) and height (0..1) to the picture plane:
// turned about the vertical, then tilted towards the eye.
class Projection {
  public:
    Projection(const View3D& v) {
        const double h = v.horizontalDegrees * M_PI / 180, e = v.verticalDegrees * M_PI / 180;
        ch_ = std::cos(h);
        sh_ = std::sin(h);
        ce_ = std::cos(e);
        se_ = std::sin(e);
    }
    // u runs across the picture and w away from the eye, both measured from the floor's centre.
    // With both angles at 30, the corner (1, 1, 0) has u = 0.183 and w = 0.683, so it lands at
    // (0.183, 0.342).
    Point2 operator()(double x, double y, double z) const {
        const double u = (x - 0.5) * ch_ - (y - 0.5) * sh_;
        const double w = (x - 0.5) * sh_ + (y - 0.5) * ch_;
        return {u, z * ce_ + w * se_};
    }
    // Larger is nearer the eye.
    double nearness(double x, double y) const { return -((x - 0.5) * sh_ + (y - 0.5) * ch_); }

  private:
    double ch_, sh_, ce_, se_;
};

// Horizontal spans that fill a convex polygon given in pixels.
void fillSpans(const std::vector<Point2>& polygon, std::vector<double>& spans) {
    double top = polygon[0].y, bottom = polygon[0].y;
    for (const Point2& p : polygon) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Only whole pixel rows get a span: a polygon from 10.2 to 12.7 fills rows 11 and 12, and one
    // lying between two rows fills none.
    for (double y = std::ceil(top); y <= bottom; y += 1) {
        double left = 1e300, right = -1e300;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Point2& a = polygon[i];
            const Point2& b = polygon[(i + 1) % polygon.size()];
            // Level edges are skipped because the division below would be by zero; their end
            // points still count through sloping neighbours.
            if ((y < a.y && y < b.y) || (y > a.y && y > b.y) || a.y == b.y)
                continue;
            const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left <= right)
            spans.insert(spans.end(), {left, y, right, y});
    }
}

void outline(const std::vector<Point2>& polygon, std::vector<double>& lines) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point2& a = polygon[i];
        const Point2& b = polygon[(i + 1) % polygon.size()];
        lines.insert(lines.end(), {a.x, a.y, b.x, b.y});
    }
}

// 0 keeps the colour and 1 gives white: a red of 0.2 mixed by 0.45 becomes 0.56.
Colour mix(Colour c, double towardsWhite) {
    return {c.red + (1 - c.red) * towardsWhite, c.green + (1 - c.green) * towardsWhite,
            c.blue + (1 - c.blue) * towardsWhite};
}

} // namespace

bool drawHistogram3D(Canvas& canvas, const Series& s, const Box& area, const View3D& view,
                     const std::string& xLabel, const std::string& yLabel, int32_t font) {
    if (s.bins.empty() || area.width() < 20 || area.height() < 20)
        return true;
    double x0 = s.bins[0].lower[0], x1 = s.bins[0].upper[0];
    double y0 = s.bins[0].lower[1], y1 = s.bins[0].upper[1], largest = 0;
    for (const Bin& b : s.bins) {
        x0 = std::min(x0, b.lower[0]);
        x1 = std::max(x1, b.upper[0]);
        y0 = std::min(y0, b.lower[1]);
        y1 = std::max(y1, b.upper[1]);
        largest = std::max(largest, b.value);
    }
    const double zTop = view.zMax > 0 ? view.zMax : largest;
    // These tests keep pixel() from dividing by zero, and their negated form also stops NaN
    // limits. With no bin above zero and no zMax set, zTop is 0 and drawing ends here.
    if (!(x1 > x0) || !(y1 > y0) || !(zTop > 0))
        return true;
    const Projection project(view);

    // Fit the projected floor and the tallest bar into the area.
    double left = 1e300, right = -1e300, low = 1e300, high = -1e300;
    for (double x : {0.0, 1.0})
        for (double y : {0.0, 1.0})
            for (double z : {0.0, 1.0}) {
                const Point2 p = project(x, y, z);
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                low = std::min(low, p.y);
                high = std::max(high, p.y);
            }
    // The smaller ratio makes the cube fit both ways, and using it for both directions keeps the
    // proportions.
    const double scale = std::min(area.width() / (right - left), area.height() / (high - low));
    const double cx = (area.left + area.right) / 2.0, cy = (area.top + area.bottom) / 2.0;
    // Takes data units. Heights above zTop are cut to it, so with a zMax of 50 a bin of 80 ends at
    // the axis top.
    auto pixel = [&](double x, double y, double z) {
        const Point2 p =
            project((x - x0) / (x1 - x0), (y - y0) / (y1 - y0), std::min(z, zTop) / zTop);
        return Point2{cx + (p.x - (left + right) / 2) * scale,
                      cy - (p.y - (low + high) / 2) * scale};
    };

    if (!canvas.pixelSpace())
        return false;
    std::vector<double> floor;
    outline({pixel(x0, y0, 0), pixel(x1, y0, 0), pixel(x1, y1, 0), pixel(x0, y1, 0)}, floor);
    // The z axis stands at the leftmost corner of the floor, clear of the bars.
    double zx = x0, zy = y0;
    for (double x : {x0, x1})
        for (double y : {y0, y1})
            if (pixel(x, y, 0).x < pixel(zx, zy, 0).x)
                zx = x, zy = y;
    const std::vector<double> axis = {pixel(zx, zy, 0).x, pixel(zx, zy, 0).y, pixel(zx, zy, zTop).x,
                                      pixel(zx, zy, zTop).y};
    if (!canvas.segments(canvas.pen({0.6, 0.6, 0.6}), floor) ||
        !canvas.segments(canvas.pen({0, 0, 0}), axis))
        return false;

    // Far bars first, so nearer ones cover them.
    std::vector<const Bin*> order;
    for (const Bin& b : s.bins)
        order.push_back(&b);
    // Depth is compared at the bar centres, scaled to 0..1 as in pixel(), because nearness()
    // expects floor coordinates and not data units.
    std::sort(order.begin(), order.end(), [&](const Bin* a, const Bin* b) {
        const double na = project.nearness(((a->lower[0] + a->upper[0]) / 2 - x0) / (x1 - x0),
                                           ((a->lower[1] + a->upper[1]) / 2 - y0) / (y1 - y0));
        const double nb = project.nearness(((b->lower[0] + b->upper[0]) / 2 - x0) / (x1 - x0),
                                           ((b->lower[1] + b->upper[1]) / 2 - y0) / (y1 - y0));
        return na < nb;
    });
    const int32_t edge = canvas.pen(s.colour);
    const int32_t side = canvas.pen(mix(s.colour, 0.45)), top = canvas.pen(mix(s.colour, 0.7));
    for (const Bin* b : order) {
        const double z = std::max(0.0, b->value);
        const std::array<Point2, 4> base = {
            pixel(b->lower[0], b->lower[1], 0), pixel(b->upper[0], b->lower[1], 0),
            pixel(b->upper[0], b->upper[1], 0), pixel(b->lower[0], b->upper[1], 0)};
        // The corner order matches base, so corners i and i + 1 of both make one side face.
        const std::array<Point2, 4> roof = {
            pixel(b->lower[0], b->lower[1], z), pixel(b->upper[0], b->lower[1], z),
            pixel(b->upper[0], b->upper[1], z), pixel(b->lower[0], b->upper[1], z)};
        std::vector<double> sideSpans, topSpans, edges;
        for (int i = 0; i < 4; ++i) {
            const std::vector<Point2> face = {base[i], base[(i + 1) % 4], roof[(i + 1) % 4],
                                              roof[i]};
            fillSpans(face, sideSpans);
            outline(face, edges);
        }
        const std::vector<Point2> roofFace(roof.begin(), roof.end());
        fillSpans(roofFace, topSpans);
        outline(roofFace, edges);
        // The roof must follow the sides to cover the far ones, and the edges come last so that
        // this bar's fills do not hide them.
        if (!canvas.segments(side, sideSpans) || !canvas.segments(top, topSpans) ||
            !canvas.segments(edge, edges))
            return false;
    }
    // The floor's front edges named below them, kept inside the picture,
    // and the height of the z axis.
    const Point2 xMid = pixel((x0 + x1) / 2, y0, 0), yMid = pixel(x1, (y0 + y1) / 2, 0);
    const Point2 zEnd = pixel(zx, zy, zTop);
    const TextSize xSize = canvas.measure(font, xLabel, false);
    const TextSize ySize = canvas.measure(font, yLabel, false);
    // The label ends at xAt, so a text 60 pixels wide needs at least 62 to start 2 pixels inside
    // the surface.
    const double xAt = std::max(2.0 + xSize.width, std::min(xMid.x, yMid.x) - 4);
    const double yAt =
        std::min(double(canvas.width() - 2 - ySize.width), std::max(xMid.x, yMid.x) + 4);
    // The larger pixel y is the lower midpoint. The y label goes a further text height down, which
    // keeps the two on separate lines.
    const double below = std::max(xMid.y, yMid.y) + 6;
    canvas.text(font, xLabel, xAt, below + xSize.height, false, "RIGHT", "BOTTOM", {0, 0, 0});
    canvas.text(font, yLabel, yAt, below + 2 * ySize.height, false, "LEFT", "BOTTOM", {0, 0, 0});
    canvas.text(font, plot_core::tickText(zTop, zTop >= 100 ? 0 : 2), zEnd.x - 4, zEnd.y, false,
                "RIGHT", "CENTER", {0, 0, 0});
    return true;
}

} // namespace kelo_plot
