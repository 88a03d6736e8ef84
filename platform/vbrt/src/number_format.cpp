#include "vbrt/number_format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace vb {

std::string formatGeneral(double value, int significantDigits) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0)
        return "0";
    // %G chooses the exponent form as the run time does (exponent < -4 or at
    // least the digit count) and drops trailing zeros; snprintf is locale-free
    // here because the program never changes LC_NUMERIC from "C".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", significantDigits, value);
    std::string text = buffer;
    // The run time writes at least two exponent digits: "1E+15", "1E-05", "1E+100".
    auto e = text.find('E');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        char sign = text[e + 1];
        std::string digits = text.substr(e + 2);
        while (digits.size() > 2 && digits[0] == '0')
            digits.erase(0, 1);
        text = mantissa + "E" + sign + digits;
    }
    return text;
}

} // namespace vb
