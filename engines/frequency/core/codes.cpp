/*
 * Turns numeric setting codes into the words written as keyword values, and gives the noise
 * bandwidth by which density spectra are divided.
 */
#include "codes.h"

#include <array>

namespace morvath {

namespace {

// An entry's position in the table is its code, so reordering a table changes what is written.
// Negative codes are rejected before the cast to unsigned; codes past the end get the same text as
// the tables' last entry.
template <std::size_t N> std::string Lookup(const std::array<const char*, N>& table, int32_t code) {
    if (code < 0 || static_cast<std::size_t>(code) >= N)
        return "Unspecified";
    return table[static_cast<std::size_t>(code)];
}

} // namespace

std::string WindowText(int32_t code) {
    return Lookup(std::array{"Uniform", "Hanning", "Hamming", "FlatTop", "Unspecified"}, code);
}
std::string WeightingText(int32_t code) {
    return Lookup(std::array{"None", "A", "B", "C", "Unspecified"}, code);
}
std::string AverageTypeText(int32_t code) {
    return Lookup(std::array{"Stable", "PeakHold", "Vector", "Unspecified"}, code);
}
std::string SpectralUnitsText(int32_t code) {
    return Lookup(std::array{"Linear", "Power", "PSD", "ESD", "Unspecified"}, code);
}
std::string RmsText(bool rms) {
    return rms ? "Yes" : "No";
}

std::string FilterTypeKeyword(int32_t code) {
    return Lookup(std::array{"Butterworth", "FIR", "Imported", "Unspecified"}, code);
}
std::string PassTypeKeyword(int32_t code) {
    return Lookup(std::array{"LowPass", "HighPass", "BandPass", "BandStop", "Unspecified"}, code);
}
std::string WindowKeyword(int32_t code) {
    return WindowText(code);
}

double WindowNoiseBandwidth(int32_t windowCode) {
    switch (windowCode) {
    case kHanning:
        return 1.5;
    case kHamming:
        return 1.367388587;
    case kFlatTop:
        return 3.423407804;
    // Any other code, unknown ones included, gives 1.0, which leaves the density unchanged when
    // divided by it.
    default:
        return 1.0;
    }
}

} // namespace morvath
