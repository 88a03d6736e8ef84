/*
 * Converts between doubles and the six-byte Real6 format, and supplies the rate table, sample
 * sizes and number texts used by the other format code. roundToReal6 gives a double the precision
 * it would have after a trip through encodeReal6 and decodeReal6, mostly without making that trip.
 * The text functions build on fixed, which sevenCharacters then shortens digit by digit.
 */
#include "numbers.h"

#include <cmath>
#include <cstdio>

namespace ovix {

// Byte 0 is the exponent with a bias of 129, and 0 there means zero whatever the rest holds. Bytes
// 1 to 5 hold a 39-bit fraction, lowest byte first, below an implied leading 1; the top bit of
// byte 5 is the sign. 84 00 00 00 00 20 is 1.25 * 2^3 = 10.
double decodeReal6(const uint8_t* p) {
    int exponent = p[0];
    if (exponent == 0)
        return 0.0;
    uint64_t fraction = uint64_t(p[1]) | (uint64_t(p[2]) << 8) | (uint64_t(p[3]) << 16) |
                        (uint64_t(p[4]) << 24) | (uint64_t(p[5] & 0x7F) << 32);
    double mantissa = 1.0 + std::ldexp(double(fraction), -39);
    double value = std::ldexp(mantissa, exponent - 129);
    return (p[5] & 0x80) ? -value : value;
}

void encodeReal6(double value, uint8_t* p) {
    std::memset(p, 0, 6);
    if (value == 0.0 || !std::isfinite(value))
        return;
    bool negative = value < 0;
    int exponent = 0;
    double m = std::frexp(std::fabs(value), &exponent); // m in [0.5, 1)
    // 40 significant bits: the leading one and the 39-bit fraction.
    uint64_t bits = uint64_t(std::nearbyint(std::ldexp(m, 40)));
    // Rounding can carry m up to 2^40, one bit too many; halving it and raising the exponent keeps
    // the value.
    if (bits >> 40) {
        bits >>= 1;
        ++exponent;
    }
    // frexp gives a mantissa below 1 where the format wants one from 1 up, hence the -1: 1.0
    // arrives as 0.5 * 2^1 and gets 129.
    int biased = exponent - 1 + 129;
    if (biased < 1)
        return;
    if (biased > 255)
        biased = 255;
    uint64_t fraction = bits & ((uint64_t(1) << 39) - 1);
    p[0] = uint8_t(biased);
    for (int i = 0; i < 5; ++i)
        p[1 + i] = uint8_t(fraction >> (8 * i));
    // The sign shares byte 5 with the top fraction bits, so it is set after the loop has written
    // that byte.
    if (negative)
        p[5] |= 0x80;
}

double roundToReal6(double value) {
    // Within the Real6 exponent range this is the double's 52-bit fraction
    // rounded to 39 bits, halves to even; a carry moves into the exponent.
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    int exponent = int((bits >> 52) & 0x7FF) - 1023;
    // Stops at 125 so that a carry to 126 still fits the format's highest exponent byte, 255.
    // Zero, tiny, huge and non-finite values take the byte route below.
    if (exponent >= -128 && exponent <= 125) {
        constexpr uint64_t kDropped = (uint64_t(1) << 13) - 1, kHalf = uint64_t(1) << 12;
        uint64_t rest = bits & kDropped;
        bits &= ~kDropped;
        if (rest > kHalf || (rest == kHalf && (bits & (uint64_t(1) << 13))))
            bits += uint64_t(1) << 13;
        double rounded;
        std::memcpy(&rounded, &bits, 8);
        return rounded;
    }
    uint8_t bytes[6];
    encodeReal6(value, bytes);
    return decodeReal6(bytes);
}

double baseRateOfCode(int code) {
    // Held as the unit's 5-character texts and converted when used.
    static const char* const kRates[kHighestRateCode] = {
        ".0005", ".0006", " .001", ".0012", ".0015", " .002", " .003", " .005", " .006", "  .01",
        " .012", " .015", "  .02", "  .03", "  .05", "  .06", "   .1", "  .12", "  .15", "   .2",
        "   .3", "   .5", "   .6", "    1", "  1.2", "  1.5", "    2", "    3", "    5", "    6",
        "   10", "   12", "   15", "   20", "   30", "   50", "   60", "  100", "  120", "  150",
        "  200", "  300", "  500", "  600", " 1000", " 1200", " 1500", " 2000", " 3000", " 5000",
        " 6000", "10000", "12000", "15000", "20000", "30000", "60000"};
    // Codes count from 1: code 1 is .0005 and code 24 is 1. Any other code gives 0, so test the
    // rate before dividing by it.
    if (code < 1 || code > kHighestRateCode)
        return 0.0;
    return std::strtod(kRates[code - 1], nullptr);
}

int sampleSize(int dataType) {
    switch (dataType) {
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    case 4:
    case 6:
        return 4;
    case 5:
        return 6;
    default:
        return 0;
    }
}

std::string fixed(double x, int width, int decimals) {
    // Room for the 309 integer digits of the largest double plus sign, point and decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, x);
    return text;
}

double roundHalfEven(double x) {
    // nearbyint follows the current rounding mode, which by default takes halves to even: 0.5
    // gives 0 and 1.5 gives 2.
    return std::nearbyint(x);
}

std::string sevenCharacters(double x) {
    std::string text = fixed(x, 0, 10);
    size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    if (text.size() > 7) {
        bool roundUp = text[7] > '4';
        text.resize(7);
        // A carry over a "9" behind the point drops that digit; in front of the
        // point the digit becomes "0", so the magnitude stays right.
        size_t point = text.find('.');
        // Walks back from the last kept digit until the carry is absorbed: 1.2999996 is cut to
        // "1.29999", loses its four nines and becomes "1.3".
        for (size_t i = text.size(); roundUp && i-- > 0;) {
            char& digit = text[i];
            if (digit == '.' || digit == '-')
                continue;
            if (digit != '9') {
                ++digit;
                roundUp = false;
            } else if (point != std::string::npos && i > point) {
                text.erase(i, 1);
            } else {
                digit = '0';
            }
        }
        // The carry ran past the first digit: 9.999999 has become "0." by now and turns into
        // "10.", with the 1 placed behind any minus sign.
        if (roundUp)
            text = text[0] == '-' ? "-1" + text.substr(1) : "1" + text;
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    // Zeros are dropped only behind a point; without this test 100 would shrink to 1.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text.size() < 7)
        text.insert(0, 7 - text.size(), ' ');
    return text;
}

} // namespace ovix
