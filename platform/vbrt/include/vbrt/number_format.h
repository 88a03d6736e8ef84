// The general number format of the run time (what CStr and Print give):
// up to 15 significant digits for a Double and 7 for a Single, no trailing
// zeros, and the exponent form "1E+15" / "1E-05" outside the fixed range.
#pragma once

#include <string>

namespace vb {

std::string formatGeneral(double value, int significantDigits = 15);
inline std::string formatGeneral(float value) {
    return formatGeneral(double(value), 7);
}

} // namespace vb
