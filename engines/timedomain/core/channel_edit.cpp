/*
 * Edits a channel's samples block by block: editBlock asks classify which segment governs each
 * scan, then keeps, drops or replaces the sample, with interpolatedValue supplying points on a
 * line. Segments, ranges and neighbours are parallel lists, so entry s of each must describe the
 * same segment. Nothing is remembered between calls; scanBase alone places a block in the channel.
 */
#include "channel_edit.h"

#include <cfloat>

namespace timedomain {

// Must run before overlapErrors: left at 0 and 0, a whole-channel segment would not clash with one
// over 5 to 10; widened, it does.
void widenWholeChannel(EditSegment& segment) {
    if (segment.xLower == 0 && segment.xUpper == 0) {
        segment.xLower = -DBL_MAX;
        segment.xUpper = DBL_MAX;
    }
}

// Each pair is tested both ways round. Segments 0 to 10 and 5 to 15 give two messages: the first's
// xUpper (10) lies inside the second, then the second's xLower (5) inside the first.
std::vector<std::string> overlapErrors(const std::vector<EditSegment>& segments) {
    std::vector<std::string> errors;
    for (size_t i = 0; i < segments.size(); ++i)
        for (size_t j = 0; j < segments.size(); ++j) {
            if (i == j)
                continue;
            const EditSegment& a = segments[i];
            const EditSegment& b = segments[j];
            if (a.xLower > b.xLower && a.xLower < b.xUpper)
                errors.emplace_back("xLower overlaps with another region");
            if (a.xUpper > b.xLower && a.xUpper < b.xUpper)
                errors.emplace_back("xUpper overlaps with another region");
        }
    return errors;
}

Classification classify(int32_t scan, const std::vector<EditSegment>& segments,
                        const std::vector<ScanRange>& ranges) {
    for (size_t s = 0; s < segments.size(); ++s) {
        if (scan < ranges[s].first || scan > ranges[s].last)
            continue;
        const std::string& op = segments[s].operation;
        const auto index = static_cast<int32_t>(s);
        if (op == "DELETE")
            return {EditCode::Delete, index};
        if (op == "POKE")
            return {EditCode::Poke, index};
        if (op == "INTERPOLATE")
            return {EditCode::Interpolate, index};
        if (op == "SCALEOFFSET")
            return {EditCode::ScaleOffset, index};
        // Past its first scan an INSERT range falls through, so a later segment may still claim
        // those scans.
        if (op == "INSERT" && scan == ranges[s].first)
            return {EditCode::Insert, index};
    }
    return {};
}

std::optional<double> interpolatedValue(int32_t scan, const ScanRange& range,
                                        const Neighbours& neighbours) {
    if (neighbours.before && neighbours.after) {
        const double b = *neighbours.before;
        const double a = *neighbours.after;
        // Counts the intervals between the two neighbours; double arithmetic avoids integer
        // overflow. For scans 10 to 12 between 0 and 4 there are 4 steps, giving 1, 2 and 3.
        const double steps = static_cast<double>(range.last) - range.first + 2;
        return b + (static_cast<double>(scan) - range.first + 1) * (a - b) / steps;
    }
    if (neighbours.before)
        return neighbours.before;
    return neighbours.after;
}

EditedBlock editBlock(const float* values, int32_t count, int32_t scanBase,
                      const std::vector<EditSegment>& segments,
                      const std::vector<ScanRange>& ranges,
                      const std::vector<Neighbours>& neighbours) {
    EditedBlock block;
    block.values.reserve(count);
    for (int32_t j = 0; j < count; ++j) {
        const int32_t scan = scanBase + j;
        const float x = values[j];
        const Classification c = classify(scan, segments, ranges);
        switch (c.code) {
        case EditCode::Keep:
            block.values.push_back(x);
            break;
        case EditCode::Delete:
            break;
        case EditCode::Poke:
            block.values.push_back(static_cast<float>(segments[c.segment].offset));
            break;
        case EditCode::ScaleOffset:
            block.values.push_back(
                static_cast<float>(x * segments[c.segment].scale + segments[c.segment].offset));
            break;
        case EditCode::Interpolate: {
            std::optional<double> v =
                interpolatedValue(scan, ranges[c.segment], neighbours[c.segment]);
            block.values.push_back(v ? static_cast<float>(*v) : x);
            break;
        }
        case EditCode::Insert:
            // An index into the output, not the input: with two of five earlier samples deleted it
            // is 3.
            block.insertAt = static_cast<int32_t>(block.values.size());
            block.values.push_back(x);
            break;
        }
    }
    return block;
}

} // namespace timedomain
