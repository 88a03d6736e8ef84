// A rainflow over a 10^7-sample random walk, started from the rainflow
// dialog's Analyze button (store the controls, import the selection, name
// the result, run, rename the result into place, list it) beside the same
// analysis run by a Basic script through the Rainflow class, in the same
// run over the program's real session and main window. Goal: the dialog
// adds no copies, so its run takes at most 1.1 times the script's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/script_classes.h"
#include "automation/type_library.h"
#include "channels/chan_list_window.h"
#include "controls/control_host.h"
#include "dialogs/pv_matrix_dialog.h"
#include "keloapi.h"
#include "main_window.h"
#include "objects/object_context.h"
#include "objects/registration.h"
#include "ratio_reporter.h"
#include "shell/application.h"
#include "shell/export_list.h"
#include "shell/script_host.h"
#include "shell/session.h"
#include "testcontrol/registration.h"

namespace {

namespace fs = std::filesystem;

// The walk is written in whole blocks, 10,000,000 / 10,000 = 1000 of them, so the sample count
// must stay a multiple of kBlock. A count of 10,005,000 would write 10,010,000.
constexpr int32_t kSamples = 10'000'000;
constexpr int32_t kBlock = 10000;

// Member order matters: the session takes references to ui and window (the window twice, in two
// roles), so both must be constructed before it.
struct Program {
    shell::ScriptedUi ui;
    shell::ui::MainWindow window;
    shell::Session session{ui, window, window};
    controls::ControlHost controlHost;
    std::unique_ptr<shell::ScriptHost> scriptHost;
    // Borrowed from the analysis that setUp opens; nothing here deletes it.
    dialogs::anPVMatrix* dialog = nullptr;
    std::string script;
};

// Made in setUp rather than as a static object, because it holds a window and Qt needs the
// QApplication of main first.
Program* program = nullptr;
fs::path home;

// The walk as the one channel of a Quf file, written through the kernel.
bool writeWalk(const std::string& file) {
    // A fixed seed gives the same walk on every run.
    std::mt19937 random(1);
    std::normal_distribution<float> step(0, 1);
    std::vector<float> values(kBlock);
    const KeloHandle root = objects::context().root;
    const KeloHandle channel = keloChannelCreate(root, "TIMHIS", 2);
    // The chain stops at the first failure; ok is then false, the loop below is skipped and no
    // samples are written.
    bool ok = channel != 0 && keloObjectSetCString(channel, "ChanName", nullptr, -1, "Walk") == 1 &&
              keloObjectSetDouble(channel, "SampleRate", nullptr, -1, 1000) == 1 &&
              keloChannelWriteHeader(channel, file.c_str(), "WRITE") == 1;
    float x = 0;
    for (int32_t done = 0; ok && done < kSamples; done += kBlock) {
        // x lives outside the block loop, so the walk runs on across block borders. Steps of 0.5
        // and -0.2 store 0.5 and 0.3.
        for (float& v : values)
            v = x += step(random);
        // Anything but a full block counts as a failure and ends the loop.
        ok = keloChannelSetDataFloat(channel, kBlock, values.data()) == kBlock;
    }
    keloObjectDelete(channel);
    // Runs before setUp adds the same file by its path, so the writing is finished when the
    // reading starts.
    return ok && keloObjectCallSub(root, "CloseOutputFiles") == 1;
}

bool setUp() {
    // The process id keeps simultaneous runs in separate folders. HOME points here before the
    // session starts.
    home = fs::temp_directory_path() / ("analysis-dialog-bench-" + std::to_string(getpid()));
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    objects::registerObjectClasses(automation::typeLibrary());
    shell::registerApplication(automation::typeLibrary());
    testcontrol::registerTestControlClasses(automation::typeLibrary());
    shell::registerExportList(automation::typeLibrary());
    analysis::registerAnalysisClasses(automation::typeLibrary());
    program = new Program;
    Program& p = *program;
    std::string error;
    if (!p.session.Start({}, TZ_STAGE_DIR, (home / "Documents").string(), error))
        return false;
    // The window existed before the session did, so the two are tied together only now, once Start
    // has succeeded.
    p.window.attach(&p.session);
    p.session.SetCallbackWindow(p.window.callbackBoxHandle());
    p.controlHost.ui = &p.ui;
    p.controlHost.mainWindow = &p.window;
    controls::installHost(&p.controlHost);
    dialogs::registerAnalysisDialogs(p.window.mdiArea());
    p.session.RestoreSession("bench");
    p.scriptHost = std::make_unique<shell::ScriptHost>(p.session, p.window);
    const std::string walk = (home / "walk.quf").string();
    if (!writeWalk(walk))
        return false;
    // The dialog gets its input from the selection, whereas the script adds the file itself; both
    // therefore analyse the same walk.
    p.session.app->ChannelsList->AddFile(walk);
    p.session.app->SelectedChannels->Add(
        vb::Variant(vb::ObjectRef(p.session.app->ChannelsList->Item(vb::Variant(int32_t(1))))));
    analysis::OpenAnalysisDialog(*p.session.app->Analyses, "Rainflow");
    // The cast gives null for a dialog of another type, which the return below turns into a failed
    // set-up.
    p.dialog = dynamic_cast<dialogs::anPVMatrix*>(analysis::CurrentAnalysis()->Dialog());
    p.script = (home / "rainflow.bas").string();
    // The stream is a temporary, so the script is flushed and closed at the end of this statement.
    std::ofstream(p.script) << "Sub Main()\n"
                               "    Dim rf As New Rainflow\n"
                               "    rf.Channels.AddFile \""
                            << walk
                            << "\"\n"
                               "    rf.Output = Application.NextAvailableOutputName(\"Script\")\n"
                               "    If Not rf.Run() Then Debug.Print \"the run failed\"\n"
                               "End Sub\n";
    return p.dialog != nullptr;
}

void DialogAnalyze(benchmark::State& state) {
    for (auto _ : state) {
        program->dialog->Analyze->click();
        if (program->dialog->analysis()->Output().empty())
            state.SkipWithError("no result");
    }
}

void ScriptRun(benchmark::State& state) {
    for (auto _ : state)
        if (!program->scriptHost->RunScript(program->script))
            state.SkipWithError("the script failed");
}

// Google Benchmark appends the minimum time to the name, and main looks the results up by that
// full name. Changing MinTime(3) to 5 needs "/min_time:5.000" here.
const std::string kSuffix = "/min_time:3.000";
BENCHMARK(ScriptRun)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(DialogAnalyze)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform in this constructor, so the variable is set first; the 0 there keeps a
    // value the caller has already set.
    QApplication app(argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "could not start the program or write the walk\n");
        return 1;
    }
    // With a script time of 1000 ms, the dialog may take up to 1100 ms.
    const int result = tzbench::runWithRatios(
        argc, argv, {{"DialogAnalyze" + kSuffix, "ScriptRun" + kSuffix, 1.1}});
    // The analyses go while the session is still running, then the script host built on it, then
    // the session itself.
    if (program->session.app && program->session.app->Analyses)
        program->session.app->Analyses->Clear();
    program->scriptHost.reset();
    program->session.Shutdown();
    // The installed host points into program, so it is withdrawn; the folder goes last, after the
    // session that used it has shut down.
    controls::installHost(nullptr);
    fs::remove_all(home);
    return result;
}
