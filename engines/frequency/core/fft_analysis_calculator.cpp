/*
 * Computes one scaled, windowed spectrum for each input channel from a single transform over its
 * first samples. The constructor puts the shared settings into a first result, and Run fills that
 * one for the first input and copies it for the others. A stop request or a short read ends the
 * run with false, and the results may then be partly filled.
 */
#include "fft_analysis_calculator.h"

#include "integer_math.h"
#include "windows.h"

#include <tzmath/fft.h>

namespace morvath {

namespace {
constexpr uint32_t kMaxSamples = 1000000;
}

FftAnalysisCalculator::FftAnalysisCalculator(int32_t window) {
    SpectrumChannel& t = results_.emplace_back();
    t.SetBlocksize(0);
    t.SetWindow(window);
    t.SetOverlap(0.0);
    t.SetAverageType(3);
    t.SetSpectralUnits(0);
    t.SetWeighting(0);
    t.SetIntDiff(0);
    t.SetRms(false);
    t.SetDbRef(1.0);
    t.SetTriggerLevel(0.0);
    t.SetTriggerCode(2);
}

void FftAnalysisCalculator::Reset() {
    // Clears the spectra but keeps the entries, because Run relies on the first one for the window
    // and the other settings.
    for (SpectrumChannel& r : results_)
        r.ClearSpectrum();
}

bool FftAnalysisCalculator::Run(const std::vector<TimeHistoryData*>& inputs) {
    if (inputs.empty())
        return false;
    // A spectrum of one sample divides its only line by N/2 = 0: two samples is
    // the least that gives a finite spectrum.
    for (TimeHistoryData* input : inputs)
        if (input->GetNumPoints() < 2)
            return false;
    tzmath::ComplexFft fft;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TimeHistoryData& input = *inputs[i];
        const uint32_t m =
            std::min<uint32_t>(static_cast<uint32_t>(input.GetNumPoints()), kMaxSamples);
        std::vector<double> x = input.ReadAt(0, m);
        // The read may return fewer samples than were asked for, so the least length is checked
        // again.
        if (x.size() < 2)
            return false;
        const uint32_t n = LargestSmoothAtMost(static_cast<uint32_t>(x.size()));
        x.resize(n);
        const std::vector<double> w = MakeWindow(results_.front().GetWindow(), n);
        for (uint32_t j = 0; j < n; ++j)
            x[j] *= w[j];
        const ComplexVector f = fft.fourierHalf(x);
        if (StopRequested())
            return false;
        // With n = 1000 there are 501 lines, 0 to 500, each divided by 500.
        const double half = static_cast<double>(n / 2);
        ComplexVector spectrum(n / 2 + 1);
        for (uint32_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] = f[k] / Complex(half, 0.0);
        ReportProgress(static_cast<double>(i) / inputs.size());
        if (i > 0)
            results_.push_back(results_.front());
        // Taken after the push_back, which may move the entries and would leave an earlier
        // reference dangling.
        SpectrumChannel& r = results_[i];
        r.SetSpectrum(spectrum);
        r.SetAverages(0);
        r.SetName(input.GetName());
        r.SetLabel(input.GetLabel());
        r.SetUnits(input.GetUnits());
        r.SetXStart(0.0);
        r.SetDeltaFrequency(input.GetSampleRate() / n);
        if (StopRequested())
            return false;
    }
    return true;
}

} // namespace morvath
