// Reading a long Quv channel through QuvTranslator's exports (libquv below
// it), beside reading the same values stored as Quf through VeskTranslator's
// exports, in the same run. Both libraries are loaded from the stage as the
// kernel loads them and read in blocks of 65536 values.
//
// QUV_BENCH_VALUES sets the number of values (default 100000000),
// QUV_BENCH_BLOCK_ROWS the rows per Quv data block (default 16384).
#include "datamode.h"
#include "keloapi.h"
#include "quv/quv_writer.h"
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// main also uses this as the lower bound of values and the upper bound of quvBlockRows.
constexpr int32_t kBlock = 65536;

// The exports a reader and a writer of the benchmark need, from one library.
struct Translator {
    // The pointer types come from the declarations in the headers, so calls through them are
    // type-checked; the symbol names in load are plain strings and are not.
    decltype(&::OpenDataFile) open = nullptr;
    decltype(&::CreateDataFile) create = nullptr;
    decltype(&::CloseDataFile) close = nullptr;
    decltype(&::SetCurrentLogicalChannel) select = nullptr;
    decltype(&::AddLogicalChannel) add = nullptr;
    decltype(&::PutChannelType) putType = nullptr;
    decltype(&::PutNoOfDimensions) putDimensions = nullptr;
    decltype(&::PutNumberOfPoints) putPoints = nullptr;
    decltype(&::PutSampleRate) putRate = nullptr;
    decltype(&::Put4ByteScaledBuffer) put = nullptr;
    decltype(&::GetNumberOfPoints) points = nullptr;
    decltype(&::PositionPointInChannel) position = nullptr;
    decltype(&::Get4ByteScaledBuffer) get = nullptr;

    // The library handle is not kept and the library stays loaded, so the pointers remain valid
    // until the process ends. RTLD_LOCAL matters because both translators export the same names.
    bool load(const std::string& name) {
        std::string file = std::string(TZ_STAGE_DIR) + "/lib" + name + ".so";
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            std::fprintf(stderr, "%s\n", dlerror());
            return false;
        }
        // Takes the target type from the member itself; a symbol that is not found leaves the
        // member null.
        auto bind = [&](auto& f, const char* symbol) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(library, symbol));
        };
        bind(open, "OpenDataFile");
        bind(create, "CreateDataFile");
        bind(close, "CloseDataFile");
        bind(select, "SetCurrentLogicalChannel");
        bind(add, "AddLogicalChannel");
        bind(putType, "PutChannelType");
        bind(putDimensions, "PutNoOfDimensions");
        bind(putPoints, "PutNumberOfPoints");
        bind(putRate, "PutSampleRate");
        bind(put, "Put4ByteScaledBuffer");
        bind(points, "GetNumberOfPoints");
        bind(position, "PositionPointInChannel");
        bind(get, "Get4ByteScaledBuffer");
        // Requires just the six exports readAll calls; the writing ones are used by writeFiles,
        // through veskTranslator.
        return open && close && select && points && position && get;
    }
};

KeloHandle root = 0;
Translator quvTranslator, veskTranslator;
std::string folder, quvFile, qufFile;
int64_t values = 0;
// Rows per Quv data block, as a recorder would write them.
int32_t quvBlockRows = 16384;

// Counts of a 16-bit converter times 0.25: Quv keeps the counts and the
// scale, as recorders write them; Quf keeps the values as 32-bit floats.
double count(int64_t i) {
    // Runs from -500 (i = 0) to 499 (i = 999) and starts again at i = 1000, so every count fits
    // the Int16 column.
    return double((i % 1000) - 500);
}
float sample(int64_t i) {
    // The results, -125 to 124.75, are multiples of 0.25 and therefore exact as floats.
    return float(count(i)) * 0.25f;
}

// Fills both files in one pass from the same index, so value i is the same in each. Needs
// veskTranslator loaded and root created.
bool writeFiles() {
    std::vector<float> block(kBlock);
    std::vector<double> wide(kBlock);
    quv::Writer w(quvFile);
    std::vector<quv::WriterDimension> dims(2);
    // Row numbers times 0.001 give the time in seconds, in step with the sample rate of 1000; the
    // 0.25 below must match the factor in sample.
    dims[0].scale = 0.001;
    dims[1].scale = 0.25;
    uint32_t c = w.channel("long", -1, dims,
                           {{"core:schema", "kavro:sequential"},
                            {"core:sample_rate", "1000"},
                            {"core:output_samples", std::to_string(values)}});
    TranslatorHandle h = veskTranslator.create(root, qufFile.c_str(), int32_t(qufFile.size()));
    if (h < 0 || veskTranslator.add(h) != 1)
        return false;
    veskTranslator.putType(h, 1);
    veskTranslator.putDimensions(h, 2);
    // The cast loses nothing, because main limits values to INT32_MAX.
    veskTranslator.putPoints(h, int32_t(values));
    veskTranslator.putRate(h, 1000.0f);
    // The position is 64-bit because it can step past INT32_MAX: with the largest values it ends
    // at 2147483648.
    for (int64_t at = 0; at < values; at += kBlock) {
        // The last pass may be short: 100000000 values leave 57600 after 1525 full blocks.
        int32_t n = int32_t(std::min<int64_t>(kBlock, values - at));
        for (int32_t i = 0; i < n; ++i) {
            block[size_t(i)] = sample(at + i);
            wide[size_t(i)] = count(at + i);
        }
        if (veskTranslator.put(h, block.data(), n) != n)
            return false;
        // Cuts each pass into Quv blocks without crossing into the next pass. With 16384 rows a
        // full pass gives four blocks; with 50000 it gives one of 50000 and one of 15536.
        for (int32_t from = 0; from < n; from += quvBlockRows) {
            int32_t rows = std::min(quvBlockRows, n - from);
            w.block(c, uint32_t(rows),
                    {quv::WriterColumn::linear(double(at + from), 1),
                     quv::WriterColumn::of(
                         quv::WriterColumn::Int16,
                         std::vector<double>(wide.begin() + from, wide.begin() + from + rows))});
        }
    }
    veskTranslator.close(h, 0);
    std::string error;
    if (!w.finish(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// Reads the whole channel; the sum keeps the reads from being optimised away.
void readAll(benchmark::State& state, const Translator& t, const std::string& file) {
    // Allocated once, outside the timed loop.
    std::vector<float> block(kBlock);
    double sum = 0;
    for (auto _ : state) {
        // Opening, selecting and closing happen in every iteration, so their cost is part of the
        // measured time and each read starts at the first point.
        TranslatorHandle h = t.open(root, file.c_str(), int32_t(file.size()), 0);
        if (h < 0 || t.select(h, 1) != 1 || t.points(h) != values || t.position(h, 0, 0) != 1) {
            state.SkipWithError("cannot open the file");
            return;
        }
        int64_t read = 0;
        // Zero or a negative result ends the loop, so n - 1 is a valid index in the body. Adding
        // one value per block keeps the summing cheap beside the read.
        for (int32_t n; (n = t.get(h, block.data(), kBlock)) > 0; read += n)
            sum += block[size_t(n - 1)];
        t.close(h, 0);
        // A read that stopped early on an error is caught here, since it would otherwise count as
        // a fast one.
        if (read != values) {
            state.SkipWithError("the channel was not read whole");
            return;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * values);
}

void QuvChannelRead(benchmark::State& state) {
    readAll(state, quvTranslator, quvFile);
}
void QufChannelRead(benchmark::State& state) {
    readAll(state, veskTranslator, qufFile);
}
// The minimum time becomes part of the benchmark's name; the comparisons in main must spell it the
// same, or runWithRatios leaves the ratio out without a message.
BENCHMARK(QuvChannelRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(QufChannelRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same reads as the program makes them: AddFile, then the channel's blocks
// through keloapi and the kernel.
void readThroughKernel(benchmark::State& state, const std::string& file) {
    std::vector<float> block(kBlock);
    double sum = 0;
    for (auto _ : state) {
        KeloHandle list = keloObjectNew(root, "KELO::ChannelsList");
        KeloHandle channel = 0;
        // Each step needs the one before it: the path, the file added, its first channel, then the
        // seek to the start. The first failure stops the chain.
        if (!keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str()) ||
            !keloObjectCallSub(list, "AddFile") ||
            !keloObjectGetObject(list, "Channels", nullptr, 0, &channel) ||
            !keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE")) {
            keloObjectDelete(list);
            state.SkipWithError("cannot open the file through the kernel");
            return;
        }
        int64_t read = 0;
        for (int32_t n; (n = keloChannelGetDataFloat(channel, kBlock, block.data())) > 0; read += n)
            sum += block[size_t(n - 1)];
        // Deleted after the last read, as channel was obtained from this list.
        keloObjectDelete(list);
        if (read != values) {
            state.SkipWithError("the channel was not read whole");
            return;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * values);
}

void QuvFullStackRead(benchmark::State& state) {
    readThroughKernel(state, quvFile);
}
void QufFullStackRead(benchmark::State& state) {
    readThroughKernel(state, qufFile);
}
BENCHMARK(QuvFullStackRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(QufFullStackRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    const char* asked = std::getenv("QUV_BENCH_VALUES");
    // Text that is not a number gives 0, which the clamp raises to 65536.
    values = asked ? std::atoll(asked) : 100000000;
    values = std::clamp<int64_t>(values, kBlock, INT32_MAX);
    if (const char* rows = std::getenv("QUV_BENCH_BLOCK_ROWS"))
        quvBlockRows = std::clamp(std::atoi(rows), 1, kBlock);
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the
    // folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quv-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || keloInit(1) != 1)
        return 1;
    folder = pattern;
    quvFile = folder + "/long.quv";
    qufFile = folder + "/long.quf";
    root = keloObjectNew(0, "KELO");
    // Stays 1 when preparation fails; runWithRatios returns 0 even if a goal is not met.
    int status = 1;
    // The order counts: writeFiles calls through veskTranslator, so loading comes first.
    if (root && quvTranslator.load("QuvTranslator") && veskTranslator.load("VeskTranslator") &&
        writeFiles()) {
        std::printf("%lld values per read\n", static_cast<long long>(values));
        status = tzbench::runWithRatios(
            argc, argv,
            {{"QuvChannelRead/min_time:3.000", "QufChannelRead/min_time:3.000", 1.5},
             {"QuvFullStackRead/min_time:3.000", "QufFullStackRead/min_time:3.000", 1.5}});
    } else {
        std::fprintf(stderr, "cannot prepare the benchmark files\n");
    }
    // Reached after success and failed preparation alike; root is deleted while the kernel is
    // still up.
    std::filesystem::remove_all(folder);
    keloObjectDelete(root);
    keloDestroy();
    return status;
}
