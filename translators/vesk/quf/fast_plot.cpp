// The fast plot: the envelope of a channel, one (maximum, minimum) pair per
// plot column, taken from record extremes where a column spans whole records
// and from the values themselves where it spans less.
#include "quf_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quf {

namespace {

// As a float this bit pattern is a NaN, so a finite maximum or minimum can never look like an
// empty pair.
constexpr uint32_t kEmptyMark = 0xFFFFFFFFu;

// The bits are compared, not the floats, because a NaN is unequal even to itself.
bool isEmpty(const float* out, uint32_t pair) {
    uint32_t a, b;
    std::memcpy(&a, out + 2 * pair, 4);
    std::memcpy(&b, out + 2 * pair + 1, 4);
    return a == kEmptyMark || b == kEmptyMark;
}

// An empty pair takes the extremes; a filled one widens to them.
void mergePair(float* out, uint32_t pair, float maximum, float minimum) {
    // The mark must be replaced and not widened: std::max and std::min return their first argument
    // when it is a NaN, so the mark would stay for good.
    if (isEmpty(out, pair)) {
        out[2 * pair] = maximum;
        out[2 * pair + 1] = minimum;
    } else {
        out[2 * pair] = std::max(out[2 * pair], maximum);
        out[2 * pair + 1] = std::min(out[2 * pair + 1], minimum);
    }
}

// The stored values of one record with their place in the channel. end() is the index after the
// last value, in 64 bits so that first + count cannot wrap.
struct LoadedRecord {
    uint32_t offset = 0;
    uint32_t forward = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<uint8_t> values;
    uint64_t end() const { return uint64_t(first) + count; }
};

} // namespace

// Only plans the plot and returns the number of pairs, or -1. That number can exceed pixels,
// because the share per pair is rounded down: 100 records on 60 pixels give 1 record per pair and
// 100 pairs. The caller must size its buffer by the result, with two floats per pair.
int32_t QufFile::OpenFastPlot(float x0, float x1, int32_t pixels) {
    FCD* fcd = clsDoChecks("OpenFastPlot", true, false);
    if (!fcd)
        return -1;
    SCD& scd = *fcd->scd;
    uint16_t type = scd.header.dataType;
    bool plottable =
        type == kFloat32 || type == kUInt8 || type == kUInt16 || type == kInt8 || type == kInt16;
    if (scd.channelClass != kClassSequential || scd.header.numDimensions != 2 || !plottable ||
        scd.dims.empty() || scd.dims[0].interval == 0.0f || pixels <= 0)
        return -1;
    // A time axis that is not a number places no point in the window.
    if (!std::isfinite(scd.dims[0].interval) || !std::isfinite(scd.dims[0].base))
        return -1;
    // Both ends count, so 0 to 10 with interval 1 spans 11 values. The negated test below also
    // turns away a NaN.
    double span = (double(x1) - x0) / scd.dims[0].interval + 1;
    if (!(span >= 1))
        return -1;
    // The limit keeps n, and with it the counts worked out from it, within 32 bits.
    uint64_t n = uint64_t(std::min(span, 4294967295.0));
    int64_t average = GetAveragePtsInRec(*fcd);
    uint64_t records = average > 0 ? n / uint64_t(average) : 0;
    FastPlotState& fp = scd.fastPlot;
    // Any earlier plan is dropped here, before the last check that can still fail.
    fp = FastPlotState{};
    uint64_t perPair = isBurstMode(scd.dataMode()) ? 0 : records / uint64_t(pixels);
    // 100 records on 30 pixels give 3 records per pair and 33 pairs; the record left over goes to
    // the last pair. Burst channels come here with perPair = 0 and are planned by values.
    if (perPair > 0) {
        fp.recordsPerPair = uint32_t(perPair);
        fp.pairs = uint32_t(records / perPair);
        fp.valuesPerPair = uint32_t(average);
    } else {
        // 1000 values on 300 pixels give 3 per pair and 333 pairs. Fewer values than pixels give p
        // = 0, and the plot is refused.
        uint64_t p = n / uint64_t(pixels);
        if (p < 1)
            return -1;
        fp.valuesPerPair = uint32_t(p);
        fp.pairs = uint32_t(n / p);
    }
    fp.recordsSpanned = uint32_t(records);
    fp.x0 = x0;
    fp.x1 = x1;
    fp.open = true;
    return int32_t(fp.pairs);
}

void QufFile::CloseFastPlot() {
    if (FCD* fcd = clsDoChecks("CloseFastPlot", false, false))
        fcd->scd->fastPlot.open = false;
}

// Needs a plan from OpenFastPlot. Returns 1 even if some or all pairs stay empty, so the caller
// has to look for the mark; 0 means failure.
int32_t QufFile::GetScaledFastPlotBuffer(float* out, int32_t size) {
    FCD* fcd = clsDoChecks("GetScaledFastPlotBuffer", true, true);
    if (!fcd || out == nullptr)
        return 0;
    SCD& scd = *fcd->scd;
    FastPlotState& fp = scd.fastPlot;
    if (!fp.open)
        return 0;
    if (size < 0 || uint64_t(size) < 2 * uint64_t(fp.pairs)) {
        report("GetScaledFastPlotBuffer\n\nPassed in buffer is too small.\nBuffer size "
               "%ld\nReqd Size %ld",
               long(size), long(2 * uint64_t(fp.pairs)));
        return 0;
    }
    if (scd.total == -1 && !SetTotalPoints(*fcd)) {
        report("GetScaledFastPlotBuffer\n\nFailed to set total points");
        return 0;
    }
    // The whole buffer is marked, also the part beyond the planned pairs. mergePair depends on
    // these marks to recognise the first extremes of a pair.
    std::fill_n(reinterpret_cast<uint32_t*>(out), size_t(size), kEmptyMark);
    if (!scd.bufferLoaded() && !PositionMe(*fcd, 0, false)) {
        report("GetScaledFastPlotBuffer\n\nFailed to move to first point in channel");
        return 0;
    }
    if (isBurstMode(scd.dataMode()))
        return fastPlotBursts(*fcd, out, fp.pairs);
    double t0 = scd.dims[0].base, dt = scd.dims[0].interval;
    // With base 10 and interval 0.5, x0 = 12.25 becomes 4.5 and starts at value 4, while x1 = 20
    // gives 21, the index after the last value wanted. Both are then limited to the values that
    // exist.
    double from = std::max(0.0, std::trunc((fp.x0 - t0) / dt));
    double to = std::trunc((fp.x1 - t0) / dt + 1);
    if (from >= double(scd.total))
        return 1;
    uint32_t first = uint32_t(from);
    uint32_t end = uint32_t(std::clamp(to, 0.0, double(scd.total)));
    if (end <= first)
        return 1;
    // This test has to come before the one on recordsPerPair, so that a channel in frame mode is
    // not plotted from record extremes.
    if (isFrameMode(scd.dataMode()))
        return fastPlotMultiplexed(*fcd, out, fp.pairs, first, end);
    if (fp.recordsPerPair > 0)
        return fastPlotRecords(*fcd, out, fp.pairs, first, end);
    return fastPlotValues(*fcd, out, fp.pairs, first, end);
}

// Each pair is positioned and read through the channel's normal reading path, so the call moves
// the channel's read position. A missing f32 sample counts as 0 here, as it does for any other
// reader.
int32_t QufFile::fastPlotMultiplexed(FCD& fcd, float* out, uint32_t pairs, uint32_t first,
                                     uint32_t end) {
    SCD& scd = *fcd.scd;
    uint32_t p = std::max<uint32_t>(scd.fastPlot.valuesPerPair, 1);
    std::vector<float> work(p);
    for (uint32_t m = 0; m < pairs; ++m) {
        uint64_t j = uint64_t(first) + uint64_t(m) * p;
        if (j > end) {
            report("GetScaledFastPlotBuffer\n\nMultiplexed position is greater than last point");
            return 0;
        }
        int32_t want = int32_t(std::min<uint64_t>(p, end - j + 1));
        if (!PositionMe(fcd, int64_t(j), false)) {
            report("GetScaledFastPlotBuffer\n\nMulitplexed PositionPointInChannel failed");
            return 0;
        }
        int32_t got = GetScaledBuffer(fcd, work.data(), want);
        if (got < 0) {
            report("GetScaledFastPlotBuffer\n\nMulitplexed Get4ByteScaledBuffer failed");
            return 0;
        }
        // hi starts at the lowest finite float and lo at the highest, so the first value read
        // replaces both.
        float hi = -3.4028235e38f, lo = 3.4028235e38f;
        for (int32_t i = 0; i < got; ++i) {
            hi = std::max(hi, work[size_t(i)]);
            lo = std::min(lo, work[size_t(i)]);
        }
        out[2 * m] = hi;
        out[2 * m + 1] = lo;
    }
    return 1;
}

// The work has three stages: the rest of a record that first falls into, then whole records by
// their extremes, then the values that remain before end. A chain that ends or breaks off in the
// second stage skips the third and keeps the pairs filled so far.
int32_t QufFile::fastPlotRecords(FCD& fcd, float* out, uint32_t pairs, uint32_t first,
                                 uint32_t end) {
    SCD& scd = *fcd.scd;
    const FastPlotState& fp = scd.fastPlot;
    uint32_t v = scd.valueBytes();
    uint32_t offset = scd.currentRecordOffset;
    StandardArea sa = scd.record.sa;
    PreData pdi = scd.record.pdi;
    // offset, sa and pdi go in with the current record and come back with the one that holds
    // first.
    if (!FindRecordWithPoint(fcd, first, offset, sa, pdi)) {
        report("GetScaledFastPlotBuffer\n\nFailed to move to first required point in channel");
        return 0;
    }
    // Fold the values of a record from value `from` up to `until` into a pair.
    auto foldValues = [&](uint32_t at, const StandardArea& recordSA, const PreData& recordPdi,
                          uint64_t from, uint64_t until, uint32_t pair) {
        std::optional<std::vector<uint8_t>> values =
            LoadWholeDataBuffer(fcd, at, recordSA, recordPdi);
        if (!values)
            return false;
        // a and b are positions within the record: for one that starts at 1000 with 500 values,
        // from = 1200 and until = 1300 give 200 and 300. until must not lie before the record's
        // first value, or the unsigned subtraction would wrap; both callers see to that.
        uint64_t a = std::max<uint64_t>(from, recordPdi.firstPoint) - recordPdi.firstPoint;
        uint64_t b = std::min<uint64_t>(until, uint64_t(recordPdi.firstPoint) + recordPdi.count) -
                     recordPdi.firstPoint;
        Extremes mm;
        if (b > a && !GetMMFromBuffer(values->data() + a * v, uint32_t(b - a), scd, mm))
            return false;
        if (!mm.first)
            mergePair(out, pair, mm.maximum, mm.minimum);
        return true;
    };
    // The extremes of this record would include values before first, so only its later part is
    // read and goes to pair 0.
    if (first != pdi.firstPoint) {
        if (!foldValues(offset, sa, pdi, first, end, 0)) {
            report("GetScaledFastPlotBuffer\n\nFailed to load pre buffer in channel");
            return 0;
        }
        offset = sa.forward;
    }
    uint64_t steps = 0;
    bool stopped = false;
    for (uint32_t m = 0; m < pairs && !stopped; ++m) {
        // The last pair also takes the remainder of the division: 100 records at 3 per pair leave
        // 100 - 3 * 32 = 4 for pair 32.
        int64_t records = m + 1 == pairs
                              ? int64_t(fp.recordsSpanned) - int64_t(fp.recordsPerPair) * m
                              : int64_t(fp.recordsPerPair);
        records = std::max<int64_t>(records, fp.recordsPerPair);
        for (int64_t r = 0; r < records; ++r) {
            if (offset == 0 || chainTooLong(++steps)) {
                stopped = true;
                break;
            }
            uint32_t next = 0;
            float hi, lo;
            int64_t count = GetRecordMM(fcd, offset, next, hi, lo);
            if (count < 0) {
                report("GetScaledFastPlotBuffer\n\nFailed to load MM for record");
                stopped = true;
                break;
            }
            // A count of 0 is not an error: the record adds nothing to the pair and the walk goes
            // on.
            if (count > 0)
                mergePair(out, m, hi, lo);
            offset = next;
        }
    }
    // The values after the last whole record, up to the end point.
    while (!stopped && offset != 0 && !chainTooLong(++steps)) {
        // A record that starts at or after end adds nothing; stopping here also keeps foldValues
        // within its precondition.
        if (!LoadSAAndPDI(&fcd, offset, sa, pdi) || pdi.firstPoint >= end)
            break;
        if (!foldValues(offset, sa, pdi, pdi.firstPoint, end, pairs - 1))
            break;
        offset = sa.forward;
    }
    return 1;
}

// Walks forward once and keeps the loaded record from pair to pair, so a record that serves many
// pairs is read a single time.
int32_t QufFile::fastPlotValues(FCD& fcd, float* out, uint32_t pairs, uint32_t first,
                                uint32_t end) {
    SCD& scd = *fcd.scd;
    uint32_t p = std::max<uint32_t>(scd.fastPlot.valuesPerPair, 1);
    uint32_t v = scd.valueBytes();
    LoadedRecord record;
    StandardArea sa = scd.record.sa;
    PreData pdi = scd.record.pdi;
    record.offset = scd.currentRecordOffset;
    if (!FindRecordWithPoint(fcd, first, record.offset, sa, pdi)) {
        report("GetScaledFastPlotBuffer\n\nFailed to move to first required point in channel");
        return 0;
    }
    auto load = [&]() {
        std::optional<std::vector<uint8_t>> values =
            LoadWholeDataBuffer(fcd, record.offset, sa, pdi);
        if (!values)
            return false;
        record.values = std::move(*values);
        record.forward = sa.forward;
        record.first = pdi.firstPoint;
        record.count = pdi.count;
        return true;
    };
    if (!load()) {
        report("GetScaledFastPlotBuffer\n\nFailed to load first required buffer in channel");
        return 0;
    }
    uint64_t steps = 0;
    for (uint32_t m = 0; m < pairs; ++m) {
        uint64_t s = uint64_t(first) + uint64_t(m) * p;
        // Each pair covers p values and the last one runs to end: with first = 0, end = 1000 and p
        // = 3, pair 332 covers 996 to 999, four values.
        uint64_t e = m + 1 == pairs ? end : std::min<uint64_t>(s + p, end);
        if (s >= e)
            break;
        Extremes mm;
        for (uint64_t at = s; at < e;) {
            // This is a loop because the next record may be empty or may still end before the
            // wanted value.
            while (at >= record.end()) {
                // The record is used up: go on with the next in the chain.
                if (record.forward == 0 || chainTooLong(++steps))
                    goto done;
                record.offset = record.forward;
                if (!LoadSAAndPDI(&fcd, record.offset, sa, pdi)) {
                    report("GetScaledFastPlotBuffer\n\nFailed to load next SA and PDI.\nCould be "
                           "due to power fail.");
                    goto done;
                }
                if (!load()) {
                    report("GetScaledFastPlotBuffer\n\nFailed to load required buffer in channel");
                    goto done;
                }
            }
            // If the chain leaves a gap between records, the missing indices are skipped; when the
            // gap reaches past e, the pair ends there.
            if (at < record.first) {
                at = record.first;
                continue;
            }
            uint64_t until = std::min<uint64_t>(e, record.end());
            if (!GetMMFromBuffer(record.values.data() + (at - record.first) * v,
                                 uint32_t(until - at), scd, mm))
                goto done;
            at = until;
        }
        if (!mm.first)
            mergePair(out, m, mm.maximum, mm.minimum);
    }
// A chain that ends early or cannot be read still counts as success, and the pairs not reached
// keep their mark.
done:
    return 1;
}

// Places each burst by its start time, not by its index, so the pauses between bursts show as
// empty pairs. A burst is drawn from the one record that holds its first value.
int32_t QufFile::fastPlotBursts(FCD& fcd, float* out, uint32_t pairs) {
    SCD& scd = *fcd.scd;
    const FastPlotState& fp = scd.fastPlot;
    if (!EvaluateBurstInfo(fcd)) {
        report("GetScaledFastPlotBuffer\n\nEvaluateBurstInfo failed !");
        return 0;
    }
    const std::vector<Burst>& bursts = scd.bursts;
    if (bursts.empty())
        return 1;
    double x0 = fp.x0, x1 = fp.x1, dt = scd.dims[0].interval;
    // This count only decides whether the window holds any points. A burst that crosses an edge
    // loses the points outside: with start 0, x0 = 2 and dt = 0.5 it loses 4. The early break
    // needs the bursts in order of their start.
    int64_t inside = 0;
    for (const Burst& b : bursts) {
        if (b.start >= x1)
            break;
        if (b.end > x0) {
            int64_t points = b.points;
            if (b.start < x0)
                points -= int64_t(std::trunc((x0 - b.start) / dt));
            if (b.end > x1)
                points -= int64_t(std::trunc((b.end - x1) / dt));
            inside += points;
        }
    }
    if (inside <= 0)
        return 1;
    uint32_t k = valuesPerPoint(scd);
    uint32_t v = scd.valueBytes();
    uint64_t p = std::max<uint32_t>(fp.valuesPerPair, 1);
    uint64_t firstValue = 0;
    for (const Burst& b : bursts) {
        // The running index must grow for skipped bursts too, so this comes before the tests on
        // the window. Points are turned into values by k.
        uint64_t burstFirst = firstValue;
        firstValue += uint64_t(b.points) * k;
        if (b.end <= x0)
            continue;
        if (b.start >= x1)
            break;
        uint32_t offset = scd.currentRecordOffset;
        StandardArea sa = scd.record.sa;
        PreData pdi = scd.record.pdi;
        // FindRecordWithPoint takes a 32-bit index, so a larger one is refused before the cast.
        if (burstFirst > UINT32_MAX ||
            !FindRecordWithPoint(fcd, uint32_t(burstFirst), offset, sa, pdi)) {
            report("GetScaledFastPlotBuffer\n\nFailed to move to burst record");
            return 0;
        }
        // q is the start measured in pairs. With a window of 0 to 8, 16 pairs and p = 20, a start
        // at 2.25 gives 4.5, so pair 4 with u = 10 values of it already passed; a start at -1
        // gives -2, so the first 40 values are skipped.
        double q = (b.start - x0) / (x1 - x0) * pairs;
        uint64_t pair = 0, u = 0, skip = 0;
        if (q >= 0) {
            pair = uint64_t(std::trunc(q));
            u = uint64_t(std::trunc((q - std::trunc(q)) * double(p)));
        } else {
            skip = uint64_t(std::trunc(-q * double(p)));
        }
        if (pair >= pairs)
            continue;
        // A burst that starts before the window or reaches the end of its first pair is spread
        // over pairs from its values. A shorter one lies within a single pair, so its record
        // extremes are enough: with p = 20 and u = 10, up to 9 points.
        if (skip > 0 || uint64_t(b.points) >= p - std::min(u, p)) {
            std::optional<std::vector<uint8_t>> values = LoadWholeDataBuffer(fcd, offset, sa, pdi);
            if (!values) {
                report("GetScaledFastPlotBuffer\n\nFailed to load burst record");
                return 0;
            }
            uint64_t count = pdi.count;
            uint64_t at = skip;
            // The first pair takes just the p - u values it has room for, and later ones take p.
            // min() keeps the subtraction from wrapping.
            uint64_t take = p - std::min(u, p);
            while (at < count && pair < pairs) {
                uint64_t n = std::min(take, count - at);
                Extremes mm;
                if (n > 0 && !GetMMFromBuffer(values->data() + at * v, uint32_t(n), scd, mm))
                    return 0;
                if (!mm.first)
                    mergePair(out, uint32_t(pair), mm.maximum, mm.minimum);
                at += n;
                ++pair;
                take = p;
            }
        } else {
            uint32_t next = 0;
            float hi, lo;
            int64_t count = GetRecordMM(fcd, offset, next, hi, lo);
            if (count < 0) {
                report("GetScaledFastPlotBuffer\n\nFailed to load MM for Burst record");
                break;
            }
            if (count > 0)
                mergePair(out, uint32_t(pair), hi, lo);
        }
    }
    return 1;
}

} // namespace quf
