#include "chunk_extremes.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>

namespace keloapi {

namespace {

using Lanes = float __attribute__((vector_size(16)));
constexpr int kLaneCount = 4;
// Values a block: the winning block is scanned a second time for the position,
// so it stays in the first-level cache.
constexpr int32_t kBlock = 2048;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Lanes load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// `v > hi ? v : hi` keeps hi for NaN, as the running comparison does.
void takeLarger(Lanes& hi, Lanes v) {
    hi = v > hi ? v : hi;
}
void takeSmaller(Lanes& lo, Lanes v) {
    lo = v < lo ? v : lo;
}

// The extremes of a block, ignoring NaN; which zero is returned is left open.
void blockExtremes(const float* p, int32_t n, float& largest, float& smallest) {
    Lanes hi[4], lo[4];
    for (int k = 0; k < 4; ++k) {
        hi[k] = Lanes{} - kInfinity;
        lo[k] = Lanes{} + kInfinity;
    }
    int32_t i = 0;
    for (; i + 4 * kLaneCount <= n; i += 4 * kLaneCount) {
        for (int k = 0; k < 4; ++k) {
            Lanes v = load(p + i + k * kLaneCount);
            takeLarger(hi[k], v);
            takeSmaller(lo[k], v);
        }
    }
    for (int k = 1; k < 4; ++k) {
        takeLarger(hi[0], hi[k]);
        takeSmaller(lo[0], lo[k]);
    }
    largest = -kInfinity;
    smallest = kInfinity;
    for (int j = 0; j < kLaneCount; ++j) {
        largest = hi[0][j] > largest ? hi[0][j] : largest;
        smallest = lo[0][j] < smallest ? lo[0][j] : smallest;
    }
    for (; i < n; ++i) {
        largest = p[i] > largest ? p[i] : largest;
        smallest = p[i] < smallest ? p[i] : smallest;
    }
}

int32_t firstEqual(const float* p, int32_t n, float value) {
    // Equality finds either zero for a zero: the first one is the one a running
    // comparison keeps, with its own sign.
    return int32_t(std::find(p, p + n, value) - p);
}

ChunkExtremes scanned(const float* values, std::size_t stride, int32_t length) {
    ChunkExtremes e{-DBL_MAX, DBL_MAX, 0, 0};
    for (int32_t i = 0; i < length; ++i) {
        double v = values[std::size_t(i) * stride];
        if (v > e.maximum) {
            e.maximum = v;
            e.maxOffset = i;
        }
        if (v < e.minimum) {
            e.minimum = v;
            e.minOffset = i;
        }
    }
    return e;
}

} // namespace

ChunkExtremes chunkExtremes(const float* values, std::size_t stride, int32_t length) {
    if (stride != 1)
        return scanned(values, stride, length);
    // Every float but -infinity compares above -DBL_MAX and every float but
    // +infinity below DBL_MAX, so the float extremes decide in the same way.
    float largest = -kInfinity, smallest = kInfinity;
    int32_t largestBlock = -1, smallestBlock = -1;
    for (int32_t first = 0; first < length; first += kBlock) {
        float hi, lo;
        blockExtremes(values + first, std::min(kBlock, length - first), hi, lo);
        // Strictly beyond: the earliest block holding the extreme wins.
        if (hi > largest) {
            largest = hi;
            largestBlock = first;
        }
        if (lo < smallest) {
            smallest = lo;
            smallestBlock = first;
        }
    }
    ChunkExtremes e{-DBL_MAX, DBL_MAX, 0, 0};
    if (largestBlock >= 0) {
        const float* block = values + largestBlock;
        e.maxOffset =
            largestBlock + firstEqual(block, std::min(kBlock, length - largestBlock), largest);
        e.maximum = values[e.maxOffset];
    }
    if (smallestBlock >= 0) {
        const float* block = values + smallestBlock;
        e.minOffset =
            smallestBlock + firstEqual(block, std::min(kBlock, length - smallestBlock), smallest);
        e.minimum = values[e.minOffset];
    }
    return e;
}

} // namespace keloapi
