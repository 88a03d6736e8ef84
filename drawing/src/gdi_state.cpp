/*
 * Keeps the one drawing state of the process and uses it to turn model coordinates into device
 * pixels and fractions into colours. Values pass through ModelValues first, which takes logarithms
 * for a logarithmic axis; scale and offset follow, then the clamp. The transform is read at each
 * call, so it must be set before values are converted.
 */
#include "gdi_state.h"

#include <cmath>
#include <cstdio>

#include <keloapi.h>

namespace tormex {

GdiDrawingState& state() {
    static GdiDrawingState s;
    return s;
}

int deviceClamp(double v) {
    if (!(v > 0))
        return 0; // negative, zero and NaN
    if (v > kDeviceMax)
        return int(kDeviceMax);
    return int(v);
}

double deviceX(double modelX) {
    return state().offsetX + state().scaleX * modelX;
}

double deviceY(double modelY) {
    return state().offsetY + state().scaleY * modelY;
}

QPoint devicePoint(double modelX, double modelY) {
    return QPoint(deviceClamp(deviceX(modelX)), deviceClamp(deviceY(modelY)));
}

namespace {
int colourByte(double fraction) {
    const double scaled = std::trunc(fraction * 255.0);
    // Converting a double outside int64_t's range is undefined, so such values, infinities and NaN
    // stop here.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1e15)
        return 0;
    // 1.0 gives 255, but 1.5 gives 382 and wraps to 126.
    return int(int64_t(scaled) & 0xFF);
}
} // namespace

QColor fractionColour(double red, double green, double blue) {
    return QColor(colourByte(red), colourByte(green), colourByte(blue));
}

void logScaleValues(double* values, std::size_t count, std::size_t step, std::size_t start) {
    // Model bounds 3 and -1 give a floor of -4.
    const double floor = -std::fabs(state().modelTop - state().modelBottom);
    for (std::size_t i = start; i < count; i += step)
        values[i] = values[i] > 0 ? std::log10(values[i]) : floor;
}

ModelValues::ModelValues(const double* values, std::size_t count)
    : values_(values), count_(count) {}

void ModelValues::makeCopy() {
    // Both axes share one copy; copying again would discard the logarithms already taken for the
    // other axis.
    if (copy_.empty() && count_ > 0)
        copy_.assign(values_, values_ + count_);
}

void ModelValues::scaleX(std::size_t step, std::size_t start) {
    if (!state().logScaleX)
        return;
    makeCopy();
    logScaleValues(copy_.data(), copy_.size(), step, start);
}

void ModelValues::scaleY(std::size_t step, std::size_t start) {
    if (!state().logScaleY)
        return;
    makeCopy();
    logScaleValues(copy_.data(), copy_.size(), step, start);
}

int report(TormexHandle error, const char* text) {
    return keloObjectError(error, text);
}

int reportf(TormexHandle error, const char* format, int number) {
    char text[256];
    std::snprintf(text, sizeof text, format, number);
    return keloObjectError(error, text);
}

} // namespace tormex
