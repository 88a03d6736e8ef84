// Real-time frames of a Ruxa unit: 64 channels with min and max, 100 MB of
// records fed in 1460-byte arrivals through the HTTP client's stream mode
// into the channels' rings, beside numpy decoding the same bytes
// (frombuffer '>f4') and writing them into a ring, timed in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ratio_reporter.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ruxa_driver.h"

namespace {

constexpr int kChannels = 64;
// Three 4-byte floats a channel: 64 * 12 = 768 bytes a record.
constexpr std::size_t kRecord = kChannels * 12;
// Rounds down to whole records: 104857600 / 768 gives 136533, so the stream ends on a record
// boundary and the decoder's count can be compared exactly.
constexpr std::size_t kRecords = (100u << 20) / kRecord;
// No multiple of 768, so records straddle arrivals: the first carries one record and 692 bytes of
// the next. It is a multiple of 4, so no float is split.
constexpr std::size_t kArrival = 1460;
constexpr int kRing = 10000;

std::string frames;
// Must stay above frameFile, which is built from it during static initialisation. The process id
// keeps runs side by side apart.
const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("tz_ruxa_bench_" + std::to_string(::getpid()));
const std::string frameFile = (folder / "frames.bin").string();

void makeFrames() {
    frames.reserve(kRecords * kRecord);
    for (std::size_t r = 0; r < kRecords; ++r)
        for (int c = 0; c < kChannels * 3; ++c) {
            float v = float(std::sin(double(r) * 0.01 + c));
            uint32_t w;
            std::memcpy(&w, &v, 4);
            // Highest byte first whatever the host's order, as '>f4' expects: 1.0f (0x3F800000)
            // goes out as 3F 80 00 00.
            for (int shift = 24; shift >= 0; shift -= 8)
                frames += char((w >> shift) & 0xff);
        }
    std::filesystem::create_directories(folder);
    std::ofstream(frameFile, std::ios::binary).write(frames.data(), std::streamsize(frames.size()));
}

void DecodeFramesIntoRings(benchmark::State& state) {
    using namespace testcontrol;
    // The network, channels and driver are built anew inside the timed loop, so their setup counts
    // towards the result.
    for (auto _ : state) {
        FCNodesCollection network;
        auto node = network.Add(fcruxa);
        for (int c = 0; c < kChannels; ++c) {
            auto chan = node->RTChans()->Add();
            chan->setBufSize(kRing);
            chan->setStreamSelected(0, true);
        }
        frmRUXA driver(*node);
        driver.SetRealtimeFormat(3, 10, kChannels);
        SocketRequest& r = driver.Request(3);
        r.Mode = "Stream";
        const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
        // The response head arrives by itself, so the first record starts at the first byte of the
        // next arrival.
        modWinsock::ProcessArrival(r, {reinterpret_cast<const uint8_t*>(head.data()), head.size()});
        const uint8_t* p = reinterpret_cast<const uint8_t*>(frames.data());
        // The last arrival is cut to what is left, here 144 bytes.
        for (std::size_t at = 0; at < frames.size(); at += kArrival)
            modWinsock::ProcessArrival(r, {p + at, std::min(kArrival, frames.size() - at)});
        if (driver.RecordsDecoded() != int64_t(kRecords))
            state.SkipWithError("not every record was decoded");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * frames.size()));
}

void NumpyFrombufferAndRing(benchmark::State& state) {
    std::string timing = (folder / "numpy.txt").string();
    // The clock starts after the import and the file read. frombuffer only makes a view; the byte
    // swap and the widening to numpy's default double happen in the ring assignment. The shell's
    // double quotes leave single quotes for the Python code.
    std::string command =
        "/usr/bin/python3 -c \"import time,numpy;d=open('" + frameFile +
        "','rb').read();t=time.perf_counter();v=numpy.frombuffer(d,'>f4').reshape(-1," +
        std::to_string(kChannels * 3) + ");ring=numpy.empty((" + std::to_string(kRing) + "," +
        std::to_string(kChannels * 3) +
        "));n=len(v);i=0\n"
        "while i<n:\n m=min(" +
        std::to_string(kRing) +
        ",n-i);ring[:m]=v[i:i+m];i+=m\n"
        "open('" +
        timing + "','w').write(repr(time.perf_counter()-t))\"";
    tzbench::timeChildProcess(state, command, timing, "python3 with numpy");
}

BENCHMARK(DecodeFramesIntoRings)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(NumpyFrombufferAndRing)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    makeFrames();
    // These names must match the registrations, including the suffixes that Iterations,
    // UseRealTime and UseManualTime add.
    int result = tzbench::runWithRatios(argc, argv,
                                        {{"DecodeFramesIntoRings/iterations:1/real_time",
                                          "NumpyFrombufferAndRing/iterations:1/manual_time", 2.0}});
    std::error_code error;
    // With an error code, a failed removal doesn't throw and the result is still returned.
    std::filesystem::remove_all(folder, error);
    return result;
}
