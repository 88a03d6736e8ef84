// Writing one long channel as a WAV file through the translator's file object
// (values staged until the close, then scaled by their range and written as
// 16-bit samples) beside a plain fwrite of the same samples computed from
// values whose range is known beforehand. Prints both and their ratio.
//
// WRITERS_BENCH_POINTS sets the number of points (default 4194304).
#include "ratio_reporter.h"
#include "wav_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// The file object without a Kelo caller: created as the translator creates it,
// with 16-bit samples.
struct WavFile : wav::iflist_type {
    bool create(const std::string& name) { return takeFileForWriting(name); }
};

std::vector<float> values;
std::string folder;

void makeValues() {
    const char* asked = std::getenv("WRITERS_BENCH_POINTS");
    const std::size_t n = asked ? std::max<std::size_t>(1024, std::strtoull(asked, nullptr, 10))
                                : std::size_t(1) << 22;
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = float(40 * std::sin(double(i) * 0.001) + 3 * std::sin(double(i) * 0.37));
    folder = (std::filesystem::temp_directory_path() / "writers-bench").string();
    std::filesystem::create_directories(folder);
}

void WavThroughTheTranslator(benchmark::State& state) {
    const std::string file = folder + "/bench.wav";
    for (auto _ : state) {
        WavFile f;
        if (!f.create(file) || f.AddLogicalChannel() != 1) {
            state.SkipWithError("cannot create the file");
            return;
        }
        f.PutNumberOfPoints(int32_t(values.size()));
        f.PutSampleRate(1000);
        for (std::size_t at = 0; at < values.size(); at += 65536) {
            const int32_t n = int32_t(std::min<std::size_t>(65536, values.size() - at));
            if (f.Put4ByteScaledBuffer(values.data() + at, n) != n) {
                state.SkipWithError("a block was refused");
                return;
            }
        }
        f.CloseDataFile(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void PlainFwrite(benchmark::State& state) {
    const std::string file = folder + "/plain.wav";
    for (auto _ : state) {
        double largest = 0;
        for (float v : values)
            largest = std::max(largest, double(std::fabs(v)));
        const double scale = 32767 / largest;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) {
            state.SkipWithError("cannot create the file");
            return;
        }
        unsigned char header[44] = {};
        std::fwrite(header, 1, 44, out);
        std::vector<int16_t> block(65536);
        for (std::size_t at = 0; at < values.size(); at += block.size()) {
            const std::size_t n = std::min(block.size(), values.size() - at);
            for (std::size_t i = 0; i < n; ++i)
                block[i] = int16_t(std::lround(values[at + i] * scale));
            std::fwrite(block.data(), 2, n, out);
        }
        std::fclose(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

BENCHMARK(WavThroughTheTranslator)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFwrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    makeValues();
    int result =
        tzbench::runWithRatios(argc, argv, {{"WavThroughTheTranslator", "PlainFwrite", 4.0}});
    std::filesystem::remove_all(folder);
    return result;
}
