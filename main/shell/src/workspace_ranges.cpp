#include "shell/workspace_ranges.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "vbrt/conversions.h"

namespace shell {

namespace {

using namespace objects::modKELOapi;

constexpr double kLongMin = std::numeric_limits<int32_t>::min();
constexpr double kLongMax = std::numeric_limits<int32_t>::max();
constexpr double kIntMin = std::numeric_limits<int16_t>::min();
constexpr double kIntMax = std::numeric_limits<int16_t>::max();

struct Range {
    const char* object; // "" for the workspace itself, else its object property
    const char* property;
    bool list;
    double min, max;
    // What an element of a list goes back to; a single value takes the
    // default its class declares.
    double listDefault = 0;
};

// What the program's windows and settings take each number as: 32-bit
// twips and milliseconds, 16-bit print settings and table sizes. A column
// width of 0 is the column's default width.
const Range kRanges[] = {
    {"", "ChanListPosition", true, kLongMin, kLongMax},
    {"", "CopyAsPosition", true, kLongMin, kLongMax},
    {"", "MaxSubPlots", false, kLongMin, kLongMax},
    {"", "TableRows", false, kIntMin, kIntMax},
    {"", "TableCols", false, kIntMin, kIntMax},
    {"", "PrintOrientation", false, kIntMin, kIntMax},
    {"", "PaperSize", false, kIntMin, kIntMax},
    {"", "PaperBins", false, kIntMin, kIntMax},
    {"ChannelsList", "ColumnWidths", true, 0, kLongMax},
    {"OutputChannelsList", "ColumnWidths", true, 0, kLongMax},
    {"TestControl", "Timeout", false, 0, kLongMax},
    {"TestControl", "TCNPosition", true, kLongMin, kLongMax},
    {"TestControl", "ColumnWidths1", true, 0, kLongMax},
    {"TestControl", "ColumnWidths2", true, 0, kLongMax},
    {"TestControl", "ColumnWidths3", true, 0, kLongMax},
    {"TestControl", "ColumnWidths4", true, 0, kLongMax},
    {"TestControl", "ColumnWidths5", true, 0, kLongMax},
};

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The value at `index` when it is a number outside [min, max] or not finite.
bool outOfRange(KeloHandle h, const Range& r, int32_t index, double& value) {
    const vb::Variant v = GetPropDouble(h, r.property, "", index, 0.0);
    if (vb::isNoValueMarker(v) || !vb::IsNumeric(v))
        return false;
    value = vb::CDbl(v);
    return !std::isfinite(value) || value < r.min || value > r.max;
}

} // namespace

std::vector<std::string> ResetNumbersOutOfRange(KeloHandle ws) {
    std::vector<std::string> notes;
    for (const Range& r : kRanges) {
        const KeloHandle h = *r.object ? GetPropObject(ws, r.object, "", -1, 0) : ws;
        if (h == 0 || !HasProperty(h, r.property))
            continue;
        const std::string where =
            (*r.object ? std::string(r.object) + ": " : std::string()) + r.property;
        const std::string takes = " is outside what it takes (" + number(r.min) + " to " +
                                  number(r.max) + "); its default is used";
        double value = 0;
        if (!r.list) {
            if (!outOfRange(h, r, -1, value))
                continue;
            const std::string fallback = GetPropString(h, r.property, "Default", -1, "0");
            SetPropDouble(h, r.property, "", -1, vb::Variant(vb::Val(fallback)));
            notes.push_back(where + ": " + number(value) + takes);
            continue;
        }
        const int32_t n = GetPropSize(h, r.property, "", -1);
        for (int32_t i = 0; i < n; ++i) {
            if (!outOfRange(h, r, i, value))
                continue;
            SetPropDouble(h, r.property, "", i, vb::Variant(r.listDefault));
            notes.push_back(where + " entry " + std::to_string(i + 1) + ": " + number(value) +
                            takes);
        }
    }
    return notes;
}

} // namespace shell
