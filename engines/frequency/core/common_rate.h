// The common sample rate of upsampling: the least rate that is a whole
// multiple of the rates of every channel.
#pragma once

#include <vector>

namespace morvath {

// Each rate is taken as the simplest fraction that it is, to a few units in
// the last place, with a denominator of at most 10^6 (2000.0625 is 32001/16);
// the least common multiple of the fractions is the least common multiple of
// their numerators over the greatest common divisor of their denominators.
// 0 when there is no rate, a rate is not above 0 or is no such fraction (pi),
// or the multiple passes 2^53.
double CommonMultipleRate(const std::vector<double>& rates);

} // namespace morvath
