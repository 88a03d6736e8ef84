#include "numbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace ascii {

NumberFormat NumberFormat::fromOption(std::string_view text) {
    NumberFormat format;
    if (!text.empty() && text[0] == 'F') {
        format.fixed = true;
        format.decimals = text.size() > 1 && text[1] >= '0' && text[1] <= '9' ? text[1] - '0' : 6;
    }
    return format;
}

namespace {

// from_chars checks the digits; what it would take beyond the usual notation
// ("inf", "nan", a sign after a "+") is refused by looking at the start.
bool plainStart(std::string_view t) {
    if (t.empty())
        return false;
    size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    return i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.');
}

std::optional<double> convert(std::string_view text) {
    if (!plainStart(text))
        return std::nullopt;
    // from_chars takes no leading '+'.
    if (text[0] == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small reads as 0; too large is no number.
        size_t e = text.find_first_of("eE");
        bool negativeExponent =
            e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        if (negativeExponent)
            return 0.0;
        return std::nullopt;
    }
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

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
bool plainDecimal(std::string_view text, double& value) {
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

} // namespace

std::optional<double> ParseNumber(std::string_view text) {
    if (double value; plainDecimal(text, value))
        return value;
    // A point with no digits after it reads as ".0"; with none before it as "0.".
    if (!text.empty() && text.front() == '.' && text.size() > 1) {
        char padded[64];
        if (text.size() + 1 > sizeof padded)
            return convert("0" + std::string(text));
        padded[0] = '0';
        std::memcpy(padded + 1, text.data(), text.size());
        return convert(std::string_view(padded, text.size() + 1));
    }
    return convert(text);
}

double toReal48(double value) {
    if (value == 0 || !std::isfinite(value))
        return value;
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);
    mantissa = std::round(std::ldexp(mantissa, 40));
    return std::ldexp(mantissa, exponent - 40);
}

std::optional<double> ParseHeaderNumber(std::string_view text) {
    if (!text.empty() && text.front() == '.')
        return std::nullopt;
    std::optional<double> value = convert(text);
    if (!value)
        return std::nullopt;
    // The range of a 48-bit real: larger magnitudes are no number, smaller ones 0.
    if (std::fabs(*value) > 1.7e38)
        return std::nullopt;
    if (std::fabs(*value) < 2.9e-39)
        return 0.0;
    return toReal48(*value);
}

namespace {

std::string scientific(double value, int precision, int exponentDigits) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, precision);
    if (error != std::errc())
        return "0";
    std::string text(buffer, end);
    size_t e = text.find('e');
    if (e == std::string::npos)
        return text; // inf or nan
    std::string mantissa = text.substr(0, e);
    char sign = text[e + 1];
    std::string digits = text.substr(e + 2);
    while (int(digits.size()) < exponentDigits)
        digits.insert(0, 1, '0');
    return mantissa + "E" + sign + digits;
}

} // namespace

std::string NumberText(double value, const NumberFormat& format) {
    if (value == 0)
        value = 0; // no "-0"
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    if (!format.fixed)
        return scientific(value, 11, 2);
    if (std::fabs(value) >= 1e36)
        return scientific(value, 5, 4);
    char buffer[128];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, format.decimals);
    if (error != std::errc())
        return scientific(value, 5, 4);
    std::string text(buffer, end);
    size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t last = text.find_last_not_of('0');
        if (last == point)
            last = point + 1; // keep one digit after the point
        text.resize(last + 1);
    }
    if (text == "-0.0" || text == "-0")
        text.erase(0, 1);
    return text;
}

std::string SparseCountText(double value) {
    return " " + scientific(value, 14, 4);
}

namespace {

// Days since 1970-01-01 to a Gregorian date (the civil-from-days algorithm).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

double fieldNumber(std::string_view text, size_t from, size_t length) {
    if (from >= text.size())
        return 0;
    std::optional<double> value = ParseNumber(text.substr(from, length));
    return value ? std::round(*value) : 0;
}

} // namespace

std::string UtcText(double seconds, double fraction) {
    // The 0.1 guards against a value just below a whole second.
    int64_t whole = int64_t(std::floor(seconds + 0.1));
    int64_t days = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    int64_t timeOfDay = whole - days * 86400;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[80];
    std::snprintf(text, sizeof text, "%4lld-%.2u-%.2uT%.2lld:%.2lld:%.2lld", (long long)year, month,
                  day, (long long)(timeOfDay / 3600), (long long)(timeOfDay / 60 % 60),
                  (long long)(timeOfDay % 60));
    char digits[64];
    auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, fraction, std::chars_format::fixed, 7);
    std::string part = error == std::errc() ? std::string(digits, end) : "0.0000000";
    // "0.7500000" is appended without its leading digit.
    return std::string(text) + part.substr(1);
}

UtcTime ParseUtcText(std::string_view text) {
    double year = fieldNumber(text, 0, 4), month = fieldNumber(text, 5, 2);
    double day = fieldNumber(text, 8, 2), hour = fieldNumber(text, 11, 2);
    double minute = fieldNumber(text, 14, 2), second = fieldNumber(text, 17, 2);
    static const int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t y = int64_t(year);
    int m = int(month);
    if (m < 1 || m > 12)
        m = 1;
    // Every fourth year from 1972 on is a leap year.
    int64_t days = (y - 1970) * 365;
    for (int64_t leap = 1972; leap < y; leap += 4)
        ++days;
    days += cumulative[m - 1] + int64_t(day) - 1;
    if (m > 2 && y % 4 == 0)
        ++days;
    UtcTime result;
    result.seconds = double(days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60) + second;
    if (text.size() > 19) {
        std::optional<double> fraction = ParseNumber(text.substr(19));
        result.fraction = fraction ? *fraction : 0;
    }
    return result;
}

bool IsUtcText(std::string_view text) {
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:dd";
    constexpr size_t length = sizeof shape - 1;
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        bool ok = shape[i] == 'd' ? text[i] >= '0' && text[i] <= '9'
                                  : text[i] == shape[i] || (shape[i] == 'T' && text[i] == 't');
        if (!ok)
            return false;
    }
    return text.size() == length || ParseNumber(text.substr(length)).has_value();
}

int32_t roundToInt(double value) {
    if (!(value == value))
        return 0;
    double r = std::round(value);
    if (r > double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r < double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

} // namespace ascii
