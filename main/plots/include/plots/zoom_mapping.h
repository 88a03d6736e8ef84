// Pixels of a plot area to data values and back, on linear and LOG10 axes.
// A LOG10 axis is mapped linearly in the logarithm of its values.
#pragma once

#include <cstdint>
#include <string>

namespace plots {

// The limits of one axis at one zoom level.
struct ZoomRecord {
    double XLower = 0, YUpper = 0, XUpper = 0, YLower = 0;
    std::string XTransformation, YTransformation;
};

// (left, top, right, bottom) in pixels; right and bottom exclusive when inverted.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

ZoomRecord ToLinear(const ZoomRecord& r);
ZoomRecord FromLinear(const ZoomRecord& r);

// False when the area has no width or height, or a LOG10 axis has a limit
// of 0 or below: no pixel maps to a value then.
bool Mappable(const PixelRect& area, const ZoomRecord& reference);

double PixelToDataX(int32_t px, const PixelRect& area, const ZoomRecord& reference);
double PixelToDataY(int32_t py, const PixelRect& area, const ZoomRecord& reference);
// The data rectangle of a pixel rectangle, with the reference's transformations.
ZoomRecord PixelRectToData(const PixelRect& p, const PixelRect& area, const ZoomRecord& reference);
// The pixel rectangle of a data rectangle; d converts by its own transformations.
PixelRect DataRectToPixel(const ZoomRecord& d, const PixelRect& area, const ZoomRecord& reference);

} // namespace plots
