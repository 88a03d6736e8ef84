// A save of many channels through the whole stack, as File > Save As and a
// script's WriteFile make it: every channel of a wide file copied into the
// writer, the copies written to a new Quf or text file. Per channel count
// (128, 512, 2000) it measures the save's time, the live heap and the
// descriptors the save leaves held while its copies live, and beside it the
// plain read of the same values through the stack, the reference of the
// ratio: a save whose time grows with the data keeps that ratio as the
// channels grow. The save runs with room for only 24 more descriptors than
// the process holds, so a save that holds a file open per channel fails.
//
// QUF_SAVE_BENCH_POINTS sets the points per channel (default 1000).
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "descriptor_limit.h"
#include "kelo_stack.h"
#include "ratio_reporter.h"

namespace {

std::string folder;
int32_t points = 1000;

std::string fileOf(int64_t channels) {
    return folder + "/wide" + std::to_string(channels) + ".quf";
}

bool writeWideFile(int64_t channels) {
    const std::string file = fileOf(channels);
    if (std::filesystem::exists(file))
        return true;
    std::vector<double> values(std::size_t(points), 0.0);
    for (int64_t c = 1; c <= channels; ++c) {
        KeloHandle channel = keloChannelCreate(kelo_stack::root(), "TIMHIS", 2);
        keloObjectSetCString(channel, "ChanName", nullptr, -1, ("ch" + std::to_string(c)).c_str());
        keloObjectSetDouble(channel, "SampleRate", nullptr, -1, 100);
        for (int32_t k = 0; k < points; ++k)
            values[std::size_t(k)] = double(c) + 0.001 * k;
        const bool written =
            keloChannelWriteHeader(channel, file.c_str(), c == 1 ? "WRITE" : "APPEND") == 1 &&
            keloChannelSetDataDouble(channel, points, values.data()) == points;
        keloObjectDelete(channel);
        if (!written)
            return false;
    }
    return keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles") == 1;
}

std::size_t liveHeap() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The channels of the benchmark's wide file, listed (the caller deletes the
// list); none when the file could not be written, which skips the run.
std::vector<KeloHandle> wideChannels(benchmark::State& state, KeloHandle& list) {
    if (!writeWideFile(state.range(0))) {
        state.SkipWithError("the wide file could not be written");
        return {};
    }
    return kelo_stack::addFile(fileOf(state.range(0)), list, kelo_stack::ignore);
}

void Save(benchmark::State& state, const char* type) {
    const int64_t channels = state.range(0);
    KeloHandle list = 0;
    const std::vector<KeloHandle> source = wideChannels(state, list);
    if (source.empty())
        return;
    const std::string output = folder + "/saved." + type;
    double heap = 0, descriptorsHeld = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<KeloHandle> copies;
        for (KeloHandle c : source)
            copies.push_back(keloObjectClone(kelo_stack::root(), c));
        KeloHandle writer = keloObjectNew(kelo_stack::root(), "KELO::Analysis::WriteFile");
        for (std::size_t i = 0; i < copies.size(); ++i)
            keloObjectSetObject(writer, "Channels", nullptr, int32_t(i), copies[i]);
        keloObjectSetCString(writer, "Output", nullptr, -1, output.c_str());
        keloObjectSetCString(writer, "OutputType", nullptr, -1, type);
        malloc_trim(0);
        const std::size_t heapBefore = liveHeap();
        const int descriptorsBefore = descriptors::open();
        state.ResumeTiming();
        {
            descriptors::Limit limit(24);
            if (kelo_stack::runEngine(writer) != 1)
                state.SkipWithError("the save failed");
        }
        state.PauseTiming();
        heap = double(liveHeap()) - double(heapBefore);
        descriptorsHeld = descriptors::open() - descriptorsBefore;
        keloObjectDelete(writer);
        for (KeloHandle c : copies)
            keloObjectDelete(c);
        state.ResumeTiming();
    }
    keloObjectDelete(list);
    state.counters["heap_MB_held"] = heap / 1e6;
    state.counters["descriptors_held"] = descriptorsHeld;
    state.SetBytesProcessed(int64_t(state.iterations()) * channels * points * 4);
}

// The same values read once through the stack, channel after channel.
void PlainRead(benchmark::State& state) {
    const int64_t channels = state.range(0);
    KeloHandle list = 0;
    const std::vector<KeloHandle> source = wideChannels(state, list);
    if (source.empty())
        return;
    std::vector<float> block(65536);
    for (auto _ : state)
        for (KeloHandle c : source)
            if (kelo_stack::readFloats(c, block, nullptr) != points)
                state.SkipWithError("short read");
    keloObjectDelete(list);
    state.SetBytesProcessed(int64_t(state.iterations()) * channels * points * 4);
}

} // namespace

BENCHMARK_CAPTURE(Save, Quf, "Quf")
    ->Arg(128)
    ->Arg(512)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(Save, Text, "DatASCII")
    ->Arg(128)
    ->Arg(512)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(PlainRead)->Arg(128)->Arg(512)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    points = int32_t(tzbench::sizeOfRecord("QUF_SAVE_BENCH_POINTS", 1000));
    folder = (std::filesystem::temp_directory_path() /
              ("tazmero-quf-save-bench-" + std::to_string(::getpid())))
                 .string();
    std::filesystem::create_directories(folder);
    if (!kelo_stack::startKernel())
        return 1;
    // The goal: a save of any width within a fixed multiple of reading its
    // values, so its time grows with the data and not with its square.
    std::vector<tzbench::Comparison> comparisons;
    for (const char* type : {"Quf", "Text"})
        for (const char* n : {"128", "512", "2000"})
            comparisons.push_back({std::string("Save/") + type + "/" + n + "/iterations:2",
                                   std::string("PlainRead/") + n + "/iterations:2", 25.0});
    const int result = tzbench::runWithRatios(argc, argv, comparisons);
    kelo_stack::stopKernel();
    std::filesystem::remove_all(folder);
    return result;
}
