/*
 * Turns number fields and time stamps into doubles and back into text. Parsing goes through
 * convert, which accepts a field only when the whole of it is one plain number; parseOtherNumber
 * reaches it after the inline fast path has declined, and ParseHeaderNumber narrows its result
 * further. Writing goes through NumberText or SparseCountText, which share scientific for the
 * exponent form. The time-stamp functions work in whole days since 1970 plus a time of day, and
 * read their fields with ParseNumber. No state is kept between calls.
 */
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
    // The test is case-sensitive: "f6" leaves the scientific default.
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
    // Looking past one sign refuses "+-5": convert strips the plus, and from_chars would then read
    // -5.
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
        // from_chars reports both directions with one error code and leaves value unset, so the
        // exponent's sign decides: "1e-400" gives 0, "1e400" gives nothing.
        bool negativeExponent =
            e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        if (negativeExponent)
            return 0.0;
        return std::nullopt;
    }
    // from_chars stops without an error at the first character it can't use, so "12abc" is caught
    // only by end falling short.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> detail::parseOtherNumber(std::string_view text) {
    // A point with no digits after it reads as ".0"; with none before it as "0.".
    if (!text.empty() && text.front() == '.' && text.size() > 1) {
        // Up to 63 characters fit here with the added zero, which spares a heap string for
        // ordinary fields.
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
    // frexp gives a magnitude from 0.5 to below 1, so scaling by 2^40 leaves 40 bits before the
    // point to round. For 0.1 that is 0.8 with exponent -3: 879609302220.8 becomes 879609302221,
    // then is scaled back by 2^-43.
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
    // The sign goes too: -1e-40 becomes plain 0.
    if (std::fabs(*value) < 2.9e-39)
        return 0.0;
    return toReal48(*value);
}

namespace {

// precision counts the digits after the point, so 11 gives 12 significant digits. exponentDigits
// is a minimum: 1.5 with 5 and 4 gives "1.50000E+0000", while an exponent of 100 keeps its three
// digits when 2 are asked for.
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
    // Fixed notation would need 37 or more digits before the point from here on.
    if (std::fabs(value) >= 1e36)
        return scientific(value, 5, 4);
    char buffer[128];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, format.decimals);
    if (error != std::errc())
        return scientific(value, 5, 4);
    std::string text(buffer, end);
    // Trailing zeros go: with 6 decimals 2.5 is cut from "2.500000" to "2.5", and 3 to "3.0". With
    // 0 decimals there is no point, so the zeros of "100" stay.
    size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t last = text.find_last_not_of('0');
        if (last == point)
            last = point + 1; // keep one digit after the point
        text.resize(last + 1);
    }
    // A tiny negative value can round to zero only in the text: -0.0000001 with 6 decimals arrives
    // here as "-0.0".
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
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its counted year.
    z += 719468;
    // An era is 400 years, or 146097 days; the adjustment makes the division round down for
    // negative days.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so January and February (10 and 11) belong to the next calendar
    // year. Day 0 gives year 1969, mp 10 and d 1, which becomes 1970-01-01.
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

// A field that is missing or no number counts as 0, so a text holding only a date reads as
// midnight.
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
    // Rounds down before 1970 as well, which keeps timeOfDay from 0 to 86399: -1 gives day -1 and
    // 86399, the last second of 1969-12-31.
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

// Fields are taken by position and the separators are not looked at; IsUtcText is the function
// that checks the shape.
UtcTime ParseUtcText(std::string_view text) {
    double year = fieldNumber(text, 0, 4), month = fieldNumber(text, 5, 2);
    double day = fieldNumber(text, 8, 2), hour = fieldNumber(text, 11, 2);
    double minute = fieldNumber(text, 14, 2), second = fieldNumber(text, 17, 2);
    static const int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t y = int64_t(year);
    int m = int(month);
    // Keeps the index into cumulative within its 12 entries.
    if (m < 1 || m > 12)
        m = 1;
    // Every fourth year from 1972 on is a leap year.
    int64_t days = (y - 1970) * 365;
    for (int64_t leap = 1972; leap < y; leap += 4)
        ++days;
    days += cumulative[m - 1] + int64_t(day) - 1;
    // The loop stops before year y, so y's own leap day is added here, once February is over.
    // 2024-03-01 gives 19710 + 13 + 59 + 1 = 19783 days.
    if (m > 2 && y % 4 == 0)
        ++days;
    UtcTime result;
    result.seconds = double(days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60) + second;
    if (text.size() > 19) {
        // The rest starts with the point, so ".25" is parsed as it stands; a rest that is no
        // number, such as "Z", leaves the fraction 0.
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
        // Only digits and separators are checked, not ranges: a month of 99 passes.
        bool ok = shape[i] == 'd' ? text[i] >= '0' && text[i] <= '9'
                                  : text[i] == shape[i] || (shape[i] == 'T' && text[i] == 't');
        if (!ok)
            return false;
    }
    return text.size() == length || ParseNumber(text.substr(length)).has_value();
}

int32_t roundToInt(double value) {
    // Only NaN differs from itself. It and values beyond int32 must be handled before the cast,
    // whose result would be undefined for them.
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
