// A 10^8-sample Quf channel shown in a plot window, through the whole
// program (session, Application.Plots, the Over Plot command, the window's
// first draw and paint), beside the plain minimum and maximum pass over the
// same samples in the same run; and a zoomed redraw, which reads only the
// samples in view.
#include <QApplication>
#include <QMdiArea>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "bench_program.h"
#include "frm_plot.h"
#include "kelo_stack.h"
#include "objects/object_context.h"
#include "plots/plot_commands.h"
#include "plots/plots_collection.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

fs::path folder() {
    return fs::temp_directory_path() / "tz-plot-window-bench";
}

// The same recording the plot drawing benchmark writes: one channel of 10^8
// samples, written in slices so they never sit in memory twice.
std::string longFile() {
    const fs::path file = folder() / "long-1e8.quf";
    if (fs::exists(file))
        return file.string();
    fs::create_directories(folder());
    const KeloHandle root = objects::context().root;
    KeloHandle channel = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(channel, "ChanName", nullptr, -1, "Long");
    keloObjectSetDouble(channel, "SampleRate", nullptr, -1, 1000);
    keloChannelWriteHeader(channel, file.c_str(), "WRITE");
    const int64_t total = 100'000'000, slice = 10'000'000;
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0, 5);
    std::vector<float> v;
    for (int64_t at = 0; at < total; at += slice) {
        v.resize(std::size_t(slice));
        for (int64_t i = 0; i < slice; ++i)
            v[std::size_t(i)] = float(100 * std::sin(double(at + i) * 1e-4)) + noise(random);
        kelo_stack::writeFloats(channel, v, 1 << 20);
    }
    keloObjectDelete(channel);
    keloObjectCallSub(root, "CloseOutputFiles");
    return file.string();
}

struct Program : tzbench::BenchProgram {
    bool started = false;
    Program() {
        if (!start(folder(), TZ_STAGE_DIR))
            return;
        plots::ui::installPlotWindows(mdi.get());
        started = app().ChannelsList->AddFile(longFile());
    }
    ~Program() {
        if (session && session->app)
            session->app->Plots->Clear();
        plots::setWindowFactory(nullptr);
        session.reset();
        mdi.reset();
    }
    void selectFirst() {
        app().SelectedChannels->Clear();
        app().SelectedChannels->Add(
            vb::Variant(vb::ObjectRef(app().ChannelsList->Item(vb::Variant(int32_t(1))))));
    }
};

Program& program() {
    static Program p;
    return p;
}

void BM_MinMaxPass_1e8(benchmark::State& state) {
    auto& p = program();
    if (!p.started)
        return state.SkipWithError("no session");
    KeloHandle c = KeloHandle(p.app().ChannelsList->Item(vb::Variant(int32_t(1)))->Handle());
    std::vector<float> block(1 << 20);
    for (auto _ : state) {
        float lo = INFINITY, hi = -INFINITY;
        keloChannelDataSeek(c, 0, "POSITION_ABSOLUTE");
        for (int32_t got;
             (got = keloChannelGetDataFloat(c, int32_t(block.size()), block.data())) > 0;)
            for (int32_t i = 0; i < got; ++i) {
                lo = std::min(lo, block[std::size_t(i)]);
                hi = std::max(hi, block[std::size_t(i)]);
            }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}

// From the command to the first finished paint of the new window.
void BM_ShowPlotWindow_1e8(benchmark::State& state) {
    auto& p = program();
    if (!p.started)
        return state.SkipWithError("no session");
    for (auto _ : state) {
        state.PauseTiming();
        p.app().Plots->Clear();
        QCoreApplication::processEvents();
        p.selectFirst();
        state.ResumeTiming();
        plots::OverPlotChannels(*p.app().SelectedChannels);
        auto* window = plots::ui::windowOf(*p.app().Plots->Active);
        if (!window || window->view().drawCount != 1)
            return state.SkipWithError("the window did not draw once");
        window->canvas()->repaint(); // the paint, synchronously
    }
}

// A view of 1/1000 of the recording: the redraw reads only those samples.
void BM_ZoomedRedraw_1e8(benchmark::State& state) {
    auto& p = program();
    if (!p.started)
        return state.SkipWithError("no session");
    p.app().Plots->Clear();
    p.selectFirst();
    plots::OverPlotChannels(*p.app().SelectedChannels);
    auto plot = p.app().Plots->Active;
    auto* window = plots::ui::windowOf(*plot);
    const double lower = plot->XLower(0), upper = plot->XUpper(0);
    plot->setXLower(0, lower + (upper - lower) * 0.5);
    plot->setXUpper(0, lower + (upper - lower) * 0.501);
    for (auto _ : state) {
        window->view().PlotFromPerl();
        window->canvas()->repaint();
    }
}

BENCHMARK(BM_MinMaxPass_1e8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ShowPlotWindow_1e8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ZoomedRedraw_1e8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const int result = tzbench::runWithRatios(
        argc, argv,
        {{"BM_ShowPlotWindow_1e8/real_time", "BM_MinMaxPass_1e8/real_time", 2.0},
         {"BM_ZoomedRedraw_1e8/real_time", "BM_ShowPlotWindow_1e8/real_time", 0.05}});
    return result;
}
