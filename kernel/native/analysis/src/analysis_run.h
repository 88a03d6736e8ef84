// What every native analysis of the kernel shares: the analysis object with
// its input channels and root, typed reads that fall back when a key cannot
// be read, the scans a channel's X range selects, block reads of a channel's
// data, and errors reported once on the analysis object.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelo_handles.h"

namespace kelo_analysis {

using timedomain::KeloText;
using timedomain::OwnedHandle;
using timedomain::ProgressHandle;

// Points asked of the kernel in one read: a call costs a trip through Perl,
// so it should move megabytes.
inline constexpr int32_t kReadPoints = 1 << 18;

// One input channel and the part of it a run reads.
struct ChannelSpan {
    KeloHandle channel = 0;
    std::string name, file, chanType;
    int32_t columns = 1;   // data values per point (NumDims - 1)
    int32_t firstScan = 0; // the first scan read
    int32_t endScan = 0;   // one past the last scan read
    double sampleRate = 1; // samples per second
    bool bursts = false;
    int32_t points() const { return endScan - firstScan; }
};

class AnalysisRun {
  public:
    // needInputs: a run without input channels is refused at once.
    AnalysisRun(KeloHandle analysis, bool needInputs = true);
    AnalysisRun(const AnalysisRun&) = delete;
    AnalysisRun& operator=(const AnalysisRun&) = delete;

    bool healthy() const { return healthy_; }
    KeloHandle analysis() const { return analysis_; }
    KeloHandle root() const { return root_; }
    const std::vector<KeloHandle>& inputs() const { return inputs_; }
    ProgressHandle& progress() { return progress_; }

    // Reports on the analysis object and marks the run failed; returns false.
    bool error(const std::string& text);

    // The channel, its layout and the scans within its "XLower" to "XUpper"
    // (the whole channel when XUpper is not above XLower).
    ChannelSpan span(KeloHandle channel);
    // Reads up to count points from scan `at` into values (count * columns
    // doubles); the number of points read, 0 at the end or after an error.
    int32_t read(const ChannelSpan& span, int32_t at, int32_t count, std::vector<double>& values);
    // Times of the scans, through the channel's own time base.
    double timeOfScan(KeloHandle channel, int32_t scan);

    // The run's output file: "Output" of the analysis.
    const std::string& output() const { return output_; }
    // A new output channel with the header of `like` (an input channel), no
    // stored range and float data; empty after an error.
    OwnedHandle outputChannelLike(KeloHandle like);
    // Writes the header of an output channel: the first to a new file
    // (deleting any old one), the next ones appended.
    bool writeHeader(KeloHandle channel, bool first);
    bool writeData(KeloHandle channel, int32_t count, const double* values);
    // The same for a one-column channel of float data ("FLOAT_32BIT"), the
    // values narrowed to floats first.
    bool writeFloats(KeloHandle channel, int32_t count, const double* values);

  private:
    KeloHandle analysis_;
    KeloHandle root_ = 0;
    std::vector<KeloHandle> inputs_;
    std::string output_;
    ProgressHandle progress_;
    bool healthy_ = true;
    std::vector<float> floats_;
};

// The three heading rows of a table of channels: file, channel name and units
// above each data column (a channel of several value dimensions has one column
// each, its name numbered); with withX a first column with the x axis's label
// and units of the first channel.
std::vector<std::vector<std::string>> channelHeadings(const std::vector<ChannelSpan>& spans,
                                                      bool withX);

// Typed reads that give the fallback when the key cannot be read.
std::string textOf(KeloHandle object, const char* name, int32_t index = -1);
double realOf(KeloHandle object, const char* name, double fallback, int32_t index = -1);
int32_t wholeOf(KeloHandle object, const char* name, int32_t fallback, int32_t index = -1);
bool flagOf(KeloHandle object, const char* name, bool fallback);
// Element d of a channel's "Dimensions" (borrowed), 0 when it is missing.
KeloHandle dimensionOf(KeloHandle channel, int32_t d);
// The elements of a list of texts.
std::vector<std::string> textsOf(KeloHandle object, const char* name);

} // namespace kelo_analysis
