/*
 * Converts between calendar dates, clock times and the day count a Date holds, and reads and
 * writes dates as text. The whole part of the count is the day, with day 0 on 1899-12-30; the
 * fraction is the time of day and runs away from zero, so -1.75 is 18:00 on the day before day 0.
 * DateSerial and dateParts go through two helpers that count from 1970-01-01, so oleEpoch is
 * applied on the way in and out. parseDate collects the tokens first, decides afterwards which is
 * day, month or year, and builds its result with DateSerial.
 */
#include "vbrt/dates.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "vbrt/error.h"

namespace vb {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // is the last day of its year.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for years before 0, which keeps yoe within 0
    // to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // The -3 wraps in unsigned arithmetic and comes out as m - 3, so March is month 0 and January
    // month 10. For 1 January the result is 306, the days from March to the end of December.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of daysFromCivil: doy 306 gives mp 10 and day 1, which is 1
    // January, and the year then goes up by one.
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int((long long)yoe + era * 400 + (month <= 2));
}

// 1899-12-30, day 0 of OLE dates, counted from 1970-01-01.
constexpr long long oleEpoch = -25569;

const char* const monthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
const char* const weekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};

// 1..12 for a month's name or its first three letters ("sept" too), else 0.
int monthOfName(const std::string& word) {
    for (int i = 0; i < 12; ++i) {
        std::string name = monthNames[i];
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (word == name || word == name.substr(0, 3) || (i == 8 && word == "sept"))
            return i + 1;
    }
    return 0;
}

// Expects lower case, as parseDate passes it. "tue" and "tuesday" match, "tues" does not.
bool isWeekdayName(const std::string& word) {
    for (const char* day : weekdayNames) {
        std::string name = day;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (word == name || word == name.substr(0, 3))
            return true;
    }
    return false;
}

// month must be 1 to 12, as it indexes the table; parseDate tests that before the call.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The digit count is kept beside the value because "005" is taken for a year by its three digits,
// while "5" can be a day.
struct DateNumber {
    int value;
    std::size_t digits;
};

} // namespace

// Months and days outside their usual range roll over, so (2026, 14, 1) is 2027-02-01 and (2026,
// 3, 0) is 2026-02-28. Raises errInvalidProcedureCall when the finished date is outside the years
// 100 to 9999.
Date DateSerial(int year, int month, int day) {
    // parseDate repeats this rule for two-digit years before it checks the day, so the two must
    // stay alike.
    if (year >= 0 && year <= 29)
        year += 2000;
    else if (year >= 30 && year <= 99)
        year += 1900;
    long long m0 = (long long)month - 1;
    // Rounds down for months before January: month 0 makes m0 -1, which gives the previous year
    // and m = 12.
    long long y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    long long m = ((m0 % 12) + 12) % 12 + 1;
    long long days = daysFromCivil(y, unsigned(m), 1) - oleEpoch + (day - 1);
    int cy, cm, cd;
    civilFromDays(days + oleEpoch, cy, cm, cd);
    if (cy < 100 || cy > 9999)
        raise(errInvalidProcedureCall);
    return Date{double(days)};
}

Date TimeSerial(int hour, int minute, int second) {
    long long seconds = (long long)hour * 3600 + (long long)minute * 60 + second;
    double value = double(seconds) / 86400.0;
    // A negative time keeps its fraction counting forward from midnight.
    if (value < 0) {
        // -6 hours is -0.25; whole is -1 and the result -1.75, which dateParts reads as day -1 at
        // 18:00.
        double whole = std::floor(value);
        value = whole - (value - whole);
    }
    return Date{value};
}

DateParts dateParts(Date date) {
    double whole = std::trunc(date.value);
    double fraction = std::fabs(date.value - whole);
    // A time just short of midnight can round up to 86400 seconds, so 1.999999 becomes day 2 at
    // 00:00:00.
    long long seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += date.value < 0 ? -1 : 1;
    }
    DateParts p;
    civilFromDays((long long)whole + oleEpoch, p.year, p.month, p.day);
    p.hour = int(seconds / 3600);
    p.minute = int(seconds / 60 % 60);
    p.second = int(seconds % 60);
    return p;
}

// Before day 0 the time is subtracted, so that its fraction still counts forward from midnight:
// day -1 at 18:00 is -1.75.
Date fromParts(const DateParts& p) {
    double day = DateSerial(p.year, p.month, p.day).value;
    double time = double(p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
    return Date{day < 0 ? day - time : day + time};
}

Date Today() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return DateSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

Date Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return fromParts({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec});
}

// The loop sorts the text into loose numbers, a named month, a time and an AM/PM mark; the numbers
// then get their meaning from their count and size. A time alone falls on day 0, so "10:30" gives
// 0.4375.
std::optional<Date> parseDate(std::string_view text) {
    std::vector<DateNumber> numbers;
    int namedMonth = 0;
    int hour = -1, minute = 0, second = 0;
    int meridiem = 0;    // 1 = AM, 2 = PM
    bool dotted = false; // "01.02.2026" is written day first
    std::size_t i = 0, n = text.size();
    auto digitsAt = [&](std::size_t at) {
        return at < n && std::isdigit(static_cast<unsigned char>(text[at]));
    };
    // Stops at nine digits so that the value fits an int, and fails on a tenth. With no digit at i
    // it succeeds with a count of 0, which the callers after a colon must test for.
    auto readNumber = [&](DateNumber& out) {
        std::size_t start = i;
        long long value = 0;
        while (digitsAt(i) && i - start < 9)
            value = value * 10 + (text[i++] - '0');
        if (digitsAt(i))
            return false;
        out = {int(value), i - start};
        return true;
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c) || c == ',' || c == '/' || c == '-' || c == '.') {
            // "1.2.2026" and "1. 2. 2026" (blanks after the dots) alike.
            std::size_t next = i + 1;
            while (next < n && text[next] == ' ')
                ++next;
            if (c == '.' && !numbers.empty() && digitsAt(next))
                dotted = true;
            ++i;
        } else if (std::isalpha(c)) {
            std::string word;
            while (i < n && std::isalpha(static_cast<unsigned char>(text[i])))
                word += char(std::tolower(static_cast<unsigned char>(text[i++])));
            // A second month name is refused. Weekday names are skipped without being compared
            // with the date, and "t" lets "2026-01-02T10:00" through.
            if (word == "am" || word == "a")
                meridiem = 1;
            else if (word == "pm" || word == "p")
                meridiem = 2;
            else if (int month = monthOfName(word); month && !namedMonth)
                namedMonth = month;
            else if (!isWeekdayName(word) && word != "t")
                return std::nullopt;
        } else if (std::isdigit(c)) {
            DateNumber number;
            if (!readNumber(number))
                return std::nullopt;
            if (i < n && text[i] == ':') {
                if (hour >= 0 || number.digits > 2)
                    return std::nullopt;
                hour = number.value;
                ++i;
                if (!readNumber(number) || number.digits == 0 || number.digits > 2)
                    return std::nullopt;
                minute = number.value;
                if (i < n && text[i] == ':') {
                    ++i;
                    if (!readNumber(number) || number.digits == 0 || number.digits > 2)
                        return std::nullopt;
                    second = number.value;
                    // Fractions of a second are dropped, as a date holds whole seconds.
                    if (i + 1 < n && text[i] == '.' && digitsAt(i + 1))
                        for (++i; digitsAt(i); ++i) {
                        }
                }
            } else {
                numbers.push_back(number);
            }
        } else {
            return std::nullopt;
        }
    }
    // "3 PM": an hour without minutes.
    if (meridiem && hour < 0 && !numbers.empty() && numbers.back().digits <= 2) {
        // The last number is the hour, so "1/2/2026 3 PM" leaves 1, 2 and 2026 for the date.
        hour = numbers.back().value;
        numbers.pop_back();
    }
    if (meridiem && hour < 0)
        return std::nullopt;
    if (hour >= 0) {
        if (meridiem && (hour < 1 || hour > 12))
            return std::nullopt;
        // 12 becomes 0 first: 12 AM is 0, 12 PM is 12, 3 PM is 15.
        if (meridiem)
            hour = hour % 12 + (meridiem == 2 ? 12 : 0);
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }

    int year = 0, month = 0, day = 0;
    auto isYear = [](const DateNumber& d) { return d.digits >= 3 || d.value > 31; };
    auto currentYear = [] { return dateParts(Today()).year; };
    if (namedMonth) {
        month = namedMonth;
        if (numbers.size() == 1) {
            if (isYear(numbers[0])) {
                year = numbers[0].value;
                day = 1;
            } else {
                day = numbers[0].value;
                year = currentYear();
            }
        } else if (numbers.size() == 2) {
            // "2026 Jan 5" has the year first; in "5 Jan 26" neither number looks like a year, so
            // the second is taken.
            bool yearFirst = isYear(numbers[0]) && !isYear(numbers[1]);
            day = numbers[yearFirst ? 1 : 0].value;
            year = numbers[yearFirst ? 0 : 1].value;
        } else {
            return std::nullopt;
        }
    } else if (numbers.size() == 3) {
        if (isYear(numbers[0])) {
            year = numbers[0].value;
            month = numbers[1].value;
            day = numbers[2].value;
        } else {
            month = numbers[0].value;
            day = numbers[1].value;
            year = numbers[2].value;
            // "1/2/2026" is 2 January. "13/2/2026" can only be day first and is swapped;
            // "1.2.2026" is swapped for its dots, giving 1 February.
            if ((month > 12 && day <= 12) || dotted)
                std::swap(month, day);
        }
    } else if (numbers.size() == 2) {
        // "3/2026" is 1 March 2026, while "3/15" is 15 March of the current year.
        if (isYear(numbers[1]) && numbers[1].digits >= 3) {
            month = numbers[0].value;
            year = numbers[1].value;
            day = 1;
        } else {
            month = numbers[0].value;
            day = numbers[1].value;
            if ((month > 12 && day <= 12) || dotted)
                std::swap(month, day);
            year = currentYear();
        }
    } else if (!numbers.empty()) {
        return std::nullopt; // a lone number is not a date
    } else if (hour < 0) {
        return std::nullopt;
    }

    double days = 0;
    if (month) {
        if (year >= 0 && year <= 29)
            year += 2000;
        else if (year >= 30 && year <= 99)
            year += 1900;
        // DateSerial would roll 31 February over into March, so the day is checked here. The year
        // is expanded first because the length of February depends on it.
        if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
            day > daysInMonth(year, month))
            return std::nullopt;
        days = DateSerial(year, month, day).value;
    }
    double time = hour < 0 ? 0 : double(hour * 3600 + minute * 60 + second) / 86400.0;
    return Date{days < 0 ? days - time : days + time};
}

std::string monthName(int month, bool abbreviated) {
    // Wraps around, so month 0 is December and 13 is January.
    std::string name = monthNames[(month - 1 + 12) % 12];
    return abbreviated ? name.substr(0, 3) : name;
}

std::string weekdayName(int weekday, bool abbreviated) {
    std::string name = weekdayNames[(weekday - 1 + 7) % 7];
    return abbreviated ? name.substr(0, 3) : name;
}

int weekdayOf(Date date) {
    // The day of a date before day 0 is its whole part, as in dateParts.
    long long days = (long long)std::trunc(date.value);
    // Day 0 is a Saturday and gives 7; day 1 gives 1, Sunday. The second + 7 keeps the remainder
    // from going negative: day -8 gives 6, Friday.
    return int(((days + 6) % 7 + 7) % 7) + 1;
}

std::string formatGeneralDate(Date date) {
    DateParts p = dateParts(date);
    char d[32], t[32];
    std::snprintf(d, sizeof d, "%04d-%02d-%02d", p.year, p.month, p.day);
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    bool hasTime = p.hour || p.minute || p.second;
    // 0.5 gives "12:00:00", 45000 gives "2023-03-15" and 45000.25 gives "2023-03-15 06:00:00". Day
    // 0 at midnight still shows its date.
    if (std::trunc(date.value) == 0 && hasTime)
        return t;
    return hasTime ? std::string(d) + " " + t : d;
}

} // namespace vb
