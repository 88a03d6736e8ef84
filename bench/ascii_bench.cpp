// Reading a long text file of 8 columns through the whole stack (the kernel's
// AddFile, then every channel's values through keloapi and AsciiTranslator),
// beside pandas.read_csv reading the same file in the same run. Goal: at most
// half of pandas' time.
//
// Also a binary file marked as UTF-16 refused beside the same file unmarked.
//
// ASCII_BENCH_LINES sets the number of data lines (default 10^7). The file is
// written once per run, a title line and tab-separated numbers. Beside the
// elapsed-time ratio, the ratio of processor times (this thread's against the
// Python process's), which a machine shared with other work moves far less.
#include "keloapi.h"
#include "kernel_session.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kColumns = 8;
constexpr int32_t kBlock = 65536;

std::filesystem::path folder;
std::string benchFile;
int64_t benchLines = 0;
datamode_test::KernelSession kernel;
// Processor seconds of each round: the stack's (this thread) and pandas'.
std::vector<double> stackSeconds, pandasSeconds;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void writeFile() {
    const char* asked = std::getenv("ASCII_BENCH_LINES");
    benchLines = asked ? std::max<int64_t>(16, std::atoll(asked)) : 10'000'000;
    std::string pattern = (std::filesystem::temp_directory_path() / "ascii-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    folder = pattern;
    benchFile = (folder / "long.txt").string();
    std::FILE* out = std::fopen(benchFile.c_str(), "wb");
    if (!out) {
        std::perror(benchFile.c_str());
        std::exit(1);
    }
    std::fputs("c1\tc2\tc3\tc4\tc5\tc6\tc7\tc8\r\n", out);
    for (int64_t k = 0; k < benchLines; ++k)
        for (int c = 0; c < kColumns; ++c)
            std::fprintf(out, c + 1 < kColumns ? "%.6f\t" : "%.6f\r\n",
                         std::sin(double(k) * 1e-3 + c) * (c + 1));
    std::fclose(out);
}

// AddFile and every value of every channel, channel after channel in blocks.
void AsciiThroughTheStack(benchmark::State& state) {
    std::vector<double> block(kBlock);
    for (auto _ : state) {
        const double started = threadSeconds();
        KeloHandle list = keloObjectNew(kernel.root(), "KELO::ChannelsList");
        keloObjectSetCString(list, "FileToAdd", nullptr, -1, benchFile.c_str());
        if (keloObjectCallSub(list, "AddFile") != 1) {
            state.SkipWithError("AddFile failed");
            keloObjectDelete(list);
            return;
        }
        int32_t count = 0;
        keloObjectGetSize(list, "Channels", nullptr, -1, &count);
        int64_t values = 0;
        for (int32_t i = 0; i < count; ++i) {
            KeloHandle channel = 0;
            keloObjectGetObject(list, "Channels", nullptr, i, &channel);
            keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE");
            for (int32_t got; (got = keloChannelGetDataDouble(channel, kBlock, block.data())) > 0;)
                values += got;
        }
        keloObjectDelete(list);
        stackSeconds.push_back(threadSeconds() - started);
        if (values != benchLines * kColumns) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(block.data());
    }
}

// pandas.read_csv of the same file, timed inside the Python process.
void PandasReadCsv(benchmark::State& state) {
    std::string timing = (folder / "pandas.txt").string();
    std::string command =
        "/usr/bin/python3 -c \"import time,pandas;t=time.perf_counter();c=time.process_time();"
        "f=pandas.read_csv('" +
        benchFile +
        "',sep='\\t');"
        "open('" +
        timing +
        "','w').write(repr(time.perf_counter()-t)+' '+repr(time.process_time()-c) "
        "if f.shape==(" +
        std::to_string(benchLines) + "," + std::to_string(kColumns) + ") else 'bad')\"";
    tzbench::timeChildProcess(state, command, timing, "python3 with pandas");
    // The processor time of read_csv alone, in all of the process's threads.
    if (std::FILE* in = std::fopen(timing.c_str(), "r")) {
        double elapsed = 0, processor = 0;
        if (std::fscanf(in, "%lf %lf", &elapsed, &processor) == 2)
            pandasSeconds.push_back(processor);
        std::fclose(in);
    }
}

// A binary file (ASCII_BENCH_BINARY_MB, default 100 MB) whose first bytes
// are a UTF-16 mark, added through the kernel's AddFile: every translator
// looks at it and none takes it. Beside it the same bytes without the mark.
// The text of a file marked UTF-16 is made only as far as it is read, so
// both are refused in about the same time.
void RefusedBinary(benchmark::State& state, bool marked) {
    static std::string written[2];
    std::string& file = written[marked ? 1 : 0];
    if (file.empty()) {
        const char* asked = std::getenv("ASCII_BENCH_BINARY_MB");
        const int64_t bytes = (asked ? std::max<int64_t>(1, std::atoll(asked)) : 100) << 20;
        file = (folder / (marked ? "marked.bin" : "unmarked.bin")).string();
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::vector<uint32_t> block(1 << 16);
        uint32_t seed = 2463534242u; // the same bytes in both files
        for (int64_t done = 0; out && done < bytes; done += int64_t(block.size() * 4)) {
            for (uint32_t& word : block) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                word = seed;
            }
            if (done == 0) {
                unsigned char* first = reinterpret_cast<unsigned char*>(block.data());
                first[0] = marked ? 0xFF : 0x00;
                first[1] = marked ? 0xFE : 0x00;
            }
            std::fwrite(block.data(), 4, block.size(), out);
        }
        if (!out || std::fclose(out) != 0) {
            state.SkipWithError("the binary file could not be written");
            return;
        }
    }
    for (auto _ : state) {
        KeloHandle list = keloObjectNew(kernel.root(), "KELO::ChannelsList");
        keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str());
        const int added = keloObjectCallSub(list, "AddFile");
        keloObjectDelete(list);
        if (added == 1) {
            state.SkipWithError("a binary file was read");
            return;
        }
    }
}

BENCHMARK(AsciiThroughTheStack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PandasReadCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(RefusedBinary, utf16_mark, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(RefusedBinary, no_mark, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    writeFile();
    if (!kernel.start()) {
        std::fprintf(stderr, "the Kelo kernel did not start\n");
        return 1;
    }
    int result = tzbench::runWithRatios(argc, argv,
                                        {{"AsciiThroughTheStack/iterations:1/real_time",
                                          "PandasReadCsv/iterations:1/manual_time", 0.5, 1.0}});
    if (!stackSeconds.empty()) {
        tzbench::Spread s = tzbench::spreadOf(stackSeconds);
        std::printf("      processor seconds of this thread: %.3f / %.3f / %.3f\n", s.min, s.median,
                    s.max);
    }
    if (!stackSeconds.empty() && stackSeconds.size() == pandasSeconds.size()) {
        std::vector<double> ratios;
        for (size_t i = 0; i < stackSeconds.size(); ++i)
            ratios.push_back(stackSeconds[i] / pandasSeconds[i]);
        tzbench::Spread r = tzbench::spreadOf(ratios);
        std::printf("      processor time, this thread / the pandas process: %.2f / %.2f / %.2f\n",
                    r.min, r.median, r.max);
    }
    kernel.stop();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return result;
}
