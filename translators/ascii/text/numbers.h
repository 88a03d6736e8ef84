// Numbers as the text files hold them: parsing (the usual decimal notation,
// nothing else), the one rule by which every written number becomes text, and
// the UTC time-stamp text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace ascii {

// How written numbers look: scientific with 12 significant digits, or fixed
// with a number of decimals.
struct NumberFormat {
    bool fixed = false;
    int decimals = 6;
    // The Format option's text: "E..." scientific; "F" + a digit fixed with that
    // many decimals ("F10.6" gives 1), "F" alone 6 decimals. Other texts fall
    // back to the scientific form.
    static NumberFormat fromOption(std::string_view text);
};

// A data field: optional sign, digits, optional point and fraction, optional
// exponent. "5." and ".5" are numbers; anything else (two points, "inf", a
// trailing letter) is not.
inline std::optional<double> ParseNumber(std::string_view text);
// A header number (counts, rates, limits, edges) and the fields of the
// numeric-line test, held with the precision and range of a 48-bit real; here
// a leading "." is not a number.
std::optional<double> ParseHeaderNumber(std::string_view text);
// Rounds to the precision of a 48-bit real (40 significant bits).
double toReal48(double value);

// The text of value under format.
std::string NumberText(double value, const NumberFormat& format);
// Scientific with 15 significant digits and a four-digit exponent, after a
// blank (the counts of sparse histogram lines).
std::string SparseCountText(double value);

// Whole seconds since 1970-01-01T00:00:00 UTC and a fraction as
// "YYYY-MM-DDThh:mm:ss.fffffff", and back.
std::string UtcText(double seconds, double fraction);
struct UtcTime {
    double seconds = 0;
    double fraction = 0;
};
UtcTime ParseUtcText(std::string_view text);
// Whether text has the shape of a time stamp ("YYYY-MM-DDThh:mm:ss" and a
// fraction or none), unlike a keyword line that may follow the data.
bool IsUtcText(std::string_view text);

// Rounds half away from zero, clamped into int32.
int32_t roundToInt(double value);

namespace detail {

inline constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The last k (1..8) bytes before end as a number when they are all digits;
// the 8 bytes before end must be readable. The bytes before the k are taken
// as '0's, so that the eight-digit conversion gives the k-digit number. The
// decimals of a column of measurements are taken this way at once instead of
// a digit at a time (a read parses every number of a long file).
inline bool lastDigits(const char* end, size_t k, uint64_t& value) {
    if constexpr (std::endian::native != std::endian::little)
        return false;
    uint64_t w;
    std::memcpy(&w, end - 8, 8);
    const uint64_t zeros = 0x3030303030303030ull;
    const uint64_t keep = k == 8 ? ~uint64_t(0) : ~uint64_t(0) << (8 * (8 - k));
    w = (w & keep) | (zeros & ~keep);
    if ((((w & 0xF0F0F0F0F0F0F0F0ull) |
          (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) != 0x3333333333333333ull))
        return false;
    w = (w & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
    w = (w & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
    value = (w & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
    return true;
}

// The plain decimals that long data files hold ("-12.345678", "42"): at most
// 19 digits, no exponent. Their digits make an integer below 2^53 and the point
// a power of ten up to 10^22, both exact doubles, so one division rounds
// exactly as the general conversion does. False for any other text.
inline bool plainDecimal(std::string_view text, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    const char* digitsStart = p;
    uint64_t mantissa = 0;
    while (p != end && unsigned(*p - '0') < 10)
        mantissa = mantissa * 10 + unsigned(*p++ - '0');
    size_t whole = size_t(p - digitsStart);
    size_t fraction = 0;
    bool point = p != end && *p == '.';
    if (point) {
        const char* fractionStart = ++p;
        uint64_t digits = 0;
        const size_t k = size_t(end - fractionStart);
        if (k >= 1 && k <= 8 && text.size() >= 8 && lastDigits(end, k, digits)) {
            // Up to eight digits that end the field, at once.
            mantissa = mantissa * kTens[k] + digits;
            p = end;
        } else {
            while (p != end && unsigned(*p - '0') < 10)
                mantissa = mantissa * 10 + unsigned(*p++ - '0');
        }
        fraction = size_t(p - fractionStart);
    }
    if (p != end || whole == 0 || (point && fraction == 0) || whole + fraction > 19 ||
        mantissa > (uint64_t(1) << 53) || fraction > 22)
        return false;
    value = double(mantissa) / kPowers[fraction];
    if (negative)
        value = -value;
    return true;
}

// The numbers plainDecimal leaves: exponents, a leading point, long digit runs.
std::optional<double> parseOtherNumber(std::string_view text);

} // namespace detail

// Inline: a read parses every number of a long file, and a call that returns
// the optional through memory stalls on it.
inline std::optional<double> ParseNumber(std::string_view text) {
    if (double value; detail::plainDecimal(text, value))
        return value;
    return detail::parseOtherNumber(text);
}

} // namespace ascii
