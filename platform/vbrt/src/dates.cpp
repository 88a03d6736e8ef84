#include "vbrt/dates.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "vbrt/error.h"

namespace vb {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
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
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int((long long)yoe + era * 400 + (month <= 2));
}

// 1899-12-30, day 0 of OLE dates, counted from 1970-01-01.
constexpr long long oleEpoch = -25569;

} // namespace

Date DateSerial(int year, int month, int day) {
    if (year >= 0 && year <= 29)
        year += 2000;
    else if (year >= 30 && year <= 99)
        year += 1900;
    long long m0 = (long long)month - 1;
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
        double whole = std::floor(value);
        value = whole - (value - whole);
    }
    return Date{value};
}

DateParts dateParts(Date date) {
    double whole = std::trunc(date.value);
    double fraction = std::fabs(date.value - whole);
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

std::string formatGeneralDate(Date date) {
    DateParts p = dateParts(date);
    char d[32], t[32];
    std::snprintf(d, sizeof d, "%04d-%02d-%02d", p.year, p.month, p.day);
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    bool hasTime = p.hour || p.minute || p.second;
    if (std::trunc(date.value) == 0 && hasTime)
        return t;
    return hasTime ? std::string(d) + " " + t : d;
}

} // namespace vb
