// Numbers as the text files hold them: parsing (the usual decimal notation,
// nothing else), the one rule by which every written number becomes text, and
// the UTC time-stamp text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ascii {

// How written numbers look: scientific with 12 significant digits, or fixed
// with a number of decimals.
struct NumberFormat {
    bool fixed = false;
    int decimals = 6;
    // The Format option's text: "E..." scientific; "F" + a digit fixed with that
    // many decimals ("F10.6" gives 1), "F" alone 6 decimals. Other texts fall
    // back to the scientific form.
    static NumberFormat fromOption(std::string_view text);
};

// A data field: optional sign, digits, optional point and fraction, optional
// exponent. "5." and ".5" are numbers; anything else (two points, "inf", a
// trailing letter) is not.
std::optional<double> ParseNumber(std::string_view text);
// A header number (counts, rates, limits, edges) and the fields of the
// numeric-line test, held with the precision and range of a 48-bit real; here
// a leading "." is not a number.
std::optional<double> ParseHeaderNumber(std::string_view text);
// Rounds to the precision of a 48-bit real (40 significant bits).
double toReal48(double value);

// The text of value under format.
std::string NumberText(double value, const NumberFormat& format);
// Scientific with 15 significant digits and a four-digit exponent, after a
// blank (the counts of sparse histogram lines).
std::string SparseCountText(double value);

// Whole seconds since 1970-01-01T00:00:00 UTC and a fraction as
// "YYYY-MM-DDThh:mm:ss.fffffff", and back.
std::string UtcText(double seconds, double fraction);
struct UtcTime {
    double seconds = 0;
    double fraction = 0;
};
UtcTime ParseUtcText(std::string_view text);
// Whether text has the shape of a time stamp ("YYYY-MM-DDThh:mm:ss" and a
// fraction or none), unlike a keyword line that may follow the data.
bool IsUtcText(std::string_view text);

// Rounds half away from zero, clamped into int32.
int32_t roundToInt(double value);

} // namespace ascii
