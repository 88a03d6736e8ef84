// A frequency-response function of one response against the reference, or an
// operating-deflection-shape spectrum; written as "FRF" or "ODSFRF".
#pragma once

#include "spectrum_channel.h"

namespace morvath {

class FrfChannel : public SpectrumChannel {
  public:
    FrfChannel() = default;
    // spectralUnits and rms mean nothing for a response: 4 and false.
    explicit FrfChannel(SpectrumSettings settings) : SpectrumChannel(Neutral(settings)) {}

    void SetUnitPair(const std::string& reference, const std::string& response) {
        referenceUnits_ = reference;
        SetUnits(response);
    }
    void SetOds(bool ods) { ods_ = ods; }
    bool IsOds() const { return ods_; }

    std::string GetUnits() const override;
    ComplexVector GetProcessedSpectrum() const override;
    bool Write(OutputWriter& writer) const;

  private:
    static SpectrumSettings Neutral(SpectrumSettings s) {
        s.spectralUnits = 4;
        s.rms = false;
        return s;
    }
    std::string referenceUnits_;
    bool ods_ = false;
};

} // namespace morvath
