/*
 * Turns doubles into report texts that ignore the process locale, and supplies a bounded power
 * function and plot axis limits. A value is split into the digits of its shortest decimal text,
 * those digits are rounded as characters, and the fixed or exponent form is assembled from them;
 * EnteredText instead takes up to 15 digits straight from to_chars. The public functions pick the
 * form and decimals from the arguments, the size of the value or its status code. They share no
 * mutable state, so calls need no order.
 */
#include "number_format.h"

#include <charconv>
#include <cmath>

namespace fatigue {

double GuardedPower(double base, double exponent) {
    // Written negated so that a NaN base also gives 0 and the logarithm sees positive numbers
    // only.
    if (!(base > 0.0))
        return 0.0;
    double t = exponent * std::log(base);
    if (t < -30.0)
        return 0.0;
    if (t > 70.0)
        return 1e30;
    return std::exp(t);
}

namespace {

// Report numbers are rounded the way the report format always rounded them:
// the shortest decimal text of the value, rounded half away from zero (12345
// to four digits is 1.235E+04, 1234.5 to a whole number is 1235). The text is
// built by hand, so a decimal comma of the process locale never enters.
struct Decimal {
    bool negative = false;
    std::string digits; // significant digits, no leading zeros (empty for 0)
    int exponent = 0;   // value = 0.d1d2d3... * 10^exponent
};

// Needs a finite value, which Fixed and Exponent check first: infinity and NaN have no exponent
// part to split off. Rounding these digits rather than the binary value makes 1.005 to two
// decimals 1.01, although the stored double lies slightly below 1.005.
Decimal ShortestDecimal(double value) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    Decimal d;
    size_t k = 0;
    if (text[k] == '-') {
        d.negative = true;
        ++k;
    }
    size_t e = text.find('e');
    for (; k < e; ++k)
        if (text[k] != '.')
            d.digits += text[k];
    // The text has one digit before its point and Decimal has none, hence the + 1: 12345 is
    // 1.2345e+04, kept as digits 12345 with exponent 5.
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Zero has lost its single digit above; clearing the sign makes -0.0 print as plain zero.
    if (d.digits.empty())
        d.negative = false, d.exponent = 0;
    return d;
}

// Keeps `keep` leading digits (keep may be 0 or negative), rounding half away
// from zero; a carry lengthens the number by one digit.
void RoundTo(Decimal& d, int keep) {
    if (static_cast<int>(d.digits.size()) <= keep)
        return;
    // The value is then below a tenth of the last unit kept, so it rounds to zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // With keep 0 the first digit alone decides: 0.006 to two decimals has digits 6 and exponent
    // -2, and becomes 1 with exponent -1, which is 0.01.
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d.digits[k] == '9')
            d.digits[k--] = '0';
        if (k >= 0)
            d.digits[k] += 1;
        else {
            // Every kept digit was 9, or none was kept. 9996 to three digits goes from 999 to 000
            // to 1000, and its exponent from 4 to 5.
            d.digits.insert(d.digits.begin(), '1');
            d.exponent += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return value != value ? "NaN" : value > 0 ? "Inf" : "-Inf";
    Decimal d = ShortestDecimal(value);
    // The exponent is the number of digits before the point, and is negative below 0.1, so the
    // count passed here can be negative too.
    RoundTo(d, d.exponent + decimals);
    std::string whole, fraction;
    for (int k = 0; k < d.exponent; ++k)
        whole += k < static_cast<int>(d.digits.size()) ? d.digits[k] : '0';
    if (whole.empty())
        whole = "0";
    for (int k = 0; k < decimals; ++k) {
        // Negative for the zeros between the point and the first digit: 0.05 has exponent -1, so
        // its first decimal is 0 and its second is the digit 5.
        int index = d.exponent + k;
        fraction += index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
    }
    // The sign goes when nothing is left after rounding: -0.001 to two decimals is 0.00.
    std::string text = (d.negative && !d.digits.empty() ? "-" : "") + whole;
    if (decimals > 0)
        text += "." + fraction;
    return text;
}

std::string Exponent(double value, int significant) {
    if (!std::isfinite(value))
        return value != value ? "NaN" : value > 0 ? "Inf" : "-Inf";
    Decimal d = ShortestDecimal(value);
    RoundTo(d, significant);
    // RoundTo strips trailing zeros, so they are put back: 99996 to four digits arrives as 1 with
    // exponent 6 and prints as 1.000E+05.
    d.digits.resize(significant, '0');
    int exponent = d.exponent - 1;
    // Zero is stored with exponent 0, which would otherwise print as E-01.
    if (d.digits == std::string(significant, '0'))
        exponent = 0;
    std::string text = d.negative ? "-" : "";
    text += d.digits.substr(0, 1) + "." + d.digits.substr(1);
    text += exponent < 0 ? "E-" : "E+";
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 2)
        digits.insert(digits.begin(), '0');
    return text + digits;
}

std::string WithoutLeadingBlanks(std::string text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

std::string ExponentText(double value) {
    return Exponent(value, 4);
}

// The width only selects the form; the text is not padded to it.
std::string NumberText(int width, int decimals, double value) {
    if (width == 0)
        decimals = -1;
    if (decimals < 0)
        return WithoutLeadingBlanks(ExponentText(value));
    return WithoutLeadingBlanks(Fixed(value, decimals));
}

std::string FormatNumber(int width, int decimals, double value) {
    // Positive infinity also counts as undefined and gives an empty text, while NaN passes the
    // test and prints as NaN.
    if (IsUndefined(value))
        return std::string();
    return NumberText(width, decimals, value);
}

// The overflow text wins whatever the life is. Negative lives are status codes and are compared
// exactly. A life of 0 takes the exponent form, and exactly 10000 still prints as 10000.
std::string FormatLife(double life, bool binOverflow) {
    if (binOverflow)
        return "Can't predict, bin overflows";
    if (life < 0) {
        if (life == -1)
            return "INFINITE";
        if (life == -2)
            return "NOT FATIGUE";
        return "N/A";
    }
    // The number of decimals is chosen from the unrounded life, so 99.999
    // prints as 100.00.
    if (life < 1 || life > 10000)
        return ExponentText(life);
    if (life < 100)
        return Fixed(life, 2);
    if (life < 1000)
        return Fixed(life, 1);
    return Fixed(life, 0);
}

// Scales |value| into 1 to 10, takes the first step that is not below it and scales that back: 340
// becomes 3.4 with scale 100, picks 4.0 and returns 400 with 4 divisions. The sign is dropped.
AxisTop NiceAxisTop(double value) {
    double m = std::fabs(value);
    if (!(m > 0.0) || !std::isfinite(m))
        return {1.0, 5}; // no scale to pick from: the unit axis
    double scale = 1.0;
    while (m < 1.0) {
        m *= 10.0;
        scale *= 0.1;
    }
    while (m >= 10.0) {
        m *= 0.1;
        scale *= 10.0;
    }
    static const AxisTop steps[] = {{1.0, 5}, {1.5, 3}, {2.0, 4}, {2.5, 5}, {3.0, 3},
                                    {4.0, 4}, {5.0, 5}, {7.5, 3}, {10.0, 5}};
    AxisTop pick = steps[8];
    if (m == 1.0)
        pick = steps[0];
    else
        for (int k = 1; k < 9; ++k)
            if (m <= steps[k].top) {
                pick = steps[k];
                break;
            }
    return {pick.top * scale, pick.divisions};
}

std::string EnteredText(double value) {
    if (IsUndefined(value))
        return std::string();
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    std::string entered(text, end.ptr);
    // The exponent form returns here without padding, so 2.5e-06 becomes 2.5E-06.
    if (const size_t e = entered.find('e'); e != std::string::npos)
        return entered.replace(e, 1, "E");
    const size_t point = entered.find('.');
    // Counted before a missing point is added: 1 has none and gains a point and two zeros, 2.5
    // gains one zero, 0.207 stays.
    const size_t decimals = point == std::string::npos ? 0 : entered.size() - point - 1;
    if (point == std::string::npos)
        entered += '.';
    return entered.append(decimals < 2 ? 2 - decimals : 0, '0');
}

std::string InputText(double value) {
    if (IsUndefined(value))
        return std::string();
    const double magnitude = std::fabs(value);
    // Zero has to leave before the logarithm below. From 10 up, two decimals already show four
    // significant digits.
    if (magnitude == 0.0 || !std::isfinite(magnitude) || magnitude >= 10.0)
        return Fixed(value, 2);
    if (magnitude < 1e-5)
        return ExponentText(value);
    // Places the fourth significant digit last: for 0.003 the logarithm is about -2.5, its floor
    // -3, so six decimals give 0.003000, trimmed below to 0.003.
    const int decimals = 3 - static_cast<int>(std::floor(std::log10(magnitude)));
    std::string text = Fixed(value, decimals);
    // Zeros past the second decimal say nothing.
    const size_t point = text.find('.');
    while (text.size() > point + 3 && text.back() == '0')
        text.pop_back();
    return text;
}

// Has no test for an undefined value, unlike InputText.
std::string MicrostrainText(double strain) {
    return Fixed(strain * 1e6, 0);
}

} // namespace fatigue
