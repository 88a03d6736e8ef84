// The calculator's equation language, evaluated a block of samples at a time.
//
//   numbers   12  1.5  .5  2e-3      pi
//   channels  Chan1 .. ChanN (the analysis' input channels, counted from 1)
//   operators, loosest first:  |   &   == !=   < <= > >=   >>   + -   * /
//             unary - + !   ^ (right to left, tighter than unary minus)
//   functions sqrt log (natural) log10 sin cos tan asin acos atan exp abs
//             int (towards minus infinity) diff integral dt
//
// Comparisons and the logical operators give 1 or 0; any nonzero value is true.
// diff(x) is x minus its previous sample (0 at the first), integral(x) the
// running trapezoidal integral of x over time, dt() the sample interval of
// Chan1 in seconds and dt(ChanK) that of channel K. x >> k delays x by k
// samples (k a whole constant), holding the first sample for the first k.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelo_analysis {

class EquationNode;

class Equation {
  public:
    // Parses text over channelCount input channels; on failure error says
    // why and where, and the result is null.
    static std::unique_ptr<Equation> parse(const std::string& text, int channelCount,
                                           std::string& error);
    ~Equation();

    // Input channels the equation reads, counted from 0, ascending.
    const std::vector<int>& channelsUsed() const { return channels_; }
    // Sample interval of each input channel, for dt and integral.
    void setSampleIntervals(std::vector<double> intervals);
    // Starts the stateful functions (diff, integral, >>) afresh.
    void reset();
    // Evaluates count samples; inputs[c] holds count values of channel c for
    // every c in channelsUsed().
    void evaluate(const std::vector<const double*>& inputs, int32_t count, double* out);

  private:
    Equation() = default;
    std::unique_ptr<EquationNode> root_;
    std::vector<int> channels_;
    std::vector<double> intervals_;
};

} // namespace kelo_analysis
