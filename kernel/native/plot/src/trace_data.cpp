/*
 * Turns channel data into what a plot draws: line points, blocks of x-y pairs, extremes and
 * histogram bins. A sequential trace is reduced by the library, kept point by point, or reduced
 * here, depending on how many samples fall on each pixel column. Sample reads made here go through
 * readColumn, which reports to the innermost live ReadProgress after each block. A stop by the
 * user is not a failure: the reads end early, return true and keep what they have.
 */
#include "trace_data.h"

#include <algorithm>
#include <cmath>

#include "kelo_values.h"

#include <keloapi_progress.hpp>

namespace kelo_plot {

namespace {

// Scans per read. Progress is reported and a stop noticed only between blocks, so a larger block
// makes both coarser.
constexpr int32_t kReadBlock = 65536;

} // namespace

struct ReadProgress::Scope {
    KeloProgressScope progress;
    double done = 0, total = 1;
    bool stopped = false;
};

namespace {
// The innermost live drawing, or null when none reports progress. Each ReadProgress puts back the
// one it found, so nested ones must end in reverse order of their start.
ReadProgress::Scope* activeScope = nullptr;
}

ReadProgress::ReadProgress(KeloHandle root, double totalSamples)
    : scope_(new Scope{KeloProgressScope(root, "Drawing"), 0, std::max(1.0, totalSamples)}),
      outer_(activeScope) {
    activeScope = scope_;
}

ReadProgress::~ReadProgress() {
    activeScope = outer_;
    delete scope_;
}

bool ReadProgress::stopped() {
    return activeScope && activeScope->stopped;
}

void ReadProgress::advance(double samples) {
    if (!activeScope || activeScope->stopped)
        return;
    // forEachXYBlock reads the pair between two blocks twice, so the sum can pass the total; the
    // limit keeps the progress from going beyond its end.
    activeScope->done = std::min(activeScope->total, activeScope->done + samples);
    activeScope->stopped = !activeScope->progress.goOn(activeScope->done, activeScope->total);
}

namespace {

// Returns 0 so that a bool function can report and return false in one statement.
int fail(KeloHandle errorObject, const char* text) {
    keloObjectError(errorObject, text);
    return 0;
}

void addPoint(Trace& t, double x, double y) {
    t.xy.push_back(x);
    t.xy.push_back(y);
    // A pair with a NaN stays among the points but moves neither the x nor the y extremes.
    if (std::isnan(y) || std::isnan(x))
        return;
    t.yMin = std::min(t.yMin, y);
    t.yMax = std::max(t.yMax, y);
    t.xMin = std::min(t.xMin, x);
    t.xMax = std::max(t.xMax, x);
}

void addBreak(Trace& t) {
    // No break at the start and no two in a row, so a burst that added nothing leaves no extra
    // break.
    if (!t.xy.empty() && t.xy.back() != kBreakValue) {
        t.xy.push_back(kBreakValue);
        t.xy.push_back(kBreakValue);
    }
}

// Scans [first, last] of a burst whose samples lie in [x0, x1].
bool visibleScans(const Burst& b, double inc, double x0, double x1, int64_t& first, int64_t& last) {
    first = b.firstScan;
    last = b.lastScan;
    if (b.points() <= 0)
        return false;
    // In doubles first: an open end or a far limit never reaches an integer.
    if (inc > 0) {
        // The 1e-9 absorbs rounding at the edges: 0.3 / 0.1 falls just below 3 in doubles, and a
        // bare floor would lose scan 3. If the increment is not positive, the whole burst counts
        // as visible.
        const double from = std::ceil((x0 - b.base) / inc - 1e-9);
        const double to = std::floor((x1 - b.base) / inc + 1e-9);
        // A range beyond the burst sets first past last, and one before it sets last below first;
        // both make the final test false.
        if (from > 0)
            first = from >= double(b.points()) ? last + 1 : b.firstScan + int64_t(from);
        if (to < double(b.points() - 1))
            last = to < 0 ? first - 1 : b.firstScan + int64_t(to);
    }
    return first <= last;
}

// Reads the column of scans [first, last] block by block, calling take(scan, value).
template <typename Take>
bool readColumn(KeloHandle errorObject, const ChannelInfo& c, int64_t first, int64_t last,
                Take&& take) {
    // Values stored per scan: the dimensions without the time, or a single one for "HISTANDSEQ".
    const int32_t perPoint = c.type == "HISTANDSEQ" ? 1 : c.numDims - 1;
    if (perPoint < 1 || c.column > perPoint)
        return fail(errorObject, "In Draw. Sanity checks failed.");
    std::vector<float> block(std::size_t(kReadBlock) * perPoint);
    for (int64_t scan = first; scan <= last && !ReadProgress::stopped();) {
        const int32_t want = int32_t(std::min<int64_t>(kReadBlock, last - scan + 1));
        if (keloChannelDataSeek(c.handle, int32_t(scan), "POSITION_ABSOLUTE") != 1)
            return fail(errorObject, "In Draw. keloChannelDataSeek failed.");
        const int32_t got = keloChannelGetDataFloat(c.handle, want, block.data());
        // A short read counts as a failure, so take is not called for any scan of that block.
        if (got != want)
            return fail(errorObject, "In Draw. keloChannelGetDataFloat failed.");
        // The values of a scan lie side by side: with two per scan and column 2, scan 3 of the
        // block is at 3 * 2 + 2 - 1 = 7.
        for (int32_t k = 0; k < got; ++k)
            take(scan + k, double(block[std::size_t(k) * perPoint + c.column - 1]));
        scan += got;
        ReadProgress::advance(got);
    }
    return true;
}

// keloUtilsGetFPMinMax over the whole channel: one pair per column.
bool fastPlot(KeloHandle errorObject, const ChannelInfo& c, int columns, Trace& t) {
    // Room for four doubles (time, max, time, min) per column and four more per burst, a break
    // pair per burst and 8 spare. With 800 columns and one burst that is 4 * 801 + 2 + 8 = 3214.
    const std::size_t capacity =
        4 * (std::size_t(columns) + c.bursts.size()) + 2 * c.bursts.size() + 8;
    t.xy.resize(capacity);
    int32_t n = 0, minIndex = 0, maxIndex = 0;
    double minimum = 0, maximum = 0;
    if (!keloUtilsGetFPMinMax(errorObject, c.handle, c.column, columns, t.xy.data(),
                              int32_t(capacity), &n, &minimum, &maximum, &minIndex, &maxIndex))
        return false;
    // The buffer had to be full size for the library to write into; now it shrinks to the doubles
    // actually filled.
    t.xy.resize(std::size_t(n));
    t.exact = false;
    // Without valid extremes the trace keeps its infinite defaults, and hasData stays false.
    if (minimum <= maximum) {
        t.yMin = minimum;
        t.yMax = maximum;
        t.xMin = c.firstTime();
        t.xMax = c.lastTime();
    }
    return true;
}

} // namespace

bool sequentialTrace(KeloHandle errorObject, const ChannelInfo& c, double x0, double x1,
                     bool wholeChannel, int columns, Trace& t) {
    columns = std::max(1, columns);
    // With 800 columns, a whole channel of more than 3200 points goes to the library's reduction.
    if (wholeChannel && c.numPoints > 4 * int64_t(columns) && c.type != "HISTANDSEQ")
        return fastPlot(errorObject, c, columns, t);
    if (wholeChannel) {
        x0 = -std::numeric_limits<double>::infinity();
        x1 = std::numeric_limits<double>::infinity();
    }
    int64_t visible = 0;
    // Counts over all bursts first, because the choice between exact and reduced, and each burst's
    // share of the columns, depend on the total.
    for (const Burst& b : c.bursts) {
        int64_t first, last;
        if (visibleScans(b, c.sampleInc, x0, x1, first, last))
            visible += last - first + 1;
    }
    const bool exact = visible <= 4 * int64_t(columns);
    t.exact = exact;
    for (const Burst& b : c.bursts) {
        int64_t first, last;
        if (!visibleScans(b, c.sampleInc, x0, x1, first, last))
            continue;
        const double inc = c.sampleInc;
        auto timeOf = [&](int64_t scan) { return b.base + double(scan - b.firstScan) * inc; };
        if (exact) {
            if (!readColumn(errorObject, c, first, last,
                            [&](int64_t scan, double v) { addPoint(t, timeOf(scan), v); }))
                return false;
        } else {
            // This burst's share of the columns, each a run of scans.
            const double share = double(last - first + 1) / double(visible) * columns;
            // At least one chunk, so a very short burst still shows. With 10000 visible scans and
            // 800 columns, a burst of 2500 gets 200 chunks of 12.5 scans.
            const int64_t chunks = std::max<int64_t>(1, int64_t(share));
            const double perChunk = double(last - first + 1) / double(chunks);
            int64_t chunk = -1, chunkStart = first;
            double hi = 0, lo = 0;
            auto flush = [&] {
                if (chunk >= 0) {
                    // Both points carry the time of the chunk's first scan, so each chunk draws as
                    // a vertical stroke from maximum to minimum.
                    addPoint(t, timeOf(chunkStart), hi);
                    addPoint(t, timeOf(chunkStart), lo);
                }
            };
            if (!readColumn(errorObject, c, first, last, [&](int64_t scan, double v) {
                    // Chunks need not be whole scans: at 12.5 per chunk, scan offsets 0 to 12 fall
                    // in chunk 0 and 13 starts chunk 1.
                    const int64_t which = int64_t(double(scan - first) / perChunk);
                    if (which != chunk) {
                        flush();
                        chunk = which;
                        chunkStart = scan;
                        hi = lo = v;
                    } else {
                        hi = std::max(hi, v);
                        lo = std::min(lo, v);
                    }
                }))
                return false;
            // The last chunk has no successor to push it out. After a read that gave no value,
            // chunk is still -1 and nothing is added.
            flush();
        }
        addBreak(t);
    }
    return true;
}

bool forEachXYBlock(KeloHandle errorObject, const ChannelInfo& x, const ChannelInfo& y,
                    const XYBlock& take) {
    constexpr int64_t kPairs = 65536;
    std::vector<double> xs, ys;
    const std::size_t bursts = std::min(x.bursts.size(), y.bursts.size());
    for (std::size_t i = 0; i < bursts; ++i) {
        const int64_t first = x.bursts[i].firstScan;
        const int64_t last = std::min(x.bursts[i].lastScan, y.bursts[i].lastScan);
        // Bursts pair up by position, and samples by scan number, so a pair of bursts that start
        // at different scans is passed over.
        if (y.bursts[i].firstScan != first || last < first)
            continue;
        // Blocks overlap by one pair, so a line drawn block by block has no gap.
        for (int64_t start = first; start <= last;) {
            const int64_t end = std::min(last, start + kPairs - 1);
            xs.clear();
            ys.clear();
            if (!readColumn(errorObject, x, start, end,
                            [&](int64_t, double v) { xs.push_back(v); }) ||
                !readColumn(errorObject, y, start, end,
                            [&](int64_t, double v) { ys.push_back(v); }))
                return false;
            // A stop leaves the pair uneven: draw nothing more.
            if (xs.size() != ys.size() || ReadProgress::stopped())
                return true;
            if (!take(xs, ys, start == first))
                return false;
            // The next block starts on this one's last pair, 0 to 65535 and then from 65535. This
            // moves forward only while kPairs is above 1; the final block steps past last to end
            // the loop.
            start = end < last ? end : last + 1;
        }
    }
    return true;
}

bool xyExtent(KeloHandle errorObject, const ChannelInfo& x, const ChannelInfo& y, Trace& t) {
    return forEachXYBlock(errorObject, x, y,
                          [&](const std::vector<double>& xs, const std::vector<double>& ys, bool) {
                              for (std::size_t k = 0; k < xs.size(); ++k) {
                                  // A pair counts only when both values are numbers, so an x
                                  // without a y does not widen the x range.
                                  if (std::isnan(xs[k]) || std::isnan(ys[k]))
                                      continue;
                                  t.xMin = std::min(t.xMin, xs[k]);
                                  t.xMax = std::max(t.xMax, xs[k]);
                                  t.yMin = std::min(t.yMin, ys[k]);
                                  t.yMax = std::max(t.yMax, ys[k]);
                              }
                              return true;
                          });
}

bool histogramBins(KeloHandle errorObject, const ChannelInfo& c, std::vector<Bin>& bins) {
    // Bin and the edge lists hold two axes, so further dimensions are ignored and at least one is
    // read.
    const int axes = std::clamp(c.numDims - 1, 1, 2);
    std::vector<double> lower[2], upper[2];
    for (int d = 0; d < axes; ++d) {
        const KeloHandle dim = object(c.handle, "Dimensions", d);
        for (int32_t i = 0, n = size(dim, "LowerBinLimits"); i < n; ++i) {
            lower[d].push_back(real(dim, "LowerBinLimits", i));
            upper[d].push_back(real(dim, "UpperBinLimits", i));
        }
    }
    // A walk goes on from where the last one stopped: start at the first bin.
    keloChannelDataSeek(c.handle, 0, "POSITION_ABSOLUTE");
    // Bounds the walk, so it ends even if the library keeps giving bins.
    for (int guard = 0; guard < 10000000; ++guard) {
        double value = 0;
        int32_t index[7] = {};
        // The walk answers 0 (or a value of 0) once every bin was given.
        if (keloChannelGetNextBinValue(c.handle, &value, index, axes) != 1 || value == 0)
            return true;
        Bin b;
        b.value = value;
        bool known = true;
        for (int d = 0; d < axes; ++d) {
            const int32_t i = index[d];
            // A bin whose index has no edges cannot be placed, so it is left out and the walk goes
            // on.
            if (i < 0 || std::size_t(i) >= lower[d].size()) {
                known = false;
                break;
            }
            b.lower[d] = lower[d][std::size_t(i)];
            b.upper[d] = upper[d][std::size_t(i)];
        }
        if (known)
            bins.push_back(b);
    }
    return true;
}

} // namespace kelo_plot
