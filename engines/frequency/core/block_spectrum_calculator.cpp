/*
 * Cuts each input channel into overlapping windowed blocks, transforms them and combines their
 * line powers into one spectrum per channel. The first entry of the results doubles as the
 * settings template: the constructor fills it, Run may lower its block size, and BlockLoop copies
 * it for each further channel. Plot limits are set last, since they need the magnitudes of all
 * channels.
 */
#include "block_spectrum_calculator.h"

#include "codes.h"
#include "integer_math.h"
#include "windows.h"

#include <tzmath/fft.h>

#include <cmath>

namespace morvath {

uint32_t BlockStep(uint32_t n, double overlapPercent) {
    const double raw = (100.0 - overlapPercent) / 100.0 * n;
    // Out-of-range overlaps (below -100 % or NaN) give the largest step, as a
    // negative step compared unsigned would.
    if (!(raw > -2147483648.0 && raw < 2147483648.0))
        return n;
    // The range check above keeps this cast defined. For n = 1024, 50 % overlap gives 512 and 66.7
    // % gives 340.99, cut to 340.
    const int32_t step = static_cast<int32_t>(raw);
    // At 100 % overlap the step would be 0 and BlockLoop would read the same block forever.
    if (step == 0)
        return 1;
    // A negative step turns into a huge unsigned number and is caught here too: for n = 1024,
    // overlaps of 150 % (-512) and -50 % (1536) both give 1024.
    if (static_cast<uint32_t>(step) > n)
        return n;
    return static_cast<uint32_t>(step);
}

BlockSpectrumCalculator::BlockSpectrumCalculator(int32_t blocksize, int32_t window, double overlap,
                                                 int32_t average, int32_t spectralUnits,
                                                 int32_t weighting, int32_t intDiff, bool rms,
                                                 double dbRef, double triggerLevel,
                                                 int32_t triggerCode) {
    AutoPowerChannel& t = results_.emplace_back();
    // A negative size is passed as 0, because the cast alone would make it a huge length.
    t.SetBlocksize(static_cast<int32_t>(
        LargestSmoothAtMost(blocksize < 0 ? 0u : static_cast<uint32_t>(blocksize))));
    t.SetWindow(window);
    t.SetOverlap(overlap);
    t.SetAverageType(average);
    t.SetSpectralUnits(spectralUnits);
    t.SetWeighting(weighting);
    t.SetIntDiff(intDiff);
    t.SetRms(rms);
    t.SetDbRef(dbRef);
    t.SetTriggerLevel(triggerLevel);
    t.SetTriggerCode(triggerCode);
}

void BlockSpectrumCalculator::Reset() {
    for (AutoPowerChannel& r : results_)
        r.ClearSpectrum();
}

bool BlockSpectrumCalculator::Run(const std::vector<TimeHistoryData*>& inputs) {
    if (inputs.empty())
        return false;
    AutoPowerChannel& t = results_.front();
    for (TimeHistoryData* input : inputs) {
        const int32_t points = input->GetNumPoints();
        // All channels share one block size, so the shortest channel decides it; the size is only
        // ever lowered here.
        if (points < t.GetBlocksize())
            t.SetBlocksize(static_cast<int32_t>(
                LargestSmoothAtMost(points < 0 ? 0u : static_cast<uint32_t>(points))));
    }
    // BlockLoop adds up powers, which carry no phase, so vector averaging is refused before any
    // block is read.
    if (t.GetAverageType() == kVectorAverage)
        return false;
    if (!BlockLoop(inputs))
        return false;
    SetCommonPlotLimits(results_);
    return true;
}

bool BlockSpectrumCalculator::BlockLoop(const std::vector<TimeHistoryData*>& inputs) {
    // Everything needed from t is read before the channel loop, because push_back there can move
    // the elements and leave this reference dangling.
    const AutoPowerChannel& t = results_.front();
    const uint32_t n = static_cast<uint32_t>(t.GetBlocksize());
    if (n == 0)
        return false;
    tzmath::ComplexFft fft(n);
    const uint32_t step = BlockStep(n, t.GetOverlap());
    const std::vector<double> w = MakeWindow(t.GetWindow(), n);
    const uint32_t lines = n / 2 + 1;
    const double half = static_cast<double>(n / 2);
    const bool peakHold = t.GetAverageType() == kPeakHold;
    ComplexVector a(lines);

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TimeHistoryData& input = *inputs[i];
        std::fill(a.begin(), a.end(), Complex(0.0, 0.0));
        uint32_t pos = 0;
        int32_t count = 0;
        uint64_t end = 0;
        const double pointsOfChannel = input.GetNumPoints();
        for (;;) {
            std::vector<double> block = input.ReadAt(pos, n);
            if (block.size() < n) {
                // A short block ends the channel and its points are left out; if it is the first
                // block, the whole run fails. With 2500 points, n = 1024 and step 512, blocks
                // start at 0, 512 and 1024, so count is 3 and end is 2048.
                if (count == 0)
                    return false;
                break;
            }
            if (StopRequested())
                return false;
            for (uint32_t j = 0; j < n; ++j)
                block[j] *= w[j];
            const ComplexVector f = fft.fourierHalf(block);
            if (StopRequested())
                return false;
            // |F/(N/2)|^2: the power of the line, a real value.
            const double scale = 1.0 / (half * half);
            for (uint32_t k = 0; k < lines; ++k) {
                const double p = std::norm(f[k]) * scale;
                // Peak hold keeps the largest power of each line separately, so neighbouring lines
                // may come from different blocks.
                if (peakHold) {
                    if (p > a[k].real())
                        a[k] = p;
                } else {
                    a[k] += p;
                }
            }
            end = static_cast<uint64_t>(pos) + n;
            pos += step;
            ++count;
            ReportProgress((i + pos / pointsOfChannel) / inputs.size());
        }
        // The copy brings the settings along; the setters below replace what belongs to the
        // channel.
        if (i > 0)
            results_.push_back(results_.front());
        // Powers 2, 4 and 6 average to 4, while peak hold keeps 6 undivided. The count is at least
        // 1 here.
        if (!peakHold)
            for (Complex& v : a)
                v /= Complex(count, 0.0);
        AutoPowerChannel& r = results_[i];
        r.SetSpectrum(a);
        r.SetAverages(count);
        r.SetName(input.GetName());
        r.SetLabel(input.GetLabel());
        r.SetUnits(input.GetUnits());
        r.SetXStart(0.0);
        r.SetDeltaFrequency(input.GetSampleRate() / n);
        // The time runs from the first point to the end of the last full block, so overlapped
        // points count once.
        r.SetElapsedTime(static_cast<double>(end) / input.GetSampleRate());
    }
    return true;
}

} // namespace morvath
