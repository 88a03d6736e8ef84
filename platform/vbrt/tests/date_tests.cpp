// OLE dates.
#include <gtest/gtest.h>

#include <cmath>

#include "vbrt/conversions.h"
#include "vbrt/dates.h"
#include "vbrt/error.h"

using namespace vb;

namespace {

TEST(Dates, SerialNumbersOfKnownDays) {
    EXPECT_EQ(DateSerial(1899, 12, 30).value, 0);
    EXPECT_EQ(DateSerial(1900, 1, 1).value, 2);
    EXPECT_EQ(DateSerial(2011, 10, 27).value, 40843);
    EXPECT_EQ(DateSerial(1899, 12, 29).value, -1);
    EXPECT_EQ(DateSerial(2011, 13, 1).value, DateSerial(2012, 1, 1).value) << "months roll over";
    EXPECT_EQ(DateSerial(2011, 3, 0).value, DateSerial(2011, 2, 28).value);
    EXPECT_EQ(DateSerial(11, 10, 27).value, 40843) << "two-digit years below 30 are 20xx";
    EXPECT_THROW(DateSerial(10000, 1, 1), Error);
}

TEST(Dates, TimesAndParts) {
    Date d{DateSerial(2011, 10, 27).value + TimeSerial(13, 5, 9).value};
    DateParts p = dateParts(d);
    EXPECT_EQ(p.year, 2011);
    EXPECT_EQ(p.month, 10);
    EXPECT_EQ(p.day, 27);
    EXPECT_EQ(p.hour, 13);
    EXPECT_EQ(p.minute, 5);
    EXPECT_EQ(p.second, 9);
    EXPECT_EQ(formatGeneralDate(d), "2011-10-27 13:05:09");
    EXPECT_EQ(CStr(Date{0.25}), "06:00:00");
    // Before day 0 the fraction still counts forward: -1.25 is 1899-12-29 06:00.
    p = dateParts(Date{-1.25});
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    EXPECT_EQ(fromParts(p).value, -1.25);
    EXPECT_EQ(Today().value, std::trunc(Now().value));
}

} // namespace
