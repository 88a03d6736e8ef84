// What showing progress costs a long analysis: an Upsample by 10 through the
// whole stack (real kernel, libMorvath.so, the Quv translator), once with the
// program's callback window taking every PROGRESS message as the main window
// does (the message parsed by the program's handler, the bar model drawn,
// the busy pump letting events run) and once, as the reference, with no
// window, so the kernel makes no message at all. The ratio is the overhead.
//
// TZ_PROGRESS_SAMPLES sets the input's length (default 2*10^6 samples, so the
// output holds 2*10^7).
#include "kelo_stack.h"
#include "ratio_reporter.h"

#include <unistd.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "services/busy_events.h"
#include "services/callback_messages.h"
#include "tzwin32.h"

namespace {

constexpr int kIterations = 3;

// The main window's part of a PROGRESS message, without its widgets.
class BarDisplay : public shell::ProgressDisplay {
  public:
    void OpenProgress() override {}
    void ShowProgress(const std::string& task, int percent) override {
        bar.draw(100, percent, task);
        ++messages;
        shell::PumpBusyEvents();
    }
    void CloseProgress() override { bar.clear(); }
    void ShowStatusBox(const std::string&) override {}
    void HideProgressControls() override {}
    shell::ProgressBarModel bar;
    int64_t messages = 0;
};

struct Stack {
    KeloHandle list = 0;
    KeloHandle input = 0;
    std::filesystem::path folder;
    shell::DisplayFlags flags;
    BarDisplay display;
    shell::ScriptedUi ui;
    std::unique_ptr<shell::CallbackHandler> handler;
    TzHwnd window = 0;
};

Stack& TheStack() {
    static Stack stack;
    return stack;
}

int32_t onText(void* context, TzHwnd, const char* text) {
    return static_cast<shell::CallbackHandler*>(context)->OnCallbackText(text ? text : "");
}

bool SetUpStack() {
    Stack& s = TheStack();
    if (!kelo_stack::startKernel())
        return false;
    s.folder =
        std::filesystem::temp_directory_path() / ("progress-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.folder);
    const auto samples = tzbench::sizeOfRecord("TZ_PROGRESS_SAMPLES", 2'000'000);
    std::vector<float> x(static_cast<std::size_t>(samples));
    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = static_cast<float>(std::sin(2 * M_PI * 7.0 * double(j) / 1000.0));
    const std::string file = (s.folder / "input.quf").string();
    if (!kelo_stack::writeHistoryFile(file, "Tone", 1000.0, x, 65536))
        return false;
    s.input = kelo_stack::firstChannel(file, s.list);
    s.handler = std::make_unique<shell::CallbackHandler>(s.flags, s.display, s.ui, [] {});
    s.window = TzCreateTextWindow(&onText, s.handler.get());
    return s.input != 0 && s.window != 0;
}

void TearDownStack() {
    Stack& s = TheStack();
    TzDestroyTextWindow(s.window);
    keloObjectDelete(s.list);
    keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
    kelo_stack::stopKernel();
    std::filesystem::remove_all(s.folder);
}

void RunUpsample(benchmark::State& state, bool shown) {
    Stack& s = TheStack();
    const std::string output = (s.folder / "output.quf").string();
    keloObjectSetLong(kelo_stack::root(), "WinCallbackHandle", nullptr, -1, shown ? s.window : 0);
    s.display.messages = 0;
    for (auto _ : state) {
        KeloHandle a = kelo_stack::newAnalysis("KELO::Analysis::Upsample", {s.input},
                                               output.c_str(), kelo_stack::ignore);
        keloObjectSetLong(a, "Factor", nullptr, -1, 10);
        const int ok = kelo_stack::runEngine(a);
        keloObjectDelete(a);
        keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
        std::filesystem::remove(output);
        if (ok != 1) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    keloObjectSetLong(kelo_stack::root(), "WinCallbackHandle", nullptr, -1, 0);
    state.counters["messages_per_run"] =
        double(s.display.messages) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_UpsampleWithProgress(benchmark::State& state) {
    RunUpsample(state, true);
}

void BM_UpsampleUnshown(benchmark::State& state) {
    RunUpsample(state, false);
}

} // namespace

BENCHMARK(BM_UpsampleUnshown)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_UpsampleWithProgress)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!SetUpStack()) {
        std::fprintf(stderr, "the kernel or the input file could not be set up\n");
        return 1;
    }
    // Progress shown may cost at most 2 % of the run.
    const int result = tzbench::runWithRatios(
        argc, argv,
        {{"BM_UpsampleWithProgress/iterations:3", "BM_UpsampleUnshown/iterations:3", 1.02}});
    TearDownStack();
    return result;
}
