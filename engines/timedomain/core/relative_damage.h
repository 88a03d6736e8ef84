// Relative damage: the damage of each channel as the sum over its rainflow
// cycles of range^exponent (a Basquin S-N line with the slope exponent),
// the half cycles of the residue counted half; divided by the elapsed time
// it is the damage rate, and each channel's rate against the reference
// (the first channel) gives its relative damage and relative fatigue life.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cycle_matrix.h"

namespace timedomain {

class DamageSum {
  public:
    explicit DamageSum(double exponent) : exponent_(exponent) {}
    void addCycles(const CyclePair* cycles, size_t count);
    // The residue, oldest first: each range between neighbours is half a cycle.
    void addResidue(const std::vector<double>& residue);
    double damage() const { return damage_; }
    double cycles() const { return cycles_; }

  private:
    double exponent_;
    double damage_ = 0;
    double cycles_ = 0;
};

struct ChannelDamage {
    std::string name, file;
    double damage = 0;
    double cycles = 0;
    double seconds = 0;
};

// The table as tab-separated cells in CR LF rows: a heading row and one row
// per channel, or with byRows one row per quantity and a column per channel.
std::string RelativeDamageTable(const std::vector<ChannelDamage>& channels, bool byRows);

} // namespace timedomain
