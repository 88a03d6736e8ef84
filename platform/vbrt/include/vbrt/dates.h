// Dates as OLE dates: days since 1899-12-30 with the time of day as the
// fraction; before that day the fraction still counts forward from midnight.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vbrt/variant.h"

namespace vb {

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// DateSerial: months and days outside their range roll over; years 0..29 mean
// 2000..2029 and 30..99 mean 1930..1999. Invalid procedure call outside 100..9999.
Date DateSerial(int year, int month, int day);
// TimeSerial: a time of day (or more than a day) as a date fraction.
Date TimeSerial(int hour, int minute, int second);
DateParts dateParts(Date date);
Date fromParts(const DateParts& parts);

Date Today(); // local date, midnight
Date Now();   // local date and time

// A date, a time or both read from a text, as CDate, IsDate, DateValue and
// TimeValue read it: the general date text this run time writes
// ("2024-03-05 14:07:29"), month/day/year with "/" or "-" (day/month when the
// first number cannot be a month), day.month.year with dots in every locale,
// names of months and days in English
// ("5 Mar 2024", "Tuesday, March 5, 2024"), and times with AM/PM. A date
// without a year takes the current year. Nothing when the text is no date or
// names a day that does not exist (Feb 30).
std::optional<Date> parseDate(std::string_view text);

// Names in the C locale: month 1..12, weekday 1..7 from Sunday.
std::string monthName(int month, bool abbreviated);
std::string weekdayName(int weekday, bool abbreviated);
// 1 = Sunday; day 0 (1899-12-30) was a Saturday.
int weekdayOf(Date date);

// The general date text: "yyyy-mm-dd", "hh:nn:ss", or both with a blank.
std::string formatGeneralDate(Date date);

} // namespace vb
