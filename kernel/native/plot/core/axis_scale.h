// Axis arithmetic with no drawing and no kernel: where the ticks of an axis
// go and how their numbers are written.
#pragma once

#include <string>
#include <vector>

namespace plot_core {

struct AxisRange {
    double lower = 0;
    double upper = 1;
    bool log10 = false;
};

struct TickSettings {
    bool autoDivisions = true;
    int divisions = 5; // used when not automatic: equal divisions of the range
    bool autoDecimals = true;
    int decimals = 2; // used when not automatic
};

struct Ticks {
    std::vector<double> values; // in data units, ascending, inside the range
    int decimals = 0;
    // One notation for every number of the axis: exponent form when any of
    // them is too large or small for plain digits.
    bool exponent = false;
    // Automatic decimals of a log axis: each decade number with the digits
    // it needs (0.01, 0.1, 1, 10), not all with the smallest one's.
    bool decimalsPerValue = false;
};

// A range that can be drawn: finite, lower below upper, positive for log10.
// A flat or reversed range is widened around its value.
AxisRange drawableRange(AxisRange range);

// Linear: steps of 1, 2 or 5 times a power of ten giving about `divisions`
// divisions (automatic), or exactly `divisions` equal divisions. Log10: the
// decades, with 2 and 5 between them when the range spans few decades.
Ticks axisTicks(const AxisRange& range, const TickSettings& settings);

// The number in fixed notation with the given decimals, '.' as separator
// whatever the locale; very large or small magnitudes in exponent form.
std::string tickText(double value, int decimals);
// A number of the axis, in the notation the axis chose for all of them.
std::string tickText(double value, const Ticks& ticks);

} // namespace plot_core
