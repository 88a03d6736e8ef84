// Conversion of stored float values to the caller's floats or doubles: the
// inner loop of every sequential read. A stored NaN or infinity (the
// recorder's mark of a missing sample) reads as 0.
#pragma once

#include <cstdint>

namespace quf {

void storedFloatsTo(const uint8_t* stored, float* out, uint32_t n);
void storedFloatsTo(const uint8_t* stored, double* out, uint32_t n);

} // namespace quf
