// One run per analysis type; each returns 1 on success and 0 after its errors
// have been reported on the analysis object.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <functional>
#include <string>

namespace morvath {

int32_t RunFftAnalysis(KeloHandle analysis);
int32_t RunAutoPower(KeloHandle analysis);
int32_t RunFrequencyResponse(KeloHandle analysis);
int32_t RunFilterDesign(KeloHandle analysis);
int32_t RunResampling(KeloHandle analysis);
int32_t RunUpsampling(KeloHandle analysis);

// Each of the first count input channels resampled to newRateOf(its own rate)
// into the output file, with the progress shown under title.
int32_t ResampleChannels(KeloHandle analysis, const std::string& output, int32_t count,
                         const std::function<double(double)>& newRateOf, const char* title);
// The common multiple of the input channels' rates (0 when there is none).
double InputCommonRate(KeloHandle analysis);

} // namespace morvath
