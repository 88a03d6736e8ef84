// The Google Benchmark side of kelo_stack: the plain full-stack read that the
// end-to-end benchmarks set their analyses beside.
#pragma once

#include <benchmark/benchmark.h>

#include "kelo_stack.h"

namespace kelo_stack {

// Reads the whole channel in blocks of block samples per iteration; an error
// if other than samples came back.
inline void fullStackRead(benchmark::State& state, KeloHandle channel, int64_t samples,
                          int32_t block) {
    std::vector<float> buffer(block);
    for (auto _ : state) {
        if (readFloats(channel, buffer, nullptr) != samples)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
}

} // namespace kelo_stack
