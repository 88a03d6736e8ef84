/*
 * Turns a value into text by a format string, which is either a named format or a pattern. Format
 * is the way in: it judges the pattern by its characters outside quotes and escapes and hands the
 * value to formatText, formatDate or formatNumber. Text formats are tested first, then Null and
 * the named formats are dealt with, and only then dates and numbers. Text and number patterns are
 * split at their semicolons, and the value decides which section is used.
 */
#include "vbrt/format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "vbrt/code_page.h"
#include "vbrt/conversions.h"
#include "vbrt/dates.h"
#include "vbrt/error.h"

namespace vb {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Quotes and backslashes stay in the pieces, since formatNumber and formatText interpret them
// again. There is always at least one piece, so callers may use the first without a test; "0;"
// gives two, the second empty.
std::vector<std::string> sections(std::string_view format) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
        // The escaped character is copied along at once, so an escaped semicolon does not split
        // and an escaped quote does not open a quotation.
        if (c == '\\' && i + 1 < format.size())
            out.back() += format[++i];
    }
    return out;
}

// Rounds half away from zero, as Format does, to `decimals` places.
std::string fixedDigits(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    // The sign is dropped here; formatNumber puts it back. The small addend lifts products that
    // fall just short of a half: 1.005 * 100 is slightly below 100.5 in binary and would give 1.00
    // instead of 1.01.
    double r =
        std::round(std::fabs(value) * scale + 1e-9 * (std::fabs(value) * scale > 1 ? 1 : 0)) /
        scale;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    return buf;
}

// Parses the section, scales the value, rounds it to digits, then pads and groups them and joins
// them with the exponent and the literal text. withSign is false when the section was chosen for
// the value's sign and has to show it by itself.
std::string formatNumber(double value, const std::string& section, bool withSign) {
    // Split the section into text before the first placeholder, the number
    // pattern, and text after it.
    std::string prefix, suffix, pattern;
    bool percent = false;
    int stage = 0; // 0 prefix, 1 pattern, 2 suffix
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        std::string literal;
        if (c == '"') {
            auto close = section.find('"', i + 1);
            literal = section.substr(i + 1, close == std::string::npos ? std::string::npos
                                                                       : close - i - 1);
            i = close == std::string::npos ? section.size() : close;
        } else if (c == '\\' && i + 1 < section.size()) {
            literal = std::string(1, section[++i]);
        } else if (c == '0' || c == '#' || c == '.' || (c == ',' && stage == 1) ||
                   ((c == 'E' || c == 'e') && stage == 1 && i + 1 < section.size() &&
                    (section[i + 1] == '+' || section[i + 1] == '-'))) {
            // Literal text ends the pattern, and placeholders after that are plain text: the
            // second 0 in "0 0" is shown as it stands.
            if (stage == 2) {
                suffix += c;
                continue;
            }
            stage = 1;
            pattern += c;
            // An E gets here only with a sign after it, so the sign stands right behind the E in
            // pattern, as the exponent code below expects.
            if (c == 'E' || c == 'e') {
                pattern += section[++i];
                while (i + 1 < section.size() && (section[i + 1] == '0' || section[i + 1] == '#'))
                    pattern += section[++i];
            }
            continue;
        } else {
            // The percent sign stays in the text and the value is multiplied later: 0.256 with
            // "0%" gives "26%". A quoted or escaped one does not scale.
            if (c == '%')
                percent = true;
            literal = std::string(1, c);
        }
        if (stage == 0)
            prefix += literal;
        else {
            stage = 2;
            suffix += literal;
        }
    }
    if (percent)
        value *= 100;
    auto ePos = pattern.find_first_of("Ee");
    std::string mantissa = pattern.substr(0, ePos);
    auto point = mantissa.find('.');
    std::string whole = mantissa.substr(0, point);
    // Commas right before the decimal point (or the end of the digits) scale
    // the value by a thousand each: "0,," shows millions.
    while (!whole.empty() && whole.back() == ',') {
        whole.pop_back();
        value /= 1000;
    }
    std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
    // Commas still left stand among the digits and ask for grouping, so this must follow the
    // removal of the scaling commas. 12345678 with "#,##0,," gives "12".
    bool thousands = whole.find(',') != std::string::npos;
    int minWhole = 0;
    for (char c : whole)
        minWhole += c == '0';
    int maxDecimals = 0, minDecimals = 0;
    for (char c : fraction) {
        maxDecimals += c == '0' || c == '#';
        minDecimals += c == '0';
    }
    int exponent = 0;
    double magnitude = std::fabs(value);
    // Zero has no logarithm, so it keeps exponent 0.
    if (ePos != std::string::npos && magnitude != 0) {
        int wholeDigits = std::max(1, int(std::count(whole.begin(), whole.end(), '0') +
                                          std::count(whole.begin(), whole.end(), '#')));
        // The placeholders before the point set how many digits stand there: 12345 gives
        // "1.23E+04" with "0.00E+00" and "12.3E+3" with "00.0E+0".
        exponent = int(std::floor(std::log10(magnitude))) - (wholeDigits - 1);
        magnitude /= std::pow(10.0, exponent);
        // Rounding can add a digit: 9.999 with two decimals becomes 10.00, so it is scaled once
        // more and gives "1.00E+01".
        if (std::stod(fixedDigits(magnitude, maxDecimals)) >= std::pow(10.0, wholeDigits)) {
            magnitude /= 10;
            ++exponent;
        }
    }
    std::string digits = fixedDigits(magnitude, maxDecimals);
    auto dot = digits.find('.');
    std::string intPart = digits.substr(0, dot);
    std::string fracPart = dot == std::string::npos ? "" : digits.substr(dot + 1);
    // Trailing zeros go only where the pattern has # to spare: 1.5 is "1.5" with "0.0#" and "1.50"
    // with "0.00".
    while (int(fracPart.size()) > minDecimals && fracPart.back() == '0')
        fracPart.pop_back();
    // Without a 0 before the point a lone zero is left out, so 0.5 with "#.0" gives ".5".
    if (intPart == "0" && minWhole == 0)
        intPart.clear();
    while (int(intPart.size()) < minWhole)
        intPart = "0" + intPart;
    // Grouping follows the padding, so filled-in zeros are grouped too: 5 with "0,000" gives
    // "0,005".
    if (thousands) {
        std::string grouped;
        for (std::size_t i = 0; i < intPart.size(); ++i) {
            if (i && (intPart.size() - i) % 3 == 0)
                grouped += ',';
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    std::string number = intPart;
    // The point goes when no decimal is left, so 5 with "0.##" is "5"; a pattern ending in the
    // point keeps it, and "0." gives "5.".
    if (point != std::string::npos && (!fracPart.empty() || minDecimals > 0))
        number += "." + fracPart;
    else if (point != std::string::npos && mantissa.back() == '.')
        number += ".";
    if (ePos != std::string::npos) {
        // Skips the E and its sign. "E+" shows a plus or a minus, "E-" only a minus. The clamp
        // gives at least one digit and keeps the padding within buf.
        std::string expPattern = pattern.substr(ePos + 2);
        char sign = pattern[ePos + 1];
        int expDigits = int(std::count(expPattern.begin(), expPattern.end(), '0'));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*d", std::clamp(expDigits, 1, 9), std::abs(exponent));
        number +=
            std::string(1, pattern[ePos]) + (exponent < 0 ? "-" : (sign == '+' ? "+" : "")) + buf;
    }
    // A value whose shown digits are all zero loses its minus: -0.001 with "0.00" gives "0.00".
    // The minus goes before the prefix, so -5 with "$0.00" gives "-$5.00".
    bool negative = value < 0 && number.find_first_of("123456789") != std::string::npos;
    return (negative && withSign ? "-" : "") + prefix + number + suffix;
}

// The characters of a format outside quotes and escapes, in lower case.
std::string unquoted(const std::string& f) {
    std::string l;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '"') {
            auto close = f.find('"', i + 1);
            // An unclosed quote runs to the end of the format, as it does in the functions that
            // write the output.
            i = close == std::string::npos ? f.size() : close;
        } else if (f[i] == '\\') {
            ++i;
        } else {
            l += char(std::tolower(static_cast<unsigned char>(f[i])));
        }
    }
    return l;
}

// A format with a digit placeholder is a number format, whatever letters it
// holds as text besides ("0.00 s", "0 Hz", "#,##0.0 mph").
bool isDateFormat(const std::string& f) {
    std::string l = unquoted(f);
    if (l.find_first_of("0#") != std::string::npos)
        return false;
    return l.find_first_of("ydhnsmwqct") != std::string::npos ||
           l.find("a/p") != std::string::npos || l.find("ampm") != std::string::npos;
}

// @ and & are text placeholders; < > and ! alone change case and alignment.
bool isTextFormat(const std::string& f) {
    std::string l = unquoted(f);
    return !l.empty() && l.find_first_of("0#") == std::string::npos &&
           (l.find_first_of("@&") != std::string::npos ||
            l.find_first_not_of("<>!") == std::string::npos);
}

// Splits a text into its characters.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    // Steps by characterLength, so that a character of several bytes stays whole and fills one
    // placeholder.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = characterLength(text, at);
        out.emplace_back(text, at, length);
        at += length;
    }
    return out;
}

// Fills the placeholders of a text format: right to left (so "@@@@@@" puts
// "abc" at the right), or left to right after "!". @ stands for a blank
// where the text has run out, & for nothing; characters beyond the
// placeholders go before the first one (after the last with "!").
std::string formatText(const std::string& text, const std::string& section,
                       CaseMapping caseMapping) {
    struct Item {
        bool placeholder = false, blank = false;
        std::string literal;
    };
    std::vector<Item> items;
    bool leftToRight = false;
    int fold = 0; // 1 upper, -1 lower
    // The marks !, < and > act on the whole section wherever they stand and produce no item; the
    // last of < and > wins.
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '"') {
            auto close = section.find('"', i + 1);
            items.push_back({false, false,
                             section.substr(i + 1, close == std::string::npos ? std::string::npos
                                                                              : close - i - 1)});
            i = close == std::string::npos ? section.size() : close;
        } else if (c == '\\' && i + 1 < section.size()) {
            items.push_back({false, false, std::string(1, section[++i])});
        } else if (c == '@' || c == '&') {
            items.push_back({true, c == '@', {}});
        } else if (c == '!') {
            leftToRight = true;
        } else if (c == '<' || c == '>') {
            fold = c == '>' ? 1 : -1;
        } else {
            items.push_back({false, false, std::string(1, c)});
        }
    }
    // Case is changed before the text is split, and only in the text: literals stay as written.
    // Without a caseMapping the C library's mapping is applied byte by byte.
    std::string folded = text;
    if (fold != 0 && caseMapping)
        folded = caseMapping(text, fold > 0);
    else
        for (auto& ch : folded)
            ch = char(fold > 0   ? std::toupper(static_cast<unsigned char>(ch))
                      : fold < 0 ? std::tolower(static_cast<unsigned char>(ch))
                                 : ch);
    std::vector<std::string> chars = characters(folded);
    std::vector<std::string> filled(items.size());
    std::size_t first = items.size(), last = items.size();
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].placeholder) {
            first = std::min(first, k);
            last = k;
        }
    if (first == items.size()) {
        // No placeholder: only the literals, or the text itself after < or >.
        if (items.empty())
            return folded;
        // The text itself does not appear here. This serves an empty text with "@;none", whose
        // second section gives "none".
        std::string out;
        for (const auto& item : items)
            out += item.literal;
        return out;
    }
    std::string rest;
    if (leftToRight) {
        std::size_t next = 0;
        for (std::size_t k = 0; k < items.size(); ++k)
            if (items[k].placeholder)
                filled[k] = next < chars.size() ? chars[next++] : items[k].blank ? " " : "";
        for (; next < chars.size(); ++next)
            rest += chars[next];
        filled[last] += rest;
    } else {
        // "12345" with "@@-@@" fills 5, 4, 3 and 2 from the right and puts the remaining 1 before
        // the first placeholder, giving "123-45". With "!" in the format the branch above gives
        // "12-345".
        std::size_t left = chars.size();
        for (std::size_t k = items.size(); k-- > 0;)
            if (items[k].placeholder)
                filled[k] = left > 0 ? chars[--left] : items[k].blank ? " " : "";
        for (std::size_t n = 0; n < left; ++n)
            rest += chars[n];
        filled[first] = rest + filled[first];
    }
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k)
        out += items[k].placeholder ? filled[k] : items[k].literal;
    return out;
}

// Week of the year, the week holding January 1 the first, weeks from Sunday.
int weekOfYear(const DateParts& p, Date date) {
    Date first = DateSerial(p.year, 1, 1);
    // In a year that starts on a Thursday, weekday 5, Saturday 3 January gives (2 + 4) / 7 = 0, so
    // week 1; Sunday the 4th gives 7 / 7 = 1, so week 2.
    double dayOfYear = std::trunc(date.value) - first.value;
    return int((dayOfYear + weekdayOf(first) - 1) / 7) + 1;
}

// Walks the format run by run: the letter, in either case, selects the field and the length of its
// run the style. used tells how much of the run was consumed; the remainder is read again, so
// "hhh" is hh followed by h. Semicolons do not split a date format and are copied as text.
std::string formatDate(double value, const std::string& format) {
    Date date{value};
    DateParts p = dateParts(date);
    bool twelveHour = false;
    {
        // Must be known before the loop, because the hour can come ahead of its AM/PM mark.
        std::string l = lower(format);
        twelveHour = l.find("am/pm") != std::string::npos || l.find("a/p") != std::string::npos ||
                     l.find("ampm") != std::string::npos;
    }
    std::string out;
    bool afterHour = false;
    char buf[16];
    auto number = [&](int v, bool pad) {
        std::snprintf(buf, sizeof buf, pad ? "%02d" : "%d", v);
        out += buf;
    };
    // A run of m is a minute right after an hour, or right before seconds.
    auto beforeSeconds = [&](std::size_t at) {
        while (at < format.size() && (format[at] == ' ' || format[at] == ':'))
            ++at;
        return at < format.size() && std::tolower(static_cast<unsigned char>(format[at])) == 's';
    };
    for (std::size_t i = 0; i < format.size();) {
        char c = char(std::tolower(static_cast<unsigned char>(format[i])));
        std::size_t run = 1;
        while (i + run < format.size() &&
               std::tolower(static_cast<unsigned char>(format[i + run])) == c)
            ++run;
        std::string rest = lower(format.substr(i, 5));
        // Tested before the switch, which would copy the a as text and read the m as a month or
        // minute. The first letter sets the case: "AM/PM" gives "PM", "am/pm" gives "pm".
        if (rest == "am/pm" || rest.substr(0, 3) == "a/p" || rest.substr(0, 4) == "ampm") {
            bool upper = std::isupper(static_cast<unsigned char>(format[i]));
            if (rest.substr(0, 3) == "a/p") {
                out += p.hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
                i += 3;
            } else {
                out += p.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                i += rest == "am/pm" ? 5 : 4;
            }
            afterHour = false;
            continue;
        }
        std::size_t used = run;
        switch (c) {
        case 'c':
            out += formatGeneralDate(date);
            used = 1;
            break;
        case 'y':
            // yyyy the year, yy its last two digits, y the day of the year.
            if (run >= 4) {
                number(p.year, false);
                used = 4;
            } else if (run >= 2) {
                number(p.year % 100, true);
                used = 2;
            } else {
                // Counts from 1, so 1 February is 32.
                number(int(std::trunc(value) - DateSerial(p.year, 1, 1).value) + 1, false);
            }
            break;
        case 'm':
            // In "hh:mm" and "mm:ss" the mm is minutes, in "yyyy-mm" the month. Three or four m
            // are a month name even after an hour.
            if (run <= 2 && (afterHour || beforeSeconds(i + run))) {
                number(p.minute, run == 2);
            } else if (run >= 4) {
                out += monthName(p.month, false);
                used = 4;
            } else if (run == 3) {
                out += monthName(p.month, true);
            } else {
                number(p.month, run == 2);
            }
            break;
        case 'd':
            if (run >= 5) {
                // ddddd is the short date, dddddd the long one; both are the
                // general date's day here.
                used = run >= 6 ? 6 : 5;
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
                out += buf;
            } else if (run == 4) {
                out += weekdayName(weekdayOf(date), false);
            } else if (run == 3) {
                out += weekdayName(weekdayOf(date), true);
            } else {
                number(p.day, run == 2);
            }
            break;
        case 'w':
            if (run >= 2) {
                number(weekOfYear(p, date), false);
                used = 2;
            } else {
                number(weekdayOf(date), false);
            }
            break;
        case 'q':
            // May gives (5 - 1) / 3 + 1 = 2.
            number((p.month - 1) / 3 + 1, false);
            used = 1;
            break;
        case 't':
            // ttttt is the time in full; a shorter run of t is text.
            if (run >= 5) {
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
                out += buf;
                used = 5;
            } else {
                out.append(run, format[i]);
            }
            break;
        case 'h': {
            int h = p.hour;
            // Hours 0 and 12 both show as 12, and 15 shows as 3.
            if (twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            used = std::min<std::size_t>(run, 2);
            number(h, used == 2);
            afterHour = true;
            // Leaves with continue, so that the reset after the switch does not clear afterHour.
            i += used;
            continue;
        }
        case 'n':
            used = std::min<std::size_t>(run, 2);
            number(p.minute, used == 2);
            break;
        case 's':
            used = std::min<std::size_t>(run, 2);
            number(p.second, used == 2);
            break;
        case '"': {
            // Quoted and escaped text also bypass the reset, so with a quoted "h" between hh and
            // mm the mm is still minutes.
            auto close = format.find('"', i + 1);
            out += format.substr(i + 1,
                                 close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? format.size() : close + 1;
            continue;
        }
        case '\\':
            if (i + 1 < format.size())
                out += format[i + 1];
            i += 2;
            continue;
        default:
            out.append(run, format[i]);
            break;
        }
        // Blanks, colons and m keep the hour in mind; another field or plain character ends it, so
        // the mm in "hh-mm" is the month.
        if (c != ' ' && c != ':' && c != 'm')
            afterHour = false;
        i += used;
    }
    return out;
}

} // namespace

// Text that reads as a number is formatted like one; other text is tried as a date under a date
// format and otherwise comes back unchanged. A number format raises errOverflow for infinity and
// NaN.
std::string Format(const Variant& value, std::string_view format, CaseMapping caseMapping) {
    std::string f(format);
    if (isTextFormat(f)) {
        // The second section is for an empty text and Null; without it Null
        // gives nothing, as with any other format.
        auto parts = sections(f);
        // An empty text without a second section still goes through the first, so "@@" gives two
        // blanks.
        std::string text = value.isNull() || value.isEmpty() ? "" : CStr(value);
        if (text.empty() && parts.size() >= 2)
            return formatText(text, parts[1], caseMapping);
        if (value.isNull())
            return "";
        return formatText(text, parts[0], caseMapping);
    }
    if (value.isNull())
        return "";
    std::string name = lower(f);
    if (f.empty())
        return value.isEmpty() ? "" : CStr(value);
    if (name == "general number")
        return CStr(Variant(CDbl(value)));
    // Names must become patterns before the tests below, because "standard" and "fixed" hold date
    // letters and would be taken for date formats.
    if (name == "fixed")
        f = "0.00";
    else if (name == "standard")
        f = "#,##0.00";
    else if (name == "percent")
        f = "0.00%";
    else if (name == "scientific")
        f = "0.00E+00";
    else if (name == "currency")
        f = "#,##0.00";
    else if (name == "yes/no")
        return CDbl(value) != 0 ? "Yes" : "No";
    else if (name == "true/false")
        return CDbl(value) != 0 ? "True" : "False";
    else if (name == "on/off")
        return CDbl(value) != 0 ? "On" : "Off";
    else if (name == "general date")
        return formatGeneralDate(CDate(value));
    else if (name == "short date" || name == "long date" || name == "medium date")
        f = "yyyy-mm-dd";
    else if (name == "long time" || name == "medium time")
        f = "hh:nn:ss";
    else if (name == "short time")
        f = "hh:nn";

    if (value.isString() && !parseNumber(value.get<std::string>())) {
        // A text that reads as a date takes a date format; any other text stays.
        if (isDateFormat(f))
            if (auto date = parseDate(value.get<std::string>()))
                return formatDate(date->value, f);
        return value.get<std::string>();
    }
    if (isDateFormat(f))
        return formatDate(CDate(Variant(CDbl(value))).value, f);
    double d = CDbl(value);
    if (!std::isfinite(d))
        raise(errOverflow);
    auto parts = sections(f);
    // The section gets the value without its sign: -5 with "0;(0)" gives "(5)". If it is empty,
    // the first section is used with a minus.
    if (d < 0 && parts.size() >= 2 && !parts[1].empty())
        return formatNumber(-d, parts[1], false);
    // The value is compared before rounding, so 0.001 with "0;-0;none" uses the first section and
    // gives "0".
    if (d == 0 && parts.size() >= 3 && !parts[2].empty())
        return formatNumber(d, parts[2], false);
    return formatNumber(d, parts[0], true);
}

} // namespace vb
