// Rainflow counting of a 10^7-sample random walk (reversal detection, then the
// three-point count into a range-mean matrix), beside a plain pass that reads
// the same array once: the count should cost a small multiple of reading.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rainflow.h"
#include "ratio_reporter.h"
#include "reversal_detector.h"

namespace {

constexpr int32_t kSamples = 10'000'000;
constexpr int32_t kBlock = 10000; // the engines read channels in blocks of this size

const std::vector<float>& randomWalk() {
    static const std::vector<float> values = [] {
        std::mt19937 random(42);
        std::normal_distribution<double> step(0.0, 1.0);
        std::vector<float> v(kSamples);
        double x = 0;
        for (float& value : v) {
            x += step(random);
            value = static_cast<float>(x);
        }
        return v;
    }();
    return values;
}

void BM_RainflowCount(benchmark::State& state) {
    const std::vector<float>& values = randomWalk();
    timedomain::MatrixBins bins;
    bins.lowerBound = -5000;
    bins.upperBound = 5000;
    bins.numBins = 256;
    for (auto _ : state) {
        timedomain::CycleMatrix cycles(timedomain::MatrixType::RangeMean, bins);
        timedomain::RainflowCounter counter(cycles);
        timedomain::ReversalDetector detector;
        for (int32_t offset = 0; offset < kSamples; offset += kBlock) {
            detector.process(values.data() + offset, kBlock, 0.5, offset + kBlock == kSamples);
            counter.pushReversals(detector.reversals());
        }
        benchmark::DoNotOptimize(cycles.total());
        benchmark::DoNotOptimize(counter.residue().size());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// Read-equivalent reference: every sample is loaded, widened and compared once.
void BM_PlainPass(benchmark::State& state) {
    const std::vector<float>& values = randomWalk();
    for (auto _ : state) {
        double high = values[0];
        int64_t rising = 0;
        for (int32_t i = 1; i < kSamples; ++i) {
            const double x = values[i];
            rising += x > high;
            high = x;
        }
        benchmark::DoNotOptimize(rising);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(BM_RainflowCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tzbench::runWithRatios(argc, argv, {{"BM_RainflowCount", "BM_PlainPass", 10.0}});
}
