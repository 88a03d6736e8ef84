// The averaged auto-spectrum of one input channel, written as "AUTOPWR".
#pragma once

#include "spectrum_channel.h"

namespace morvath {

class AutoPowerChannel : public SpectrumChannel {
  public:
    AutoPowerChannel() = default;
    AutoPowerChannel(const SpectrumSettings& settings, double elapsedTime)
        : SpectrumChannel(settings), elapsedTime_(elapsedTime) {}

    double GetElapsedTime() const { return elapsedTime_; }
    double GetPlotUpper() const { return plotUpper_; }
    double GetPlotLower() const { return plotLower_; }
    void SetElapsedTime(double v) { elapsedTime_ = v; }
    void SetPlotUpper(double v) { plotUpper_ = v; }
    void SetPlotLower(double v) { plotLower_ = v; }

    // The stored averaged power turned into the requested units.
    ComplexVector GetProcessedSpectrum() const override;
    std::vector<double> GetRealPart() const override { return GetMagnitude(); }
    std::vector<double> GetImaginaryPart() const override { return {}; }
    std::vector<double> GetPhaseDegrees() const override { return {}; }

    // The "PreferredPlot1" script.
    std::string PlotScript() const;
    // The values written: magnitudes, in dB when dbRef is positive.
    std::vector<double> OutputValues() const;
    bool Write(OutputWriter& writer) const;

  private:
    double ToDecibels(double value) const;

    double elapsedTime_ = 0.0;
    double plotUpper_ = 1.0;
    double plotLower_ = 1.0;
};

// Plot limits shared by all autopowers of one analysis: the decades around the
// smallest and largest magnitude (values not above 0 taken as 2^-52).
void SetCommonPlotLimits(std::vector<AutoPowerChannel>& channels);

} // namespace morvath
