// The process-wide GDI drawing state every MS export shares: target surface,
// world-to-device transform with optional base-10 logarithmic axes, and clip.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

#include "gdi/gdi.h"
#include "tormex.h"

namespace tormex {

struct GdiDrawingState {
    gdi::SurfaceId targetDc = 0;
    gdi::ObjectId whiteBrush = 0;
    std::optional<QRect> clipRegion;
    double scaleX = 0, offsetX = 0;
    double scaleY = 0, offsetY = 0;
    bool logScaleX = false, logScaleY = false;
    double modelTop = 0, modelBottom = 0;
};

GdiDrawingState& state();

// Device coordinates stay in 0..16383; the limit is taken in doubles, so NaN
// and huge values never reach an integer conversion (NaN becomes 0).
int deviceClamp(double v);
inline constexpr double kDeviceMax = 16383.0;
double deviceX(double modelX);
double deviceY(double modelY);
QPoint devicePoint(double modelX, double modelY);

// Three fractions to a colour: each times 255, truncated toward zero, low 8 bits kept.
QColor fractionColour(double red, double green, double blue);

// Rewrites values[start], values[start + step], ... (offsets below count) as
// base-10 logarithms; zero, negative and NaN values become the floor
// -|ModelTop - ModelBottom|.
void logScaleValues(double* values, std::size_t count, std::size_t step, std::size_t start);

// The caller's array, or a log-scaled private copy when an axis is logarithmic.
// xyPositions: pairs (step, start) for x values, then for y values.
class ModelValues {
  public:
    ModelValues(const double* values, std::size_t count);
    void scaleX(std::size_t step, std::size_t start);
    void scaleY(std::size_t step, std::size_t start);
    const double* data() const { return copy_.empty() ? values_ : copy_.data(); }

  private:
    void makeCopy();
    const double* values_;
    std::size_t count_;
    std::vector<double> copy_;
};

// Sends text to the error object; answers 0, the failure result of the exports.
int report(TormexHandle error, const char* text);
int reportf(TormexHandle error, const char* format, int number);

} // namespace tormex
