#include "number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace morvath {

std::string IntegerText(int64_t value) {
    return std::to_string(value);
}

std::string RealText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0.0)
        return std::signbit(value) ? "-0." : "0.";

    // "%.14e" rounds correctly to 15 significant digits; the digits and the
    // exponent are then laid out by the rules above. The C locale is not
    // consulted: the mantissa's separator is skipped by position.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    if (exponent < -1 || exponent >= 15) {
        text += digits[0];
        text += '.';
        text += digits.substr(1);
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "e%c%03d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        return text + exponentText;
    }
    if (exponent == -1)
        return text + "0." + digits;
    std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole)
        return text + digits + std::string(whole - digits.size(), '0') + ".";
    return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

} // namespace morvath
