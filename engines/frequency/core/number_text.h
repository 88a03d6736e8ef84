// Number texts of the channel keywords.
#pragma once

#include <cstdint>
#include <string>

namespace morvath {

// Decimal digits, with a leading minus sign when negative.
std::string IntegerText(int64_t value);

// At most 15 significant digits; trailing zeros dropped but the decimal point
// kept ("50.", "1.", "0.9765625", "0."); exponent form with a sign and at least
// three exponent digits when the decimal exponent is below -1 or at least 15
// ("5.e-002", "3.1415e-005", "2.5e+015"). printf has no format for this: %g
// drops the point and switches to exponents at other thresholds.
std::string RealText(double value);

} // namespace morvath
