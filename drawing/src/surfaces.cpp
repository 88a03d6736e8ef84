// Target surface, transform and clip; memory bitmaps and metafiles.
#include <QBrush>
#include <QPainter>

#include <cmath>

#include "gdi_state.h"

using namespace tormex;

namespace {

// Prepares what the drawing calls draw on and how model values become pixels. MSEnable stores the
// target surface in the shared state(), and MSSetXForm and MSDisable act on that stored target, so
// MSEnable comes first. MSSetXForm leaves a scale and an offset per axis in the same state, along
// with the log flags that tell later calls to take logarithms before applying them. Bitmaps and
// metafiles are created apart from this: their ids are returned to the caller and become the
// target when passed to MSEnable.
constexpr int kErrorNotEnoughMemory = 8; // the Win32 code these failures carry
constexpr int kBitmapSideLimit = 32768;

// Base-10 logarithms of both bounds of an axis, which must be positive.
bool logBounds(double& a, double& b) {
    // Written as a negated test so that NaN is refused along with zero and negative bounds.
    if (!(a > 0 && b > 0))
        return false;
    a = std::log10(a);
    b = std::log10(b);
    return true;
}

} // namespace

extern "C" {

TORMEX_EXPORT int MSEnable(TormexHandle error, int32_t deviceContext) {
    GdiDrawingState& s = state();
    s.targetDc = deviceContext;
    // The brush is made once and kept in the state, so later calls with another target reuse it.
    if (!s.whiteBrush) {
        s.whiteBrush = gdi::createBrush(0, QBrush(Qt::white));
        if (!s.whiteBrush)
            return report(error, "In MSEnable. CreateSolidBrush failed.");
    }
    return 1;
}

// The argument is ignored: the clip is cleared on the target stored by MSEnable, and that target
// stays selected.
TORMEX_EXPORT int MSDisable(int32_t) {
    gdi::clearClip(state().targetDc);
    return 1;
}

// Fits device = offset + scale * model through both ends of each axis. With device 100 to 500 and
// LOG10 bounds 1 to 100, the bounds become 0 and 2, scaleX is -400 / -2 = 200 and offsetX is 100,
// so the value 10 (logarithm 1) lands on pixel 300.
TORMEX_EXPORT int MSSetXForm(TormexHandle error, int32_t clip, const char* xScaleType,
                             const char* yScaleType, int32_t deviceLeft, int32_t deviceRight,
                             int32_t deviceTop, int32_t deviceBottom, double modelLeft,
                             double modelRight, double modelTop, double modelBottom) {
    GdiDrawingState& s = state();
    s.logScaleX = xScaleType && std::string_view(xScaleType) == "LOG10";
    if (s.logScaleX && !logBounds(modelLeft, modelRight))
        return report(error,
                      "In MSSetXForm. ModelLeft and ModelRight must be positive for log scale.");
    s.logScaleY = yScaleType && std::string_view(yScaleType) == "LOG10";
    if (s.logScaleY && !logBounds(modelTop, modelBottom))
        return report(error,
                      "In MSSetXForm. ModelTop and ModelBottom must be positive for log scale.");
    // Equal or non-finite bounds would make every scale infinite or NaN.
    if (!(modelLeft != modelRight) || !std::isfinite(modelLeft) || !std::isfinite(modelRight))
        return report(error, "In MSSetXForm. ModelLeft and ModelRight must differ.");
    // Tested after the logarithms, because these are the numbers the division below uses. NaN
    // differs from itself and passes the first test, so isfinite has to catch it.
    if (!(modelTop != modelBottom) || !std::isfinite(modelTop) || !std::isfinite(modelBottom))
        return report(error, "In MSSetXForm. ModelTop and ModelBottom must differ.");

    s.scaleX = double(deviceLeft - deviceRight) / (modelLeft - modelRight);
    // A model top above the model bottom gives a negative scale, which turns the axis upright:
    // device 50 to 450 for model 10 to 0 gives -40 and an offset of 450.
    s.scaleY = double(deviceTop - deviceBottom) / (modelTop - modelBottom);
    s.offsetX = deviceLeft - s.scaleX * modelLeft;
    s.offsetY = deviceTop - s.scaleY * modelTop;

    if (clip) {
        s.clipRegion = QRect(QPoint(deviceLeft, deviceTop), QPoint(deviceRight, deviceBottom))
                           .normalized()
                           .adjusted(0, 0, -1, -1); // right and bottom are exclusive
        if (!gdi::setClip(s.targetDc, *s.clipRegion))
            return report(error, "In MSSetXForm. SelectClipRgn failed.");
    } else if (!gdi::clearClip(s.targetDc)) {
        return report(error, "In MSSetXForm. SelectClipRgn failed.");
    }
    // On a log axis these are the logarithms, not the caller's bounds.
    s.modelTop = modelTop;
    s.modelBottom = modelBottom;
    return 1;
}

// The size comes from the inches when both are non-zero, and the resulting pixels are written
// back; otherwise the caller's pixel counts are used.
TORMEX_EXPORT int32_t MSCreateBitmapDC(TormexHandle error, double* widthInches,
                                       double* heightInches, int32_t* widthPixels,
                                       int32_t* heightPixels) {
    if (!widthInches || !heightInches || !widthPixels || !heightPixels)
        return reportf(error, "CreateCompatibleDC failed error code %d\n", 87);
    const int dpi = 96; // the screen's pixels per inch
    int32_t width = *widthPixels, height = *heightPixels;
    if (*widthInches != 0 && *heightInches != 0) {
        const double w = std::trunc(dpi * *widthInches), h = std::trunc(dpi * *heightInches);
        // Compared while still doubles, so a huge or NaN size is refused before the conversion to
        // int32_t.
        if (!(w >= 1 && w <= kBitmapSideLimit && h >= 1 && h <= kBitmapSideLimit))
            return reportf(error, "CreateCompatibleBitmap failed error code %d\n",
                           kErrorNotEnoughMemory);
        width = int32_t(w);
        height = int32_t(h);
        *widthPixels = width;
        *heightPixels = height;
    }
    if (width < 1 || height < 1 || width > kBitmapSideLimit || height > kBitmapSideLimit)
        return reportf(error, "CreateCompatibleBitmap failed error code %d\n",
                       kErrorNotEnoughMemory);
    const gdi::SurfaceId id = gdi::createImageSurface(width, height, 32, dpi);
    if (!id)
        return reportf(error, "CreateCompatibleBitmap failed error code %d\n",
                       kErrorNotEnoughMemory);
    return id;
}

// Width and height come in as inches and go out as pixels. The surface gets rounded sizes, the
// caller the unrounded product: 7.3 inches makes a surface 701 wide and returns 700.8. On failure
// both are left as they were.
TORMEX_EXPORT int32_t MSCreateMetaFileDC(int32_t, const char* fileName, double* width,
                                         double* height) {
    if (!fileName || !width || !height)
        return 0;
    const int dpi = 96; // the screen as reference device
    const double w = *width * dpi, h = *height * dpi;
    if (!(w >= 1 && w <= kBitmapSideLimit && h >= 1 && h <= kBitmapSideLimit))
        return 0;
    const gdi::SurfaceId id =
        gdi::createSvgSurface(fileName, int(std::lround(w)), int(std::lround(h)), dpi);
    if (!id)
        return 0;
    *width = w;
    *height = h;
    return id;
}

TORMEX_EXPORT int MSSaveMetaFile(TormexHandle error, int32_t deviceContext) {
    if (!gdi::surfaceExists(deviceContext) ||
        gdi::surfaceKind(deviceContext) != gdi::SurfaceKind::Svg)
        return 0;
    // The order matters: finishing produces the result, the failure text is read while the surface
    // still exists, and then the surface is deleted whether or not the write succeeded.
    const bool written = gdi::finishSurface(deviceContext);
    // A file that could not be written says why, where a caller gave the
    // object to tell it on (a surface whose drawing failed has said so).
    if (const std::string failure = gdi::surfaceWriteFailure(deviceContext);
        !written && error && !failure.empty())
        report(error, failure.c_str());
    gdi::deleteSurface(deviceContext);
    return written ? 1 : 0;
}

} // extern "C"
