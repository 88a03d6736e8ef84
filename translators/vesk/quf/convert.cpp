// Built with vectorization on (see CMakeLists.txt): the reading loops are
// written without branches so that the compiler can process several values at
// once.
#include "convert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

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

// Half away from zero, then limited to the range of the stored type.
inline double roundedInteger(double value, double lo, double hi) {
    if (std::isnan(value))
        return 0;
    double rounded = std::trunc(value < 0 ? value - 0.5 : value + 0.5);
    return std::clamp(rounded, lo, hi);
}

// A caller's float stored as f32: a finite value as it is, an infinity as the
// largest finite value of its sign, a NaN quieted (what the conversion through
// double does to it).
// Without branches, through masks, so that the loop over a block vectorizes.
inline uint32_t storedFloatBits(uint32_t bits) {
    const uint32_t special = 0u - uint32_t((bits & kExponent) == kExponent);
    const uint32_t nan = 0u - uint32_t((bits & 0x007FFFFFu) != 0);
    const uint32_t replaced =
        (nan & (bits | 0x00400000u)) | (~nan & ((bits & 0x80000000u) | 0x7F7FFFFFu));
    return (special & replaced) | (~special & bits);
}

inline void putLittleEndianWord(uint8_t* p, uint32_t bits) {
    if constexpr (std::endian::native == std::endian::big)
        bits = __builtin_bswap32(bits);
    std::memcpy(p, &bits, 4);
}

// Scaling and limiting are done in double, whatever the caller's type.
template <typename In, typename Store>
void storeEach(const In* in, uint32_t n, uint8_t* out, uint32_t width, Store store) {
    for (uint32_t i = 0; i < n; ++i)
        store(out + size_t(i) * width, double(in[i]));
}

template <typename In>
bool toStored(const ChannelHeaderBody& h, const In* in, uint32_t n, uint8_t* out) {
    double offset = h.offset, scale = h.scale;
    auto raw = [=](double value) { return (value - offset) / scale; };
    switch (h.dataType) {
    case kUInt8:
        storeEach(in, n, out, 1, [&](uint8_t* p, double value) {
            p[0] = uint8_t(roundedInteger(raw(value), 0, 255));
        });
        return true;
    case kUInt16:
        storeEach(in, n, out, 2, [&](uint8_t* p, double value) {
            putU16(p, uint16_t(roundedInteger(raw(value), 0, 65535)));
        });
        return true;
    case kUInt32:
        storeEach(in, n, out, 4, [&](uint8_t* p, double value) {
            putU32(p, uint32_t(roundedInteger(raw(value), 0, 4294967295.0)));
        });
        return true;
    case kInt8:
        storeEach(in, n, out, 1, [&](uint8_t* p, double value) {
            p[0] = uint8_t(int8_t(roundedInteger(raw(value), -128, 127)));
        });
        return true;
    case kInt16:
        storeEach(in, n, out, 2, [&](uint8_t* p, double value) {
            putU16(p, uint16_t(int16_t(roundedInteger(raw(value), -32768, 32767))));
        });
        return true;
    case kInt32:
        storeEach(in, n, out, 4, [&](uint8_t* p, double value) {
            putU32(p, uint32_t(int32_t(roundedInteger(raw(value), -2147483648.0, 2147483647.0))));
        });
        return true;
    case kFloat32:
        if constexpr (std::is_same_v<In, float>) {
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t bits;
                std::memcpy(&bits, in + i, 4);
                putLittleEndianWord(out + 4 * size_t(i), storedFloatBits(bits));
            }
            return true;
        }
        storeEach(in, n, out, 4, [](uint8_t* p, double value) {
            putF32(p, std::isnan(value) ? float(value)
                                        : float(std::clamp(value, -kFloatLimit, kFloatLimit)));
        });
        return true;
    case kFloat64:
        storeEach(in, n, out, 8, [](uint8_t* p, double value) { putF64(p, value); });
        return true;
    default:
        return false;
    }
}

} // namespace

// Every value of a long read passes here once: where the processor has them,
// the wider vector instructions take twice the values per step (chosen when
// the library loads; the bits are the same either way).
__attribute__((target_clones("avx2", "default")))
void storedFloatsTo(const uint8_t* stored, float* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t bits = finiteOrZero(littleEndianWord(stored + 4 * size_t(i)));
        std::memcpy(out + i, &bits, 4);
    }
}

__attribute__((target_clones("avx2", "default")))
void storedFloatsTo(const uint8_t* stored, double* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t bits = finiteOrZero(littleEndianWord(stored + 4 * size_t(i)));
        float value;
        std::memcpy(&value, &bits, 4);
        out[i] = value;
    }
}

bool valuesToStored(const ChannelHeaderBody& header, const float* in, uint32_t n, uint8_t* out) {
    return toStored(header, in, n, out);
}

bool valuesToStored(const ChannelHeaderBody& header, const double* in, uint32_t n, uint8_t* out) {
    return toStored(header, in, n, out);
}

} // namespace quf
