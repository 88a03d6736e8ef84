// The points a trace draws, read from a channel through keloapi: a
// sequential channel reduced to one minimum and maximum per pixel column
// (exact points when there are few), an XY pair point by point, and the
// nonzero bins of a histogram.
#pragma once

#include <keloapi.h>

#include <functional>
#include <limits>
#include <vector>

#include "plot_model.h"

namespace kelo_plot {

inline constexpr double kBreakValue = 99999999999.9;

// The progress of one drawing's reads ("Drawing" on the plot's root): while
// it lives, every block read reports the samples read so far of the total,
// and a stop ends the reads early, so the plot shows what was read.
class ReadProgress {
  public:
    ReadProgress(KeloHandle root, double totalSamples);
    ~ReadProgress();
    ReadProgress(const ReadProgress&) = delete;
    ReadProgress& operator=(const ReadProgress&) = delete;
    static bool stopped();
    static void advance(double samples);

    struct Scope;

  private:
    Scope* scope_;
    // The reads of the drawing this one runs inside (another plot window
    // drawn while the program ran its events), which go on after this one.
    Scope* outer_;
};

// Interleaved x, y doubles for a "LINE_STRIP", bursts separated by a pair of
// break values; the extremes of the y values drawn.
struct Trace {
    std::vector<double> xy;
    double yMin = std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();
    double xMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    bool exact = true; // false: (time, max, time, min) per pixel column
    bool hasData() const { return yMin <= yMax; }
};

// The samples of the channel's column with x in [x0, x1] (the whole channel
// when wholeChannel), at most one maximum and minimum per column of the
// plot area. False after a failure reported to errorObject, or a cancel.
bool sequentialTrace(KeloHandle errorObject, const ChannelInfo& channel, double x0, double x1,
                     bool wholeChannel, int columns, Trace& trace);

// x from one channel's column and y from another's, over the bursts they
// share, block by block so that memory does not grow with the channels:
// take(xs, ys, firstOfBurst) answers false to stop.
using XYBlock = std::function<bool(const std::vector<double>& xs, const std::vector<double>& ys,
                                   bool firstOfBurst)>;
bool forEachXYBlock(KeloHandle errorObject, const ChannelInfo& x, const ChannelInfo& y,
                    const XYBlock& take);
// The extremes of both (a first pass; the trace keeps no points).
bool xyExtent(KeloHandle errorObject, const ChannelInfo& x, const ChannelInfo& y, Trace& trace);

// One bin of a histogram: its edges on each bin axis and its value.
struct Bin {
    double lower[2] = {0, 0};
    double upper[2] = {0, 0};
    double value = 0;
};
// The nonzero bins of a one- or two-dimensional histogram.
bool histogramBins(KeloHandle errorObject, const ChannelInfo& channel, std::vector<Bin>& bins);

} // namespace kelo_plot
