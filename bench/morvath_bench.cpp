// Morvath's core on a long signal, each beside a plain reference: autopower
// beside the same blocks transformed by a plain FFTW real-to-complex plan and
// averaged by hand; zero-phase filtering (forward and backward passes of the
// filtering engine, the forward result held in memory) beside the bare
// cascade of the same sections run forwards and backwards over an array.
#include "ratio_reporter.h"

#include "backward_spool_writer.h"
#include "block_spectrum_calculator.h"
#include "codes.h"
#include "filter_design.h"
#include "filtering_engine.h"
#include "resampler.h"
#include "spooled_time_history.h"
#include "time_history_data.h"
#include "windows.h"

#include <fcntl.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr uint32_t kSamples = 10000000;
constexpr uint32_t kBlock = 4096;
constexpr uint32_t kStep = kBlock / 2;

const std::vector<float>& Signal() {
    static const std::vector<float> signal = [] {
        std::vector<float> x(kSamples);
        uint32_t state = 1;
        for (uint32_t j = 0; j < kSamples; ++j) {
            state = 1664525u * state + 1013904223u;
            x[j] = static_cast<float>(std::sin(0.01 * j) + (state / 4294967296.0 - 0.5));
        }
        return x;
    }();
    return signal;
}

// A channel over memory: the float samples the kernel would hand over.
class MemoryChannel : public morvath::TimeHistoryData {
  public:
    int32_t GetNumPoints() const override { return static_cast<int32_t>(Signal().size()); }
    double GetSampleRate() const override { return 1000.0; }
    double GetBaseTime() const override { return 0.0; }
    bool GetUserMin(double&) const override { return false; }
    bool GetUserMax(double&) const override { return false; }
    int32_t GetNumBursts() const override { return 0; }
    double GetBurstStartTime(int32_t) const override { return 0.0; }
    int32_t GetBurstPreTriggerLength(int32_t) const override { return 0; }

  protected:
    int32_t BurstPoints(int32_t) const override { return -1; }
    bool SeekData(uint32_t point) override {
        cursor_ = point;
        return point <= Signal().size();
    }
    int32_t ReadFloats(uint32_t n, float* buffer) override {
        const uint32_t count =
            std::min<uint32_t>(n, static_cast<uint32_t>(Signal().size()) - cursor_);
        std::memcpy(buffer, Signal().data() + cursor_, count * sizeof(float));
        cursor_ += count;
        return static_cast<int32_t>(count);
    }

  private:
    uint32_t cursor_ = 0;
};

void BM_MorvathAutoPower(benchmark::State& state) {
    Signal();
    for (auto _ : state) {
        MemoryChannel channel;
        morvath::BlockSpectrumCalculator calc(kBlock, 1, 50.0, 0, 1, 0, 0, false, 0.0, 0.0, 0);
        bool ok = calc.Run({&channel});
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(calc.Results()[0].GetRawSpectrum()[1]);
    }
}

void BM_PlainFftwAutoPower(benchmark::State& state) {
    const std::vector<float>& x = Signal();
    const std::vector<double> w = morvath::MakeWindow(1, kBlock);
    double* in = fftw_alloc_real(kBlock);
    fftw_complex* out = fftw_alloc_complex(kBlock / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(kBlock, in, out, FFTW_ESTIMATE);
    std::vector<double> sum(kBlock / 2 + 1);
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0.0);
        uint32_t blocks = 0;
        for (uint32_t pos = 0; pos + kBlock <= x.size(); pos += kStep, ++blocks) {
            for (uint32_t j = 0; j < kBlock; ++j)
                in[j] = x[pos + j] * w[j];
            fftw_execute(plan);
            for (uint32_t k = 0; k <= kBlock / 2; ++k)
                sum[k] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        }
        const double scale = 1.0 / (blocks * (kBlock / 2.0) * (kBlock / 2.0));
        for (double& v : sum)
            v *= scale;
        benchmark::DoNotOptimize(sum.data());
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

// Takes the backward pass's output and keeps one value of it, so that the
// benchmark measures the engine, not a file.
class DiscardingWriter : public morvath::OutputWriter {
  public:
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool CreateChannel(const std::string&, bool) override { return true; }
    bool SetChanName(const std::string&) override { return true; }
    bool SetXScale(double, double) override { return true; }
    bool SetXAxisText(const std::string&, const std::string&) override { return true; }
    bool SetYAxisText(const std::string&, const std::string&) override { return true; }
    bool SetKeyword(const std::string&, const std::string&) override { return true; }
    bool WriteHeader(int32_t) override { return true; }
    bool WriteData(const std::vector<double>&) override { return true; }
    bool WriteFloatData(const float* values, std::size_t count) override {
        last = values[count - 1];
        return true;
    }
    bool WriteDataBackward(const std::vector<double>& values) override {
        last = values.front();
        return true;
    }
    bool WriteComplexData(const std::vector<std::complex<double>>&) override { return true; }
    bool FinishChannel() override { return true; }
    bool WriteUserRange(double, double) override { return true; }
    int32_t AddOutputBurst(double, int32_t, int32_t) override { return 1; }
    bool SeekOutput(int32_t) override { return true; }
    void ResetRange() override {}
    bool SetWrittenPoints(int32_t) override { return true; }
    double last = 0.0;
};

// The scratch file of the forward pass, as the export makes it: no name, in
// the temporary folder.
int ScratchFile() {
    const std::string folder = std::filesystem::temp_directory_path().string();
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int file = morvath::NewScratchFile(opened);
    ::close(opened);
    return file;
}

void BM_MorvathZeroPhaseButterworth8(benchmark::State& state) {
    Signal();
    for (auto _ : state) {
        MemoryChannel channel;
        morvath::FilterDesign design(morvath::kButterworth, morvath::kLowPass, 8, 0.1, 0.0, 0);
        if (!design.Design()) {
            state.SkipWithError("design failed");
            break;
        }
        morvath::SpooledTimeHistory spooled(ScratchFile());
        morvath::FilteringEngine forward(channel, design);
        DiscardingWriter output;
        morvath::BackwardSpoolWriter spool(output, spooled);
        morvath::FilteringEngine backward(spooled, design);
        const bool ok = forward.Run(spooled.Writer()) && backward.RunBackward(spool);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(output.last);
    }
}

// The usual way to run a cascade over an array: each second-order section in
// direct form II transposed, one sample through all sections at a time.
void PlainCascade(const std::vector<morvath::SecondOrderSection>& sections,
                  std::vector<double>& x) {
    std::vector<double> z(2 * sections.size(), 0.0);
    for (double& sample : x) {
        double v = sample;
        for (std::size_t k = 0; k < sections.size(); ++k) {
            const morvath::SecondOrderSection& s = sections[k];
            const double out = s.b0 * v + z[2 * k];
            z[2 * k] = s.b1 * v - s.a1 * out + z[2 * k + 1];
            z[2 * k + 1] = s.b2 * v - s.a2 * out;
            v = out;
        }
        sample = v;
    }
}

void BM_PlainCascadeZeroPhase(benchmark::State& state) {
    morvath::FilterDesign design(morvath::kButterworth, morvath::kLowPass, 8, 0.1, 0.0, 0);
    if (!design.Design()) {
        state.SkipWithError("design failed");
        return;
    }
    const std::vector<morvath::SecondOrderSection> sections = design.Filter()->Sections();
    for (auto _ : state) {
        std::vector<double> x(Signal().begin(), Signal().end());
        PlainCascade(sections, x);
        std::reverse(x.begin(), x.end());
        PlainCascade(sections, x);
        std::reverse(x.begin(), x.end());
        benchmark::DoNotOptimize(x.data());
    }
}

// The resampling core from 1000 to 60 samples a second (the end-to-end
// benchmark compares the same run through the stack with SciPy's).
void BM_MorvathResample1000To60(benchmark::State& state) {
    Signal();
    for (auto _ : state) {
        MemoryChannel channel;
        morvath::Resampler resampler(channel, 60.0);
        DiscardingWriter output;
        const bool ok = resampler.PrepareResampler() && resampler.Run(output);
        benchmark::DoNotOptimize(ok);
    }
}

BENCHMARK(BM_MorvathAutoPower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFftwAutoPower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MorvathZeroPhaseButterworth8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCascadeZeroPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MorvathResample1000To60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Goal: the core's autopower within 2x a bare real-input FFTW loop (it
    // transforms complex blocks and reads through the channel interface).
    // Zero phase: no slower than the bare cascade over an array of doubles
    // (the engine also reads floats in blocks and holds the forward result).
    return tzbench::runWithRatios(
        argc, argv,
        {{"BM_MorvathAutoPower", "BM_PlainFftwAutoPower", 2.0},
         {"BM_MorvathZeroPhaseButterworth8", "BM_PlainCascadeZeroPhase", 1.0}});
}
