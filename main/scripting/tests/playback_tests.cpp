// Document playback in a real session: each document type played through
// the real script engine, analysis engine, plot collection and workspace;
// the channel modes; the post-run and view variants; refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis_collection.h"
#include "scripting_fixture.h"

namespace {

using namespace scripting_test;
namespace playback = scripting::modPlayback;
namespace api = objects::modKELOapi;

// A dot in a folder name does not count, so "/x.y/noext" has no type, and neither has a name that
// ends in its dot. Of several dots in the name the last decides: "run.2026.12.bas" is BAS. The
// answer is in capitals whatever the path's case.
TEST(DocumentType, IsTheTextAfterTheLastDotOfTheName) {
    struct Case {
        const char* path;
        const char* type;
    } cases[] = {
        {"/a/run.bas", "BAS"},   {"/a/Run.Ana", "ANA"}, {"/x.y/plot.PLT", "PLT"},
        {"/a/setup.wrk", "WRK"}, {"/a/a.b.bas", "BAS"}, {"/a/run.2026.12.bas", "BAS"},
        {"/x.y/noext", ""},      {"list.chl", "CHL"},   {"/a/trailing.", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playback::DocumentType(c.path), c.type) << c.path;
}

// The suffix goes from both sides before the comparison, so channels of runs 1 and 3 match. What
// is left must agree as a whole: "Load" is not taken as the start of "Loads".
TEST(ChannelNames, MatchWithoutRunSuffixOrCase) {
    EXPECT_TRUE(playback::ChannelNamesMatch("Load.RN_1", "load"));
    EXPECT_TRUE(playback::ChannelNamesMatch("Speed.RN_1", "SPEED.RN_3"));
    EXPECT_FALSE(playback::ChannelNamesMatch("Load", "Loads"));
}

TEST_F(ScriptingTest, AScriptPlaysWhateverTheModeAndMissingFilesPlayNothing) {
    const std::string script = loggingScript("played");
    session->app->ClearParams();
    // The parameter is set before the play and must come back in the script's log line, which
    // shows that playing a script by hand leaves the parameters alone.
    session->app->AddParam("kept");
    EXPECT_TRUE(playback::PlayDocument(script, 7));
    EXPECT_EQ(played(), (std::vector<std::string>{"played|kept"}));

    const fs::path text = home / "notes.txt";
    writeBytes(text, "x");
    // Four ways to have nothing to play: an empty path, a missing script, a file that exists but
    // has another type, and a name without a type. Each answers False without a message box.
    for (const std::string& path :
         {std::string(), (home / "gone.bas").string(), text.string(), (home / "noext").string()})
        EXPECT_FALSE(playback::PlayDocument(path, 0)) << path;
    EXPECT_TRUE(ui.shown.empty()) << lastMessage();
}

TEST_F(ScriptingTest, AnAnalysisRunsAgainIntoTheNextResultFileWithItsChannelsListed) {
    selectExample();
    const std::string file = savedAnalysis("rainflow.ana");
    // With nothing selected, mode 0 can only run on the channels stored in the analysis file.
    session->app->SelectedChannels->Clear();
    const fs::path out = session->state.outputFilesDir;
    const int32_t listed = session->app->ChannelsList->Count();

    EXPECT_TRUE(playback::PlayDocument(file, 0));
    EXPECT_TRUE(fs::exists(out / "Rainflow_00000.quf"));
    EXPECT_GT(session->app->ChannelsList->Count(), listed);
    EXPECT_EQ(display.calls.front(), "open");
    EXPECT_FALSE(display.visible);

    // Modes 1 and 2 need a selection; without one nothing runs.
    for (int16_t mode : {1, 2}) {
        ui.shown.clear();
        EXPECT_FALSE(playback::PlayDocument(file, mode));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "No channels selected!");
    }
    // Mode 3 is refused as well while the selection is empty. The check below covers all three
    // refused modes: none may have written the next numbered result, which the mode 2 run at the
    // end then creates.
    EXPECT_FALSE(playback::PlayDocument(file, 3));
    EXPECT_FALSE(fs::exists(out / "Rainflow_00001.quf"));

    // With a selection, mode 2 runs on it.
    selectExample(2);
    EXPECT_TRUE(playback::PlayDocument(file, 2));
    EXPECT_TRUE(fs::exists(out / "Rainflow_00001.quf"));
}

TEST_F(ScriptingTest, SelectedChannelsReplaceTheStoredOnesAsCopiesInSelectionOrder) {
    selectExample(3);
    auto& selected = *session->app->SelectedChannels;
    objects::ChannelsCollection target;
    target.Init();
    // The target starts with one channel of its own, so a count of 3 after the call, not 4, shows
    // that the selection replaced it and was not appended.
    target.Add(
        vb::Variant(vb::ObjectRef(session->app->ChannelsList->Item(vb::Variant(int32_t(4))))));
    ASSERT_TRUE(playback::UseSelectedChannels(target));
    ASSERT_EQ(target.Count(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        auto copy = target.Item(vb::Variant(i));
        auto original = selected.Item(vb::Variant(i));
        EXPECT_EQ(copy->text("ChanName"), original->text("ChanName"));
        // Equal names with different handles: the target holds copies, not the selected channels
        // themselves.
        EXPECT_NE(copy->Handle(), original->Handle());
    }
    selected.Clear();
    EXPECT_FALSE(playback::UseSelectedChannels(target));
    EXPECT_EQ(target.Count(), 3); // untouched
    target.Delete();
}

// The first selected channel only supplies the run; the stored channels supply the names and their
// order. With Speed and Load stored from run 1 and row 4 (SPEED.RN_2) selected, the result is
// SPEED.RN_2, then Load.RN_2.
TEST_F(ScriptingTest, NamesAreMatchedInTheRunOfTheFirstSelectedChannel) {
    // Three runs of the same gauges in one keyword-header text file, in run order.
    const std::string path = (home / "runs.txt").string();
    const char* names[] = {"Load.RN_1",  "Speed.RN_1", "Load.RN_2",
                           "SPEED.RN_2", "Load.RN_3",  "Speed.RN_3"};
    std::string text = "DM_TestTitle=\r\nDM_Operator=\r\nDM_NumLogChans=6\r\n"
                       "DM_NumDataModes=1\r\n";
    // Two channels to a run: i / 2 + 1 gives run 1 for i = 0 and 1, run 2 for 2 and 3, run 3 for 4
    // and 5.
    for (int i = 0; i < 6; ++i)
        text += "\r\nDM_LogicalChan=" + std::to_string(i + 1) + "\r\nDM_ChanName=" + names[i] +
                "\r\nDM_ChanType=SEQUENTIAL\r\nDM_NumberType=FLOAT_32BIT\r\nDM_NumPoints=2\r\n"
                "DM_NumDims=2\r\nDM_DataMode=1\r\nDM_DataModeType=TIMHIS\r\n"
                "DM_SampleRate=1.0\r\nDM_TimeBase=0.0\r\nDM_RunNum=" +
                std::to_string(i / 2 + 1) + "\r\n";
    // Two rows of six columns, to agree with the two points and six channels the header announces.
    text += "\r\nDM_Start=\r\n1\t2\t3\t4\t5\t6\r\n1\t2\t3\t4\t5\t6\r\n";
    writeBytes(path, text);
    auto& app = *session->app;
    app.ChannelsList->AddFile(path);
    ASSERT_EQ(app.ChannelsList->Count(), 6);
    // The mapping below is only a fair test if the reader took the run numbers from the file, so
    // the last channel's is checked first.
    ASSERT_EQ(vb::CLng(app.ChannelsList->Item(vb::Variant(int32_t(6)))->property("RunNum")), 3);

    // Stored: speed, then load, then a gauge no run has.
    objects::ChannelsCollection stored;
    stored.Init();
    for (int32_t row : {2, 1})
        stored.Add(vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(row)))));
    app.SelectedChannels->Add(
        vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(int32_t(4))))));
    ASSERT_TRUE(playback::MapChannelsByName(stored));
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored.Item(vb::Variant(int32_t(1)))->text("ChanName"), "SPEED.RN_2");
    EXPECT_EQ(stored.Item(vb::Variant(int32_t(2)))->text("ChanName"), "Load.RN_2");

    // The last run: the search goes to the file's last channel.
    app.SelectedChannels->Clear();
    // Row 5 is Load.RN_3. The stored collection now holds the run 2 channels from the call before,
    // so this also maps a result that was itself mapped, and the order Speed, Load must survive.
    app.SelectedChannels->Add(
        vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(int32_t(5))))));
    ASSERT_TRUE(playback::MapChannelsByName(stored));
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored.Item(vb::Variant(int32_t(1)))->text("ChanName"), "Speed.RN_3");
    EXPECT_EQ(stored.Item(vb::Variant(int32_t(2)))->text("ChanName"), "Load.RN_3");
    stored.Delete();
}

TEST_F(ScriptingTest, APlotOpensAgainWithItsOwnOrTheSelectedChannels) {
    // Two channels are selected but the plot gets one, so the channel count of a reopened plot
    // tells which set it used: 1 for its own, 2 for the selection.
    selectExample(2);
    auto& plots = *session->app->Plots;
    auto plot = plots.Add(plots::plotOverPlot);
    ASSERT_TRUE(plot);
    plot->Channels()->Add(
        vb::Variant(vb::ObjectRef(session->app->ChannelsList->Item(vb::Variant(int32_t(3))))));
    const std::string file = (home / "saved.plt").string();
    plot->Save(file);
    plots.Clear();

    EXPECT_TRUE(playback::PlayDocument(file, 0));
    ASSERT_EQ(plots.Count(), 1);
    auto reopened = plots.Item(vb::Variant(int32_t(1)));
    ASSERT_EQ(reopened->Channels()->Count(), 1);
    EXPECT_EQ(reopened->Channels()->Item(vb::Variant(int32_t(1)))->text("ChanName"),
              session->app->ChannelsList->Item(vb::Variant(int32_t(3)))->text("ChanName"));

    // Playing the same file again adds a second plot beside the first; it does not replace it.
    EXPECT_TRUE(playback::PlayDocument(file, 2));
    ASSERT_EQ(plots.Count(), 2);
    EXPECT_EQ(plots.Item(vb::Variant(int32_t(2)))->Channels()->Count(), 2);
    session->app->SelectedChannels->Clear();
    EXPECT_FALSE(playback::PlayDocument(file, 1));
    EXPECT_EQ(plots.Count(), 2);
    EXPECT_EQ(lastMessage(), "No channels selected!");
}

TEST_F(ScriptingTest, AWorkspacePlaysByReplacingTheRunningOne) {
    const KeloHandle ws = objects::context().workspace;
    api::SetPropLong(ws, "MaxSubPlots", "", -1, vb::Variant(int32_t(7)));
    const std::string file = (home / "seven.WRK").string();
    ASSERT_TRUE(session->workspace->SaveWorkspace(file));
    // The value is changed after the save, so the 7 read at the end can only come from the file.
    // The workspace handle is fetched afresh each time because playing a workspace replaces the
    // running one, and the handle taken at the top may then be stale.
    api::SetPropLong(objects::context().workspace, "MaxSubPlots", "", -1, vb::Variant(int32_t(2)));
    EXPECT_TRUE(playback::PlayDocument(file, 0));
    EXPECT_EQ(vb::CLng(api::GetPropLong(objects::context().workspace, "MaxSubPlots", "", -1, 0)),
              7);
}

TEST_F(ScriptingTest, PostRunDocumentsGetPostRunOrTheTaskChannels) {
    const std::string script = loggingScript("post");
    objects::ChannelsCollection none;
    none.Init();
    EXPECT_TRUE(playback::PlayPostRunDocument(script, none));
    EXPECT_EQ(played(), (std::vector<std::string>{"post|POSTRUN"}));
    EXPECT_EQ(session->app->NumParams(), 1);

    selectExample();
    const std::string file = savedAnalysis("post.ana");
    // The example channels are selected at this point, yet the run is refused: a post-run analysis
    // takes the task's channels, here an empty collection, and does not fall back on the
    // selection.
    EXPECT_FALSE(playback::PlayPostRunDocument(file, none));
    EXPECT_FALSE(fs::exists(fs::path(session->state.outputFilesDir) / "Rainflow_00000.quf"));
    none.Delete();
}

// A post-run document plays unattended as the user: a class module it
// brings in ('#Uses) is held to the document's own rule, and a refused one
// is named. The same document played by hand loads the module.
TEST_F(ScriptingTest, APostRunDocumentLoadsOnlyModulesNoOtherAccountCanChange) {
    // The module logs through the document's own log line.
    auto module = [&](const std::string& name) {
        const fs::path file = home / (name + ".cls");
        writeBytes(file, "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\n"
                         "Attribute VB_Name = \"Logger\"\r\n"
                         "Public Sub Say(ByVal text As String)\r\n"
                         "    Open \"" +
                             log().string() +
                             "\" For Append As #1\r\n"
                             "    Print #1, \"" +
                             name +
                             " \" & text\r\n"
                             "    Close #1\r\n"
                             "End Sub\r\n");
        ::chmod(file.c_str(), 0644);
        return file.string();
    };
    // The module is named without a folder, and is found because the document is written into the
    // same folder.
    auto document = [&](const std::string& name, const std::string& uses) {
        const fs::path file = home / (name + ".bas");
        writeBytes(file, "'#Uses \"" + uses +
                             "\"\r\nSub Main()\r\n    Dim l As New Logger\r\n"
                             "    l.Say \"" +
                             name + "\"\r\nEnd Sub\r\n");
        return file.string();
    };
    ::chmod(home.c_str(), 0755);
    objects::ChannelsCollection none;
    none.Init();
    const std::string own = module("own");
    EXPECT_TRUE(playback::PlayPostRunDocument(document("mine", "own.cls"), none)) << lastMessage();
    EXPECT_EQ(played(), (std::vector<std::string>{"own mine"}));

    const std::string loose = module("loose");
    ::chmod(loose.c_str(), 0666);
    struct Case {
        std::string module, why;
    } cases[] = {
        {loose, "other users can change the file '" + loose + "' (mode 0666)"},
    };
    // The rows go into a vector because the next two depend on the machine the test runs on.
    std::vector<Case> rows(std::begin(cases), std::end(cases));
    // A module shared by an access list with another account.
    const std::string shared = module("shared");
    // The row is added only if setfacl succeeds. Where the tool is absent or the file system keeps
    // no access lists, the case is left out and the test goes on.
    if (::system(("setfacl -m u:nobody:rw '" + shared + "' 2>/dev/null").c_str()) == 0)
        rows.push_back({shared, "user nobody can change the file '" + shared +
                                    "' (access list entry user:nobody:rw-)"});
    // Giving a file to another user takes root, so this row exists only when the tests run as
    // root.
    if (::geteuid() == 0) {
        const std::string theirs = module("theirs");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        rows.push_back(
            {theirs, "the file '" + theirs + "' belongs to another user (user id 65534)"});
    }
    for (const Case& row : rows) {
        SCOPED_TRACE(row.module);
        const std::string name = fs::path(row.module).stem().string();
        ui.shown.clear();
        EXPECT_FALSE(playback::PlayPostRunDocument(document("doc-" + name, name + ".cls"), none));
        // The log still holds just the line "own mine" from the first document; a refused module
        // that ran would have added its own.
        EXPECT_EQ(played().size(), 1u) << "the module's code ran";
        EXPECT_NE(lastMessage().find("the module " + row.module + " was not loaded: " + row.why),
                  std::string::npos)
            << lastMessage();
    }
    // Played by hand, the user's choice, the same document loads the module.
    EXPECT_TRUE(playback::PlayDocument(document("by-hand", "loose.cls"), 0)) << lastMessage();
    // This is the module with mode 0666 that the post-run play refused above; the only difference
    // is who plays the document.
    EXPECT_EQ(played().back(), "loose by-hand");
    none.Delete();
}

TEST_F(ScriptingTest, ViewingShowsTextAndRefusesWorkspacesAndWindowlessRuns) {
    const std::string script = loggingScript("view");
    const std::string wrk = (home / "w.wrk").string();
    // The file exists, so the refusal below comes from its type and not from a missing file. It is
    // silent, unlike the one for a run without windows.
    writeBytes(wrk, "{}");
    EXPECT_FALSE(playback::ViewDocument(wrk, 0));
    EXPECT_TRUE(ui.shown.empty());

    std::string caption, text;
    // The hook stands in for the window that shows text. It captures local variables by reference,
    // so it has to be taken off before the test returns; taking it off also sets up the windowless
    // case that follows.
    session->app->scriptingShell().onShowText = [&](const std::string& c, const std::string& t) {
        caption = c, text = t;
        return true;
    };
    EXPECT_TRUE(playback::ViewDocument(script, 0));
    EXPECT_EQ(caption, "view.bas");
    EXPECT_EQ(text, readBytes(script));
    session->app->scriptingShell().onShowText = nullptr;
    EXPECT_FALSE(playback::ViewDocument(script, 0));
    EXPECT_EQ(lastMessage(), script + " cannot be shown: this run has no windows.");
}

} // namespace
