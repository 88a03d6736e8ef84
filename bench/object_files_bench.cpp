// Object files holding properties the program does not know, at 1x, 4x and
// 16x the keys: a strain-life analysis loaded and saved as Analysis.Load and
// Analysis.Save do, and a user's workspace restored and saved as a start and
// a close do. Time must grow with the keys, not with their square: each
// comparison prints the 16x time over the 1x time, whose goal is well below
// the 256 of a quadratic cost.
#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "analysis/analysis.h"
#include "fakes.h"
#include "keloapi.h"
#include "ratio_reporter.h"
#include "shell/session.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHome =
    fs::temp_directory_path() / ("object-files-bench-" + std::to_string(::getpid()));

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The object file's text with `keys` properties its class does not declare
// put first among the top object's properties.
std::string withExtraKeys(const std::string& text, int64_t keys) {
    const std::string mark = "\"properties\": {";
    const std::size_t at = text.find(mark);
    if (at == std::string::npos)
        return "";
    std::string extra;
    for (int64_t i = 0; i < keys; ++i)
        extra += "\n    \"Extra" + std::to_string(i) + "\": \"value " + std::to_string(i) + "\",";
    std::string result = text;
    result.insert(at + mark.size(), extra);
    return result;
}

// One run of the program's start-up and shutdown without windows.
struct Run {
    shell::ScriptedUi ui;
    shell_test::RecordingDisplay display;
    shell_test::RecordingHost host;
    std::unique_ptr<shell::Session> session;

    bool start() {
        session = std::make_unique<shell::Session>(ui, display, host);
        std::string error;
        if (!session->Start({}, TZ_STAGE_DIR, (kHome / "Documents").string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        return true;
    }
    void stop() {
        if (session)
            session->Shutdown();
        session.reset();
    }
    ~Run() { stop(); }
};

void AnalysisLoadAndSave(benchmark::State& state) {
    Run run;
    if (!run.start()) {
        state.SkipWithError("the kernel did not start");
        return;
    }
    run.session->RestoreSession("bench");
    const fs::path sound = kHome / "sound.ana", file = kHome / "extra.ana",
                   saved = kHome / "saved.ana";
    analysis::Analysis made;
    if (!made.Create("StrainLife") || !made.Save(sound.string())) {
        state.SkipWithError("no strain-life analysis could be made");
        return;
    }
    std::ofstream(file, std::ios::binary) << withExtraKeys(readText(sound), state.range(0));
    for (auto _ : state) {
        analysis::Analysis loaded;
        if (!loaded.Load(file.string()) || !loaded.Save(saved.string())) {
            state.SkipWithError("the analysis file was not loaded and saved");
            return;
        }
        loaded.KeloObject().Delete();
    }
    state.counters["keys"] = double(state.range(0));
    state.counters["file_kB"] = double(fs::file_size(file)) / 1024;
}
BENCHMARK(AnalysisLoadAndSave)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void WorkspaceStartAndClose(benchmark::State& state) {
    const fs::path users = kHome / "Documents" / "Kavro" / "Tazmero" / "Users";
    const fs::path workspace = users / "bench.cfg";
    {
        // A workspace as a close leaves it, once: made anew, as the one an
        // earlier size saved holds that size's keys.
        std::error_code ignored;
        fs::remove(workspace, ignored);
        Run first;
        if (!first.start()) {
            state.SkipWithError("the kernel did not start");
            return;
        }
        first.session->RestoreSession("bench");
        if (!first.session->SaveSession()) {
            state.SkipWithError("the workspace was not saved");
            return;
        }
    }
    const std::string sound = readText(workspace);
    const std::string extra = withExtraKeys(sound, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(workspace, std::ios::binary) << extra;
        Run run;
        const bool started = run.start();
        state.ResumeTiming();
        if (!started) {
            state.SkipWithError("the kernel did not start");
            return;
        }
        run.session->RestoreSession("bench");
        if (!run.session->SaveSession()) {
            state.SkipWithError("the workspace was not saved");
            return;
        }
        state.PauseTiming();
        run.stop();
        state.ResumeTiming();
    }
    state.counters["keys"] = double(state.range(0));
    state.counters["file_kB"] = double(extra.size()) / 1024;
}
BENCHMARK(WorkspaceStartAndClose)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fs::create_directories(kHome);
    ::setenv("HOME", kHome.c_str(), 1);
    QCoreApplication app(argc, argv);
    // 16 times the keys: linear gives 16, a quadratic cost 256.
    const int rc =
        tzbench::runWithRatios(argc, argv,
                               {{"AnalysisLoadAndSave/16000", "AnalysisLoadAndSave/1000", 24},
                                {"WorkspaceStartAndClose/40000/iterations:2",
                                 "WorkspaceStartAndClose/2500/iterations:2", 24}});
    std::error_code ignored;
    fs::remove_all(kHome, ignored);
    return rc;
}
