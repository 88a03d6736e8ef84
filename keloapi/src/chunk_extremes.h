// The largest and smallest value of one chunk of a plotted column, as a plain
// running comparison in double finds them: the first position of each extreme
// wins, NaN never counts, and -infinity (for the maximum) or +infinity (for
// the minimum) leaves the starting value of +-DBL_MAX at the chunk's start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keloapi {

struct ChunkExtremes {
    double maximum;
    double minimum;
    int32_t maxOffset; // from the chunk's first scan
    int32_t minOffset;
};

// `values` holds `length` scans of `stride` floats; the column is at values[k * stride].
ChunkExtremes chunkExtremes(const float* values, std::size_t stride, int32_t length);

} // namespace keloapi
