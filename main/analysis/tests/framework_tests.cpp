// The analysis framework in a real session (kernel, Application, workspace):
// keys, defaults, dialogs through a recording dialog kind, analysis files,
// the run flow into OutputFiles, data-mode texts and the script classes run
// by the real script engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

#include "analysis/analysis_collection.h"
#include "analysis/binders.h"
#include "analysis/run_flows.h"
#include "analysis/type_registry.h"
#include "full_disk.h"
#include "kernel_messages.h"
#include "left_beside.h"
#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "script_host_fixture.h"

namespace {

using namespace shell_test;
using analysis::Analysis;
using analysis::AnalysisCollection;
namespace api = objects::modKELOapi;

// A dialog that records what the framework asked of it.
struct RecordingDialog : analysis::AnalysisDialog {
    static inline std::vector<std::string> log;
    Analysis* analysis = nullptr;
    std::string title, key;
    float x = 0, y = 0;
    bool shown = false;
    void Init(Analysis& a) override {
        analysis = &a;
        log.push_back("Init");
    }
    void CloseForm() override {
        log.push_back("CloseForm");
        analysis->KeloObject().Delete();
    }
    void PlotResults(const std::string& file) override { log.push_back("PlotResults " + file); }
    void UpdateSelectedChannels() override { log.push_back("Update"); }
    void setKey(const std::string& k) override { key = k; }
    void show() override { shown = true; }
    void unload() override {
        log.push_back("unload");
        analysis->SaveDialogState(1);
    }
    bool visible() const override { return shown; }
    void setVisible(bool v) override { shown = v; }
    std::string caption() const override { return title; }
    void setCaption(const std::string& c) override { title = c; }
    float left() const override { return x; }
    float top() const override { return y; }
    void move(float l, float t) override {
        x = l;
        y = t;
    }
    void bringToFront() override {}
};

class Framework : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        analysis::registerDialogKind("anPVMatrix",
                                     [] { return std::make_unique<RecordingDialog>(); });
        RecordingDialog::log.clear();
    }
    KeloHandle ws() { return objects::context().workspace; }
    void selectExample() {
        auto& app = *session->app;
        app.ChannelsList->AddFile(exampleFile());
        app.SelectedChannels->Add(
            vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(int32_t(1))))));
    }
    AnalysisCollection& analyses() { return *session->app->Analyses; }
};

TEST_F(Framework, KeysGrowAndAreNeverReused) {
    auto& c = analyses();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(c.Add("Rainflow"));
    EXPECT_EQ(c.Item(vb::Variant(int32_t(3)))->Key(), "Analysis3");
    c.Remove(vb::Variant(std::string("Analysis1")));
    EXPECT_EQ(c.Add("Rainflow")->Key(), "Analysis4");
    EXPECT_EQ(c.Add("Rainflow", vb::Variant(std::string("Mine")))->Key(), "Mine");
    EXPECT_EQ(c.Add("Rainflow")->Key(), "Analysis5");
    EXPECT_THROW(c.Add("Rainflow", vb::Variant(std::string("Mine"))), vb::Error);
    EXPECT_EQ(c.Add("NoSuchType"), nullptr);
    EXPECT_EQ(c.Count(), 5);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
}

TEST_F(Framework, DialogsWorkOnCopiesOfTheDefaultsAndOkReplacesThem) {
    auto& c = analyses();
    EXPECT_EQ(api::GetPropObject(ws(), "RainflowUI", "", -1, 0), 0u);
    analysis::OpenAnalysisDialog(c, "RainflowUI");
    auto first = analysis::CurrentAnalysis();
    ASSERT_TRUE(first);
    const KeloHandle defaults = api::GetPropObject(ws(), "RainflowUI", "", -1, 0);
    ASSERT_NE(defaults, 0u);
    EXPECT_EQ(first->ObjectName, "Rainflow");
    EXPECT_EQ(first->Key(), "Analysis1");
    EXPECT_EQ(first->Caption(), "Rainflow");
    EXPECT_EQ(first->KeloObject().ObjectType(), "Rainflow");

    // Cancel: the defaults stay; OK: the copy becomes the defaults.
    first->KeloObject().setValue("Hysteresis", -1, vb::Variant(7.0));
    c.CloseByKey("Analysis1");
    EXPECT_EQ(vb::CDbl(api::GetPropDouble(defaults, "Hysteresis", "", -1, 0.0)), 0.0);
    c.AddDialog("Rainflow");
    auto second = analysis::CurrentAnalysis();
    second->KeloObject().setValue("Hysteresis", -1, vb::Variant(9.0));
    second->Save("");
    const KeloHandle confirmed = api::GetPropObject(ws(), "RainflowUI", "", -1, 0);
    EXPECT_EQ(vb::CDbl(api::GetPropDouble(confirmed, "Hysteresis", "", -1, 0.0)), 9.0);
    // Closing the dialog after OK deletes its copy but not the defaults it became.
    c.Remove(vb::Variant(second->Key()));
    c.AddDialog("Rainflow");
    EXPECT_EQ(vb::CDbl(analysis::CurrentAnalysis()->KeloObject().value("Hysteresis", -1)), 9.0);
    EXPECT_EQ(analysis::DefaultsName("PVMatrix"), "PeakValleyMatrixUI");
    EXPECT_EQ(analysis::DefaultsName("Tabular"), "Tabular");
}

TEST_F(Framework, TheWorkspaceReopensTheDialogsThatWereOpen) {
    analysis::OpenAnalysisDialog(analyses(), "Rainflow");
    analysis::OpenAnalysisDialog(analyses(), "Statistics"); // no window yet: nothing opens
    ASSERT_EQ(analyses().Count(), 1);
    ASSERT_TRUE(session->SaveSession());
    const KeloHandle defaults = api::GetPropObject(ws(), "RainflowUI", "", -1, 0);
    EXPECT_TRUE(vb::CBool(api::GetPropLong(defaults, "DialogVisible", "", -1, 0)));

    session->state.initialStartup = false;
    session->workspace->LoadWorkspace(session->state.workspaceFile);
    ASSERT_EQ(analyses().Count(), 1);
    auto reopened = analyses().Item(vb::Variant(int32_t(1)));
    EXPECT_EQ(reopened->ObjectName, "Rainflow");
    EXPECT_TRUE(reopened->Visible());

    // A quiet run reopens nothing.
    session->state.command.quietMode = true;
    session->workspace->LoadWorkspace(session->state.workspaceFile);
    EXPECT_EQ(analyses().Count(), 0);
}

TEST_F(Framework, AnalysisFilesRoundTripAndSaveWithoutANameWritesBackWhatWasLoaded) {
    Analysis a;
    ASSERT_TRUE(a.Create("Rainflow"));
    a.KeloObject().setValue("Hysteresis", -1, vb::Variant(3.5));
    const std::string file = (home / "saved.ANA").string();
    a.Save(file);
    a.Save("");
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "Cannot save Rainflow: it has no file name");

    // Loaded, changed and saved without a name: written back to its file.
    Analysis reloaded;
    ASSERT_TRUE(reloaded.Load(file));
    reloaded.KeloObject().setValue("Hysteresis", -1, vb::Variant(4.5));
    const std::size_t shown = ui.shown.size();
    EXPECT_TRUE(reloaded.Save(""));
    EXPECT_EQ(ui.shown.size(), shown) << ui.shown.back().text;
    reloaded.Delete();

    // A script's analysis has no place for its dialog: it opens and closes
    // for editing without a kernel message.
    Analysis loaded;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loaded.LoadWithDialog(file));
    EXPECT_EQ(vb::CDbl(loaded.KeloObject().value("Hysteresis", -1)), 4.5);
    loaded.setKey("Analysis9");
    loaded.ShowDialog(-1);
    EXPECT_EQ(loaded.Caption(), "Rainflow [" + file + "]");
    loaded.CloseDialog();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(RecordingDialog::log, (std::vector<std::string>{"Init", "CloseForm", "unload"}));
    EXPECT_FALSE(Analysis().LoadWithDialog((home / "missing.ANA").string()));
    EXPECT_EQ(ui.shown.back().text, "Cannot load " + (home / "missing.ANA").string());
    a.Delete();
}

// A time-at-level file without dimensions has the program make "MaxHistDims"
// of them as it loads: one counting 2,147,483,647 (849 bytes a colleague can
// send) never finished loading. It is refused before anything is made,
// naming the count; the same file with a count a histogram can have loads.
TEST_F(Framework, AnAnalysisFileCountingMoreDimensionsThanAnyIsNotLoaded) {
    const struct {
        int32_t count;
        bool loads;
    } rows[] = {{2147483647, false}, {8, false}, {-1, false}, {7, true}, {0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        Analysis a;
        ASSERT_TRUE(a.Create("TimeAtLevel"));
        a.KeloObject().Clear("Dimensions");
        a.KeloObject().setValue("MaxHistDims", -1, vb::Variant(row.count));
        const std::string file = (home / "levels.ANA").string();
        a.Save(file);
        a.Delete();

        ::testing::internal::CaptureStdout();
        Analysis loaded;
        EXPECT_EQ(loaded.Load(file), row.loads);
        ::testing::internal::GetCapturedStdout();
        if (row.loads) {
            ASSERT_NE(loaded.HistDimensions(), nullptr);
            EXPECT_EQ(loaded.HistDimensions()->Count(), row.count);
            loaded.Delete();
            continue;
        }
        std::string failure(512, '\0');
        failure.resize(std::size_t(keloLastFailure(failure.data(), int32_t(failure.size()))));
        EXPECT_NE(failure.find("property 'MaxHistDims' holds " + std::to_string(row.count) +
                               ": an analysis has from 0 to 7 dimensions"),
                  std::string::npos)
            << failure;
        ui.shown.clear();
        EXPECT_FALSE(Analysis().LoadWithDialog(file));
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_EQ(ui.shown.back().text, "Cannot load " + file);
    }
}

TEST_F(Framework, AnalyzeWritesTheNextFreeResultAndListsIt) {
    selectExample();
    const fs::path out = session->state.outputFilesDir;
    writeBytes(out / "Rainflow_00000.quf", "x");
    writeBytes(out / "Rainflow_00001.quf", "x");
    Analysis a;
    ASSERT_TRUE(a.Create("Rainflow"));
    const int before = session->app->ChannelsList->Count();
    ASSERT_TRUE(analysis::RunAnalysis(a));
    EXPECT_EQ(a.Output(), (out / "Rainflow_00002.quf").string());
    EXPECT_TRUE(fs::exists(out / "Rainflow_00002.quf"));
    EXPECT_EQ(leftBeside(out), std::vector<std::string>{});
    EXPECT_GT(session->app->ChannelsList->Count(), before);

    api::SetPropBool(ws(), "UseOutputList", "", -1, vb::Variant(true));
    ASSERT_TRUE(analysis::RunAnalysis(a));
    EXPECT_EQ(a.Output(), (out / "Rainflow_00003.quf").string());
    EXPECT_GT(session->app->OutputChannelsList->Count(), 0);

    // A failing run keeps the earlier result whole.
    Analysis bad;
    ASSERT_TRUE(bad.Create("Calculator"));
    bad.KeloObject().setValue("Equation", -1, vb::Variant(std::string("Chan1 +")));
    writeBytes(out / "Calculator_00000.quf", "");
    EXPECT_FALSE(analysis::RunAnalysis(bad));
    EXPECT_FALSE(fs::exists(out / "Calculator_00001.quf"));
    EXPECT_EQ(leftBeside(out), std::vector<std::string>{});
    a.Delete();
    bad.Delete();
}

// A result that cannot be written whole, from a dialog or a script: the run
// fails, an older result of the name stays, nothing joins the channel lists,
// nothing is left beside it, and a full disk is told once, in the window,
// naming the result.
TEST_F(Framework, AResultThatCannotBeWrittenWholeLeavesTheOldOneAndListsNothing) {
    selectExample();
    const fs::path out = session->state.outputFilesDir;
    const fs::path old = out / "kept.quf";
    struct Case {
        const char* what;
        bool script, fullDisk;
    };
    for (const Case c : {Case{"a dialog run on a full disk", false, true},
                         Case{"a script run on a full disk", true, true},
                         Case{"a script run stopped part-way", true, false}}) {
        SCOPED_TRACE(c.what);
        writeBytes(old, "the old result");
        Analysis a;
        ASSERT_TRUE(a.Create("Rainflow"));
        const int before =
            session->app->ChannelsList->Count() + session->app->OutputChannelsList->Count();
        ui.shown.clear();
        bool ran = true;
        {
            KernelMessagesShown shown(*session);
            std::optional<FullDisk> full;
            if (c.fullDisk)
                full.emplace(1024);
            else // the engine's first progress report stops it
                api::SetPropLong(objects::context().root, "WinCancelFlag", "", -1,
                                 vb::Variant(int32_t(1)));
            if (c.script) {
                ASSERT_TRUE(analysis::ImportSelectedChannels(a.KeloObject()));
                a.KeloObject().setValue("Output", -1, vb::Variant(old.string()));
                ran = a.Run();
            } else {
                ran = analysis::RunAnalysis(a);
            }
        }
        const std::string result = a.Output();
        a.Delete();
        EXPECT_FALSE(ran);
        EXPECT_EQ(readBytes(old), "the old result");
        EXPECT_EQ(session->app->ChannelsList->Count() + session->app->OutputChannelsList->Count(),
                  before);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(out))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"kept.quf"});
        if (c.fullDisk) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_NE(ui.shown[0].text.find("disk is full"), std::string::npos) << ui.shown[0].text;
            EXPECT_EQ(ui.shown[0].text.find(".writing-"), std::string::npos) << ui.shown[0].text;
            // The result the user knows, not the file the run wrote meanwhile.
            EXPECT_EQ(ui.shown[0].text.find(".running"), std::string::npos) << ui.shown[0].text;
            EXPECT_NE(ui.shown[0].text.find(result), std::string::npos) << ui.shown[0].text;
        }
    }
}

// What happened to the names of a folder while it was watched: one line per
// event, "deleted", "moved away" or "moved in", then the name.
class FolderWatch {
  public:
    explicit FolderWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FolderWatch() { ::close(fd_); }
    std::vector<std::string> events() {
        std::vector<std::string> seen;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n = 0;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                const char* what = e->mask & IN_DELETE       ? "deleted "
                                   : e->mask & IN_MOVED_FROM ? "moved away "
                                                             : "moved in ";
                seen.push_back(what + std::string(e->len ? e->name : ""));
                at += sizeof(inotify_event) + e->len;
            }
        return seen;
    }

  private:
    int fd_;
};

// A run over an older result of the same name, from a dialog or a script:
// the new result is renamed over the old one, which is never deleted first,
// so a program killed at any step leaves one of the two under the name.
TEST_F(Framework, ANewResultReplacesTheOldOneWithoutItsNameEverMissing) {
    selectExample();
    api::SetPropBool(ws(), "AutomaticOutputNames", "", -1, vb::Variant(false));
    const fs::path result = home / "cycles.quf";
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "a script run" : "a dialog run");
        writeBytes(result, "the old result");
        Analysis a;
        ASSERT_TRUE(a.Create("Rainflow"));
        FolderWatch watch(home);
        bool ran = false;
        if (script) {
            ASSERT_TRUE(analysis::ImportSelectedChannels(a.KeloObject()));
            a.KeloObject().setValue("Output", -1, vb::Variant(result.string()));
            ran = a.Run();
        } else {
            ui.saveAnswers.push_back({result.string()});
            ui.answers.push_back(shell::Answer::Yes); // replace the older result
            ran = analysis::RunAnalysis(a);
        }
        a.Delete();
        ASSERT_TRUE(ran);
        const std::vector<std::string> seen = watch.events();
        for (const std::string& event : seen)
            EXPECT_TRUE(event.find(" cycles.quf") == std::string::npos ||
                        event == "moved in cycles.quf")
                << event;
        EXPECT_NE(std::find(seen.begin(), seen.end(), "moved in cycles.quf"), seen.end());
        EXPECT_NE(readBytes(result), "the old result");
        EXPECT_EQ(leftBeside(home), std::vector<std::string>{});
        session->app->ChannelsList->Clear();
        selectExample();
    }
}

// A result in a format that writes a file beside it, named from its name
// (MDAS's ID file): the two are put in place together, under the result's
// name, nothing else is left, and the result reads back; a second run
// replaces both.
TEST_F(Framework, AResultsCompanionFileIsPutInPlaceWithIt) {
    selectExample();
    const fs::path folder = home / "mdas";
    fs::create_directory(folder);
    const fs::path result = folder / "RUN1.TH";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Analysis a;
        ASSERT_TRUE(a.Create("Filter"));
        ASSERT_TRUE(analysis::ImportSelectedChannels(a.KeloObject()));
        a.KeloObject().setValue("Output", -1, vb::Variant(result.string()));
        const bool ran = a.Run();
        a.Delete();
        ASSERT_TRUE(ran);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"RUN1.ID", "RUN1.TH"}));
        objects::ChannelsCollection back;
        back.Init();
        ASSERT_TRUE(back.AddFile(result.string()));
        EXPECT_EQ(back.Count(), 1);
    }
}

TEST_F(Framework, WithoutAutomaticNamesTheResultGoesWhereTheSaveDialogSays) {
    selectExample();
    api::SetPropBool(ws(), "AutomaticOutputNames", "", -1, vb::Variant(false));
    session->state.saveChannelsDir = home.string();
    Analysis a;
    ASSERT_TRUE(a.Create("Rainflow"));
    // Cancelled: nothing runs.
    EXPECT_FALSE(analysis::RunAnalysis(a));
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    const shell::FileDialogRequest& asked = ui.saveRequests[0];
    EXPECT_EQ(asked.DialogTitle, "Save Analysis Result");
    EXPECT_EQ(asked.Filters, std::vector<std::string>{"Kavro Information File (*.QUF)|*.QUF"});
    EXPECT_EQ(asked.InitDir, home.string());
    // The program asks before it replaces a file, once it knows the name is
    // not the file of the analysis's own channels.
    EXPECT_FALSE(asked.OverwritePrompt);

    const fs::path chosen = home / "results" / "cycles.quf";
    fs::create_directories(chosen.parent_path());
    ui.saveAnswers.push_back({chosen.string()});
    const int before = session->app->ChannelsList->Count();
    ASSERT_TRUE(analysis::RunAnalysis(a));
    EXPECT_EQ(a.Output(), chosen.string());
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_GT(session->app->ChannelsList->Count(), before);
    EXPECT_FALSE(fs::exists(fs::path(session->state.outputFilesDir) / "Rainflow_00000.quf"));
    // The next dialog opens where this one ended.
    EXPECT_EQ(session->state.saveChannelsDir, chosen.parent_path().string());

    // Run again into that name: asked, and No keeps the result.
    const std::string first = readBytes(chosen);
    ui.shown.clear();
    ui.saveAnswers.push_back({chosen.string()});
    ui.answers.push_back(shell::Answer::No);
    EXPECT_FALSE(analysis::RunAnalysis(a));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, chosen.string() + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(readBytes(chosen), first);
    a.Delete();
}

TEST_F(Framework, NothingSelectedRunsNothing) {
    Analysis a;
    ASSERT_TRUE(a.Create("Statistics"));
    EXPECT_FALSE(analysis::RunAnalysis(a));
    EXPECT_EQ(ui.shown.back().text, "You need some channels");
    a.Delete();
}

TEST_F(Framework, DataModeTextsAreWrittenPerType) {
    Analysis a;
    ASSERT_TRUE(a.Create("BurstHistory"));
    a.ObjectName = "BurstHistory";
    const std::string file = (home / "burst.yol").string();
    ASSERT_TRUE(analysis::WriteDataModeText(a, analysis::DataModeTarget::Yol, file));
    const std::string text = readBytes(file);
    EXPECT_EQ(text.rfind("[DataItem]\r\nPrefix=BRSHIS\r\nNodeName=", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nID=new_BRSHIS\r\nInputChs =1\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 14), "ObjectID=0\r\n\r\n");

    Analysis fft;
    ASSERT_TRUE(fft.Create("AutoPower"));
    EXPECT_FALSE(analysis::WriteDataModeText(fft, analysis::DataModeTarget::Yol,
                                             (home / "none.yol").string()));
    EXPECT_FALSE(fs::exists(home / "none.yol"));
    a.Delete();
    fft.Delete();
}

TEST(RunSuffix, IsCutBeforeTheFirstMark) {
    EXPECT_EQ(analysis::StripRunSuffix("Strain.RN_2.RN_3"), "Strain");
    EXPECT_EQ(analysis::StripRunSuffix("StrainRN_2"), "StrainRN_2");
    EXPECT_EQ(analysis::StripRunSuffix("Strain"), "Strain");
}

TEST_F(Framework, ScriptRoundTripsEveryPropertyAndRunsAnalysesQuietly) {
    ::testing::internal::CaptureStdout();
    const bool ran =
        scriptHost->RunScript(std::string(ANALYSIS_TEST_SCRIPTS) + "/script_classes.bas");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(scriptHost->lastRunFailed()) << out;
    EXPECT_NE(out.find("failures: 0"), std::string::npos) << out;
    EXPECT_NE(out.find("Statistics of "), std::string::npos) << out;
    EXPECT_NE(out.find("Twice = Chan1 * 2"), std::string::npos) << out;
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

// The values a script gives the classes and Analysis.value. A number outside
// the property's own limits is stored as given: it reads back, is saved and
// loads again, and only Run refuses it, saying which property and what it
// takes, until it is given a value it takes. An enum value past its choices
// stores no choice (-1). A value of a kind that does not convert is refused
// at the assignment: a class member raises Type mismatch, Analysis.value
// stores nothing and stops the run as the others do.
TEST_F(Framework, TheValuesAScriptGivesAreStoredAndOnlyTheRunRefusesThem) {
    struct Row {
        const char* type;
        const char* assign;
        const char* key;   // the Kelo property, read from the saved file
        const char* reads; // the member (or value) read back
        const char* loads; // the key in the saved file
        int32_t error;     // of the assignment
        const char* said;  // by the first Run; "" when it runs
        const char* fix;
    } rows[] = {
        {"Filter", "obj.Order = 5000", "Order", "5000", "5000", 0,
         "Filter.Run did not start: Order takes a whole number from 1 to 1000, not 5000.",
         "obj.Order = 6"},
        {"Filter", "obj.Cutoff1 = 1.5", "Cutoff1", "1.5", "1.5", 0,
         "Filter.Run did not start: Cutoff1 takes a number from 0 to 1, not 1.5.",
         "obj.Cutoff1 = 0.2"},
        {"Filter", "obj.Order = 0", "Order", "0", "0", 0,
         "Filter.Run did not start: Order takes a whole number from 1 to 1000, not 0.",
         "obj.Order = 6"},
        // Past the help text's range for FIR, within what the object takes.
        {"Filter", "obj.Order = 500", "Order", "500", "500", 0, "", ""},
        {"AutoPower", "obj.Overlap = 100", "Overlap", "100", "100", 0,
         "AutoPower.Run did not start: Overlap takes a whole number from 0 to 99, not 100.",
         "obj.Overlap = 75"},
        {"FRF", "obj.Blocksize = 0", "Blocksize", "0", "0", 0,
         "FRF.Run did not start: Blocksize takes a whole number from 1 up, not 0.",
         "obj.Blocksize = 256"},
        {"Resample", "obj.SampleRate = -100", "SampleRate", "-100", "-100", 0,
         "Resample.Run did not start: SampleRate takes a number above 0, not -100.",
         "obj.SampleRate = 100"},
        {"AutoPower", "obj.Window = 4", "Window", "-1", "", 0,
         "AutoPower.Run did not start: Window takes 0 to 3 (Uniform, Hanning, Hamming or "
         "FlatTop): 4 is not taken, it holds no choice.",
         "obj.Window = wndHamming"},
        {"Filter", "obj.Order = \"many\"", "Order", "4", "4", 13, "", ""},
        {"Analysis Filter", "obj.value(\"Cutoff1\") = 7", "Cutoff1", "7", "7", 0,
         "Analysis.Run did not start: Cutoff1 takes a number from 0 to 1, not 7.",
         "obj.value(\"Cutoff1\") = 0.3"},
        {"Analysis Filter", "obj.value(\"Order\") = \"many\"", "Order", "4", "4", 0,
         "Analysis.Run did not start: Order takes a whole number from 1 to 1000: many is not "
         "taken, it stays 4.",
         "obj.value(\"Order\") = 8"},
        {"Analysis AutoPower", "obj.value(\"Window\") = \"Blackman\"", "Window", "Hanning",
         "Hanning", 0,
         "Analysis.Run did not start: Window takes one of \"Uniform\", \"Hanning\", "
         "\"Hamming\" or \"FlatTop\": Blackman is not taken, it stays Hanning.",
         "obj.value(\"Window\") = \"FlatTop\""},
    };
    for (const Row& row : rows) {
        const std::string type = row.type;
        SCOPED_TRACE(type + ": " + row.assign);
        const bool analysis = type.rfind("Analysis ", 0) == 0;
        const std::string read = analysis ? "obj.value(\"" + std::string(row.key) + "\")"
                                          : "obj." + std::string(row.key);
        const std::string saved = (home / (type.substr(analysis ? 9 : 0) + ".ANA")).string();
        const std::string make =
            analysis
                ? "    Dim obj As New Analysis\r\n    obj.Create \"" + type.substr(9) +
                      "\"\r\n    obj.value(\"Output\") = Application.NextAvailableOutputName("
                      "\"Values\")\r\n"
                : "    Dim obj As New " + type +
                      "\r\n    obj.Output = Application.NextAvailableOutputName(\"Values\")\r\n";
        const std::string code =
            "Sub Main()\r\n" + make + "    obj.Channels.AddFile \"" + exampleFile() +
            "\"\r\n    On Error Resume Next\r\n    " + row.assign +
            "\r\n    Debug.Print \"error \" & Err.Number\r\n    On Error GoTo 0\r\n"
            "    Debug.Print \"reads \" & " +
            read + "\r\n    obj.Save \"" + saved +
            "\"\r\n    Dim back As New Analysis\r\n    back.Load \"" + saved +
            "\"\r\n    Debug.Print \"loads \" & back.value(\"" + row.key +
            "\")\r\n    Debug.Print \"runs \" & obj.Run()\r\n    " + row.fix +
            "\r\n    Debug.Print \"then runs \" & obj.Run()\r\nEnd Sub\r\n";
        ui.shown.clear();
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(scriptHost->RunScript(script("values.bas", code).string()));
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(scriptHost->lastRunFailed()) << out;
        const bool refused = *row.said != 0;
        for (const std::string& line :
             {"error " + std::to_string(row.error), std::string("reads ") + row.reads,
              std::string("loads ") + row.loads, std::string(refused ? "runs False" : "runs True"),
              std::string("then runs True")})
            EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << " in\n" << out;
        std::vector<std::string> said;
        for (const shell::ShownMessage& m : ui.shown)
            said.push_back(m.text);
        EXPECT_EQ(said, refused ? std::vector<std::string>{row.said} : std::vector<std::string>{});
    }
}

// A histogram dimension's bin count outside 1 to 256 is stored as given, by
// a class member or by the dimension's own value, and is saved so; every run
// that would hand it to an engine refuses it with a message, until it is given
// one it takes: the class's Run before it starts (a box), the kernel's run of
// the same object held through Analysis, and of the analysis loaded from its
// file (the kernel's message, which the program's callback window shows).
TEST_F(Framework, ABinCountOutOfRangeIsStoredAndEveryRunRefusesIt) {
    const std::string takes = "takes a whole number from 1 to 256";
    const auto kernel = [&](const char* type, const char* bins) {
        return std::string(type) + " gave no result: NumBins of dimension 1 is " + bins + "; it " +
               takes + ".";
    };
    struct Row {
        const char* make; // the object, as the script makes it
        const char* assign;
        const char* reads;
        const char* value;
        std::string shown; // by the object's Run; "" when the kernel says it
        std::string told;  // by the kernel, of the loaded analysis (and the object)
        const char* fix;
    } rows[] = {
        {"    Dim obj As New Rainflow\r\n", "obj.NumBins = 300", "obj.NumBins", "300",
         "Rainflow.Run did not start: NumBins " + takes + ", not 300.", kernel("Rainflow", "300"),
         "obj.NumBins = 64"},
        {"    Dim obj As New PeakValleyMatrix\r\n", "obj.NumBins = 0", "obj.NumBins", "0",
         "PeakValleyMatrix.Run did not start: NumBins " + takes + ", not 0.",
         kernel("PeakValleyMatrix", "0"), "obj.NumBins = 1"},
        {"    Dim obj As New TimeAtLevel\r\n", "obj.NumBins(1) = 300", "obj.NumBins(1)", "300",
         "TimeAtLevel.Run did not start: NumBins " + takes + ", not 300.",
         kernel("TimeAtLevel", "300"), "obj.NumBins(1) = 256"},
        // The dimension's own value, which the analysis does not watch.
        {"    Dim obj As New Analysis\r\n    obj.Create \"Rainflow\"\r\n",
         "obj.HistDimensions.Item(1).value(\"NumBins\") = -4",
         "obj.HistDimensions.Item(1).value(\"NumBins\")", "-4", "", kernel("Rainflow", "-4"),
         "obj.HistDimensions.Item(1).value(\"NumBins\") = 10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.assign);
        const std::string saved = (home / "Bins.ANA").string();
        const std::string code =
            std::string("Sub Main()\r\n") + row.make + "    obj." +
            (std::string(row.make).find("Analysis") != std::string::npos ? "value(\"Output\")"
                                                                         : "Output") +
            " = Application.NextAvailableOutputName(\"Bins\")\r\n    obj.Channels.AddFile \"" +
            exampleFile() + "\"\r\n    " + row.assign + "\r\n    Debug.Print \"reads \" & " +
            row.reads + "\r\n    obj.Save \"" + saved +
            "\"\r\n    Debug.Print \"runs \" & obj.Run()\r\n    Dim back As New Analysis\r\n"
            "    back.Load \"" +
            saved + "\"\r\n    Debug.Print \"loaded runs \" & back.Run()\r\n    " + row.fix +
            "\r\n    Debug.Print \"then runs \" & obj.Run()\r\nEnd Sub\r\n";
        ui.shown.clear();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(scriptHost->RunScript(script("bins.bas", code).string()));
        const std::string told = ::testing::internal::GetCapturedStderr();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(scriptHost->lastRunFailed()) << out;
        for (const std::string& line :
             {std::string("reads ") + row.value, std::string("runs False"),
              std::string("loaded runs False"), std::string("then runs True")})
            EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << " in\n" << out;
        std::vector<std::string> shown;
        for (const shell::ShownMessage& m : ui.shown)
            shown.push_back(m.text);
        EXPECT_EQ(shown, row.shown.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{row.shown});
        // The loaded analysis's run, and the object's own when no box said it.
        const auto at = told.find("Message=" + row.told);
        ASSERT_NE(at, std::string::npos) << told;
        EXPECT_EQ(told.find("Message=" + row.told, at + 1) != std::string::npos, row.shown.empty())
            << told;
    }
}

// A file an analysis's own input list cannot read is told as the channel
// list tells it, and adds nothing; the list then takes a readable file.
TEST_F(Framework, AFileAnAnalysisCannotReadIsToldWithTheReason) {
    const fs::path missing = home / "missing.quf";
    KernelMessagesShown shown(*session);
    const struct {
        const char* what;
        const char* make; // the object, as the script makes it
    } rows[] = {
        {"Rainflow", "    Dim obj As New Rainflow\r\n"},
        {"Analysis", "    Dim obj As New Analysis\r\n    obj.Create \"Statistics\"\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string code = std::string("Sub Main()\r\n") + row.make +
                                 "    obj.Channels.AddFile \"" + missing.string() +
                                 "\"\r\n    Debug.Print \"after missing \" & obj.Channels.Count\r\n"
                                 "    obj.Channels.AddFile \"" +
                                 exampleFile() +
                                 "\"\r\n    Debug.Print \"after example \" & "
                                 "(obj.Channels.Count > 0)\r\nEnd Sub\r\n";
        ui.shown.clear();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(scriptHost->RunScript(script("inputs.bas", code).string()));
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(scriptHost->lastRunFailed()) << out;
        EXPECT_EQ(out, "after missing 0\nafter example True\n");
        EXPECT_EQ(err.find("Can't locate"), std::string::npos) << err;
        std::vector<std::string> said;
        for (const shell::ShownMessage& m : ui.shown)
            said.push_back(m.text);
        EXPECT_EQ(said, std::vector<std::string>{"Cannot open the data file '" + missing.string() +
                                                 "': the file does not exist."});
    }
}

// A script's Save that writes no file goes on (the classes raise nothing)
// but tells the user in one box which file and why; an old file stays, and
// the run counts as failed, as any run that left a file unwritten.
TEST_F(Framework, AScriptsSaveThatWritesNoFileSaysWhichAndWhy) {
    const fs::path missing = home / "no such folder" / "saved.ana";
    const fs::path overlong = home / (std::string(300, 'n') + ".ana");
    const fs::path full = home / "full.ana";
    const std::string folderGone =
        "the folder '" + missing.parent_path().string() + "' does not exist.";
    struct Row {
        const char* what;
        const char* make; // the object, as the script makes it
        const char* told; // the start of what the box says
    } rows[] = {
        {"Rainflow", "    Dim obj As New Rainflow\r\n", "The Rainflow analysis was not saved to "},
        {"Analysis", "    Dim obj As New Analysis\r\n    obj.Create \"Rainflow\"\r\n",
         "The Rainflow analysis was not saved to "},
        {"MaterialsList", "    Dim obj As New MaterialsList\r\n",
         "The MaterialsList analysis was not saved to "},
        {"Material", "    Dim obj As New Material\r\n", "The material was not saved to "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeBytes(full, "the old file");
        ui.shown.clear();
        // The full disk in a run of its own: the limit holds for the
        // captured console too, which the other saves' lines would fill.
        for (const std::vector<fs::path>& saves :
             {std::vector<fs::path>{missing, overlong}, std::vector<fs::path>{full}}) {
            std::string code = std::string("Sub Main()\r\n") + row.make;
            for (const fs::path& file : saves)
                code += "    obj.Save \"" + file.string() + "\"\r\n";
            code += "    Debug.Print \"went on\"\r\nEnd Sub\r\n";
            const fs::path file = script("save.bas", code);
            ::testing::internal::CaptureStdout();
            {
                FullDisk disk(saves.back() == full ? 256 : RLIM_INFINITY);
                EXPECT_TRUE(scriptHost->RunScript(file.string()));
            }
            const std::string out = ::testing::internal::GetCapturedStdout();
            EXPECT_TRUE(scriptHost->lastRunFailed()) << out;
            EXPECT_NE(out.find("went on"), std::string::npos) << out;
            EXPECT_EQ(out.find("/."), std::string::npos) << "names a hidden file: " << out;
        }
        ASSERT_EQ(ui.shown.size(), 3u);
        EXPECT_EQ(ui.shown[0].text, row.told + missing.string() + ": " + folderGone);
        EXPECT_EQ(ui.shown[1].text, row.told + overlong.string() + ": the name is too long.");
        EXPECT_EQ(ui.shown[2].text.rfind(row.told + full.string() + ": the disk is full", 0), 0u)
            << ui.shown[2].text;
        EXPECT_EQ(readBytes(full), "the old file");
        EXPECT_FALSE(fs::exists(missing.parent_path()));
    }
}

} // namespace
