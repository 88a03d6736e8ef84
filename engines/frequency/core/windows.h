// Data windows applied to FFT blocks and FIR impulse responses.
#pragma once

#include <cstdint>
#include <vector>

namespace morvath {

// Every window here has a mean close to 1, so no calculator rescales after
// windowing.
std::vector<double> UniformWindow(uint32_t n);
// 1 - cos((k+1) * 2pi/(N+1)): the ramp starts one step in, so no coefficient is 0.
std::vector<double> HanningWindow(uint32_t n);
// 1 - 0.857504 cos(k * 2pi/(N-1)).
std::vector<double> HammingWindow(uint32_t n);
// a0 + sum over p = 1..3 of 2 a_p cos(p pi + k * 2pi p/(N-1)).
std::vector<double> FlatTopWindow(uint32_t n);

// 1 Hanning, 2 Hamming, 3 FlatTop, any other code Uniform.
std::vector<double> MakeWindow(int32_t code, uint32_t n);

} // namespace morvath
