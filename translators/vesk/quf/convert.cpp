// Built with vectorization on (see CMakeLists.txt): the loops are written
// without branches so that the compiler can process several values at once.
#include "convert.h"

#include <bit>
#include <cstring>

namespace quf {

namespace {

constexpr uint32_t kExponent = 0x7F800000u;

inline uint32_t littleEndianWord(const uint8_t* p) {
    uint32_t bits;
    std::memcpy(&bits, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        bits = __builtin_bswap32(bits);
    return bits;
}

// The value's bits, or 0 (the bits of 0.0f) when its exponent is all ones.
inline uint32_t finiteOrZero(uint32_t bits) {
    uint32_t missing = (bits & kExponent) == kExponent;
    return bits & (missing - 1u);
}

} // namespace

void storedFloatsTo(const uint8_t* stored, float* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t bits = finiteOrZero(littleEndianWord(stored + 4 * size_t(i)));
        std::memcpy(out + i, &bits, 4);
    }
}

void storedFloatsTo(const uint8_t* stored, double* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t bits = finiteOrZero(littleEndianWord(stored + 4 * size_t(i)));
        float value;
        std::memcpy(&value, &bits, 4);
        out[i] = value;
    }
}

} // namespace quf
