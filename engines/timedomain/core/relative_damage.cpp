/*
 * Adds up power-law damage from cycle ranges and formats finished channel totals as a text table.
 * The sums only grow, so closed cycles may arrive block by block, while the residue should be
 * added once, after the last block. The table divides by the rate of the first channel, so channel
 * order matters.
 */
#include "relative_damage.h"

#include <cmath>
#include <cstdio>

namespace timedomain {

void DamageSum::addCycles(const CyclePair* cycles, size_t count) {
    for (size_t i = 0; i < count; ++i)
        damage_ += std::pow(std::fabs(cycles[i].later - cycles[i].earlier), exponent_);
    cycles_ += double(count);
}

// Fewer than two values add nothing. With exponent 2, the residue 0, 4, 1 adds 0.5 * (16 + 9) =
// 12.5 damage and 1 cycle.
void DamageSum::addResidue(const std::vector<double>& residue) {
    for (size_t i = 1; i < residue.size(); ++i) {
        damage_ += 0.5 * std::pow(std::fabs(residue[i] - residue[i - 1]), exponent_);
        cycles_ += 0.5;
    }
}

namespace {

std::string number(double value) {
    if (!std::isfinite(value))
        return "NA";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

} // namespace

std::string RelativeDamageTable(const std::vector<ChannelDamage>& channels, bool byRows) {
    const char* headings[] = {
        "Channel",  "File",        "Cycles",          "Damage",
        "Time (s)", "Damage Rate", "Relative Damage", "Relative Fatigue Life"};
    const size_t columns = std::size(headings);
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(std::begin(headings), std::end(headings));
    // Zero here marks a missing reference and makes both relative columns NA. With rates 2 and 6,
    // the second channel gets relative damage 3 and life 0.333333.
    const double referenceRate =
        channels.empty() || channels[0].seconds <= 0 ? 0 : channels[0].damage / channels[0].seconds;
    for (const ChannelDamage& c : channels) {
        const double rate = c.seconds > 0 ? c.damage / c.seconds : NAN;
        const double relative = referenceRate > 0 ? rate / referenceRate : NAN;
        // NaN > 0 is false, so an unknown or zero relative damage gives NA for life.
        rows.push_back({c.name, c.file, number(c.cycles), number(c.damage), number(c.seconds),
                        number(rate), number(relative), number(relative > 0 ? 1 / relative : NAN)});
    }
    std::string text;
    const size_t outer = byRows ? columns : rows.size(), inner = byRows ? rows.size() : columns;
    for (size_t i = 0; i < outer; ++i) {
        for (size_t j = 0; j < inner; ++j) {
            if (j > 0)
                text += '\t';
            text += byRows ? rows[j][i] : rows[i][j];
        }
        text += "\r\n";
    }
    return text;
}

} // namespace timedomain
