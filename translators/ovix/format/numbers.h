// The field computer's number forms: little-endian integers, the 6-byte real
// (Real6), short strings, the sample-rate codes, and the fixed-width number
// texts that the parameter texts are built from.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace ovix {

inline uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int16_t readI16(const uint8_t* p) {
    return int16_t(readU16(p));
}
inline int32_t readI32(const uint8_t* p) {
    return int32_t(readU32(p));
}
inline float readF32(const uint8_t* p) {
    uint32_t bits = readU32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Value = (-1)^s x (1 + f / 2^39) x 2^(e - 129); e = 0 is 0 whatever the rest.
double decodeReal6(const uint8_t* p);
// The Real6 bytes nearest to value (used by the test writer and by rounding).
void encodeReal6(double value, uint8_t* p);
// value rounded to the 40 significant bits a Real6 holds (halves to even).
double roundToReal6(double value);

// Sample-rate codes 1..57 in Hz; 0 for any other code.
double baseRateOfCode(int code);
constexpr int kHighestRateCode = 57;

// Size in a scan of a sample data type (1 u8, 2 u16, 3 i16, 4 float, 5 Real6,
// 6 i32); 0 for an unknown type.
int sampleSize(int dataType);

// x with the given decimals, right-aligned in at least width characters, in
// the C locale.
std::string fixed(double x, int width, int decimals);
// The 7-character number form of the parameter texts: 10 decimals, leading
// blanks removed, the first 7 characters kept with the last rounded up by the
// next, trailing zeros and point removed, padded on the left to 7.
std::string sevenCharacters(double x);
// Nearest whole number, halves to even.
double roundHalfEven(double x);

} // namespace ovix
