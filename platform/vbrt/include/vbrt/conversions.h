// The conversion functions of the run time. Text converts by the C locale
// ("." decimal point); rounding to whole numbers takes halves to even.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vbrt/variant.h"

namespace vb {

inline constexpr int32_t errInvalidUseOfNull = 94;

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// A whole text as a number: blanks around it, a sign, digits with one ".",
// an exponent with E or D, or &H / &O whole numbers. Nothing when it is not one.
std::optional<double> parseNumber(std::string_view text);

// Val: the longest leading number of the text, blanks inside ignored; 0 if none.
double Val(std::string_view text);
// Val of a text that is wholly a number (blanks anywhere aside); nothing when
// Val would stop before the end ("12,5") or find no number at all.
std::optional<double> ValOfWholeText(std::string_view text);

int16_t CInt(const Variant& v);  // Overflow outside -32768..32767
int32_t CLng(const Variant& v);  // Overflow outside the 32-bit range
uint8_t CByte(const Variant& v); // Overflow outside 0..255
float CSng(const Variant& v);
double CDbl(const Variant& v);
bool CBool(const Variant& v); // texts "True"/"False" in any case, or numbers
std::string CStr(const Variant& v);
Date CDate(const Variant& v); // numbers, dates and texts that parseDate reads

bool IsNumeric(const Variant& v);

// The value converted to a subtype (Type mismatch or Overflow when it cannot).
Variant convertTo(const Variant& v, VarType type);

} // namespace vb
