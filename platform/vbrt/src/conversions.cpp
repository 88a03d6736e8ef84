#include "vbrt/conversions.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "vbrt/array.h"
#include "vbrt/dates.h"
#include "vbrt/error.h"
#include "vbrt/number_format.h"

namespace vb {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// No digits or a wrong digit give nullopt, but a value beyond 32 bits raises Overflow.
std::optional<double> parseRadix(std::string_view digits, int radix) {
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        // 99 stands for "no digit" and fails the radix test below, as 8 and 9 do in octal.
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : radix == 16 && std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : 99;
        if (d >= radix)
            return std::nullopt;
        // Testing after each digit keeps the sum below 2^36, so the 64-bit value cannot wrap.
        value = value * uint64_t(radix) + uint64_t(d);
        if (value > 0xFFFFFFFFull)
            raise(errOverflow);
    }
    // &H and &O texts are 16-bit when they fit in 4 hex digits, else 32-bit, both signed.
    if (value <= 0xFFFF && digits.size() <= (radix == 16 ? 4u : 6u))
        return double(int16_t(uint16_t(value)));
    // The digit count matters as well as the value: FFFF has returned -1 above, while 0FFFF with
    // its five digits comes here and gives 65535. FFFFFFFF gives -1.
    return double(int32_t(uint32_t(value)));
}

// Reads a decimal number at the front of text; returns the characters used (0: none).
std::size_t scanDecimal(std::string_view text, double& value) {
    std::size_t i = 0;
    // The number is copied, as strtod needs a terminated text and does not know the exponent
    // letter d.
    std::string digits;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        digits += text[i++];
    bool any = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            any = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point without a digit is no number.
    if (!any)
        return 0;
    std::size_t used = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        std::size_t start = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            exponent += text[j++];
        // The exponent counts only when a digit follows: "2D3" reads as 2000, but "1E+" reads as 1
        // with one character used.
        if (j > start) {
            digits += exponent;
            used = j;
        }
    }
    value = std::strtod(digits.c_str(), nullptr);
    return used;
}

[[noreturn]] void mismatch() {
    raise(errTypeMismatch);
}

// The common way to a number. Empty is 0, Null raises its own error, and Error values, objects and
// arrays raise Type mismatch.
double toDouble(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty:
        return 0;
    case VarType::Null:
        raise(errInvalidUseOfNull);
    case VarType::Integer:
        return v.get<int16_t>();
    case VarType::Long:
        return v.get<int32_t>();
    case VarType::Single:
        return v.get<float>();
    case VarType::Double:
        return v.get<double>();
    case VarType::Currency:
        // A scaled count of 12345 is 1.2345.
        return double(v.get<Currency>().scaled) / 10000.0;
    case VarType::Date:
        return v.get<Date>().value;
    case VarType::Boolean:
        // True is -1 in Basic, so CInt(True) gives -1.
        return v.get<bool>() ? -1 : 0;
    case VarType::Byte:
        return v.get<uint8_t>();
    case VarType::String: {
        auto n = parseNumber(v.get<std::string>());
        if (!n)
            mismatch();
        if (!std::isfinite(*n))
            raise(errOverflow); // "1E400"
        return *n;
    }
    default:
        mismatch();
    }
}

// Rounds before testing the range: for a Byte, 255.4 passes as 255, while 255.5 becomes 256 and
// raises Overflow.
template <class T> T wholeNumber(const Variant& v, double low, double high) {
    double r = roundHalfEven(toDouble(v));
    // Written as a negation so that NaN fails too. The test must come before the cast, which is
    // undefined for a value outside T.
    if (!(r >= low && r <= high))
        raise(errOverflow);
    return T(r);
}

} // namespace

// 2.5 gives 2 and 3.5 gives 4. Infinity and NaN come back unchanged, so callers must test for
// them.
double roundHalfEven(double value) {
    if (!std::isfinite(value))
        return value;
    return std::nearbyint(value); // the default rounding mode rounds halves to even
}

// Blanks are dropped at the ends only, so "1 2" is no number. A bad text gives nullopt; an &H or
// &O value beyond 32 bits raises Overflow.
std::optional<double> parseNumber(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    if (text.empty())
        return std::nullopt;
    // "&H" without digits falls through to scanDecimal, which refuses the "&".
    if (text.size() > 2 && text[0] == '&') {
        char k = char(std::toupper(static_cast<unsigned char>(text[1])));
        if (k == 'H')
            return parseRadix(text.substr(2), 16);
        if (k == 'O')
            return parseRadix(text.substr(2), 8);
    }
    double value = 0;
    std::size_t used = scanDecimal(text, value);
    // Text left over after the number, as in "12abc", makes the whole text no number.
    if (used == 0 || used != text.size())
        return std::nullopt;
    return value;
}

namespace {

// Val's reading; `whole` tells whether it read every character but blanks.
double readVal(std::string_view text, bool& whole) {
    // Blanks go everywhere, not just at the ends: "1 2 3" reads as 123.
    std::string packed;
    for (char c : text)
        if (!isBlank(c))
            packed += c;
    whole = false;
    if (packed.size() > 2 && packed[0] == '&') {
        char k = char(std::toupper(static_cast<unsigned char>(packed[1])));
        int radix = k == 'H' ? 16 : k == 'O' ? 8 : 0;
        if (radix) {
            std::size_t n = 2;
            // Stops at the first character that is no digit of the radix, so parseRadix gets only
            // valid digits: "&HFFxyz" reads as 255 with `whole` false. With no digit at all, as in
            // "&HG", the result is 0.
            while (n < packed.size() &&
                   (radix == 16 ? std::isxdigit(static_cast<unsigned char>(packed[n]))
                                : packed[n] >= '0' && packed[n] <= '7'))
                ++n;
            const auto value = parseRadix(std::string_view(packed).substr(2, n - 2), radix);
            whole = value && n == packed.size();
            return value.value_or(0);
        }
    }
    double value = 0;
    const std::size_t used = scanDecimal(packed, value);
    whole = used > 0 && used == packed.size();
    return used ? value : 0;
}

} // namespace

// Text that does not start with a number gives 0 instead of an error, and "12abc" gives 12.
double Val(std::string_view text) {
    bool whole = false;
    const double value = readVal(text, whole);
    if (!std::isfinite(value))
        raise(errOverflow);
    return value;
}

// Unlike parseNumber it accepts blanks between the digits, so "1 2" gives 12; leftover characters
// give nullopt.
std::optional<double> ValOfWholeText(std::string_view text) {
    bool whole = false;
    const double value = readVal(text, whole);
    return whole ? std::optional<double>(value) : std::nullopt;
}

// Halves go to the even neighbour: 2.5 gives 2, while 32767.5 rounds to 32768 and raises Overflow.
int16_t CInt(const Variant& v) {
    return wholeNumber<int16_t>(v, -32768.0, 32767.0);
}
int32_t CLng(const Variant& v) {
    return wholeNumber<int32_t>(v, -2147483648.0, 2147483647.0);
}
uint8_t CByte(const Variant& v) {
    return wholeNumber<uint8_t>(v, 0, 255);
}

float CSng(const Variant& v) {
    double d = toDouble(v);
    // Only a finite value beyond the range of a Single raises; an infinite Double stays infinite.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
        raise(errOverflow);
    return float(d);
}

double CDbl(const Variant& v) {
    return toDouble(v);
}

bool CBool(const Variant& v) {
    if (v.isString()) {
        const std::string& s = v.get<std::string>();
        // `word` must be in lower case, as only the text's letters are lowered. Blanks are not
        // trimmed.
        auto same = [&](std::string_view word) {
            if (s.size() != word.size())
                return false;
            for (std::size_t i = 0; i < s.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(s[i])) != word[i])
                    return false;
            return true;
        };
        if (same("true"))
            return true;
        if (same("false"))
            return false;
    }
    // Other text must be a number: "0" is False, "2" is True, and "" or "yes" raises Type
    // mismatch.
    return toDouble(v) != 0;
}

std::string CStr(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty:
        return "";
    case VarType::Null:
        raise(errInvalidUseOfNull);
    case VarType::Integer:
        return std::to_string(v.get<int16_t>());
    case VarType::Long:
        return std::to_string(v.get<int32_t>());
    case VarType::Byte:
        return std::to_string(v.get<uint8_t>());
    case VarType::Single:
        // The float overload rounds to 7 digits, so a Single 0.1 does not show the digits that
        // widening to a Double adds.
        return formatGeneral(v.get<float>());
    case VarType::Double:
        return formatGeneral(v.get<double>());
    case VarType::Currency:
        return formatGeneral(double(v.get<Currency>().scaled) / 10000.0);
    case VarType::Date:
        return formatGeneralDate(v.get<Date>());
    case VarType::Boolean:
        return v.get<bool>() ? "True" : "False";
    case VarType::String:
        return v.get<std::string>();
    case VarType::Error:
        return "Error " + std::to_string(v.get<ErrorCode>().code);
    // Objects and arrays have no text form.
    default:
        mismatch();
    }
}

// A String is read as a date only; a text that parseDate refuses is not tried as a number.
Date CDate(const Variant& v) {
    if (v.type() == VarType::Date)
        return v.get<Date>();
    if (v.isString()) {
        if (auto date = parseDate(v.get<std::string>()))
            return *date;
        mismatch();
    }
    if (!v.isNumber())
        mismatch();
    // Dates run from the year 100 to 9999.
    const double days = toDouble(v);
    // The upper limit is excluded so that times on the last day still pass: 2958465.75 is valid,
    // 2958466 is not. NaN fails as well.
    if (!(days >= -657434.0 && days < 2958466.0))
        raise(errOverflow);
    return Date{days};
}

bool IsNumeric(const Variant& v) {
    if (v.isEmpty())
        return true;
    if (v.isString())
        return parseNumber(v.get<std::string>()).has_value();
    return v.isNumber() && v.type() != VarType::Date;
}

// Array::setAt relies on the result having exactly the subtype asked for. Empty and Variant as
// targets keep the value as it is.
Variant convertTo(const Variant& v, VarType type) {
    switch (type) {
    case VarType::Empty:
    case VarType::Variant:
        return v;
    case VarType::Integer:
        return CInt(v);
    case VarType::Long:
        return CLng(v);
    case VarType::Byte:
        return CByte(v);
    case VarType::Single:
        return CSng(v);
    case VarType::Double:
        return CDbl(v);
    case VarType::Currency: {
        // Rounded to four decimals, halves to even: 0.03125 scales to 312.5 and is stored as 312,
        // which is 0.0312.
        double d = roundHalfEven(toDouble(v) * 10000.0);
        // The limit is 2^63; a value must stay below it for the cast to int64_t to be defined, and
        // NaN fails the test too.
        if (!(std::fabs(d) < 9.2233720368547758e18))
            raise(errOverflow);
        return Currency{int64_t(d)};
    }
    case VarType::Date:
        return CDate(v);
    case VarType::Boolean:
        return CBool(v);
    case VarType::String:
        return CStr(v);
    case VarType::Object:
        // Objects are passed on, Nothing included, but nothing else is turned into one.
        if (!v.isObject())
            mismatch();
        return v;
    // Null, Error and Array are no targets for a conversion.
    default:
        mismatch();
    }
}

} // namespace vb
