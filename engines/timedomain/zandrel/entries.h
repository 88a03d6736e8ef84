// The engine exports of libZandrel.so: one Kelo analysis object in, nonzero
// out on success; on 0 the reasons have been reported on the object.
#pragma once

#include <keloapi.h>

#include <cstdint>

#define ZANDREL_EXPORT extern "C" __attribute__((visibility("default")))

ZANDREL_EXPORT int32_t TimeHistoryEngine(KeloHandle analysis);
ZANDREL_EXPORT int32_t BurstHistoryEngine(KeloHandle analysis);
ZANDREL_EXPORT int32_t PeakValleyEngine(KeloHandle analysis);
ZANDREL_EXPORT int32_t PeakValleyMatrixEngine(KeloHandle analysis);
ZANDREL_EXPORT int32_t RainflowEngine(KeloHandle analysis);
ZANDREL_EXPORT int32_t TimeAtLevelEngine(KeloHandle analysis);
ZANDREL_EXPORT int32_t RelativeDamageEngine(KeloHandle analysis);
