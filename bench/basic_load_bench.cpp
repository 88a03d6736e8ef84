// Loading a Basic module (reading, parsing, binding every name) at growing
// sizes: a module of n Subs of a few statements each. The time per Sub must
// stay flat, so the fit printed at the end is O(N). And a module refused
// early, whose refusal must not cost the rest of its text.
//   basic_load_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "basic/engine.h"

namespace {

std::string moduleOfSubs(int64_t subs) {
    std::string source = "Option Explicit\nSub Main()\n    Debug.Print \"ok\"\nEnd Sub\n";
    for (int64_t i = 0; i < subs; ++i) {
        const std::string n = std::to_string(i);
        source += "Sub S" + n + "(a As Long)\n    Dim x As Long\n    x = a + " + n +
                  "\n    If x > 3 Then Debug.Print \"S" + n + "\", x\nEnd Sub\n";
    }
    return source;
}

void BasicLoadSubs(benchmark::State& state) {
    const std::string source = moduleOfSubs(state.range(0));
    for (auto _ : state) {
        basic::Engine engine;
        if (!engine.load(source))
            state.SkipWithError("the module did not load");
        benchmark::DoNotOptimize(engine.FindProc("S0"));
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = double(source.size());
    state.counters["per_sub"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

BENCHMARK(BasicLoadSubs)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A module whose second line is one expression of n megabytes ("1+1+...",
// refused as too long): the refusal costs what was read up to it, the same
// at every size, and memory stays near the source's own.
void BasicRefuseLongLine(benchmark::State& state) {
    std::string source = "Sub Main()\n    x = 1";
    const int64_t bytes = state.range(0) << 20;
    source.reserve(std::size_t(bytes) + 32);
    while (int64_t(source.size()) < bytes)
        source += "+1";
    source += "\nEnd Sub\n";
    for (auto _ : state) {
        basic::Engine engine;
        if (engine.load(source))
            state.SkipWithError("the line was taken");
    }
    state.counters["MB"] = double(state.range(0));
}

BENCHMARK(BasicRefuseLongLine)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
