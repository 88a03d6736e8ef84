// The inverse FFT of the IFFT analysis on 2^20 samples (2^19 + 1 lines, as the
// FFT analysis writes them) beside FFTW's own real inverse transform of the
// same size with the same planner setting (FFTW_ESTIMATE), the lines copied
// into its input each time as a c2r transform overwrites them. Goal: at most
// 1.2 times FFTW.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "inverse_fft.h"
#include "ratio_reporter.h"

namespace {

constexpr std::size_t kSamples = std::size_t(1) << 20;

tzmath::ComplexVector lines() {
    tzmath::ComplexVector v(kSamples / 2 + 1);
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = {std::cos(0.001 * double(k)) / double(k + 1), std::sin(0.37 * double(k))};
    v[0].imag(0);
    v.back().imag(0);
    return v;
}

void InverseFftAnalysis(benchmark::State& state) {
    const tzmath::ComplexVector in = lines();
    tzmath::ComplexFft fft;
    for (auto _ : state) {
        const std::span<const double> record = kelo_analysis::inverseFft(fft, in);
        benchmark::DoNotOptimize(record.data());
    }
}

void FftwInverse(benchmark::State& state) {
    const tzmath::ComplexVector in = lines();
    fftw_complex* buffer = fftw_alloc_complex(in.size());
    double* out = fftw_alloc_real(kSamples);
    fftw_plan plan = fftw_plan_dft_c2r_1d(int(kSamples), buffer, out, FFTW_ESTIMATE);
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(buffer), in.data(), in.size() * sizeof(in[0]));
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftw_destroy_plan(plan);
    fftw_free(buffer);
    fftw_free(out);
}

} // namespace

BENCHMARK(InverseFftAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(FftwInverse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tzbench::runWithRatios(argc, argv, {{"InverseFftAnalysis", "FftwInverse", 1.2}});
}
