/*
 * Turns a stored cross spectrum into the values and the unit text of the chosen scaling, and
 * writes both with the settings as keywords. GetProcessedSpectrum works on a copy, so the stored
 * spectrum stays as it was and can be scaled again. GetUnits reads the same settings, so a change
 * to one of the two usually needs the matching change in the other.
 */
#include "cross_power_channel.h"

#include "codes.h"
#include "number_text.h"

namespace morvath {

std::string CrossPowerChannel::GetUnits() const {
    const std::string& response = RawUnits();
    if (response == referenceUnits_)
        return DecoratedUnits();
    // Built from the inside out: response "g" and reference "N" with rms, PSD units and intDiff 1
    // give "(g*N-rms)/Hz-Intgrt".
    std::string s = "(" + response + "*" + referenceUnits_ + (s_.rms ? "-rms" : "") + ")";
    if (s_.spectralUnits == kLinear)
        s = "sqrt" + s + "/Hz";
    else if (s_.spectralUnits == kPsd)
        s += "/Hz";
    else if (s_.spectralUnits == kEsd)
        s += "(sec)/Hz";
    static const char* const kIntDiff[] = {"-Diff2", "-Diff", "", "-Intgrt", "-Intgrt2"};
    // The codes -2 to 2 index the table from 0 to 4; a code outside adds no suffix.
    if (s_.intDiff >= -2 && s_.intDiff <= 2)
        s += kIntDiff[s_.intDiff + 2];
    static const char* const kWeighting[] = {"", "-Awt", "-Bwt", "-Cwt"};
    if (s_.weighting >= 0 && s_.weighting <= 3)
        s += kWeighting[s_.weighting];
    return s;
}

ComplexVector CrossPowerChannel::GetProcessedSpectrum() const {
    ComplexVector a = spectrum_;
    // Each of the two amplitudes would give up a factor of sqrt(2) for rms, so their product gives
    // up 2.
    if (s_.rms)
        for (Complex& v : a)
            v /= 2.0;
    // A cross spectrum carries each amplitude factor once.
    ApplyIntDiff(a, 1);
    ApplyWeighting(a, 1);
    const double df = s_.deltaFrequency;
    const double window = WindowNoiseBandwidth(s_.window);
    switch (s_.spectralUnits) {
    // The root comes after the rms, integration and weighting factors, so it acts on them too: the
    // rms factor 1/2 becomes 1/sqrt(2).
    case kLinear:
        for (Complex& v : a)
            v = std::sqrt(v);
        break;
    // With a line spacing of 0.5 and a noise bandwidth of 1.5 lines, each value is divided by
    // 0.75.
    case kPsd:
        for (Complex& v : a)
            v = v / df / window;
        break;
    case kEsd:
        for (Complex& v : a)
            v = v / (df * df) / window;
        break;
    default:
        break;
    }
    return a;
}

bool CrossPowerChannel::Write(OutputWriter& writer) const {
    auto body = [&] {
        if (!StartSpectrumChannel(writer, *this, "CROSSPWR", true, GetUnits()))
            return false;
        const Keywords keywords{
            {"XPWR_Blocksize", IntegerText(s_.blocksize)},
            {"XPWR_DeltaFrequency", RealText(s_.deltaFrequency)},
            {"XPWR_Overlap", RealText(s_.overlap)},
            {"XPWR_Window", WindowText(s_.window)},
            {"XPWR_Weighting", WeightingText(s_.weighting)},
            {"XPWR_AverageType", AverageTypeText(s_.averageType)},
            {"XPWR_IntDiff", IntegerText(s_.intDiff)},
            {"XPWR_Units", SpectralUnitsText(s_.spectralUnits)},
            {"XPWR_RMS", RmsText(s_.rms)},
            {"XPWR_dBRef", RealText(s_.dbRef)},
            {"XPWR_dBRef^2", RealText(s_.dbRef * s_.dbRef)},
            {"XPWR_OverallRMS", RealText(GetOverallRms())},
            {"XPWR_Averages", IntegerText(s_.averages)},
        };
        if (!WriteKeywords(writer, keywords))
            return false;
        ComplexVector p = GetProcessedSpectrum();
        return writer.WriteHeader(static_cast<int32_t>(p.size())) && writer.WriteComplexData(p) &&
               writer.FinishChannel();
    };
    if (body())
        return true;
    // Reached from every failed step of the body.
    writer.Close();
    return false;
}

} // namespace morvath
