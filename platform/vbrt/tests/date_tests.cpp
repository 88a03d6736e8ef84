// OLE dates.
#include <gtest/gtest.h>

#include <cmath>

#include "vbrt/conversions.h"
#include "vbrt/dates.h"
#include "vbrt/error.h"

#include "error_of.h"

using namespace vb;

namespace {

// Day 0 is 1899-12-30, so 1900-01-01 is day 2 and earlier days are negative.
TEST(Dates, SerialNumbersOfKnownDays) {
    EXPECT_EQ(DateSerial(1899, 12, 30).value, 0);
    EXPECT_EQ(DateSerial(1900, 1, 1).value, 2);
    EXPECT_EQ(DateSerial(2011, 10, 27).value, 40843);
    EXPECT_EQ(DateSerial(1899, 12, 29).value, -1);
    EXPECT_EQ(DateSerial(2011, 13, 1).value, DateSerial(2012, 1, 1).value) << "months roll over";
    // Day 0 of a month is the last day of the month before.
    EXPECT_EQ(DateSerial(2011, 3, 0).value, DateSerial(2011, 2, 28).value);
    EXPECT_EQ(DateSerial(11, 10, 27).value, 40843) << "two-digit years below 30 are 20xx";
    EXPECT_THROW(DateSerial(10000, 1, 1), Error);
}

TEST(Dates, TimesAndParts) {
    // The whole part of a date counts days and the fraction is the time of day, so a day and a
    // time can simply be added.
    Date d{DateSerial(2011, 10, 27).value + TimeSerial(13, 5, 9).value};
    DateParts p = dateParts(d);
    EXPECT_EQ(p.year, 2011);
    EXPECT_EQ(p.month, 10);
    EXPECT_EQ(p.day, 27);
    EXPECT_EQ(p.hour, 13);
    EXPECT_EQ(p.minute, 5);
    EXPECT_EQ(p.second, 9);
    EXPECT_EQ(formatGeneralDate(d), "2011-10-27 13:05:09");
    // Day 0 with a time shows the time alone; 0.25 of 24 hours is 6 hours.
    EXPECT_EQ(CStr(Date{0.25}), "06:00:00");
    // Before day 0 the fraction still counts forward: -1.25 is 1899-12-29 06:00.
    p = dateParts(Date{-1.25});
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    // The way back must subtract the time from a negative day: -1 - 0.25 is -1.25, whereas adding
    // would give -0.75.
    EXPECT_EQ(fromParts(p).value, -1.25);
    EXPECT_EQ(Today().value, std::trunc(Now().value));
}

TEST(Dates, DotsWriteTheDayFirst) {
    struct Case {
        const char* text;
        int year, month, day;
    } cases[] = {
        {"01.02.2026", 2026, 2, 1}, {"13.02.2026", 2026, 2, 13},
        {"1.2.26", 2026, 2, 1},     {"01.02.2026 14:30:15.25", 2026, 2, 1},
        {"2026.02.01", 2026, 2, 1}, {"01/02/2026", 2026, 1, 2}, // slashes stay month first
        {"01-02-2026", 2026, 1, 2},
    };
    for (const auto& c : cases) {
        auto date = parseDate(c.text);
        // Stops the test on a failed parse, because the next line dereferences the result.
        ASSERT_TRUE(date) << c.text;
        DateParts p = dateParts(*date);
        // Packs the date into one number, so 2026-02-01 is 20260201 and a swapped day and month
        // shows up in a single comparison.
        EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, c.year * 10000 + c.month * 100 + c.day)
            << c.text;
    }
    EXPECT_FALSE(parseDate("01.13.2026")) << "no 13th month";
    EXPECT_EQ(errorOf([] { CDate(1e10); }), errOverflow);
}

} // namespace
