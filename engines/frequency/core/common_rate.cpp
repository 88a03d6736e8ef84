/*
 * Folds the rates, as fractions, into one least common multiple: 0.5 and 0.75 are 1/2 and 3/4,
 * which give 3 over 2, or 1.5.
 */
#include "common_rate.h"

#include "integer_math.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace morvath {

double CommonMultipleRate(const std::vector<double>& rates) {
    constexpr uint64_t kMost = uint64_t(1) << 53;
    if (rates.empty())
        return 0;
    uint64_t multiple = 1, divisor = 0;
    for (double rate : rates) {
        // Written as a negation so that NaN is refused too.
        if (!(rate > 0) || !std::isfinite(rate) || rate >= double(kMost))
            return 0;
        const Fraction f = SimplestFraction(rate, 1000000);
        if (f.numerator == 0 ||
            std::abs(double(f.numerator) / double(f.denominator) - rate) > 8 * DBL_EPSILON * rate)
            return 0;
        const uint64_t g = std::gcd(multiple, f.numerator);
        // Compared by division before the product below is formed, so the multiplication cannot
        // overflow.
        if (multiple / g > kMost / f.numerator)
            return 0;
        multiple = multiple / g * f.numerator;
        divisor = std::gcd(divisor, f.denominator);
    }
    return double(multiple) / double(divisor);
}

} // namespace morvath
