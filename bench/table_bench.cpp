// Paging a table over a 10^8-sample Quf channel through the whole program
// (session, the Tabular command, frmTable's scroller: the kernel's page run,
// the grid filled, the top row found), the thumb set anywhere on the range,
// beside reading the same 500 rows straight through keloapi (x to scan, seek,
// 500 samples, their times) in the same run. Goal: a page in at most twice
// the time of the direct read. The kernel's page run alone is timed too, to
// show where the time goes.
//
// Samples: 10^8, or TZ_BENCH_SAMPLES. The recording (400 MB at 10^8) is
// written in the set-up into a temporary folder, removed at the end.
#include <QApplication>

#include <unistd.h>

#include <filesystem>
#include <random>

#include "bench_program.h"
#include "frm_table.h"
#include "objects/object_context.h"
#include "plots/plot_commands.h"
#include "plots/tables.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPageLines = 500;
constexpr double kSampleRate = 1000;

int64_t samples() {
    return tzbench::sizeOfRecord("TZ_BENCH_SAMPLES", 100'000'000);
}

fs::path folder() {
    return fs::temp_directory_path() / ("tz-table-bench-" + std::to_string(getpid()));
}

// One channel, written in slices so the samples never sit in memory whole.
bool writeLongFile(const std::string& file) {
    const KeloHandle root = objects::context().root;
    KeloHandle channel = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(channel, "ChanName", nullptr, -1, "Long");
    keloObjectSetDouble(channel, "SampleRate", nullptr, -1, kSampleRate);
    bool written = keloChannelWriteHeader(channel, file.c_str(), "WRITE") == 1;
    const int64_t slice = 1 << 20;
    std::vector<float> v(slice);
    for (int64_t at = 0; written && at < samples(); at += slice) {
        const int32_t count = int32_t(std::min(slice, samples() - at));
        for (int32_t i = 0; i < count; ++i)
            v[std::size_t(i)] = float((at + i) % 100000) * 0.01f;
        written = keloChannelSetDataFloat(channel, count, v.data()) == count;
    }
    keloObjectDelete(channel);
    return keloObjectCallSub(root, "CloseOutputFiles") == 1 && written;
}

struct Program : tzbench::BenchProgram {
    std::shared_ptr<plots::Table> table;
    plots::ui::frmTable* form = nullptr;
    KeloHandle channel = 0;
    Program() {
        fs::create_directories(folder());
        if (!start(folder(), TZ_STAGE_DIR))
            return;
        const std::string file = (folder() / "long.quf").string();
        if (!writeLongFile(file) || !app().ChannelsList->AddFile(file))
            return;
        plots::ui::installGridWindows(mdi.get());
        auto first = app().ChannelsList->Item(vb::Variant(int32_t(1)));
        channel = KeloHandle(first->Handle());
        app().SelectedChannels->Clear();
        app().SelectedChannels->Add(vb::Variant(vb::ObjectRef(first)));
        plots::TableSelected();
        if (app().Tables->Count() == 1) {
            table = app().Tables->Item(vb::Variant(int32_t(1)));
            form = plots::ui::windowOf(*table);
        }
    }
    ~Program() {
        table.reset();
        if (session && session->app)
            session->app->Tables->Clear();
        plots::setTableWindowFactory(nullptr);
        session.reset();
        mdi.reset();
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
    }
};

// Made in main once the application is there, and ended before it.
std::unique_ptr<Program> running;

Program& program() {
    return *running;
}

// The same thumb positions for every benchmark: anywhere on the range.
struct Positions {
    std::mt19937 random{7};
    std::uniform_int_distribution<int> thumb{0, plots::TablePaging::kScrollerMax};
    int next() { return thumb(random); }
    double x(int value) const {
        const double last = double(samples() - 1) / kSampleRate;
        return last * value / plots::TablePaging::kScrollerMax;
    }
};

void BM_TablePage_1e8(benchmark::State& state) {
    auto& p = program();
    if (!p.form)
        return state.SkipWithError("no table window");
    Positions positions;
    for (auto _ : state) {
        int value = positions.next();
        if (value == p.form->Scroller->value())
            value = (value + 5000) % (plots::TablePaging::kScrollerMax + 1);
        p.form->Scroller->setValue(value);
        if (p.form->egrid->rows() != kPageLines + 3)
            return state.SkipWithError("the page was not filled");
    }
}

void BM_KernelPageRun_1e8(benchmark::State& state) {
    auto& p = program();
    if (!p.table)
        return state.SkipWithError("no table");
    Positions positions;
    for (auto _ : state)
        if (p.table->FetchPage(positions.x(positions.next()), kPageLines).empty())
            return state.SkipWithError("the page run failed");
}

void BM_Read500Rows_1e8(benchmark::State& state) {
    auto& p = program();
    if (!p.channel)
        return state.SkipWithError("no channel");
    Positions positions;
    std::vector<int32_t> scans(kPageLines);
    std::vector<double> times(kPageLines);
    std::vector<float> values(kPageLines);
    for (auto _ : state) {
        double x = positions.x(positions.next());
        int32_t at = 0;
        keloChannelTimeToScan(p.channel, 1, &x, &at, "UPPER");
        const int32_t start =
            int32_t(std::clamp<int64_t>(at - kPageLines / 2, 0, samples() - kPageLines));
        for (int32_t i = 0; i < kPageLines; ++i)
            scans[std::size_t(i)] = start + i;
        if (!keloChannelDataSeek(p.channel, start, "POSITION_ABSOLUTE") ||
            keloChannelGetDataFloat(p.channel, kPageLines, values.data()) != kPageLines ||
            !keloChannelScanToTime(p.channel, kPageLines, scans.data(), times.data(), "STRICT"))
            return state.SkipWithError("the direct read failed");
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(times.data());
    }
}

BENCHMARK(BM_TablePage_1e8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KernelPageRun_1e8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read500Rows_1e8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    running = std::make_unique<Program>();
    if (!program().form) {
        std::fprintf(stderr, "table_bench: the table over the long channel did not open\n");
        running.reset();
        return 1;
    }
    const int result = tzbench::runWithRatios(
        argc, argv, {{"BM_TablePage_1e8/real_time", "BM_Read500Rows_1e8/real_time", 2.0}});
    running.reset();
    return result;
}
