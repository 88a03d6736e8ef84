// Resampling of one time history to a new rate through a windowed-sinc
// polyphase interpolator (4096 phases), with an anti-alias FIR low-pass when
// downsampling.
#pragma once

#include "fir_filter.h"
#include "time_domain_engine.h"

#include <memory>

namespace morvath {

class PolyphaseResampler : public FirFilter {
  public:
    PolyphaseResampler(double ratio, uint32_t phases = 4096, uint32_t order = 16,
                       int32_t window = 1, uint32_t antiAliasOrder = 30,
                       int32_t antiAliasWindow = 1);

    bool Design() override;
    bool IsStable() const override;
    std::vector<double> FilterBlock(const std::vector<double>& x) override;
    std::vector<double> Flush() override;
    void Reset() override;

    uint32_t AntiAliasOrder() const { return antiAliasOrder_; }
    const FirFilter* AntiAlias() const { return antiAlias_.get(); }
    // The phase row used for output k.
    uint32_t PhaseOf(uint64_t k) const;
    // The number of outputs a record of n input samples gives (its tail
    // included).
    uint64_t OutputCount(uint64_t n) const;
    // Row j of the bank: the taps of phase j, before the anti-alias filter.
    const std::vector<double>& BankRow(uint32_t j) const { return bank_[j]; }

  private:
    // An input position: a sample, a phase (1/L of a sample) and the rest of
    // the exact value, a remainder over outputsPerStep_.
    struct Position {
        uint64_t sample = 0;
        uint32_t phase = 0;
        uint64_t remainder = 0;
    };
    // The position of the next output rounded to the nearest phase.
    Position Rounded() const;
    // On to the next output's exact position.
    void Advance();

    // The taps of one phase, convolved with the anti-alias filter when there
    // is one, last tap first (cached: a phase's taps do not change after the
    // design).
    const std::vector<double>& ReversedTaps(uint32_t phase);

    double ratio_;
    uint32_t phases_;
    uint32_t taps_;
    std::vector<std::vector<double>> bank_;
    std::vector<std::vector<double>> combined_;
    std::vector<double> carry_;
    // Scratch of FilterBlock: each output's window start and taps.
    std::vector<uint64_t> starts_;
    std::vector<const double*> rows_;
    uint64_t produced_ = 0;
    uint64_t consumed_ = 0;
    Position position_;
    // One output advances the position by L * den / num phases, with
    // ratio = num / den: whole samples, phases and a remainder over num.
    uint64_t outputsPerStep_ = 1;
    uint64_t stepSamples_ = 0;
    uint32_t stepPhase_ = 0;
    uint64_t stepRemainder_ = 0;
    std::unique_ptr<FirFilter> antiAlias_;
    uint32_t antiAliasOrder_;
    int32_t antiAliasWindow_;
    bool started_ = false;
};

class Resampler : public TimeDomainEngine {
  public:
    Resampler(TimeHistoryData& input, double newRate)
        : TimeDomainEngine(input), newRate_(newRate) {}

    // False for an input rate of 0 or a ratio outside 0.04999 .. 16.00001.
    bool PrepareResampler();
    std::vector<double> ReadProcessedBlock(uint32_t n) override;
    bool Run(OutputWriter& writer) override;
    bool SetupOutput(OutputWriter& writer) override { return true; }
    int32_t OutputBurstLength(int32_t i) const;

  private:
    std::unique_ptr<PolyphaseResampler> polyphase_;
    double newRate_;
};

} // namespace morvath
