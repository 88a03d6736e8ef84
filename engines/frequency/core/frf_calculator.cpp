/*
 * Averages windowed block spectra of all channels into autopowers and into cross powers against
 * channel 0, then derives coherence, FRF and ODS spectra from them. Run reads the same block from
 * every channel, adds up the products and stores the averages in autopowers_ and crossPowers_. The
 * Make methods only combine these stored spectra, so they need a successful Run first. Response k
 * has its autopower at index k + 1 and its cross power at index k.
 */
#include "frf_calculator.h"

#include "block_spectrum_calculator.h"
#include "integer_math.h"
#include "windows.h"

#include <tzmath/fft.h>

#include <cmath>

namespace morvath {

// The block size is lowered to a length with no prime factor above 29; a negative one counts as 0,
// which Run later refuses.
FrfCalculator::FrfCalculator(int32_t blocksize, int32_t window, double overlap, int32_t average,
                             int32_t weighting, int32_t intDiff, double dbRef, double triggerLevel,
                             int32_t triggerCode)
    : blocksize_(LargestSmoothAtMost(blocksize < 0 ? 0u : static_cast<uint32_t>(blocksize))),
      window_(window), overlap_(overlap), averageType_(average), weighting_(weighting),
      intDiff_(intDiff), dbRef_(dbRef), triggerLevel_(triggerLevel), triggerCode_(triggerCode) {}

void FrfCalculator::Reset() {
    for (AutoPowerChannel& a : autopowers_)
        a.ClearSpectrum();
}

bool FrfCalculator::Run(const std::vector<TimeHistoryData*>& inputs) {
    const std::size_t channels = inputs.size();
    if (channels == 0)
        return false;
    // One block size serves all channels, so it shrinks to fit the shortest. With 1024 asked for
    // and a channel of 997 points it becomes 990 = 2 * 3 * 3 * 5 * 11. The smaller size stays in
    // blocksize_ for DerivedSettings.
    for (TimeHistoryData* input : inputs) {
        const int32_t points = input->GetNumPoints();
        if (points < static_cast<int64_t>(blocksize_))
            blocksize_ = LargestSmoothAtMost(points < 0 ? 0u : static_cast<uint32_t>(points));
    }
    const uint32_t n = blocksize_;
    // Beyond this check every channel holds at least two points, so the progress division by
    // referencePoints is never by zero.
    if (n < 2)
        return false;
    tzmath::ComplexFft fft(n);
    const uint32_t step = BlockStep(n, overlap_);
    const uint32_t lines = n / 2 + 1;
    const double half = static_cast<double>(n / 2);
    std::vector<ComplexVector> autoSums(channels, ComplexVector(lines));
    std::vector<ComplexVector> crossSums(channels, ComplexVector(lines));
    const std::vector<double> w = MakeWindow(window_, n);
    const double referencePoints = inputs[0]->GetNumPoints();

    uint32_t pos = 0;
    int32_t count = 0;
    std::vector<std::vector<double>> blocks(channels);
    for (;;) {
        // A pass is added only when every channel gave a full block, so that
        // channels of unequal length are averaged over the same blocks.
        bool complete = true;
        for (std::size_t i = 0; i < channels && complete; ++i) {
            blocks[i] = inputs[i]->ReadAt(pos, n);
            complete = blocks[i].size() >= n;
        }
        // Running out of data is the normal end once a pass has been added. With n = 1000, a step
        // of 500 and 2200 points, the passes start at 0, 500 and 1000; the one at 1500 would need
        // 2500 points, so count ends at 3.
        if (!complete) {
            if (count == 0)
                return false;
            break;
        }
        ComplexVector reference;
        for (std::size_t i = 0; i < channels; ++i) {
            // A stop leaves autopowers_ and crossPowers_ as they were, because they are filled
            // only after the averaging loop.
            if (StopRequested())
                return false;
            std::vector<double>& block = blocks[i];
            for (uint32_t j = 0; j < n; ++j)
                block[j] *= w[j];
            ComplexVector x = fft.fourierHalf(block);
            if (StopRequested())
                return false;
            for (Complex& v : x)
                v /= Complex(half, 0.0);
            // Channel 0 must come first in each pass: its spectrum is the reference for the
            // channels after it. Conjugating the reference makes the phase of the product that of
            // the response relative to the reference, so a reference of 1 and a response of i give
            // +90 degrees.
            if (i == 0)
                reference = x;
            else
                for (uint32_t k = 0; k < lines; ++k)
                    crossSums[i - 1][k] += std::conj(reference[k]) * x[k];
            for (uint32_t k = 0; k < lines; ++k)
                autoSums[i][k] += std::conj(x[k]) * x[k];
            // Channels count as fractions of a step: at pos 1000 with step 500, the second of two
            // channels reports 1250 points done.
            ReportProgress((pos + static_cast<double>(step) * i / channels) / referencePoints);
        }
        pos += step;
        ++count;
    }

    // Every result takes its line spacing from channel 0, so the inputs must share one sample
    // rate.
    const double df = inputs[0]->GetSampleRate() / n;
    for (std::size_t i = 0; i < channels; ++i) {
        SpectrumSettings s;
        s.blocksize = static_cast<int32_t>(n);
        s.xStart = 0.0;
        s.deltaFrequency = df;
        s.overlap = overlap_;
        s.window = window_;
        s.averageType = 0;
        s.averages = count;
        s.triggerCode = 2;
        s.triggerLevel = 0.0;
        s.spectralUnits = 1;
        // The reference autopower is never weighted or integrated.
        s.intDiff = i == 0 ? 0 : intDiff_;
        s.rms = false;
        s.dbRef = dbRef_;
        s.weighting = i == 0 ? 0 : weighting_;
        AutoPowerChannel& a = autopowers_.emplace_back(s, 0.0);
        // The sums become averages over the passes added; count is at least 1 here.
        for (Complex& v : autoSums[i])
            v /= Complex(count, 0.0);
        a.SetSpectrum(autoSums[i]);
        a.SetName(inputs[i]->GetName());
        a.SetLabel(inputs[i]->GetLabel());
        a.SetUnits(inputs[i]->GetUnits());
        if (i > 0) {
            s.intDiff = intDiff_;
            s.weighting = weighting_;
            CrossPowerChannel& c = crossPowers_.emplace_back(s);
            for (Complex& v : crossSums[i - 1])
                v /= Complex(count, 0.0);
            c.SetSpectrum(crossSums[i - 1]);
            c.SetName(inputs[0]->GetName() + "*" + inputs[i]->GetName());
            c.SetLabel(inputs[i]->GetLabel());
            c.SetUnitPair(inputs[0]->GetUnits(), inputs[i]->GetUnits());
        }
    }
    // The limits are shared by all autopowers, so this has to wait until the last one is stored.
    SetCommonPlotLimits(autopowers_);
    return true;
}

// Settings for the spectra derived from the averages. Line spacing and number of averages come
// from the reference autopower, so autopowers_ must not be empty.
SpectrumSettings FrfCalculator::DerivedSettings() const {
    SpectrumSettings s;
    s.blocksize = static_cast<int32_t>(blocksize_);
    s.xStart = 0.0;
    s.deltaFrequency = autopowers_[0].GetDeltaFrequency();
    s.overlap = overlap_;
    s.window = window_;
    s.averageType = averageType_;
    s.averages = autopowers_[0].GetAverages();
    s.triggerCode = 2;
    s.triggerLevel = 0.0;
    s.intDiff = intDiff_;
    s.dbRef = dbRef_;
    s.weighting = weighting_;
    return s;
}

// Coherence is |Gxy|^2 / (Gxx * Gyy) line by line: Gxx = 4, Gyy = 9 and Gxy = 3 + 3i give 18 / 36
// = 0.5. After a single pass it is 1, apart from rounding, wherever both channels have power, so
// it tells something only with several averages.
CoherenceChannel FrfCalculator::MakeCoherence(std::size_t k) const {
    CoherenceChannel c(DerivedSettings());
    const ComplexVector gxx = autopowers_[0].GetRawSpectrum();
    ComplexVector gyy = autopowers_[k + 1].GetRawSpectrum();
    const ComplexVector gxy = crossPowers_[k].GetRawSpectrum();
    if (gyy.size() > 1 && gyy[0] == Complex(0.0, 0.0))
        gyy[0] = gyy[1];
    ComplexVector gamma(gxy.size());
    for (std::size_t i = 0; i < gxy.size(); ++i)
        gamma[i] = (gxy[i] * std::conj(gxy[i])) / (gxx[i] * gyy[i]);
    c.SetSpectrum(gamma);
    c.SetName(autopowers_[k + 1].GetName() + "/" + autopowers_[0].GetName());
    c.SetLabel("");
    c.SetUnits("");
    c.SetSpectralUnits(0);
    return c;
}

// The H1 estimate Gxy / Gxx: Gxx = 4 and Gxy = 2 + 2i give 0.5 + 0.5i. Response noise unrelated to
// the reference averages out of Gxy.
FrfChannel FrfCalculator::MakeFrf(std::size_t k) {
    FrfChannel f(DerivedSettings());
    const ComplexVector gxx = autopowers_[0].GetRawSpectrum();
    const ComplexVector gxy = crossPowers_[k].GetRawSpectrum();
    ComplexVector h(gxy.size());
    for (std::size_t i = 0; i < gxy.size(); ++i)
        h[i] = gxy[i] / gxx[i];
    f.SetSpectrum(h);
    f.SetName(autopowers_[k + 1].GetName() + "/" + autopowers_[0].GetName());
    f.SetLabel(autopowers_[k + 1].GetLabel());
    // Linear units, so that the unit texts are the plain amplitude units.
    autopowers_[0].SetSpectralUnits(0);
    // The unit setting stays on the stored autopowers, so AutoPowers() shows them with it after
    // this call. This is why the method is not const.
    autopowers_[k + 1].SetSpectralUnits(0);
    f.SetUnitPair(autopowers_[0].GetUnits(), autopowers_[k + 1].GetUnits());
    return f;
}

// Combines the channel's own magnitude with its phase against the reference: magnitude 2 at phase
// pi/2 gives 2i. The result still has IsOds() false; the caller must call SetOds(true) for Write
// to store it as "ODSFRF".
FrfChannel FrfCalculator::MakeOdsFrf(std::size_t j) {
    FrfChannel f(DerivedSettings());
    autopowers_[j].SetSpectralUnits(0);
    const std::vector<double> m = autopowers_[j].GetMagnitude();
    ComplexVector ods(m.size());
    // The reference has no cross power with itself, so channel 0 gets phase 0 and the others use
    // index j - 1.
    if (j > 0) {
        const std::vector<double> phi = crossPowers_[j - 1].GetPhaseRadians();
        for (std::size_t k = 0; k < m.size(); ++k)
            ods[k] = Complex(m[k] * std::cos(phi[k]), m[k] * std::sin(phi[k]));
    } else {
        for (std::size_t k = 0; k < m.size(); ++k)
            ods[k] = Complex(m[k], 0.0);
    }
    f.SetSpectrum(ods);
    f.SetName(autopowers_[j].GetName());
    f.SetLabel(autopowers_[j].GetLabel());
    f.SetUnitPair("", autopowers_[j].GetUnits());
    return f;
}

} // namespace morvath
