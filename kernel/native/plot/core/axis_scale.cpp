/*
 * Turns the range of an axis into tick positions and the text beside them. axisTicks first repairs
 * the range with drawableRange, so that the logarithms and divisions after it work on bounds in
 * order with some width between them. Notation and decimals are settled once for the whole axis
 * and travel in the Ticks, which tickText needs to write the numbers alike.
 */
#include "axis_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plot_core {

namespace {

// Bounds the log and automatic loops. Equal divisions stop at 199, as they have one tick more than
// divisions.
constexpr int kMaxTicks = 200;

// Too large or small a magnitude for plain digits.
bool needsExponent(double value) {
    // Zero is left out, as it lies below 1e-6 and would otherwise turn into exponent form.
    const double magnitude = std::fabs(value);
    return magnitude != 0 && (magnitude >= 1e9 || magnitude < 1e-6);
}

// Needs a span above zero for the logarithm. A span of 100 in 5 divisions gives raw 20, magnitude
// 10 and normal 2, so the step is 20; a span of 37 gives 7.4, which rounds up to 10.
double niceStep(double span, int divisions) {
    const double raw = span / std::max(1, divisions);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    const double nice = normal < 1.5 ? 1 : normal < 3 ? 2 : normal < 7 ? 5 : 10;
    return nice * magnitude;
}

// Decimals that show a step exactly (up to 10).
int decimalsFor(double step) {
    // Tries 0, 1, 2 and more decimals until the scaled step is whole: 0.25 becomes 2.5, then 25,
    // so it needs 2. The tolerance absorbs the binary rounding of steps such as 0.1.
    for (int d = 0; d < 10; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return 10;
}

} // namespace

AxisRange drawableRange(AxisRange r) {
    if (!std::isfinite(r.lower) || !std::isfinite(r.upper)) {
        r.lower = 0;
        r.upper = 1;
    }
    // Swapped before the log repair, which relies on upper being the larger bound.
    if (r.lower > r.upper)
        std::swap(r.lower, r.upper);
    if (r.log10) {
        if (!(r.upper > 0))
            r.upper = 1;
        // A log range of -5 to 100 becomes 0.1 to 100, three decades below the upper bound.
        if (!(r.lower > 0))
            r.lower = r.upper / 1000;
        if (r.lower == r.upper) {
            r.lower /= 10;
            r.upper *= 10;
        }
        return r;
    }
    if (r.lower == r.upper) {
        // A flat range at 50 becomes 45 to 55. At zero a tenth of the value would add nothing, so
        // it becomes -1 to 1.
        const double pad = r.lower == 0 ? 1 : std::fabs(r.lower) * 0.1;
        r.lower -= pad;
        r.upper += pad;
    }
    return r;
}

Ticks axisTicks(const AxisRange& range, const TickSettings& settings) {
    const AxisRange r = drawableRange(range);
    Ticks ticks;
    if (r.log10) {
        const double low = std::log10(r.lower), high = std::log10(r.upper);
        // 1 to 100 spans 2 decades and gets 1, 2, 5, 10, 20, 50 and 100; 1 to 1000 spans 3 and
        // gets the decades alone.
        const bool fewDecades = high - low < 2.5;
        for (int e = int(std::floor(low)); e <= int(std::ceil(high)); ++e) {
            for (double m : {1.0, 2.0, 5.0}) {
                if (m != 1.0 && !fewDecades)
                    continue;
                const double v = m * std::pow(10.0, e);
                // The loop covers whole decades, so ticks outside a partial one are dropped here.
                // The small margin keeps a tick that sits on a bound but was rounded just past it.
                if (v >= r.lower * (1 - 1e-9) && v <= r.upper * (1 + 1e-9) &&
                    int(ticks.values.size()) < kMaxTicks)
                    ticks.values.push_back(v);
            }
        }
        ticks.decimals = low < 0 ? std::min(10, int(std::ceil(-low))) : 0;
        // Beyond a few decades of plain digits, every decade in exponent form.
        ticks.exponent = r.lower < 1e-4 || r.upper >= 1e6;
        ticks.decimalsPerValue = settings.autoDecimals;
    } else if (settings.autoDivisions) {
        const double step =
            niceStep(r.upper - r.lower, settings.divisions > 0 ? settings.divisions : 5);
        // The first multiple of step inside the range: from 13 with step 5 it is 15. The 1e-9
        // keeps a lower bound that is itself a multiple from being skipped through rounding.
        const double first = std::ceil(r.lower / step - 1e-9) * step;
        for (int i = 0; i < kMaxTicks; ++i) {
            // Multiplied from the first tick instead of added up, so rounding errors do not grow
            // along the axis.
            double v = first + i * step;
            if (v > r.upper + step * 1e-9)
                break;
            if (std::fabs(v) < step * 1e-9)
                v = 0; // no "-0.00"
            ticks.values.push_back(v);
        }
        ticks.decimals = decimalsFor(step);
    } else {
        const int divisions = std::clamp(settings.divisions, 1, kMaxTicks - 1);
        const double step = (r.upper - r.lower) / divisions;
        for (int i = 0; i <= divisions; ++i)
            ticks.values.push_back(r.lower + i * step);
        // A step such as 1/3 has no exact decimals and would ask for 10, so equal divisions stop
        // at 6.
        ticks.decimals = std::min(decimalsFor(step), 6);
    }
    if (!settings.autoDecimals)
        ticks.decimals = std::clamp(settings.decimals, 0, 15);
    // A log axis has already chosen its notation from its bounds. On a linear axis a single value
    // that needs an exponent switches them all.
    if (!r.log10)
        ticks.exponent = std::any_of(ticks.values.begin(), ticks.values.end(), needsExponent);
    return ticks;
}

namespace {

enum class Notation { Fixed, Exponent, ShortestExponent };

std::string formatted(double value, Notation notation, int decimals) {
    // A value under 1e9 with 15 decimals takes at most 26 characters. to_chars writes no
    // terminating zero, so the string is built up to result.ptr.
    char text[64];
    std::to_chars_result result;
    if (notation == Notation::ShortestExponent)
        result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    else if (notation == Notation::Exponent)
        result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 3);
    else
        result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                               std::clamp(decimals, 0, 15));
    std::string out(text, result.ptr);
    // "-0.00" loses its sign, while "-0.05" keeps it because of the 5.
    if (out.rfind("-0", 0) == 0 && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1); // a value that rounds to zero has no sign
    return out;
}

} // namespace

std::string tickText(double value, int decimals) {
    return formatted(value, needsExponent(value) ? Notation::Exponent : Notation::Fixed, decimals);
}

std::string tickText(double value, const Ticks& ticks) {
    if (ticks.decimalsPerValue) {
        // A decade number m * 10^e as 1e-05 or with the -e decimals it needs.
        if (ticks.exponent)
            return formatted(value, Notation::ShortestExponent, 0);
        // 0.02 gives 1.7, rounded up to 2 decimals; 20 gives a negative count, which becomes 0.
        // The 1e-9 keeps 0.001 at 3 when its logarithm comes out slightly off.
        const int decimals = value > 0 ? int(std::ceil(-std::log10(value) - 1e-9)) : 0;
        return formatted(value, Notation::Fixed, std::max(0, decimals));
    }
    return formatted(value, ticks.exponent ? Notation::Exponent : Notation::Fixed, ticks.decimals);
}

} // namespace plot_core
