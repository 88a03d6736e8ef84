// MonthName, WeekdayName and FormatNumber, FormatPercent, FormatCurrency and
// FormatDateTime. They follow the program's regional settings, the ones
// Format's named formats use: English names, "," groups and "." decimals,
// two decimals, no currency symbol, dates as yyyy-mm-dd.
#include <array>
#include <string>

#include "basic/errors.h"
#include "builtins.h"
#include "interpreter.h"
#include "vbrt/conversions.h"
#include "vbrt/format.h"

namespace basic {

using vb::Variant;
using Args = BuiltinArguments;

namespace {

constexpr std::array<const char*, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> dayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

std::string named(const char* name, bool abbreviate) {
    std::string text(name);
    return abbreviate ? text.substr(0, 3) : text;
}

bool flag(const Args& a, std::size_t i) {
    return a.has(i) && !a[i].isNull() && vb::CBool(a[i]);
}

// MonthName(month[, abbreviate]): 1 to 12.
Variant fMonthName(Interpreter&, const Args& a) {
    int32_t month = vb::CLng(a[0]);
    if (month < 1 || month > 12)
        raiseError(vb::errInvalidProcedureCall);
    return Variant(named(monthNames[std::size_t(month - 1)], flag(a, 1)));
}

// WeekdayName(weekday[, abbreviate[, firstdayofweek]]): weekday 1 is
// firstdayofweek (1 = Sunday; 0, the system's, is Sunday too).
Variant fWeekdayName(Interpreter&, const Args& a) {
    int32_t weekday = vb::CLng(a[0]);
    int32_t firstDay = a.has(2) ? vb::CLng(a[2]) : 0;
    if (weekday < 1 || weekday > 7 || firstDay < 0 || firstDay > 7)
        raiseError(vb::errInvalidProcedureCall);
    if (firstDay == 0)
        firstDay = 1;
    return Variant(named(dayNames[std::size_t((weekday - 1 + firstDay - 1) % 7)], flag(a, 1)));
}

// A tristate argument: -1 True, 0 False, -2 (or left out) the setting's default.
bool tristate(const Args& a, std::size_t i, bool byDefault) {
    if (!a.has(i))
        return byDefault;
    int32_t v = vb::CLng(a[i]);
    if (v == -2)
        return byDefault;
    if (v != -1 && v != 0)
        raiseError(vb::errInvalidProcedureCall);
    return v == -1;
}

// FormatNumber(value[, digits[, leadingDigit[, parentheses[, groups]]]])
// and its kin as a format of Format, built from the arguments.
std::string numberFormatted(const Args& a, const char* suffix) {
    if (a[0].isNull())
        raiseError(vb::errTypeMismatch);
    double value = vb::CDbl(a[0]);
    int32_t digits = a.has(1) ? vb::CLng(a[1]) : -1;
    if (digits < -1 || digits > 255)
        raiseError(vb::errInvalidProcedureCall);
    if (digits == -1)
        digits = 2;
    bool leadingDigit = tristate(a, 2, true);
    bool parentheses = tristate(a, 3, false);
    bool groups = tristate(a, 4, true);
    std::string format = groups ? "#,##0" : "0";
    if (!leadingDigit)
        format.back() = '#';
    if (digits > 0)
        format += "." + std::string(std::size_t(digits), '0');
    format += suffix;
    if (parentheses)
        format += ";(" + format + ")";
    return vb::Format(Variant(value), format);
}

Variant fFormatNumber(Interpreter&, const Args& a) {
    return Variant(numberFormatted(a, ""));
}
Variant fFormatPercent(Interpreter&, const Args& a) {
    return Variant(numberFormatted(a, "%"));
}
Variant fFormatCurrency(Interpreter&, const Args& a) {
    return Variant(numberFormatted(a, ""));
}

// FormatDateTime(date[, namedFormat]): 0 general, 1 long date, 2 short
// date, 3 long time, 4 short time.
Variant fFormatDateTime(Interpreter&, const Args& a) {
    static constexpr std::array<const char*, 5> formats = {"General Date", "Long Date",
                                                           "Short Date", "Long Time", "Short Time"};
    if (a[0].isNull())
        raiseError(vb::errTypeMismatch);
    int32_t which = a.has(1) ? vb::CLng(a[1]) : 0;
    if (which < 0 || which > 4)
        raiseError(vb::errInvalidProcedureCall);
    return Variant(vb::Format(Variant(vb::CDate(a[0])), formats[std::size_t(which)]));
}

const Builtin formatFunctions[] = {
    {"monthname", 1, 2, fMonthName},           {"weekdayname", 1, 3, fWeekdayName},
    {"formatnumber", 1, 5, fFormatNumber},     {"formatpercent", 1, 5, fFormatPercent},
    {"formatcurrency", 1, 5, fFormatCurrency}, {"formatdatetime", 1, 2, fFormatDateTime},
};

} // namespace

std::span<const Builtin> formatBuiltins() {
    return formatFunctions;
}

} // namespace basic
