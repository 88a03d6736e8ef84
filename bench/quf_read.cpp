// Sequential reading of a long float channel of a Quf file through the format
// code, in blocks of 65536 values, beside a plain fread of the same file in
// blocks of the same size, and their time ratio.
//
// QUF_BENCH_VALUES sets the number of values in the file (default 10^8, the
// figure of record; smaller for a quick try).
#include "quf_file.h"

#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kBlock = 65536;

std::string benchFile;
int64_t benchValues = 0;

void writeFile() {
    benchValues = std::max<int64_t>(kBlock, tzbench::sizeOfRecord("QUF_BENCH_VALUES", 100'000'000));
    benchValues = std::min<int64_t>(benchValues, 400 * 1000 * 1000);
    std::string pattern = (std::filesystem::temp_directory_path() / "quf-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    benchFile = pattern + "/long.quf";
    quf::QufFile file([](const char* message) { std::fprintf(stderr, "%s\n", message); });
    if (!file.create(benchFile) || file.AddLogicalChannel() != 1) {
        std::fprintf(stderr, "cannot write %s\n", benchFile.c_str());
        std::exit(1);
    }
    file.PutChannelType(1);
    file.PutNoOfDimensions(2);
    file.PutNumberOfPoints(int32_t(benchValues));
    file.PutSampleRate(1000.0f);
    std::vector<float> block(kBlock);
    for (int64_t at = 0; at < benchValues; at += kBlock) {
        int32_t n = int32_t(std::min<int64_t>(kBlock, benchValues - at));
        for (int32_t i = 0; i < n; ++i)
            block[size_t(i)] = float(std::sin(double(at + i) * 1e-3));
        file.Put4ByteScaledBuffer(block.data(), n);
    }
    file.close(0);
    // The kernel writes the new file back in the background; let it finish so
    // that neither measurement competes with it.
    int fd = ::open(benchFile.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void QufSequentialRead(benchmark::State& state) {
    std::vector<float> block(kBlock);
    int64_t values = 0;
    for (auto _ : state) {
        quf::QufFile file([](const char* message) { std::fprintf(stderr, "%s\n", message); });
        if (!file.open(benchFile) || !file.SetCurrentLogicalChannel(1) ||
            !file.PositionPointInChannel(0, 0)) {
            state.SkipWithError("cannot open the file");
            return;
        }
        int64_t read = 0;
        for (int32_t got; (got = file.Get4ByteScaledBuffer(block.data(), kBlock)) > 0;)
            read += got;
        if (read != benchValues) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(block.data());
        values += read;
    }
    state.SetBytesProcessed(values * 4);
}

void PlainFread(benchmark::State& state) {
    std::vector<float> block(kBlock);
    int64_t bytes = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(benchFile.c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the file");
            return;
        }
        for (size_t got; (got = std::fread(block.data(), 4, kBlock, f)) > 0;)
            bytes += int64_t(got) * 4;
        std::fclose(f);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(QufSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainFread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    writeFile();
    std::printf("Quf file of %lld float values (%.1f MiB)\n", (long long)benchValues,
                double(benchValues) * 4 / (1024.0 * 1024.0));
    // The format code once had to reach half of fread's speed; it should now
    // cost at most a quarter more than the plain read.
    const int result = tzbench::runWithRatios(
        argc, argv, {{"QufSequentialRead/real_time", "PlainFread/real_time", 1.25, 2.0}});
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(benchFile).parent_path(), error);
    return result;
}
