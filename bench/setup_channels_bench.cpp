// One section naming n channels (a live monitor, a data mode and a post-run
// task of n InputCh keys each, over a channel item of n IDs), loaded at 1x,
// 4x and 16x the channels, and saved again at 1x, 4x and 16x. A search of
// the section's keys for each name would cost the square of n;
// "per_channel_vs_1x" is the time per channel beside that of the 1x setup
// measured in the same run: near 1 when the load or save grows in
// proportion, near the factor itself when it grows as the square.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/neighbours.h"

namespace {

namespace fs = std::filesystem;
const fs::path kDir = fs::temp_directory_path() / "tz_setup_channels_bench";
constexpr int64_t kBase = 2000;

std::string writeSetup(int64_t n) {
    std::string ids, inputs, monitor, task;
    for (int64_t j = 1; j <= n; ++j) {
        const std::string k = std::to_string(j);
        ids += "ID_" + k + "=c" + k + "\r\n";
        inputs += "InputCh_" + k + "=c" + k + "\r\n";
        monitor += "InputCh_" + k + "=c" + k + "\r\nFSMin_" + k + "=-1\r\nFSMax_" + k + "=1\r\n";
        task += "InputCh_" + k + "=TH@c" + k + "\r\n";
    }
    const std::string count = std::to_string(n);
    fs::create_directories(kDir);
    const fs::path path = kDir / ("channels_" + count + ".yol");
    std::ofstream(path, std::ios::binary)
        << "[NetNode_1]\r\nNodeName=unit1\r\nNodeType=3\r\n\r\n[ChanItem_1]\r\nNumIDs=" << count
        << "\r\nNodeName=unit1\r\n"
        << ids
        << "\r\n[DataItem_1]\r\nNodeName=unit1\r\nPrefix=MS_TIMHIS\r\nID=TH\r\nInputChs=" << count
        << "\r\n"
        << inputs << "\r\n[DisplayItem_1]\r\nType=StripChart\r\nChecked=True\r\nInputChs=" << count
        << "\r\n"
        << monitor << "\r\n[PostRunTask_1]\r\nType=Script\r\nChecked=True\r\nInputChs=" << count
        << "\r\n"
        << task;
    return path.string();
}

struct Host : testcontrol::TestControlHost {
    std::string said;
    void MessageBox(const std::string& text) override { said = text; }
};

// Seconds for one load of the setup of n channels; < 0 when it failed.
double loadSeconds(const std::string& path, int64_t n, std::string& why) {
    testcontrol::FCNodesCollection net;
    Host host;
    net.Host = &host;
    const auto begin = std::chrono::steady_clock::now();
    const bool loaded = net.LoadSetup(path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!loaded || net.Monitors->Count() != 1 || net.Monitors->Item(1).RTChans->Count() != n ||
        net.Tasks->Item(1).PRChans->Count() != n) {
        why = "the setup of " + std::to_string(n) + " channels did not load whole: " + host.said;
        return -1;
    }
    return seconds;
}

// Times `seconds(n)` in each iteration, after `seconds(kBase)`: the
// reference, in the same process and heap; the best time of each is compared.
// `seconds` answers < 0 with the reason in `why` when it failed.
void againstTheBase(benchmark::State& state,
                    const std::function<double(int64_t, std::string&)>& seconds) {
    const int64_t n = state.range(0);
    std::string why;
    double baseSeconds = -1, best = -1;
    for (auto _ : state) {
        const double base = seconds(kBase, why);
        const double s = base < 0 ? base : seconds(n, why);
        if (s < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(s);
        baseSeconds = baseSeconds < 0 ? base : std::min(baseSeconds, base);
        best = best < 0 ? s : std::min(best, s);
    }
    state.counters["channels"] = double(n);
    state.counters["per_channel_us"] = best / double(n) * 1e6;
    state.counters["per_channel_vs_1x"] = (best / double(n)) / (baseSeconds / double(kBase));
}

// The sizes each benchmark runs at, five manually timed iterations each.
void atOneFourAndSixteenTimesTheBase(benchmark::internal::Benchmark* b) {
    b->Arg(kBase)
        ->Arg(4 * kBase)
        ->Arg(16 * kBase)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseManualTime();
}

void SectionOfNChannels(benchmark::State& state) {
    static std::map<int64_t, std::string> written;
    for (int64_t size : {kBase, state.range(0)})
        if (!written.count(size))
            written[size] = writeSetup(size);
    againstTheBase(state,
                   [](int64_t n, std::string& why) { return loadSeconds(written[n], n, why); });
}
BENCHMARK(SectionOfNChannels)->Apply(atOneFourAndSixteenTimesTheBase);

// The save of a setup of n channels, all in one live monitor: the monitor's
// keys are written anew, each channel's stored name decided, and the text
// written. The 16x setup holds 32,000 channels, within what a network holds.

std::string writeMonitorSetup(int64_t n) {
    std::string ids, monitor;
    for (int64_t j = 1; j <= n; ++j) {
        const std::string k = std::to_string(j);
        ids += "ID_" + k + "=c" + k + "\r\n";
        monitor += "InputCh_" + k + "=c" + k + "\r\nFSMin_" + k + "=-1\r\nFSMax_" + k + "=1\r\n";
    }
    const std::string count = std::to_string(n);
    fs::create_directories(kDir);
    const fs::path path = kDir / ("monitor_" + count + ".yol");
    std::ofstream(path, std::ios::binary)
        << "[NetNode_1]\r\nNodeName=unit1\r\nNodeType=3\r\n\r\n[ChanItem_1]\r\nNumIDs=" << count
        << "\r\nNodeName=unit1\r\n"
        << ids << "\r\n[DisplayItem_1]\r\nType=StripChart\r\nChecked=True\r\nInputChs=" << count
        << "\r\n"
        << monitor;
    return path.string();
}

// A network loaded from the setup of n channels, kept for the saves.
struct LoadedSetup {
    testcontrol::FCNodesCollection net;
    Host host;
    std::string saveTo;
};

LoadedSetup& loadedSetup(int64_t n, std::string& why) {
    static std::map<int64_t, std::unique_ptr<LoadedSetup>> loaded;
    auto& setup = loaded[n];
    if (!setup) {
        setup = std::make_unique<LoadedSetup>();
        setup->net.Host = &setup->host;
        setup->saveTo = (kDir / ("saved_" + std::to_string(n) + ".yol")).string();
        if (!setup->net.LoadSetup(writeMonitorSetup(n)) || setup->net.Monitors->Count() != 1 ||
            setup->net.Monitors->Item(1).RTChans->Count() != n)
            why = "the setup of " + std::to_string(n) +
                  " channels did not load whole: " + setup->host.said;
    }
    return *setup;
}

// Seconds for one save of the setup of n channels; < 0 when it failed.
double saveSeconds(int64_t n, std::string& why) {
    LoadedSetup& setup = loadedSetup(n, why);
    if (!why.empty())
        return -1;
    const auto begin = std::chrono::steady_clock::now();
    const bool saved = setup.net.SaveSetup(setup.saveTo);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!saved || fs::file_size(setup.saveTo) < std::uintmax_t(n) * 30) {
        why = "the setup of " + std::to_string(n) +
              " channels was not saved whole: " + setup.host.said;
        return -1;
    }
    return seconds;
}

void SaveOfNChannelsInOneMonitor(benchmark::State& state) {
    againstTheBase(state, saveSeconds);
}
BENCHMARK(SaveOfNChannelsInOneMonitor)->Apply(atOneFourAndSixteenTimesTheBase);

} // namespace

BENCHMARK_MAIN();
