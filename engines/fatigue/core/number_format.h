// Number texts of the fatigue reports and the guarded arithmetic every model
// shares. Texts are written in the C locale whatever the process locale is.
#pragma once

#include <string>

namespace fatigue {

// A double above this is a parameter the analysis object did not supply.
inline constexpr double kUndefinedValue = 1e50;
inline bool IsUndefined(double value) {
    return value > 1e49;
}

// base^exponent kept finite: 0 for base <= 0 or an exponent*ln(base) below -30,
// 1e30 above 70.
double GuardedPower(double base, double exponent);

// A life as report text; binOverflow marks a loaded matrix that lost cells.
std::string FormatLife(double life, bool binOverflow = false);

// Fixed point with `decimals`, or the report's exponent form for decimals < 0;
// width 0 means the exponent form. Leading blanks are removed. Empty when the
// value is undefined.
std::string FormatNumber(int width, int decimals, double value);
// As FormatNumber without the undefined test (status texts of the models).
std::string NumberText(int width, int decimals, double value);
// The exponent form: four significant digits and a signed exponent of at least
// two digits (1.235E+05).
std::string ExponentText(double value);

struct AxisTop {
    double top;
    int divisions;
};
// The next plot axis limit at or above |value| among 1, 1.5, 2, 2.5, 3, 4, 5,
// 7.5 and 10 times a power of ten.
AxisTop NiceAxisTop(double value);

// An input extreme of a report: two decimals, more where the value needs them
// to keep four significant digits (a strain of 0.003 is not 0.00), the
// exponent form below 1e-5. Empty when undefined.
std::string InputText(double value);

// A value as the user gave it, with two decimals at least: 1.00, 2.50, 0.207,
// 2.5E-06 (up to 15 significant digits). Empty when undefined.
std::string EnteredText(double value);

// strain * 1e6 as a whole number.
std::string MicrostrainText(double strain);

} // namespace fatigue
