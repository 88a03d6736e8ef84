// One complex spectrum with every analysis setting that produced it; the
// result of the FFT analysis and the base of the autopower, cross-power,
// coherence and FRF channels.
#pragma once

#include "output_writer.h"
#include "result_channel.h"
#include "weighting.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace morvath {

struct SpectrumSettings {
    int32_t blocksize = 0;
    double xStart = 0.0;
    double deltaFrequency = 1.0;
    double overlap = 0.0;
    int32_t window = 4;
    int32_t averageType = 3;
    int32_t averages = 0;
    int32_t triggerCode = 2;
    double triggerLevel = 0.0;
    int32_t spectralUnits = 4;
    int32_t intDiff = 3;
    bool rms = false;
    double dbRef = 1.0;
    int32_t weighting = 4;
};

class SpectrumChannel : public ResultChannel {
  public:
    SpectrumChannel() = default;
    explicit SpectrumChannel(const SpectrumSettings& settings) : s_(settings) {}

    std::string GetUnits() const override;
    int32_t GetNumPoints() const override { return static_cast<int32_t>(spectrum_.size()); }
    void SetNumPoints(int32_t n) override { spectrum_.resize(n < 0 ? 0 : n); }

    // Also sizes the spectrum to n/2 + 1 lines.
    void SetBlocksize(int32_t n);
    void SetXStart(double v) { s_.xStart = v; }
    void SetDeltaFrequency(double v) { s_.deltaFrequency = v; }
    void SetWindow(int32_t v) { s_.window = v; }
    void SetOverlap(double v) { s_.overlap = v; }
    void SetAverageType(int32_t v) { s_.averageType = v; }
    void SetSpectralUnits(int32_t v) { s_.spectralUnits = v; }
    void SetIntDiff(int32_t v) { s_.intDiff = v; }
    void SetRms(bool v) { s_.rms = v; }
    void SetDbRef(double v) { s_.dbRef = v; }
    void SetWeighting(int32_t v) { s_.weighting = v; }
    void SetTriggerLevel(double v) { s_.triggerLevel = v; }
    void SetTriggerCode(int32_t v) { s_.triggerCode = v; }
    void SetAverages(int32_t v) { s_.averages = v; }
    void SetSpectrum(const ComplexVector& spectrum) { spectrum_ = spectrum; }

    int32_t GetBlocksize() const { return s_.blocksize; }
    double GetXStart() const { return s_.xStart; }
    double GetDeltaFrequency() const { return s_.deltaFrequency; }
    double GetXEnd() const { return GetXStart() + GetNumPoints() * GetDeltaFrequency(); }
    double GetOverlap() const { return s_.overlap; }
    int32_t GetWindow() const { return s_.window; }
    int32_t GetWeighting() const { return s_.weighting; }
    int32_t GetIntDiff() const { return s_.intDiff; }
    int32_t GetSpectralUnits() const { return s_.spectralUnits; }
    bool GetRms() const { return s_.rms; }
    double GetDbRef() const { return s_.dbRef; }
    int32_t GetAverageType() const { return s_.averageType; }
    int32_t GetAverages() const { return s_.averages; }
    int32_t GetTriggerCode() const { return s_.triggerCode; }
    double GetTriggerLevel() const { return s_.triggerLevel; }
    const SpectrumSettings& Settings() const { return s_; }

    // sqrt(mean |spectrum[k]|) / 2 of the raw spectrum (NaN when empty).
    double GetOverallRms() const;
    void ClearSpectrum();

    virtual ComplexVector GetProcessedSpectrum() const;
    virtual std::vector<double> GetRealPart() const;
    virtual std::vector<double> GetImaginaryPart() const;
    virtual std::vector<double> GetMagnitude() const;
    // Angles of the raw (unprocessed) spectrum.
    virtual std::vector<double> GetPhaseDegrees() const;
    virtual std::vector<double> GetPhaseRadians() const;
    ComplexVector GetRawSpectrum() const { return spectrum_; }

    // Writes a plain spectrum as one "TENSOR" channel.
    bool Write(OutputWriter& writer);

  protected:
    // Units decorated with rms, spectral units, integration and weighting.
    std::string DecoratedUnits() const;
    // Multiplies a by the integration or differentiation vector |intDiff| *
    // timesPerOrder times.
    void ApplyIntDiff(ComplexVector& a, int timesPerOrder) const;
    void ApplyWeighting(ComplexVector& a, int times) const;

    SpectrumSettings s_;
    ComplexVector spectrum_;
};

// The opening steps every spectrum writer shares: create, name, frequency
// axis, y axis.
bool StartSpectrumChannel(OutputWriter& writer, const SpectrumChannel& channel,
                          const std::string& dataModeType, bool complex, const std::string& yUnits);

} // namespace morvath
