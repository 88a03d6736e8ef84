// Codes of the enumerated analysis settings and the texts the result channels
// write for them.
#pragma once

#include <cstdint>
#include <string>

namespace morvath {

enum WindowCode : int32_t { kUniform = 0, kHanning = 1, kHamming = 2, kFlatTop = 3 };
enum AverageCode : int32_t { kStableAverage = 0, kPeakHold = 1, kVectorAverage = 2 };
enum SpectralUnitsCode : int32_t { kLinear = 0, kPower = 1, kPsd = 2, kEsd = 3 };
enum PassTypeCode : int32_t { kLowPass = 0, kHighPass = 1, kBandPass = 2, kBandStop = 3 };
enum FilterTypeCode : int32_t { kButterworth = 0, kFir = 1, kCustom = 2 };

// Keyword texts of the spectrum family. A code outside a table gives
// "Unspecified" rather than reading past it.
std::string WindowText(int32_t code);
std::string WeightingText(int32_t code);
std::string AverageTypeText(int32_t code);
std::string SpectralUnitsText(int32_t code);
std::string RmsText(bool rms);

// Keyword texts of filtered channels.
std::string FilterTypeKeyword(int32_t code);
std::string PassTypeKeyword(int32_t code);
std::string WindowKeyword(int32_t code);

// Noise bandwidth of a window in lines (density spectra divide by it); 1 for
// Uniform and any other code.
double WindowNoiseBandwidth(int32_t windowCode);

} // namespace morvath
