/*
 * Turns a complex spectrum and its settings into the values, units text and keywords of an output
 * channel. The stored lines stay raw: GetProcessedSpectrum scales a copy, which the real,
 * imaginary and magnitude getters read, while the phases and the overall rms come from the raw
 * lines. DecoratedUnits describes the same settings as text, so a change to one usually needs the
 * other. Write sends the result in order, from channel and axes through keywords and header to the
 * data.
 */
#include "spectrum_channel.h"

#include "codes.h"
#include "number_text.h"

#include <cmath>
#include <numbers>

namespace morvath {

void SpectrumChannel::SetBlocksize(int32_t n) {
    s_.blocksize = n;
    // A blocksize of 1024 gives 513 lines. Lines already held keep their values and added ones are
    // zero; n must not be negative.
    spectrum_.resize(static_cast<std::size_t>(n / 2 + 1));
}

std::string SpectrumChannel::GetUnits() const {
    return DecoratedUnits();
}

std::string SpectrumChannel::DecoratedUnits() const {
    std::string u = RawUnits();
    if (s_.rms)
        u += "-rms";
    // The rms suffix is already in u, so it ends up inside the parentheses: "g" with rms, kPsd,
    // single integration and weighting 1 becomes "(g-rms^2)/Hz-Intgrt-Awt".
    switch (s_.spectralUnits) {
    case kLinear:
        break;
    case kPsd:
        u = "(" + u + "^2)/Hz";
        break;
    case kEsd:
        u = "(" + u + "^2)(sec)/Hz";
        break;
    default:
        u += "^2";
        break;
    }
    switch (s_.intDiff) {
    case 1:
        u += "-Intgrt";
        break;
    case 2:
        u += "-Intgrt2";
        break;
    case -1:
        u += "-Diff";
        break;
    case -2:
        u += "-Diff2";
        break;
    default:
        break;
    }
    switch (s_.weighting) {
    case 1:
        u += "-Awt";
        break;
    case 2:
        u += "-Bwt";
        break;
    case 3:
        u += "-Cwt";
        break;
    default:
        break;
    }
    return u;
}

double SpectrumChannel::GetOverallRms() const {
    double sum = 0.0;
    for (const Complex& v : spectrum_)
        sum += std::abs(v);
    // With no lines this is 0.0 / 0.0, which Write records as the keyword text "nan".
    return std::sqrt(sum / static_cast<double>(spectrum_.size())) / 2.0;
}

void SpectrumChannel::ClearSpectrum() {
    for (Complex& v : spectrum_)
        v = Complex(0.0, 0.0);
}

void SpectrumChannel::ApplyIntDiff(ComplexVector& a, int timesPerOrder) const {
    const int order = s_.intDiff;
    // Codes outside -2 to 2, such as the default setting 3, mean no integration or
    // differentiation, just as DecoratedUnits adds no suffix for them.
    if (order < -2 || order > 2 || order == 0)
        return;
    const uint32_t n = static_cast<uint32_t>(a.size());
    ComplexVector factor = order > 0 ? IntegrationVector(n, s_.xStart, s_.deltaFrequency)
                                     : DifferentiationVector(n, s_.xStart, s_.deltaFrequency);
    // The sign has already picked the vector, so only the size counts here: order -2 with
    // timesPerOrder 2 multiplies each line four times.
    const int times = std::abs(order) * timesPerOrder;
    for (int t = 0; t < times; ++t)
        for (std::size_t k = 0; k < a.size(); ++k)
            a[k] *= factor[k];
}

void SpectrumChannel::ApplyWeighting(ComplexVector& a, int times) const {
    std::vector<double> w = WeightingVector(s_.weighting, static_cast<uint32_t>(a.size()),
                                            s_.xStart, s_.deltaFrequency);
    for (int t = 0; t < times; ++t)
        for (std::size_t k = 0; k < a.size(); ++k)
            a[k] *= Complex(w[k], 0.0);
}

ComplexVector SpectrumChannel::GetProcessedSpectrum() const {
    ComplexVector d = spectrum_;
    // This has to precede the squaring below: a line of 2 becomes 1.414, so its power is 2 instead
    // of 4. Integration and weighting likewise act on the amplitude and are squared with it.
    if (s_.rms)
        for (Complex& v : d)
            v /= Complex(std::numbers::sqrt2, 0.0);
    ApplyIntDiff(d, 1);
    ApplyWeighting(d, 1);
    const double window = WindowNoiseBandwidth(s_.window);
    const double df = s_.deltaFrequency;
    // v * v is the complex square, not |v|^2: 3+4i becomes -7+24i, whose magnitude is 25 and whose
    // angle is doubled. For kPsd, a line of 2 with df 0.5 and a noise bandwidth of 1.5 gives 4 /
    // 0.5 / 1.5 = 5.33; df must not be 0.
    switch (s_.spectralUnits) {
    case kPower:
        for (Complex& v : d)
            v = v * v;
        break;
    case kPsd:
        for (Complex& v : d)
            v = v * v / Complex(df, 0.0) / window;
        break;
    case kEsd:
        for (Complex& v : d)
            v = v * v / Complex(df * df, 0.0) / window;
        break;
    default:
        break;
    }
    return d;
}

std::vector<double> SpectrumChannel::GetRealPart() const {
    std::vector<double> out;
    for (const Complex& v : GetProcessedSpectrum())
        out.push_back(v.real());
    return out;
}

std::vector<double> SpectrumChannel::GetImaginaryPart() const {
    std::vector<double> out;
    for (const Complex& v : GetProcessedSpectrum())
        out.push_back(v.imag());
    return out;
}

std::vector<double> SpectrumChannel::GetMagnitude() const {
    std::vector<double> out;
    for (const Complex& v : GetProcessedSpectrum())
        out.push_back(std::abs(v));
    return out;
}

std::vector<double> SpectrumChannel::GetPhaseRadians() const {
    std::vector<double> out;
    for (const Complex& v : spectrum_)
        out.push_back(std::atan2(v.imag(), v.real()));
    return out;
}

std::vector<double> SpectrumChannel::GetPhaseDegrees() const {
    std::vector<double> out;
    // The factor is 180 / pi, giving angles from -180 to 180; a cleared line gives 0.
    for (const Complex& v : spectrum_)
        out.push_back(std::atan2(v.imag(), v.real()) * 57.29577951308232);
    return out;
}

bool StartSpectrumChannel(OutputWriter& writer, const SpectrumChannel& channel,
                          const std::string& dataModeType, bool complex,
                          const std::string& yUnits) {
    // The chain stops at the first step that fails and leaves closing the writer to the caller.
    return writer.CreateChannel(dataModeType, complex) && writer.SetChanName(channel.GetName()) &&
           writer.SetXScale(channel.GetXStart(), channel.GetDeltaFrequency()) &&
           writer.SetXAxisText("Frequency", "Hz") &&
           writer.SetYAxisText(channel.GetLabel(), yUnits);
}

bool SpectrumChannel::Write(OutputWriter& writer) {
    // A single FFT is not an average of several kinds: it is always written as
    // stable.
    s_.averageType = kStableAverage;
    // Gathering the steps in one lambda gives every failure a single exit, where the writer is
    // closed once. The new average type stays in the settings after the call.
    auto body = [&] {
        if (!StartSpectrumChannel(writer, *this, "TENSOR", true, GetUnits()))
            return false;
        const Keywords keywords{
            {"SPEC_Blocksize", IntegerText(s_.blocksize)},
            {"SPEC_DeltaFrequency", RealText(s_.deltaFrequency)},
            {"SPEC_Overlap", RealText(s_.overlap)},
            {"SPEC_Window", WindowText(s_.window)},
            {"SPEC_Weighting", WeightingText(s_.weighting)},
            {"SPEC_AverageType", AverageTypeText(s_.averageType)},
            {"SPEC_IntDiff", IntegerText(s_.intDiff)},
            {"SPEC_Units", SpectralUnitsText(s_.spectralUnits)},
            {"SPEC_RMS", RmsText(s_.rms)},
            {"SPEC_dBRef", RealText(s_.dbRef)},
            {"SPEC_dBRef^2", RealText(s_.dbRef * s_.dbRef)},
            {"SPEC_OverallRMS", RealText(GetOverallRms())},
            {"SPEC_Averages", IntegerText(s_.averages)},
        };
        if (!WriteKeywords(writer, keywords))
            return false;
        // Fetched once, so that the header's point count and the data come from the same vector.
        ComplexVector p = GetProcessedSpectrum();
        return writer.WriteHeader(static_cast<int32_t>(p.size())) && writer.WriteComplexData(p) &&
               writer.FinishChannel();
    };
    if (body())
        return true;
    // Reached only on failure; after success the writer is left open.
    writer.Close();
    return false;
}

} // namespace morvath
