/*
 * Converts an averaged power spectrum to the chosen units and writes it as a channel with its
 * settings as keywords. The stored spectrum stays raw power; conversion works on a copy, and
 * decibels are applied only to the output values and plot limits. SetCommonPlotLimits has to run
 * before Write, because the plot script written with the keywords takes its limits from the
 * members it sets.
 */
#include "autopower_channel.h"

#include "codes.h"
#include "number_text.h"

#include <cfloat>
#include <cmath>

namespace morvath {

ComplexVector AutoPowerChannel::GetProcessedSpectrum() const {
    ComplexVector a = spectrum_;
    if (s_.rms && !a.empty()) {
        // The DC line of a power spectrum is already its mean square.
        for (Complex& v : a)
            v /= 2.0;
        a[0] *= 2.0;
    }
    // A power spectrum carries the square of each amplitude factor.
    ApplyIntDiff(a, 2);
    ApplyWeighting(a, 2);
    const double df = s_.deltaFrequency;
    const double window = WindowNoiseBandwidth(s_.window);
    switch (s_.spectralUnits) {
    case kLinear:
        // The root comes last because the halving and the factors above act on power. A line of
        // power 4 with RMS on is halved to 2 and gives 1.414, the RMS value of an amplitude of 2.
        for (Complex& v : a)
            v = std::sqrt(v);
        break;
    case kPsd:
        // Power 3 with a line spacing of 0.5 and a noise bandwidth of 1.5 gives 3 / 0.5 / 1.5 = 4.
        for (Complex& v : a)
            v = v / df / window;
        break;
    case kEsd:
        for (Complex& v : a)
            v = v * (elapsedTime_ / df) / window;
        break;
    default:
        break;
    }
    return a;
}

double AutoPowerChannel::ToDecibels(double value) const {
    // Amplitudes take 20 log10 and powers 10 log10 over the squared reference, so both give the
    // same level: with a reference of 1, amplitude 10 and power 100 are both 20 dB. Callers check
    // first that dbRef is positive.
    if (s_.spectralUnits == kLinear)
        return 20.0 * std::log10(value / s_.dbRef);
    return 10.0 * std::log10(value / (s_.dbRef * s_.dbRef));
}

std::string AutoPowerChannel::PlotScript() const {
    std::string script = "PLOT Chan1=[Pars.Chan]";
    // Decibel values are already logarithmic, so the axis is linear and the limits are converted
    // like the data.
    if (s_.dbRef > 0.0)
        return script + ", LogY=Off,YLower=" + RealText(ToDecibels(plotLower_)) +
               ",YUpper=" + RealText(ToDecibels(plotUpper_));
    return script + ", LogY=On,YLower=" + RealText(plotLower_) + ",YUpper=" + RealText(plotUpper_);
}

std::vector<double> AutoPowerChannel::OutputValues() const {
    std::vector<double> v = GetMagnitude();
    if (s_.dbRef > 0.0)
        for (double& x : v)
            x = ToDecibels(x);
    return v;
}

bool AutoPowerChannel::Write(OutputWriter& writer) const {
    auto body = [&] {
        if (!StartSpectrumChannel(writer, *this, "AUTOPWR", false,
                                  s_.dbRef > 0.0 ? "Decibels" : GetUnits()))
            return false;
        const Keywords keywords{
            {"APWR_Blocksize", IntegerText(s_.blocksize)},
            {"APWR_DeltaFrequency", RealText(s_.deltaFrequency)},
            {"APWR_Overlap", RealText(s_.overlap)},
            {"APWR_Window", WindowText(s_.window)},
            {"APWR_Weighting", WeightingText(s_.weighting)},
            {"APWR_AverageType", AverageTypeText(s_.averageType)},
            {"APWR_IntDiff", IntegerText(s_.intDiff)},
            {"APWR_Units", SpectralUnitsText(s_.spectralUnits)},
            {"APWR_RMS", RmsText(s_.rms)},
            {"APWR_dBRef", RealText(s_.dbRef)},
            {"APWR_dBRef^2", RealText(s_.dbRef * s_.dbRef)},
            {"APWR_ElapsedTime", RealText(elapsedTime_)},
            {"APWR_OverallRMS", RealText(GetOverallRms())},
            {"APWR_Averages", IntegerText(s_.averages)},
            {"PreferredPlot1", PlotScript()},
        };
        if (!WriteKeywords(writer, keywords))
            return false;
        std::vector<double> v = OutputValues();
        // The header's count is taken from the same vector as the data, so the two agree.
        return writer.WriteHeader(static_cast<int32_t>(v.size())) && writer.WriteData(v) &&
               writer.FinishChannel();
    };
    if (body())
        return true;
    // A failure at any step above ends here, with the writer closed.
    writer.Close();
    return false;
}

void SetCommonPlotLimits(std::vector<AutoPowerChannel>& channels) {
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    for (const AutoPowerChannel& channel : channels) {
        for (double v : channel.GetMagnitude()) {
            if (v < lo)
                lo = v;
            if (!(hi >= v))
                hi = v;
        }
    }
    // The logarithms below need positive arguments.
    if (!(lo > 0.0))
        lo = DBL_EPSILON;
    if (!(hi > 0.0))
        hi = DBL_EPSILON;
    // Magnitudes from 0.03 to 250 give limits of 0.01 and 1000; a value that is itself a power of
    // ten is its own limit.
    const double lower = std::pow(10.0, std::floor(std::log10(lo)));
    const double upper = std::pow(10.0, std::ceil(std::log10(hi)));
    for (AutoPowerChannel& channel : channels) {
        channel.SetPlotLower(lower);
        channel.SetPlotUpper(upper);
    }
}

} // namespace morvath
