// Dates as OLE dates: days since 1899-12-30 with the time of day as the
// fraction; before that day the fraction still counts forward from midnight.
#pragma once

#include <string>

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

// The general date text: "yyyy-mm-dd", "hh:nn:ss", or both with a blank.
std::string formatGeneralDate(Date date);

} // namespace vb
