/*
 * Converts between pixels of a plot area and data coordinates, with a linear or base-10
 * logarithmic scale on either axis. The interpolation runs in linear space: limits of a log axis
 * are replaced by their logarithms first, and data results are raised to powers of ten at the end.
 * Mappable states what the conversions require but do not test themselves, so callers ask it
 * first.
 */
#include "plots/zoom_mapping.h"

#include <cmath>

#include "vbrt/conversions.h"

namespace plots {

namespace {

// The match is exact; other texts count as linear.
bool isLog(const std::string& t) {
    return t == "LOG10";
}
double Log10Of(double v) {
    return std::log(v) / std::log(10.0);
}
double TenToThe(double v) {
    return std::exp(std::log(10.0) * v);
}

struct Scale {
    ZoomRecord L;
    double kx, ky;
};

// kx and ky are data units per pixel, or decades per pixel on a log axis. Limits 0 and 100 over
// 200 pixels give 0.5. The area must have a width and a height, since both are divisors.
Scale scaleOf(const PixelRect& a, const ZoomRecord& r) {
    Scale s{ToLinear(r), 0, 0};
    s.kx = (s.L.XUpper - s.L.XLower) / double(a.right - a.left);
    s.ky = (s.L.YUpper - s.L.YLower) / double(a.bottom - a.top);
    return s;
}

// Ties go to the even pixel: 2.5 becomes 2 and 3.5 becomes 4.
int32_t nearest(double v) {
    return int32_t(vb::roundHalfEven(v));
}

} // namespace

ZoomRecord ToLinear(const ZoomRecord& r) {
    ZoomRecord q = r;
    if (isLog(r.XTransformation)) {
        q.XLower = Log10Of(r.XLower);
        q.XUpper = Log10Of(r.XUpper);
    }
    if (isLog(r.YTransformation)) {
        q.YUpper = Log10Of(r.YUpper);
        q.YLower = Log10Of(r.YLower);
    }
    return q;
}

ZoomRecord FromLinear(const ZoomRecord& r) {
    ZoomRecord q = r;
    if (isLog(r.XTransformation)) {
        q.XLower = TenToThe(r.XLower);
        q.XUpper = TenToThe(r.XUpper);
    }
    if (isLog(r.YTransformation)) {
        q.YUpper = TenToThe(r.YUpper);
        q.YLower = TenToThe(r.YLower);
    }
    return q;
}

// Written as "not greater than zero" so that a NaN limit is refused along with zero and negative
// ones, which have no logarithm.
bool Mappable(const PixelRect& a, const ZoomRecord& r) {
    if (a.right == a.left || a.bottom == a.top)
        return false;
    if (isLog(r.XTransformation) && (!(r.XLower > 0) || !(r.XUpper > 0)))
        return false;
    if (isLog(r.YTransformation) && (!(r.YLower > 0) || !(r.YUpper > 0)))
        return false;
    return true;
}

double PixelToDataX(int32_t px, const PixelRect& a, const ZoomRecord& r) {
    const Scale s = scaleOf(a, r);
    const double v = s.L.XLower + double(px - a.left) * s.kx;
    return isLog(r.XTransformation) ? TenToThe(v) : v;
}

// Pixel rows grow downwards while Y grows upwards, so the top edge is YUpper. With top 10, YUpper
// 100 and ky 0.5, row 30 gives 100 + (10 - 30) * 0.5 = 90.
double PixelToDataY(int32_t py, const PixelRect& a, const ZoomRecord& r) {
    const Scale s = scaleOf(a, r);
    const double v = s.L.YUpper + double(a.top - py) * s.ky;
    return isLog(r.YTransformation) ? TenToThe(v) : v;
}

ZoomRecord PixelRectToData(const PixelRect& p, const PixelRect& a, const ZoomRecord& r) {
    const Scale s = scaleOf(a, r);
    ZoomRecord q;
    q.XLower = s.L.XLower + double(p.left - a.left) * s.kx;
    q.XUpper = s.L.XLower + double(p.right - a.left) * s.kx;
    q.YUpper = s.L.YUpper - double(p.top - a.top) * s.ky;
    q.YLower = s.L.YUpper - double(p.bottom - a.top) * s.ky;
    // FromLinear decides by these two fields which axes to raise to powers of ten, so they are
    // copied before it is called.
    q.XTransformation = r.XTransformation;
    q.YTransformation = r.YTransformation;
    return FromLinear(q);
}

PixelRect DataRectToPixel(const ZoomRecord& d, const PixelRect& a, const ZoomRecord& r) {
    const Scale s = scaleOf(a, r);
    const ZoomRecord D = ToLinear(d);
    PixelRect p;
    p.left = nearest(a.left + (D.XLower - s.L.XLower) / s.kx);
    p.right = nearest(a.left + (D.XUpper - s.L.XLower) / s.kx);
    p.top = nearest(a.top - (D.YUpper - s.L.YUpper) / s.ky);
    p.bottom = nearest(a.top - (D.YLower - s.L.YUpper) / s.ky);
    return p;
}

} // namespace plots
