// keloUtilsGetFPMinMax: one data column of a long channel reduced to a
// (time, maximum, time, minimum) quadruple per chunk, every burst cut into
// chunks, so a plot draws the whole channel from a fixed number of points and
// still shows every peak.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "chunk_extremes.h"
#include "exports_common.h"
#include "keloapi.h"
#include "keloapi_progress.hpp"

namespace {

// Takes the place of a time and of a value in the pair that closes each burst.
constexpr double kBurstSeparator = 99999999999.9;
// At least 100000 points a load; a larger block costs fewer kernel calls per sample.
constexpr int32_t kMinimumBufferPoints = 1 << 20;

// Extremes of the whole channel. The first value that counts replaces the starting ones; if none
// does, minimum stays DBL_MAX, above maximum, and both indexes stay 0.
struct Extremes {
    double minimum = DBL_MAX;
    double maximum = -DBL_MAX;
    int32_t minIndex = 0;
    int32_t maxIndex = 0;
};

// The working buffer over the channel: scans [first, end) of NumDims-1 values each.
class ScanBuffer {
  public:
    ScanBuffer(KeloHandle channel, int32_t valuesPerScan, int32_t points)
        : channel_(channel), valuesPerScan_(valuesPerScan), points_(points) {}

    // The end is exclusive: with [5000, 8000) loaded, 100 scans from 7900 are held and 100 from
    // 7901 are not. The 64-bit sum cannot overflow.
    bool holds(int32_t scan, int32_t length) const {
        return loaded_ && scan >= first_ && int64_t(scan) + length <= end_;
    }
    // Loads at least `length` scans from `scan`; false with a reason on failure.
    bool load(int32_t scan, int32_t length, KeloHandle errorObject) {
        int32_t want = std::max(points_, length);
        values_.resize(std::size_t(want) * valuesPerScan_);
        if (!keloChannelDataSeek(channel_, scan, "POSITION_ABSOLUTE")) {
            keloObjectError(errorObject, "In keloUtilsGetFPMinMax. keloChannelDataSeek failed.");
            return false;
        }
        int32_t read = keloChannelGetDataFloat(channel_, want, values_.data());
        if (read < length) {
            // A short read would leave the chunk scanning values that were never read.
            char text[160];
            std::snprintf(text, sizeof text,
                          "In keloUtilsGetFPMinMax. Read %d of the %d points from scan %d.",
                          int(read), int(length), int(scan));
            keloObjectError(errorObject, text);
            return false;
        }
        // The range follows what was read: near the channel's end that may be fewer than `want`
        // and still cover `length`.
        first_ = scan;
        end_ = int64_t(scan) + read;
        loaded_ = true;
        return true;
    }
    // The column `dim` from `scan` on, one value every valuesPerScan() floats.
    const float* column(int32_t scan, int32_t dim) const {
        // Columns count from 1. With first_ 5000 and two values a scan, scan 5002 of column 2
        // starts at index 2 * 2 + 1 = 5. The pointer is good only until the next load, which may
        // move the buffer.
        return values_.data() + std::size_t(scan - first_) * valuesPerScan_ + (dim - 1);
    }
    std::size_t valuesPerScan() const { return std::size_t(valuesPerScan_); }

  private:
    KeloHandle channel_;
    int32_t valuesPerScan_;
    int32_t points_;
    std::vector<float> values_;
    bool loaded_ = false;
    int32_t first_ = 0;
    int64_t end_ = 0;
};

int fail(KeloHandle errorObject, const char* text) {
    keloObjectError(errorObject, text);
    return 0;
}

} // namespace

// Walks the bursts in order and writes each chunk's extremes to `out` as they are found, while
// `all` gathers those of the channel. The count and the overall results are stored only at the
// end, so after a failure `out` may be partly filled but the other outputs are untouched.
extern "C" KELOAPI_EXPORT int keloUtilsGetFPMinMax(KeloHandle errorObject, KeloHandle channel,
                                                   int32_t dim, int32_t numPairs, double* out,
                                                   int32_t capacity, int32_t* nDoubles,
                                                   double* minimum, double* maximum,
                                                   int32_t* minIndex, int32_t* maxIndex) {
    using keloapi::requireHandle;
    if (!requireHandle(errorObject, "keloUtilsGetFPMinMax") ||
        !requireHandle(channel, "keloUtilsGetFPMinMax"))
        return 0;
    KeloHandle root = 0;
    if (!keloObjectGetObject(channel, "KELO", nullptr, -1, &root))
        root = 0;
    KeloProgressScope progress(root, "Calculating max/min and plot buffer");

    int32_t numDims = 0;
    double sampleInc = 0;
    if (!keloObjectGetLong(channel, "NumDims", nullptr, -1, &numDims) ||
        !keloObjectGetDouble(channel, "SampleInc", nullptr, -1, &sampleInc))
        return fail(errorObject, "In keloUtilsGetFPMinMax. Failed to get NumDims or SampleInc.");
    // The rest relies on these bounds: a scan has at least one value, `dim` stays inside it, and a
    // positive numPairs can be divided by below.
    if (numDims < 2 || dim < 1 || dim > numDims - 1 || numPairs < 1) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "In _CGetFPData.  Sanity checks failed. NumDims = %d Dim = %d "
                      "FastPlotNumPairs = %d",
                      int(numDims), int(dim), int(numPairs));
        return fail(errorObject, text);
    }
    if (!out || !nDoubles || !minimum || !maximum || !minIndex || !maxIndex || capacity < 0)
        return fail(errorObject, "In keloUtilsGetFPMinMax. An output was not given.");
    int32_t numBursts = 0, numPoints = 0;
    if (!keloObjectGetSize(channel, "BurstBase", nullptr, -1, &numBursts) ||
        !keloObjectGetLong(channel, "NumPoints", nullptr, -1, &numPoints))
        return fail(errorObject,
                    "In keloUtilsGetFPMinMax.  Failed to determine NumBursts or NumPoints.");

    int32_t bufferPoints = kMinimumBufferPoints;
    // Lets an average chunk fit in one load: 400000000 points in 100 pairs make chunks of about
    // 4000000, above the default 1048576, so the buffer grows to that.
    if (numPoints / numPairs > bufferPoints)
        bufferPoints = numPoints / numPairs;
    ScanBuffer buffer(channel, numDims - 1, bufferPoints);
    Extremes all;
    int32_t position = 0;
    int32_t written = 0;
    auto append = [&](std::initializer_list<double> values) {
        if (written + int32_t(values.size()) > capacity)
            return false;
        for (double v : values)
            out[written++] = v;
        return true;
    };
    const char* fullText = "In keloUtilsGetFPMinMax. The plot buffer is too small.";

    for (int32_t burst = 0; burst < numBursts; ++burst) {
        double time = 0;
        int32_t baseScan = 0, endScan = 0;
        if (!keloObjectGetDouble(channel, "BurstBase", nullptr, burst, &time) ||
            !keloObjectGetLong(channel, "BurstBaseScan", nullptr, burst, &baseScan) ||
            !keloObjectGetLong(channel, "BurstEndScan", nullptr, burst, &endScan))
            return fail(errorObject, "In keloUtilsGetFPMinMax.  Failed to get BurstBase etc.");
        // BurstEndScan is inclusive: scans 100 to 349 are 250. An end before the base skips the
        // chunk loop.
        int64_t remaining = int64_t(endScan) - baseScan + 1;
        int32_t scan = baseScan;
        // A channel of no points has no chunks to plan.
        int64_t chunks = numPoints > 0 ? int64_t(double(remaining) / numPoints * numPairs) : 1;
        // A burst gets chunks by its share of the points: with 100 pairs, 250 of 1000 points give
        // 25. Only 5 points give 0.5, cut to 0 and raised to 1 here so the burst is still drawn.
        if (chunks < 1)
            chunks = 1;
        while (remaining > 0) {
            // Dividing by the chunks still to come spreads the remainder: 10 scans in 3 chunks go
            // 3, 3, 4. The last chunk divides by 1 and takes all that is left, so the divisor
            // never reaches 0.
            int64_t chunkLength = remaining / chunks;
            --chunks;
            if (chunkLength < 1) {
                // Fewer points left than chunks planned: one point a chunk.
                chunks = remaining;
                continue;
            }
            if (!buffer.holds(scan, int32_t(chunkLength))) {
                if (!buffer.load(scan, int32_t(chunkLength), errorObject))
                    return 0;
                // Asked only after a load, not for each chunk. A false answer ends the export with
                // 0 and adds no message here.
                if (!progress.goOn(double(numPoints) - double(remaining), numPoints))
                    return 0;
            }
            keloapi::ChunkExtremes chunk = keloapi::chunkExtremes(
                buffer.column(scan, dim), buffer.valuesPerScan(), int32_t(chunkLength));
            double chunkMax = chunk.maximum, chunkMin = chunk.minimum;
            // Indexes count scans from 0 across the bursts in the order walked; they are not
            // offset by BurstBaseScan.
            int32_t chunkMaxIndex = position + chunk.maxOffset;
            int32_t chunkMinIndex = position + chunk.minOffset;
            position += int32_t(chunkLength);
            if (chunkMax > all.maximum) {
                all.maximum = chunkMax;
                all.maxIndex = chunkMaxIndex;
            }
            if (chunkMin < all.minimum) {
                all.minimum = chunkMin;
                all.minIndex = chunkMinIndex;
            }
            // Both points carry the chunk's start time, not the times at which the extremes occur.
            if (!append({time, chunkMax, time, chunkMin}))
                return fail(errorObject, fullText);
            time += double(chunkLength) * sampleInc;
            scan += int32_t(chunkLength);
            remaining -= chunkLength;
        }
        // Written even for a burst without scans, so `out` needs four values a chunk and two a
        // burst: 100 chunks in 2 bursts fill 404.
        if (!append({kBurstSeparator, kBurstSeparator}))
            return fail(errorObject, fullText);
    }
    *nDoubles = written;
    *minimum = all.minimum;
    *maximum = all.maximum;
    *minIndex = all.minIndex;
    *maxIndex = all.maxIndex;
    return 1;
}
