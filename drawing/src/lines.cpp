// Pens, polylines and filled markers.
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "gdi_state.h"
#include "polyline_runs.h"

using namespace tormex;

namespace {

constexpr double kBreakValue = 99999999999.9;
constexpr std::size_t kRunPoints = 16000;

bool isBreak(double x, double y) {
    return std::isnan(x) || std::isnan(y) || x == kBreakValue || y == kBreakValue;
}

Qt::PenStyle penStyle(std::string_view style, bool& known) {
    known = true;
    if (style == "SOLID")
        return Qt::SolidLine;
    if (style == "DASH")
        return Qt::DashLine;
    if (style == "DOT")
        return Qt::DotLine;
    if (style == "DASHDOT")
        return Qt::DashDotLine;
    if (style == "DASHDOTDOT")
        return Qt::DashDotDotLine;
    known = false;
    return Qt::NoPen;
}

struct DevicePoint {
    double x, y;
};

// Where lines may go, in device units: the device range, and inside it the
// surface's clip rectangle when one is set. Lines are cut to it here, not
// only by the painter, because a vector surface (SVG) keeps no clip of its
// own: a trace beyond user limits would run over the frame and the labels.
struct ClipWindow {
    double left = 0, top = 0, right = kDeviceMax, bottom = kDeviceMax;

    static ClipWindow current() {
        ClipWindow w;
        const gdi::SurfaceId dc = state().targetDc;
        if (gdi::hasClip(dc)) {
            // Pixels are whole: a point anywhere in the last column or row
            // of the clip still lands on it.
            const QRect c = gdi::clipRect(dc);
            w.left = std::max(w.left, double(c.left()));
            w.top = std::max(w.top, double(c.top()));
            w.right = std::min(w.right, double(c.right()) + 0.999);
            w.bottom = std::min(w.bottom, double(c.bottom()) + 0.999);
        }
        return w;
    }
    bool contains(const DevicePoint& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    bool empty() const { return !(left <= right && top <= bottom); }
};

// Liang-Barsky: the part of the segment a-b inside the window, in doubles,
// so a segment that leaves it keeps its direction instead of bending
// towards a clamped end. False when no part is inside.
bool clipSegment(DevicePoint& a, DevicePoint& b, const ClipWindow& w) {
    if (w.empty())
        return false;
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - w.left, w.right - a.x, a.y - w.top, w.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const DevicePoint start{a.x + t0 * dx, a.y + t0 * dy}, end{a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    b = end;
    return true;
}

QPoint toPixel(const DevicePoint& p) {
    return QPoint(deviceClamp(p.x), deviceClamp(p.y));
}

// Collects the points of one polyline and draws it in pieces of at most
// 16000 points that overlap by one point.
class RunWriter {
  public:
    RunWriter(QPainter& painter, std::size_t capacity) : painter_(painter) {
        points_.reserve(std::min(capacity, kRunPoints));
    }
    void add(const QPoint& p) {
        if (points_.size() == kRunPoints) {
            const QPoint last = points_.back();
            end();
            points_.push_back(last);
        }
        points_.push_back(p);
    }
    void end() {
        if (points_.size() >= 2) {
            painter_.drawPolyline(points_.data(), int(points_.size()));
            if (polylineObserver)
                polylineObserver(points_.data(), int(points_.size()));
        }
        points_.clear();
    }

  private:
    QPainter& painter_;
    std::vector<QPoint> points_;
};

// raw: the caller's values, where gaps (NaN) and burst separators are found:
// after log scaling a NaN would read as the floor and a separator as a
// point eleven decades up. v: the same values as the transform takes them.
void drawLineStrip(QPainter& painter, const double* raw, const double* v, std::size_t points,
                   const ClipWindow& window) {
    RunWriter run(painter, points);
    bool havePrevious = false;
    DevicePoint previous{0, 0};
    for (std::size_t i = 0; i < points; ++i) {
        DevicePoint current{deviceX(v[2 * i]), deviceY(v[2 * i + 1])};
        if (isBreak(raw[2 * i], raw[2 * i + 1]) || !std::isfinite(current.x) ||
            !std::isfinite(current.y)) {
            run.end();
            havePrevious = false;
            continue;
        }
        if (!havePrevious) {
            if (window.contains(current))
                run.add(toPixel(current));
        } else {
            DevicePoint a = previous, b = current;
            if (!clipSegment(a, b, window)) {
                run.end();
            } else {
                if (!window.contains(previous)) {
                    run.end();
                    run.add(toPixel(a));
                }
                run.add(toPixel(b));
                if (!window.contains(current))
                    run.end();
            }
        }
        previous = current;
        havePrevious = true;
    }
    run.end();
}

// Fills the box between two corners (right and bottom exclusive) with the
// painter's pen and brush colour, as GDI's Rectangle does with a one-pixel pen.
// A marker on the clip's edge is cut there, also on a vector surface.
void filledBox(QPainter& painter, int left, int top, int right, int bottom, bool ellipse) {
    const QRect box = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                            QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
    const gdi::SurfaceId dc = state().targetDc;
    const QRect shown = gdi::hasClip(dc) ? box & gdi::clipRect(dc) : box;
    if (shown.isEmpty())
        return;
    if (ellipse && shown == box)
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
    else if (ellipse) {
        painter.save();
        painter.setClipRect(shown, Qt::IntersectClip);
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        painter.restore();
    } else
        painter.fillRect(shown, painter.brush());
}

// Selects a solid pen and brush of one colour for the life of the object.
class MarkerColour {
  public:
    MarkerColour(QPainter& painter, const QColor& colour) : painter_(painter) {
        painter_.save();
        painter_.setPen(QPen(colour, 0));
        painter_.setBrush(colour);
    }
    ~MarkerColour() { painter_.restore(); }

  private:
    QPainter& painter_;
};

} // namespace

namespace tormex {
void (*polylineObserver)(const QPoint* points, int count) = nullptr;
}

extern "C" {

TORMEX_EXPORT int MSNewPen(TormexHandle error, int32_t* pen, const char* style, int32_t width,
                           double red, double green, double blue) {
    bool known = false;
    const Qt::PenStyle qtStyle = penStyle(style ? style : "", known);
    if (!known)
        return report(error, "In MSPolyLine. Pen style not recognized.");
    if (!pen)
        return report(error, "In MSPolyLine. CreatePen failed.");
    // Widths of 0 and 1 are GDI's one-pixel pen: Qt's cosmetic width 0.
    QPen qtPen(fractionColour(red, green, blue), width > 1 ? width : 0, qtStyle);
    *pen = gdi::createPen(state().targetDc, qtPen);
    if (!*pen)
        return report(error, "In MSPolyLine. CreatePen failed.");
    return 1;
}

TORMEX_EXPORT int MSPolyLine(TormexHandle error, const int32_t* pen, const char* type,
                             const double* values, uint32_t count) {
    ModelValues model(values, values ? count : 0);
    model.scaleX(2, 0);
    model.scaleY(2, 1);
    QPainter* painter = gdi::surfacePainter(state().targetDc);
    const QPen* qtPen = pen ? gdi::pen(*pen) : nullptr;
    if (!painter || !qtPen)
        return report(error, "In MSPolyLine. SelectObject failed.");
    const std::string_view kind = type ? type : "";
    if (kind != "LINE_STRIP" && kind != "LINES")
        return report(error, "In MSPolyLine. Type not recognized.");
    if (!values || count < 4 || count % (kind == "LINES" ? 4 : 2) != 0)
        return report(error, "In MSPolyLine. Invalid size.");
    painter->save();
    painter->setPen(*qtPen);
    const double* v = model.data();
    const ClipWindow window = ClipWindow::current();
    if (kind == "LINE_STRIP") {
        drawLineStrip(*painter, values, v, count / 2, window);
    } else {
        // One call for all segments: a plot's columns are thousands of them.
        std::vector<QLine> segments;
        segments.reserve(count / 4);
        // Separate segments know no gaps: an end at the break value is a
        // coordinate like any other. On a log axis it would be read eleven
        // decades up and a NaN as the floor, so there such segments are left out.
        const bool logAxis = state().logScaleX || state().logScaleY;
        for (uint32_t i = 0; i + 3 < count; i += 4) {
            if (logAxis &&
                (isBreak(values[i], values[i + 1]) || isBreak(values[i + 2], values[i + 3])))
                continue;
            DevicePoint a{deviceX(v[i]), deviceY(v[i + 1])},
                b{deviceX(v[i + 2]), deviceY(v[i + 3])};
            if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) &&
                std::isfinite(b.y) && clipSegment(a, b, window))
                segments.emplace_back(toPixel(a), toPixel(b));
        }
        painter->drawLines(segments.data(), int(segments.size()));
    }
    painter->restore();
    return 1;
}

TORMEX_EXPORT int MSPolyPoints(TormexHandle error, const double* values, uint32_t count,
                               int32_t markerSize, double red, double green, double blue) {
    // An odd last value is no point: only whole pairs are read.
    const uint32_t used = values ? count - count % 2 : 0;
    ModelValues model(values, used);
    model.scaleX(2, 0);
    model.scaleY(2, 1);
    QPainter* painter = gdi::surfacePainter(state().targetDc);
    if (!painter)
        return report(error, "In MSPolyPoints. SelectObject failed.");
    MarkerColour colour(*painter, fractionColour(red, green, blue));
    const int half = markerSize / 2;
    const double* v = model.data();
    for (uint32_t i = 0; i < used; i += 2) {
        const double x = deviceX(v[i]), y = deviceY(v[i + 1]);
        // A gap is no point, on a log axis as well.
        if (isBreak(values[i], values[i + 1]) || std::isnan(x) || std::isnan(y))
            continue;
        // Truncated toward zero in doubles, so huge values cannot overflow.
        const double X = std::trunc(std::clamp(x, -1e9, 1e9));
        const double Y = std::trunc(std::clamp(y, -1e9, 1e9));
        filledBox(*painter, deviceClamp(X - half), deviceClamp(Y + half), deviceClamp(X + half),
                  deviceClamp(Y - half), false);
    }
    return 1;
}

TORMEX_EXPORT int MSPolyPointsEx(TormexHandle error, const double* cells, uint32_t count) {
    constexpr uint32_t kCell = 9;
    // A short last record is not read.
    const uint32_t used = cells ? count - count % kCell : 0;
    ModelValues model(cells, used);
    model.scaleX(kCell, 0);
    model.scaleX(kCell, 1);
    model.scaleY(kCell, 2);
    model.scaleY(kCell, 3);
    QPainter* painter = gdi::surfacePainter(state().targetDc);
    if (!painter)
        return report(error, "In MSPolyPointsEx. SelectObject failed.");
    const double* v = model.data();
    for (uint32_t i = 0; i < used; i += kCell) {
        const double* c = v + i;
        const double dx0 = deviceX(c[0]), dx1 = deviceX(c[1]);
        const double dy0 = deviceY(c[2]), dy1 = deviceY(c[3]);
        const double d = std::min(dx1 - dx0, dy0 - dy1);
        const double r = d * c[4] * 0.5 + 1.5;
        const double cx = (dx0 + dx1) * 0.5, cy = (dy0 + dy1) * 0.5;
        if (c[8] != 1.0 && c[8] != 2.0)
            continue;
        MarkerColour colour(*painter, fractionColour(c[5], c[6], c[7]));
        filledBox(*painter, deviceClamp(cx - r), deviceClamp(cy - r), deviceClamp(cx + r),
                  deviceClamp(cy + r), c[8] == 1.0);
    }
    return 1;
}

} // extern "C"
