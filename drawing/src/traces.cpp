// Channel trace drawers: a channel read burst by burst in blocks of at most
// 100000 points, each block handed to a kernel draw object as packed doubles.
#include <keloapi.h>
#include <keloapi_progress.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_state.h"

using namespace tormex;

namespace {

// Reads channel data and passes it on as x, y pairs for a draw object to render. Both paths check
// the requested columns against the channel's shape, then go through the bursts, and within a
// burst seek, read, pack and hand over one block at a time. Blocks of a trace overlap by one point
// so that the line stays joined, while bursts are not joined to each other. The buffers are sized
// once for a full block and reused, so the block limit also bounds the memory. After each block
// the progress object can end the drawing.
constexpr int32_t kBlockPoints = 100000;

// The progress object "Drawing" on the error object's root.
KeloHandle rootOf(TormexHandle error) {
    // Yields 0 when the lookup fails; the callers then find out through progress.made().
    TormexHandle root = 0;
    return keloObjectGetObject(error, "KELO", nullptr, -1, &root) == 1 ? root : 0;
}

// What a channel gives per point when read: NumDims - 1 values, one for "HISTANDSEQ".
struct ChannelShape {
    int32_t numDims = 0;
    int32_t valuesPerPoint = 0;
};

bool readShape(TormexHandle channel, ChannelShape& shape) {
    if (!keloObjectGetLong(channel, "NumDims", nullptr, -1, &shape.numDims))
        return false;
    char type[32] = "";
    // The result is not checked: if the type cannot be read, the buffer is expected to stay empty
    // and the channel counts as an ordinary one with NumDims - 1 values per point.
    keloObjectGetString(channel, "ChanType", nullptr, -1, type, int32_t(sizeof type));
    shape.valuesPerPoint = std::strcmp(type, "HISTANDSEQ") == 0 ? 1 : shape.numDims - 1;
    return true;
}

// A column must lie inside what a read gives for one point.
bool columnFits(const ChannelShape& shape, int32_t dim) {
    // Columns count from 1. Because dim must lie between 1 and valuesPerPoint, passing this test
    // also proves valuesPerPoint positive, which the callers rely on when they size their buffers
    // from it.
    return shape.numDims >= 2 && dim >= 1 && dim <= shape.valuesPerPoint;
}

// The doubles travel as raw bytes through a string property, so the length is given explicitly:
// binary data can contain zero bytes. DataSize counts doubles, not bytes or points. Data and size
// must both be set before Draw, and the first step that fails stops the rest. The largest block,
// 100000 bars of 10 doubles, is 8000000 bytes and fits the int32_t length.
bool handBlock(TormexHandle drawObject, const std::vector<double>& packed, std::size_t doubles) {
    return keloObjectSetString(drawObject, "Data", nullptr, -1,
                               reinterpret_cast<const char*>(packed.data()),
                               int32_t(doubles * sizeof(double))) == 1 &&
           keloObjectSetLong(drawObject, "DataSize", nullptr, -1, int32_t(doubles)) == 1 &&
           keloObjectCallSub(drawObject, "Draw") == 1;
}

// Both ends are scan positions that belong to the burst, so its length is end - start + 1.
bool burstRange(TormexHandle channel, int32_t burst, int32_t& start, int32_t& end) {
    return keloObjectGetLong(channel, "BurstBaseScan", nullptr, burst, &start) &&
           keloObjectGetLong(channel, "BurstEndScan", nullptr, burst, &end);
}

// The YT trace and the bars share everything but what a block becomes.
int drawAgainstTime(TormexHandle error, TormexHandle drawObject, TormexHandle channel, int32_t dim,
                    bool bars) {
    KeloProgressScope progress(rootOf(error), "Drawing");
    if (!progress.made())
        return report(error, "In _CDrawXTTrace. Failed to make the progress object.");
    ChannelShape shape;
    double sampleInc = 0;
    if (!readShape(channel, shape) ||
        !keloObjectGetDouble(channel, "SampleInc", nullptr, -1, &sampleInc))
        return report(error, "In _CDrawXTTrace. Failed to get NumDims or SampleInc.");
    if (!columnFits(shape, dim))
        return report(error, "In _CDrawXTTrace. Sanity checks failed.");
    // Must follow the column check: a valuesPerPoint below zero would turn into an enormous size
    // here.
    std::vector<double> values(std::size_t(kBlockPoints) * shape.valuesPerPoint);
    // A bar takes five corner points of two doubles, a trace point takes one pair.
    std::vector<double> packed(std::size_t(kBlockPoints) * (bars ? 10 : 2));
    int32_t bursts = 0;
    if (!keloObjectGetSize(channel, "BurstBase", nullptr, -1, &bursts))
        return report(error, "In _CDrawXTTrace.  Failed to determine NumBursts.");
    for (int32_t burst = 0; burst < bursts; ++burst) {
        double base = 0;
        int32_t start = 0, end = 0;
        if (!keloObjectGetDouble(channel, "BurstBase", nullptr, burst, &base) ||
            !burstRange(channel, burst, start, end))
            return report(error, "In _CDrawXTTrace.  Failed to get BurstBase etc.");
        // Widened before subtracting so that the length cannot overflow. A burst whose end is one
        // before its start gives 0 and is skipped by the loop.
        const int64_t total = int64_t(end) - start + 1;
        int64_t remaining = total;
        // For a burst at scans 0 to 249999, a trace reads 0 to 99999, 99999 to 199998 and 199998
        // to 249999, sharing one point at each join. Bars read 0 to 99999, 100000 to 199999 and
        // 200000 to 249999.
        while (remaining > 0) {
            const int32_t n = int32_t(std::min<int64_t>(remaining, kBlockPoints));
            if (keloChannelDataSeek(channel, start, "POSITION_ABSOLUTE") != 1)
                return report(error, "In _CDrawXTTrace. keloChannelDataSeek failed.");
            // A short read counts as a failure, since the rest of the buffer would still hold
            // values from an earlier block.
            if (keloChannelGetDataDouble(channel, n, values.data()) != n)
                return report(error, "In _CDrawXTTrace. keloChannelGetDataDouble failed.");
            double* out = packed.data();
            for (int32_t k = 0; k < n; ++k) {
                // base is the time of the block's first point, not of the burst's, so k starts
                // again at 0 in each block.
                const double t = base + k * sampleInc;
                // Values lie point after point. With 3 values per point, column 2 of point 4 is at
                // 4 * 3 + 2 - 1 = 13.
                const double v = values[std::size_t(k) * shape.valuesPerPoint + dim - 1];
                if (bars) {
                    const double h = sampleInc * 0.5;
                    // The closed outline of a bar standing on zero and centred on its sample time,
                    // one sample interval wide, so neighbours touch. For t = 1, an interval of 0.5
                    // and v = 3 it runs (0.75, 0), (0.75, 3), (1.25, 3), (1.25, 0) and back to
                    // (0.75, 0).
                    const double box[10] = {t - h, 0, t - h, v, t + h, v, t + h, 0, t - h, 0};
                    std::memcpy(out, box, sizeof box);
                    out += 10;
                } else {
                    *out++ = t;
                    *out++ = v;
                }
            }
            // The distance out has moved is the number of doubles written: 2 per trace point, 10
            // per bar.
            if (!handBlock(drawObject, packed, std::size_t(out - packed.data())))
                return report(error, "Draw failed.");
            // Time, count and position must advance together, and the step back below must undo
            // one point in all three; otherwise the next block's times would no longer match its
            // values.
            base += n * sampleInc;
            remaining -= n;
            start += n;
            // A trace's next block starts with this block's last point, so the
            // line has no gap; bars do not join.
            if (!bars && remaining > 0) {
                base -= sampleInc;
                start -= 1;
                remaining += 1;
            }
            // A refusal ends the drawing with 0 and no message from here; blocks already handed
            // over have been drawn.
            if (!progress.goOn(double(total - remaining), double(total)))
                return 0;
        }
    }
    return 1;
}

} // namespace

extern "C" {

// Pairs two channels scan by scan: the same positions are read from both, and one column of each
// becomes x and y. The burst count is taken from the X channel, and each index must also give a
// range in the Y channel.
TORMEX_EXPORT int _CDrawXYTrace(TormexHandle error, TormexHandle drawObject, TormexHandle channelX,
                                TormexHandle channelY, int32_t dimX, int32_t dimY) {
    KeloProgressScope progress(rootOf(error), "Drawing");
    if (!progress.made())
        return report(error, "In _CDrawXYTrace. Failed to make the progress object.");
    ChannelShape shapeX, shapeY;
    if (!readShape(channelX, shapeX) || !readShape(channelY, shapeY))
        return report(error, "In _CDrawXYTrace. Failed to get NumDims.");
    if (!columnFits(shapeX, dimX) || !columnFits(shapeY, dimY))
        return report(error, "In _CDrawXYTrace. Sanity checks failed.");
    std::vector<double> valuesX(std::size_t(kBlockPoints) * shapeX.valuesPerPoint);
    std::vector<double> valuesY(std::size_t(kBlockPoints) * shapeY.valuesPerPoint);
    std::vector<double> packed(std::size_t(kBlockPoints) * 2);
    int32_t bursts = 0;
    if (!keloObjectGetSize(channelX, "BurstBase", nullptr, -1, &bursts))
        return report(error, "In _CDrawXYTrace.  Failed to determine NumBursts.");
    for (int32_t burst = 0; burst < bursts; ++burst) {
        int32_t startX = 0, endX = 0, startY = 0, endY = 0;
        if (!burstRange(channelX, burst, startX, endX) ||
            !burstRange(channelY, burst, startY, endY))
            return report(error, "In _CDrawXYTrace.  Failed to get BurstAbsStart etc.");
        // Points are paired by position, so bursts that start at different scans have no common
        // first point.
        if (startX != startY)
            return report(error, "In _CDrawXYTrace.  Bursts do not begin at same location.");
        int32_t start = startX;
        // If one burst is longer, its surplus points have no partner and are not drawn.
        const int32_t end = std::min(endX, endY);
        while (start <= end) {
            // Includes the shared point after the first block. For scans 0 to 149999 it is 150000,
            // then start becomes 99999 and it is 50001, which ends the burst.
            const int64_t remaining = int64_t(end) - start + 1;
            const int32_t n = int32_t(std::min<int64_t>(remaining, kBlockPoints));
            if (keloChannelDataSeek(channelX, start, "POSITION_ABSOLUTE") != 1 ||
                keloChannelDataSeek(channelY, start, "POSITION_ABSOLUTE") != 1)
                return report(error, "In _CDrawXYTrace. keloChannelDataSeek failed.");
            if (keloChannelGetDataDouble(channelX, n, valuesX.data()) != n ||
                keloChannelGetDataDouble(channelY, n, valuesY.data()) != n)
                return report(error, "In _CDrawXYTrace. keloChannelGetDataDouble failed.");
            for (int32_t k = 0; k < n; ++k) {
                packed[2 * k] = valuesX[std::size_t(k) * shapeX.valuesPerPoint + dimX - 1];
                packed[2 * k + 1] = valuesY[std::size_t(k) * shapeY.valuesPerPoint + dimY - 1];
            }
            // Kept for the progress call, because start moves on before the block is drawn.
            const int32_t blockStart = start;
            // A full block's last point is read again as the next block's first.
            start += n - (remaining > kBlockPoints ? 1 : 0);
            if (!handBlock(drawObject, packed, std::size_t(2) * n))
                return report(error, "Draw failed.");
            if (!progress.goOn(blockStart, end))
                return 0;
        }
    }
    return 1;
}

// Draws one column as a line against time; the time of each point is computed from the burst's
// base and the sample interval.
TORMEX_EXPORT int _CDrawYTTrace(TormexHandle error, TormexHandle drawObject, TormexHandle channel,
                                int32_t dim) {
    return drawAgainstTime(error, drawObject, channel, dim, false);
}

// Same reading as the YT trace, but each point becomes a separate bar outline and blocks do not
// overlap, since a repeated point would draw its bar twice.
TORMEX_EXPORT int _CDrawYTBars(TormexHandle error, TormexHandle drawObject, TormexHandle channel,
                               int32_t dim) {
    return drawAgainstTime(error, drawObject, channel, dim, true);
}

} // extern "C"
