#include "byte_layouts.h"

#include <bit>
#include <cmath>

namespace byte_layouts {

namespace {

uint32_t swap32(uint32_t w) {
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

constexpr uint32_t kExponentMask = 0x7F800000u;

} // namespace

uint32_t loadLittle32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void storeLittle32(unsigned char* b, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        b[i] = (unsigned char)(w >> (8 * i));
}

int16_t loadLittle16(const unsigned char* b) {
    return int16_t(uint16_t(b[0] | b[1] << 8));
}

void storeLittle16(unsigned char* b, int16_t value) {
    b[0] = (unsigned char)(uint16_t(value) & 0xFF);
    b[1] = (unsigned char)(uint16_t(value) >> 8);
}

float loadLittleFloat(const unsigned char* b) {
    return std::bit_cast<float>(loadLittle32(b));
}

void storeLittleFloat(unsigned char* b, float value) {
    storeLittle32(b, std::bit_cast<uint32_t>(value));
}

float FloatFromFile(int16_t layout, const std::array<unsigned char, 4>& bytes) {
    return FloatFromFile(layout, bytes.data());
}

float FloatFromFile(int16_t layout, const unsigned char* bytes) {
    uint32_t word = loadLittle32(bytes);
    switch (layout) {
    case kDos:
        return std::bit_cast<float>(word);
    case kUnix:
    case kIbm6000:
        return std::bit_cast<float>(swap32(word));
    case kDec: {
        // Zero stays zero: a DEC zero is an exponent field of 0 whatever the
        // rest holds, and the exponent 2 higher must not make it a tiny IEEE value.
        uint32_t ieee = (word << 16) | (word >> 16);
        if ((ieee & kExponentMask) == 0)
            return 0.0f;
        return std::bit_cast<float>(ieee) * 0.25f;
    }
    default:
        return 0.0f;
    }
}

uint32_t FloatToFile(int16_t layout, float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    switch (layout) {
    case kDos:
        return bits;
    case kUnix:
    case kIbm6000:
        return swap32(bits);
    case kDec: {
        // The exponent is raised by 2 (0x100 in the high half). At the top of
        // the range it saturates to the largest value instead of carrying
        // into the sign bit.
        uint32_t high = bits >> 16, low = bits & 0xFFFFu;
        uint32_t exponent = (bits & kExponentMask) >> 23;
        // Zero (and what lies below the normal range) is an all-zero word:
        // raising its exponent would store a tiny number instead.
        if (exponent == 0)
            return 0;
        if (exponent >= 0xFD)
            return ((high & 0x8000u) | 0x7F7Fu) | 0xFFFFu << 16;
        return ((high + 0x100u) & 0xFFFFu) | low << 16;
    }
    default:
        return 0;
    }
}

int16_t Int16InFile(int16_t layout, int16_t value) {
    switch (layout) {
    case kDos:
    case kDec:
        return value;
    case kUnix:
    case kIbm6000: {
        uint16_t u = uint16_t(value);
        return int16_t(uint16_t(u << 8 | u >> 8));
    }
    default:
        return 0;
    }
}

} // namespace byte_layouts
