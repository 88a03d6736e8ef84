// Region edits of a time history: the segments, their checks, which edit
// applies to a scan, and the edit of one block of samples.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace timedomain {

enum class EditCode : int32_t {
    Keep = 1,
    Delete = 2,
    Poke = 3,
    ScaleOffset = 4,
    Interpolate = 5,
    Insert = 6,
};

struct EditSegment {
    std::string operation; // "DELETE", "POKE", "SCALEOFFSET", "INTERPOLATE", "INSERT"
    double xLower = 0;     // in the channel's x units; both 0 = the whole channel
    double xUpper = 0;
    double scale = 0;
    double offset = 0;
};

// The segment as scans of the channel being edited; an empty range (first >
// last) matches no scan.
struct ScanRange {
    int32_t first = INT32_MAX;
    int32_t last = INT32_MIN;
};

// The samples just outside a segment that its straight line runs between.
struct Neighbours {
    std::optional<double> before; // sample first - 1
    std::optional<double> after;  // sample last + 1
};

// Both bounds 0 mean the whole channel: the widest finite bounds.
void widenWholeChannel(EditSegment& segment);

// "xLower overlaps with another region" / "xUpper overlaps with another
// region", once per offending ordered pair, in the order found. Segments that
// only share a bound pass.
std::vector<std::string> overlapErrors(const std::vector<EditSegment>& segments);

struct Classification {
    EditCode code = EditCode::Keep;
    int32_t segment = -1;
};

// The first segment whose range holds the scan decides; an INSERT segment
// decides only at its first scan, and an unknown operation never decides.
Classification classify(int32_t scan, const std::vector<EditSegment>& segments,
                        const std::vector<ScanRange>& ranges);

// The value at scan on the line from the sample before the range to the one
// after it. With one neighbour only (a range at either end of the channel)
// that neighbour's value; with none, nullopt (the sample stays).
std::optional<double> interpolatedValue(int32_t scan, const ScanRange& range,
                                        const Neighbours& neighbours);

struct EditedBlock {
    std::vector<float> values;
    // Where the clipboard data go, as an index into values; -1 for none. The
    // sample at the insertion scan follows them.
    int32_t insertAt = -1;
};

// Edits one block whose first sample is scan scanBase; neighbours per segment.
EditedBlock editBlock(const float* values, int32_t count, int32_t scanBase,
                      const std::vector<EditSegment>& segments,
                      const std::vector<ScanRange>& ranges,
                      const std::vector<Neighbours>& neighbours);

} // namespace timedomain
