// The coherence of the reference with one response, one real value per line,
// written as "COHERENCE" with a user range of 0 to 1.
#pragma once

#include "spectrum_channel.h"

namespace morvath {

class CoherenceChannel : public SpectrumChannel {
  public:
    CoherenceChannel() = default;
    // spectralUnits and rms mean nothing for a coherence: 4 and false.
    explicit CoherenceChannel(SpectrumSettings settings) : SpectrumChannel(Neutral(settings)) {}

    ComplexVector GetProcessedSpectrum() const override { return spectrum_; }
    std::vector<double> GetRealPart() const override;
    std::vector<double> GetImaginaryPart() const override { return {}; }
    // The real parts, not moduli: the coherence is written as stored.
    std::vector<double> GetMagnitude() const override { return GetRealPart(); }
    std::vector<double> GetPhaseDegrees() const override { return {}; }
    bool Write(OutputWriter& writer) const;

  private:
    static SpectrumSettings Neutral(SpectrumSettings s) {
        s.spectralUnits = 4;
        s.rms = false;
        return s;
    }
};

} // namespace morvath
