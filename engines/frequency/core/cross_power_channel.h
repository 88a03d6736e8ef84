// The averaged cross-spectrum of the reference against one response, written
// as "CROSSPWR".
#pragma once

#include "spectrum_channel.h"

namespace morvath {

class CrossPowerChannel : public SpectrumChannel {
  public:
    using SpectrumChannel::SpectrumChannel;

    void SetUnitPair(const std::string& reference, const std::string& response) {
        referenceUnits_ = reference;
        SetUnits(response);
    }
    std::string GetUnits() const override;
    ComplexVector GetProcessedSpectrum() const override;
    bool Write(OutputWriter& writer) const;

  private:
    std::string referenceUnits_;
};

} // namespace morvath
