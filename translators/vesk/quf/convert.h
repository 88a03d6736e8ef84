// The inner loops of reading and writing values.
//
// Reading: stored float values to the caller's floats or doubles. A stored NaN
// or infinity (the recorder's mark of a missing sample) reads as 0.
//
// Writing: engineering values to the channel's stored type. Integer types
// store (value - offset) / scale rounded half away from zero and limited to the
// type; f32 stores the value limited to its finite range (NaN stays NaN); f64
// stores it as it is.
#pragma once

#include "layout.h"

#include <cstdint>

namespace quf {

// The limit of stored f32 values: the largest finite f32 (to 8 digits).
inline constexpr double kFloatLimit = 3.4028235e38;

void storedFloatsTo(const uint8_t* stored, float* out, uint32_t n);
void storedFloatsTo(const uint8_t* stored, double* out, uint32_t n);

// False, with nothing stored, for a data type without a stored form. The
// caller refuses an integer type with scale 0 first.
bool valuesToStored(const ChannelHeaderBody& header, const float* in, uint32_t n, uint8_t* out);
bool valuesToStored(const ChannelHeaderBody& header, const double* in, uint32_t n, uint8_t* out);

} // namespace quf
