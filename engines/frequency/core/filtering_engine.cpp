#include "filtering_engine.h"

#include "codes.h"
#include "fir_filter.h"
#include "number_text.h"

#include <algorithm>
#include <climits>

namespace morvath {

FilteringEngine::FilteringEngine(TimeHistoryData& input, FilterDesign& design)
    : TimeDomainEngine(input), filter_((design.CreateFilter(), *design.Filter())), design_(design) {
}

bool FilteringEngine::SetupOutput(OutputWriter& writer) {
    if (!CreateOutputChannel(writer, 'f'))
        return false;
    const double rate = input_.GetSampleRate();
    if (rate == 0.0) {
        writer.Close();
        return false;
    }
    if (!SetTimeScale(writer, rate) || !WriteKeywords(writer))
        return false;
    numPoints_ = input_.GetNumPoints();
    if (!writer.WriteHeader(numPoints_)) {
        writer.Close();
        return false;
    }
    const int32_t bursts = input_.GetNumBursts();
    if (bursts > 1) {
        for (int32_t i = 0; i < bursts; ++i)
            writer.AddOutputBurst(input_.GetBurstStartTime(i), input_.GetBurstLength(i),
                                  input_.GetBurstPreTriggerLength(i));
        if (!writer.SeekOutput(0)) {
            writer.Close();
            return false;
        }
    }
    return true;
}

bool FilteringEngine::WriteKeywords(OutputWriter& writer) {
    const double rate = input_.GetSampleRate();
    const int32_t passType = filter_.PassType();
    Keywords keywords{
        {"FILT_FiltType", FilterTypeKeyword(design_.FilterType())},
        {"FILT_Order", IntegerText(filter_.Order())},
        {"FILT_PassType", PassTypeKeyword(passType)},
    };
    if (design_.FilterType() == kFir)
        keywords.emplace_back("FILT_WinType",
                              WindowKeyword(static_cast<const FirFilter&>(filter_).Window()));
    // A cutoff is a fraction of the Nyquist frequency, half the sample rate.
    keywords.emplace_back("FILT_Cutoff1", RealText(design_.SavedCutoff1()));
    keywords.emplace_back("FILT_Cutoff1_Hz", RealText(rate / 2.0 * design_.SavedCutoff1()));
    if (passType == kBandPass || passType == kBandStop) {
        keywords.emplace_back("FILT_Cutoff2", RealText(design_.SavedCutoff2()));
        keywords.emplace_back("FILT_Cutoff2_Hz", RealText(rate / 2.0 * design_.SavedCutoff2()));
    }
    return morvath::WriteKeywords(writer, keywords);
}

std::vector<double> FilteringEngine::ReadProcessedBlock(uint32_t n) {
    std::vector<double> c = input_.ReadNext(n);
    if (c.empty()) {
        std::vector<double> tail = filter_.Flush();
        filter_.Reset();
        return tail;
    }
    std::vector<double> y = filter_.FilterBlock(c);
    // Each burst is a record of its own: the filter's tail closes it and the
    // next burst starts from rest, also when the burst filled the last block.
    if (c.size() < n || input_.AtBurstEnd()) {
        std::vector<double> tail = filter_.Flush();
        y.insert(y.end(), tail.begin(), tail.end());
        filter_.Reset();
    }
    return y;
}

bool FilteringEngine::StartBackwardWalk() {
    BackwardWalk walk;
    walk.bursts = walk.burst = input_.GetNumBursts();
    // Bursts lie end to end from point 0: the walk starts after the last one.
    int64_t end = 0;
    for (int32_t i = 0; i < walk.bursts; ++i) {
        const int32_t length = input_.GetBurstLength(i);
        if (length < 0)
            return false;
        end += length;
        if (end > INT32_MAX)
            return false;
    }
    walk.start = static_cast<uint32_t>(end);
    walk_ = walk;
    return true;
}

std::vector<double> FilteringEngine::ReadBackwardBurstBlock(uint32_t n) {
    BackwardWalk& walk = *walk_;
    while (walk.left == 0) {
        if (walk.burst == 0)
            return {};
        --walk.burst;
        const int32_t length = input_.GetBurstLength(walk.burst);
        if (length < 0 || static_cast<uint32_t>(length) > walk.start) {
            readFailed_ = true;
            return {};
        }
        walk.left = static_cast<uint32_t>(length);
        walk.start -= walk.left;
    }
    const uint32_t count = std::min(n, walk.left);
    walk.left -= count;
    const std::vector<double> c = input_.ReadAt(walk.start + walk.left, count);
    if (c.size() != count) {
        // The block would land on the wrong points: give the pass up.
        readFailed_ = true;
        return {};
    }
    std::vector<double> y = filter_.FilterBlockReversed(c);
    if (walk.left == 0) {
        // The burst's first sample ends this record in filtering order; the
        // burst before it starts from rest.
        std::vector<double> tail = filter_.Flush();
        filter_.Reset();
        y.insert(y.begin(), tail.rbegin(), tail.rend());
    }
    return y;
}

std::vector<double> FilteringEngine::ReadBackwardBlock(uint32_t n) {
    if (!walk_ && !StartBackwardWalk()) {
        readFailed_ = true;
        return {};
    }
    if (walk_->bursts > 0)
        return ReadBackwardBurstBlock(n);
    std::vector<double> c = input_.ReadPrevious(n);
    if (c.empty()) {
        std::vector<double> tail = filter_.Flush();
        filter_.Reset();
        std::reverse(tail.begin(), tail.end());
        return tail;
    }
    // The block filtered from its last sample to its first, in its own order.
    std::vector<double> y = filter_.FilterBlockReversed(c);
    if (c.size() < n) {
        // The tail follows the block in filtering order: it comes first here.
        std::vector<double> tail = filter_.Flush();
        filter_.Reset();
        y.insert(y.begin(), tail.rbegin(), tail.rend());
    }
    return y;
}

bool FilteringEngine::Run(OutputWriter& writer) {
    if (!SetupOutput(writer))
        return false;
    int64_t written = 0;
    if (!Stream(writer, kBlockSize, numPoints_, false, written))
        return false;
    return FinishOutput(writer);
}

bool FilteringEngine::RunBackward(OutputWriter& writer) {
    if (!SetupOutput(writer))
        return false;
    // The channel gets its full length first; the backward blocks then
    // overwrite it from the end.
    const uint32_t points = numPoints_ > 0 ? static_cast<uint32_t>(numPoints_) : 0;
    if (points % kBlockSize != 0 && !writer.WriteData(std::vector<double>(points % kBlockSize))) {
        writer.Close();
        return false;
    }
    const std::vector<double> zeros(points >= kBlockSize ? kBlockSize : 0);
    for (uint32_t i = 0; i < points / kBlockSize; ++i) {
        if (!writer.WriteData(zeros)) {
            writer.Close();
            return false;
        }
    }
    // The placeholder zeros are not part of the signal's range.
    writer.ResetRange();
    double fraction = 0.0;
    int64_t written = 0;
    for (;;) {
        std::vector<double> block = ReadBackwardBlock(kBlockSize);
        if (block.empty())
            break;
        if (StopRequested())
            return false;
        if (!writer.WriteDataBackward(block)) {
            writer.Close();
            return false;
        }
        written += static_cast<int64_t>(block.size());
        if (StopRequested())
            return false;
        fraction += block.size() / static_cast<double>(numPoints_);
        ReportProgress(fraction);
    }
    // Points no block reached would keep their placeholder zeros: that is
    // lost data, not a result.
    if (readFailed_ || written < numPoints_) {
        writer.Close();
        return false;
    }
    return FinishOutput(writer);
}

} // namespace morvath
