// The byte layouts of the machines whose data files the translators read: a
// layout code says how a file stores its 32-bit floats and 16-bit integers.
// Plain functions of the code and the value, no state.
#pragma once

#include <array>
#include <cstdint>

namespace byte_layouts {

enum Layout : int16_t {
    kDos = 0,     // IEEE single and integers little-endian
    kUnix = 1,    // IEEE single and integers big-endian
    kDec = 2,     // 16-bit halves of the IEEE single exchanged, exponent 2 higher
    kIbm6000 = 3, // as UNIX
};

// The float stored in the four bytes of a file of layout; 0 for an unknown layout.
float FloatFromFile(int16_t layout, const std::array<unsigned char, 4>& bytes);
float FloatFromFile(int16_t layout, const unsigned char* bytes);
// The 32-bit pattern to store for value, as a little-endian word (its bytes in
// memory order are the bytes of the file); 0 for an unknown layout.
uint32_t FloatToFile(int16_t layout, float value);
// A 16-bit integer of the file as a native one, or back: the same call does
// both; 0 for an unknown layout.
int16_t Int16InFile(int16_t layout, int16_t value);

// Little-endian helpers for the fixed parts of the formats.
uint32_t loadLittle32(const unsigned char* bytes);
void storeLittle32(unsigned char* bytes, uint32_t word);
int16_t loadLittle16(const unsigned char* bytes);
void storeLittle16(unsigned char* bytes, int16_t value);
float loadLittleFloat(const unsigned char* bytes);
void storeLittleFloat(unsigned char* bytes, float value);

} // namespace byte_layouts
