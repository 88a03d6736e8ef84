// The exports of libKeloAnalysis.so, the kernel's own analyses: one analysis
// object in, nonzero out on success; on 0 the reason is reported on the object.
#pragma once

#include <keloapi.h>

#include <cstdint>

#define KELO_ANALYSIS_EXPORT extern "C" __attribute__((visibility("default")))

KELO_ANALYSIS_EXPORT int32_t StatisticsEngine(KeloHandle analysis);
KELO_ANALYSIS_EXPORT int32_t CalculatorEngine(KeloHandle analysis);
KELO_ANALYSIS_EXPORT int32_t AppendEngine(KeloHandle analysis);
KELO_ANALYSIS_EXPORT int32_t TabularEngine(KeloHandle analysis);
KELO_ANALYSIS_EXPORT int32_t MetaDataEngine(KeloHandle analysis);
KELO_ANALYSIS_EXPORT int32_t AsciiOutputEngine(KeloHandle analysis);
KELO_ANALYSIS_EXPORT int32_t RosetteEngine(KeloHandle analysis);
KELO_ANALYSIS_EXPORT int32_t InverseFFTEngine(KeloHandle analysis);

namespace kelo_analysis {
int32_t runStatistics(KeloHandle analysis);
int32_t runCalculator(KeloHandle analysis);
int32_t runAppend(KeloHandle analysis);
int32_t runTabular(KeloHandle analysis);
int32_t runMetaData(KeloHandle analysis);
int32_t runAsciiOutput(KeloHandle analysis);
int32_t runRosette(KeloHandle analysis);
int32_t runInverseFft(KeloHandle analysis);
} // namespace kelo_analysis
