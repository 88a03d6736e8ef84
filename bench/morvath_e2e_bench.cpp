// Morvath through the whole stack, as the main program runs it: a 10^7-sample
// input file written through keloapi, analysis objects of the real kernel,
// libMorvath.so reading and writing through VeskTranslator. Beside each run,
// the same computation by SciPy on the same samples, timed in the same run by
// the script below (python3 with python3-scipy).
#include "kelo_stack.h"
#include "ratio_reporter.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSamples = 10'000'000;
constexpr double kRate = 1000.0;
constexpr int kIterations = 3;

// Reads the samples the stack reads (float32) and prints "name seconds" for
// the computation named in its third argument: the mean of kIterations runs,
// as Google Benchmark reports.
const char* kScipyScript = R"(
import sys, time
import numpy as np
from scipy import signal
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
runs = int(sys.argv[2])
b, a = signal.butter(8, 0.1)
sos = signal.butter(8, 0.1, output="sos")
jobs = {
    "welch": lambda: signal.welch(x, fs=1000.0, window="hann", nperseg=4096, noverlap=2048,
                                  detrend=False, scaling="spectrum"),
    "filtfilt": lambda: signal.filtfilt(b, a, x),
    "sosfiltfilt": lambda: signal.sosfiltfilt(sos, x),
    "resample_poly": lambda: signal.resample_poly(x, 3, 50),
}
for name in sys.argv[3:]:
    job = jobs[name]
    job()
    start = time.perf_counter()
    for _ in range(runs):
        job()
    print(name, (time.perf_counter() - start) / runs, flush=True)
)";

struct Stack {
    KeloHandle list = 0;
    KeloHandle input = 0;
    std::filesystem::path folder;
    std::string scipyCommand;
};

Stack& TheStack() {
    static Stack stack;
    return stack;
}

std::vector<float> MakeSignal() {
    std::vector<float> x(kSamples);
    uint32_t state = 1;
    for (int32_t j = 0; j < kSamples; ++j) {
        state = 1664525u * state + 1013904223u;
        x[j] =
            static_cast<float>(std::sin(2 * M_PI * 7.0 * j / kRate) + (state / 4294967296.0 - 0.5));
    }
    return x;
}

bool SetUpStack() {
    Stack& s = TheStack();
    if (!kelo_stack::startKernel())
        return false;
    s.folder = std::filesystem::temp_directory_path() /
               ("morvath-e2e-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.folder);
    const std::vector<float> x = MakeSignal();

    const std::string file = (s.folder / "input.quf").string();
    if (!kelo_stack::writeHistoryFile(file, "Noise", kRate, x, 65536))
        return false;
    s.input = kelo_stack::firstChannel(file, s.list);
    if (s.input == 0)
        return false;

    const std::filesystem::path raw = s.folder / "input.f32";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(x.data()), std::streamsize(x.size() * sizeof(float)));
    const std::filesystem::path script = s.folder / "scipy_reference.py";
    std::ofstream(script) << kScipyScript;
    const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    s.scipyCommand =
        python + " " + script.string() + " " + raw.string() + " " + std::to_string(kIterations);
    return true;
}

void TearDownStack() {
    Stack& s = TheStack();
    keloObjectDelete(s.list);
    keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
    kelo_stack::stopKernel();
    std::filesystem::remove_all(s.folder);
}

// One run of an analysis object over the input into a fresh output file.
template <typename Configure>
void RunAnalysis(benchmark::State& state, const char* type, Configure configure) {
    Stack& s = TheStack();
    const std::string output = (s.folder / "output.quf").string();
    for (auto _ : state) {
        KeloHandle a = kelo_stack::newAnalysis(type, {s.input}, output.c_str(), kelo_stack::ignore);
        configure(a);
        const int ok = kelo_stack::runEngine(a);
        keloObjectDelete(a);
        if (ok != 1) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    std::filesystem::remove(output);
}

void BM_StackAutoPower(benchmark::State& state) {
    RunAnalysis(state, "KELO::Analysis::AutoPower", [](KeloHandle a) {
        keloObjectSetLong(a, "Blocksize", nullptr, -1, 4096);
        keloObjectSetLong(a, "Overlap", nullptr, -1, 50);
        keloObjectSetCString(a, "Window", nullptr, -1, "Hanning");
        keloObjectSetCString(a, "SpectralUnits", nullptr, -1, "Power");
    });
}

void BM_StackZeroPhaseButterworth8(benchmark::State& state) {
    RunAnalysis(state, "KELO::Analysis::Filter", [](KeloHandle a) {
        keloObjectSetCString(a, "FilterType", nullptr, -1, "Butterworth");
        keloObjectSetCString(a, "PassType", nullptr, -1, "Low Pass");
        keloObjectSetLong(a, "Order", nullptr, -1, 8);
        keloObjectSetDouble(a, "Cutoff1", nullptr, -1, 0.1);
        keloObjectSetLong(a, "ZeroPhase", nullptr, -1, 1);
    });
}

void BM_StackResample1000To60(benchmark::State& state) {
    RunAnalysis(state, "KELO::Analysis::Resample",
                [](KeloHandle a) { keloObjectSetDouble(a, "SampleRate", nullptr, -1, 60.0); });
}

// SciPy's time for the same samples, measured by the script again in every
// round, so that each ratio compares figures taken close together in time.
void BM_Scipy(benchmark::State& state, const char* name) {
    double seconds = 0;
    if (FILE* pipe = ::popen((TheStack().scipyCommand + " " + name).c_str(), "r")) {
        char printed[64];
        if (std::fscanf(pipe, "%63s %lf", printed, &seconds) != 2)
            seconds = 0;
        ::pclose(pipe);
    }
    if (seconds <= 0) {
        state.SkipWithError("python3 with scipy gave no time");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds);
}

} // namespace

BENCHMARK(BM_StackAutoPower)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_Scipy, welch, "welch")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->UseManualTime();
BENCHMARK(BM_StackZeroPhaseButterworth8)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_Scipy, filtfilt, "filtfilt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Scipy, sosfiltfilt, "sosfiltfilt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->UseManualTime();
BENCHMARK(BM_StackResample1000To60)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK_CAPTURE(BM_Scipy, resample_poly, "resample_poly")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->UseManualTime();

int main(int argc, char** argv) {
    if (!SetUpStack()) {
        std::fprintf(stderr, "the kernel or the input file could not be set up\n");
        return 1;
    }
    // Autopower, zero-phase filtering and resampling at most SciPy's time
    // (resampling once had twice).
    const int result = tzbench::runWithRatios(
        argc, argv,
        {{"BM_StackAutoPower/iterations:3", "BM_Scipy/welch/iterations:3/manual_time", 1.0},
         {"BM_StackZeroPhaseButterworth8/iterations:3",
          "BM_Scipy/filtfilt/iterations:3/manual_time", 1.0},
         // The engine runs the filter as sections, as sosfiltfilt does.
         {"BM_StackZeroPhaseButterworth8/iterations:3",
          "BM_Scipy/sosfiltfilt/iterations:3/manual_time", 1.0},
         {"BM_StackResample1000To60/iterations:3",
          "BM_Scipy/resample_poly/iterations:3/manual_time", 1.0, 2.0}});
    TearDownStack();
    return result;
}
