// The entries of libMorvath.so: six engine exports called by the kernel with
// the handle of an analysis object, the filter preview and the common rate of
// upsampling.
#include "analysis_runs.h"
#include "filter_design.h"

#include <keloapi.h>

#include <cstdint>

#define MORVATH_EXPORT extern "C" __attribute__((visibility("default")))

MORVATH_EXPORT int32_t FFTAnalysisEngine(KeloHandle analysis) {
    return morvath::RunFftAnalysis(analysis);
}

MORVATH_EXPORT int32_t AutoPowerEngine(KeloHandle analysis) {
    return morvath::RunAutoPower(analysis);
}

MORVATH_EXPORT int32_t FrequencyResponseEngine(KeloHandle analysis) {
    return morvath::RunFrequencyResponse(analysis);
}

MORVATH_EXPORT int32_t FilterDesignEngine(KeloHandle analysis) {
    return morvath::RunFilterDesign(analysis);
}

MORVATH_EXPORT int32_t ResamplingEngine(KeloHandle analysis) {
    return morvath::RunResampling(analysis);
}

// 1: both arrays filled (dB, degrees); 0: design failed or no response; -1:
// unstable. The arrays (count floats each, the caller's) are zero-filled when
// the result is not 1.
MORVATH_EXPORT int32_t UpdateMagnitudeAndPhase(double cutoff1, double cutoff2, int32_t order,
                                               int32_t filterType, int32_t passType, int32_t window,
                                               float* magnitude, float* phase, uint32_t count) {
    return morvath::Preview(cutoff1, cutoff2, order, filterType, passType, window, magnitude, phase,
                            count);
}

MORVATH_EXPORT int32_t UpsamplingEngine(KeloHandle analysis) {
    return morvath::RunUpsampling(analysis);
}

// The least common multiple of the sample rates of the analysis' channels, 0
// when there is none; the upsampling analysis shows it as its "LCM".
MORVATH_EXPORT double UpsamplingCommonRate(KeloHandle analysis) {
    return morvath::InputCommonRate(analysis);
}
