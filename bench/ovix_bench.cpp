// Sequential reading of one channel of a long Ovix time-history group through
// the format code (record chain, shared record buffer, scaling and Real6
// rounding per value), beside a plain fread of the same file that decodes the
// same samples straight from its records. Prints both and their ratio.
//
// OVIX_BENCH_SCANS sets the number of scans (default 2097152: 16 MiB of
// four-channel i16 scans).
#include "channel.h"
#include "fixtures.h"
#include "ovix_file.h"
#include "ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string benchFile;
int64_t benchScans = 0;
constexpr int kChannels = 4;

void writeFile() {
    const char* asked = std::getenv("OVIX_BENCH_SCANS");
    benchScans = asked ? std::max<int64_t>(256, std::atoll(asked)) : 2 * 1024 * 1024;
    // A data header counts at most 65535 records of 256 scans.
    benchScans = std::min<int64_t>(benchScans, 65535LL * 256);
    ovix_test::FileSpec spec;
    for (int n = 1; n <= kChannels; ++n) {
        ovix_test::ChannelSpec c;
        c.number = n;
        c.dataType = 3;
        c.scale = 0.25;
        c.offset = 1;
        spec.channels.push_back(c);
    }
    ovix_test::GroupSpec group;
    group.type = 2;
    group.channels = {1, 2, 3, 4};
    spec.groups = {group};
    ovix_test::RunSpec run;
    run.scans = uint64_t(benchScans);
    ovix_test::GroupRunData data;
    data.scans.reserve(size_t(benchScans));
    for (int64_t s = 0; s < benchScans; ++s)
        data.scans.push_back({double(s % 30000), double(-(s % 1000)), 1.0, 2.0});
    run.groups = {data};
    spec.runs = {run};
    benchFile = ovix_test::scratchPath("long.dat");
    ovix_test::writeFile(benchFile, ovix_test::buildOvix(spec));
}

void OvixSequentialRead(benchmark::State& state) {
    int64_t values = 0;
    for (auto _ : state) {
        ovix::OvixFile file([](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); },
                            {});
        if (!file.open(benchFile) || file.channelCount() != kChannels) {
            state.SkipWithError("cannot open the file");
            return;
        }
        ovix::Channel& channel = *file.channel(1);
        channel.positionPoint(0);
        double v = 0, sum = 0;
        int64_t read = 0;
        while (channel.scaledValue(v)) {
            sum += v;
            ++read;
        }
        if (read != benchScans) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(sum);
        values += read;
    }
    state.SetItemsProcessed(values);
}

void PlainFread(benchmark::State& state) {
    // The records follow the setup part back to back: find the first by its
    // length field and walk them as the file lays them out.
    const int32_t scanLength = 2 * kChannels;
    const size_t record = 8 + 256 * size_t(scanLength);
    int64_t values = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(benchFile.c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the file");
            return;
        }
        std::vector<uint8_t> bytes(1 << 16);
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        long dataStart = size - long((benchScans + 255) / 256) * long(record);
        std::fseek(f, dataStart, SEEK_SET);
        std::vector<uint8_t> buffer(record);
        double sum = 0;
        int64_t read = 0;
        while (read < benchScans && std::fread(buffer.data(), 1, record, f) == record) {
            for (int s = 0; s < 256 && read < benchScans; ++s, ++read) {
                const uint8_t* p = buffer.data() + 8 + size_t(s) * size_t(scanLength) + 2;
                sum += int16_t(p[0] | (p[1] << 8)) * 0.25 + 1;
            }
        }
        std::fclose(f);
        if (read != benchScans) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(sum);
        values += read;
    }
    state.SetItemsProcessed(values);
}

BENCHMARK(OvixSequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    writeFile();
    // The format code should stay within eight times the plain decoding.
    return tzbench::runWithRatios(argc, argv, {{"OvixSequentialRead", "PlainFread", 8.0}});
}
