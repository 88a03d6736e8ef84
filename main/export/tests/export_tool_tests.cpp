// The Export Tool in a real session: its settings in the kernel object, the
// export list's order and files, the preview report, the check pass's
// refusals and the alias-table edits. The write pass has its own tests.
#include "export_tool_test.h"

namespace export_test {

namespace {

// The preview and check passes write nothing.
struct NoWriting : exporttool::ExportWriter {
    bool writeChannels(objects::ChannelsCollection&, const exporttool::OutputFormat&,
                       const std::string& path, int32_t) override {
        // A call marks the test as failed but lets it go on, so the later checks still report.
        ADD_FAILURE() << "wrote " << path;
        return false;
    }
    bool writeAscii(objects::ChannelsCollection&, const std::string& path, bool) override {
        ADD_FAILURE() << "wrote " << path;
        return false;
    }
};

// The tests here run the passes that come before writing, and noWriting turns a write into a
// failure.
class ExportPasses : public ExportToolTest {
  protected:
    exporttool::ExportWriter& writer() override { return noWriting; }
    NoWriting noWriting;
    void setFormat(const std::string& key) {
        for (std::size_t i = 0; i < tool->Formats.size(); ++i)
            if (tool->Formats[i].first == key)
                tool->FormatIndex = int32_t(i);
        // A key that is not in the table leaves FormatIndex alone, and this check reports it. It
        // ends only this helper, not the calling test.
        ASSERT_EQ(tool->FormatKey(), key);
    }
};

// Follows the settings through a full circle: defaults, stores, a change that is not stored, and a
// load that must bring back the stored state.
TEST_F(ExportPasses, SettingsLiveInTheKernelObjectAndRecentListsMoveToTheFront) {
    // A new object: every format of the table, Quf chosen, the starting schemes.
    ASSERT_EQ(tool->Formats.size(), 11u);
    EXPECT_EQ(tool->FormatKey(), "Quf");
    EXPECT_EQ(tool->Formats.back().first, "WAV");
    // The quotes belong to the scheme: they mark RunAlias as a token to be replaced, not as text.
    EXPECT_EQ(tool->FileScheme, "\"RunAlias\"");
    EXPECT_EQ(tool->ChanScheme, "\"ChanAlias\"");
    EXPECT_FALSE(tool->SplitToRuns);

    setFormat("Matlab");
    tool->SplitToRuns = tool->UseChanAliasList = true;
    tool->FileScheme = "\"RunAlias\"_\"DataModeID\"";
    tool->StoreSettings();
    // Three stores are made in the order A, "third", A. The list must end as A, "third" and then
    // the default, so the repeated scheme moves to the front and is not listed twice.
    tool->FileScheme = "third";
    tool->StoreSettings();
    tool->FileScheme = "\"RunAlias\"_\"DataModeID\"";
    tool->StoreSettings();
    // A folder that goes away drops out; the first remaining one is shown.
    const auto gone = home / "gone";
    fs::create_directories(gone);
    // Written as gone, out, gone, so "gone" is the newest entry when its folder is removed.
    // Loading must then fall back to the older folder.
    tool->WriteRecentDirs(gone.string());
    tool->WriteRecentDirs(out.string());
    tool->WriteRecentDirs(gone.string());
    fs::remove(gone);

    // These two changes are not stored, so LoadSettings has to undo both.
    tool->OutputDir = "typed but not kept";
    tool->SplitToRuns = false;
    tool->LoadSettings();
    EXPECT_EQ(tool->FormatKey(), "Matlab");
    EXPECT_TRUE(tool->SplitToRuns);
    EXPECT_TRUE(tool->UseChanAliasList);
    // Not touched by this test, so it still has its starting value.
    EXPECT_FALSE(tool->AddToChanList);
    EXPECT_EQ(tool->FileSchemes,
              (std::vector<std::string>{"\"RunAlias\"_\"DataModeID\"", "third", "\"RunAlias\""}));
    EXPECT_EQ(tool->FileScheme, "\"RunAlias\"_\"DataModeID\"");
    EXPECT_EQ(tool->OutputDirs, std::vector<std::string>{out.string()});
    EXPECT_EQ(tool->OutputDir, out.string());
    // Reads the kernel object directly, so it checks the stored list and not the tool's copy of
    // it.
    EXPECT_EQ(vb::CStr(analysisObject.KeloObject().value("OutputDir", 1)), "");

    // Scripts and older files name the class without "KELO::".
    const KeloHandle plain = keloObjectNew(objects::context().root, "Analysis::MultiSplitterUI");
    ASSERT_NE(plain, 0u);
    objects::keloObject wrapper;
    wrapper.setHandle(plain);
    EXPECT_EQ(wrapper.ObjectType(), "MultiSplitter");
    // This object was created by the test and not by the fixture, so the test deletes it.
    keloObjectDelete(plain);

    // An empty scheme text leaves the list as it is.
    tool->ChanScheme = "";
    tool->StoreSettings();
    tool->LoadSettings();
    EXPECT_EQ(tool->ChanSchemes, std::vector<std::string>{"\"ChanAlias\""});
}

TEST_F(ExportPasses, ExportListIsSortedAndGroupedIntoFilesBySplitMode) {
    // Picked out of order on purpose: the expected lists below are sorted, so they cannot come
    // from the order of the picks.
    pick({5, 3, 1, 4, 2, 6});
    struct Case {
        const char* what;
        bool channels, runs;
        const char* format;
        std::vector<std::string> expected;
    } cases[] = {
        {"one file",
         false,
         false,
         "Quf",
         {"FRONT@SG1.RN_1 1/1/6", "FRONT@SG2.RN_1 1/2/6", "REAR@SG3.RN_1 1/3/6",
          "FRONT@SG1.RN_2 1/4/6", "FRONT@SG2.RN_2 1/5/6", "REAR@SG3.RN_2 1/6/6"}},
        {"by run",
         false,
         true,
         "Quf",
         {"FRONT@SG1.RN_1 1/1/3", "FRONT@SG2.RN_1 1/2/3", "REAR@SG3.RN_1 1/3/3",
          "FRONT@SG1.RN_2 2/1/3", "FRONT@SG2.RN_2 2/2/3", "REAR@SG3.RN_2 2/3/3"}},
        {"by channel and run",
         true,
         true,
         "Quf",
         {"FRONT@SG1.RN_1 1/1/1", "FRONT@SG2.RN_1 2/1/1", "REAR@SG3.RN_1 3/1/1",
          "FRONT@SG1.RN_2 4/1/1", "FRONT@SG2.RN_2 5/1/1", "REAR@SG3.RN_2 6/1/1"}},
        {"WAV: one channel a file, sorted by file and channel ID",
         false,
         false,
         "WAV",
         {"FRONT@SG1.RN_1 1/1/1", "FRONT@SG2.RN_1 2/1/1", "REAR@SG3.RN_1 3/1/1",
          "FRONT@SG1.RN_2 4/1/1", "FRONT@SG2.RN_2 5/1/1", "REAR@SG3.RN_2 6/1/1"}},
    };
    for (const Case& c : cases) {
        // The same tool runs all cases, so each one sets the format and both split flags anew. The
        // WAV case has both flags off and still gets one channel per file.
        setFormat(c.format);
        tool->SplitToChannels = c.channels;
        tool->SplitToRuns = c.runs;
        tool->BuildExportList();
        EXPECT_EQ(exportNames(), c.expected) << c.what;
    }
    // Split by channel only: every run of one channel ID of one data file
    // goes into one file.
    auto& list = *session->app->ChannelsList;
    // These channels become rows 7 to 9. Run 2 of SG1 comes before run 1 in the file, which lets
    // the checks below tell row order from run order.
    ASSERT_TRUE(list.AddFile(writeRecording(
        "both.quf", {"FRONT@SG1.RN_2", "FRONT@SG1.RN_1", "FRONT@SG2.RN_1"}, 10, 200.0)));
    // The run numbers follow the channel names: row 7 is RN_2, rows 8 and 9 are RN_1.
    for (int32_t i = 7; i <= 9; ++i)
        list.Item(vb::Variant(i))->setProperty("RunNum", vb::Variant(int32_t(i == 7 ? 2 : 1)));
    pick({9, 7, 8});
    setFormat("Quf");
    tool->SplitToChannels = true;
    tool->SplitToRuns = false;
    tool->BuildExportList();
    // Mode 2 is split by channel only. SG1 has two runs and makes a file of two, with run 2 first,
    // so run numbers do not decide the order here.
    EXPECT_EQ(tool->SplitMode(), 2);
    EXPECT_EQ(exportNames(),
              (std::vector<std::string>{"FRONT@SG1.RN_2 1/1/2", "FRONT@SG1.RN_1 1/2/2",
                                        "FRONT@SG2.RN_1 2/1/1"}));
    tool->SplitToRuns = true;
    tool->BuildExportList();
    // With both flags on the mode is 3 and the run comes first: both run 1 channels stand before
    // SG1 of run 2, and each has its own file.
    EXPECT_EQ(tool->SplitMode(), 3);
    EXPECT_EQ(exportNames(),
              (std::vector<std::string>{"FRONT@SG1.RN_1 1/1/1", "FRONT@SG2.RN_1 2/1/1",
                                        "FRONT@SG1.RN_2 3/1/1"}));
}

TEST_F(ExportPasses, PreviewOfThreeChannelsByTwoRunsNamesFilesAndChannelsByTheSchemes) {
    writeAliases("MultiRunSplitterRunAliases.txt", "Name\tAlias\r\nRough track\tR1\r\n");
    // Only SG2 has an alias. For SG1 and SG3 the "ChanAlias" token gives the channel ID instead,
    // as in "SG1_1".
    writeAliases("MultiRunSplitterChanAliases.txt", "Name\tAlias\r\nSG2\tAxial\r\n");
    pick({5, 3, 1, 4, 2, 6});
    tool->SplitToRuns = true;
    // For the first file the tokens give "R1" and "FRONT", so the name is "R1_FRONT.QUF". The
    // file's first channel supplies them: REAR@SG3 is in the same file and does not change its
    // name.
    tool->FileScheme = "\"RunAlias\"_\"DataModeID\"";
    tool->ChanScheme = "\"ChanAlias\"_\"RunNum\"";
    // A file of the first name is there already: the preview offers the next free one.
    std::ofstream(out / "R1_FRONT.QUF") << "old";
    tool->Preview();

    // Must be an ASSERT, because the lines below read the first report.
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].caption, "Preview");
    EXPECT_FALSE(view.reports[0].yellow);
    // The columns for file and run are filled on the first row of a file and left blank on its
    // other rows. "R1_FRONT(1).QUF" is the first free name beside the existing file.
    EXPECT_EQ(view.reports[0].text,
              "Filename\tRun Description\tRun Alias\tChanName\tChannel Alias\tNew ChanName\t"
              "ChanDescription\tCode\r\n"
              "R1_FRONT(1).QUF\tRough track\tR1\tFRONT@SG1.RN_1\t\tSG1_1\tGauge 1\tOK\r\n"
              "\t\t\tFRONT@SG2.RN_1\tAxial\tAxial_1\tGauge 2\tOK\r\n"
              "\t\t\tREAR@SG3.RN_1\t\tSG3_1\tGauge 3\tOK\r\n"
              "Run_2_FRONT.QUF\tNone\tRun_2\tFRONT@SG1.RN_2\t\tSG1_2\tGauge 1\tOK\r\n"
              "\t\t\tFRONT@SG2.RN_2\tAxial\tAxial_2\tGauge 2\tOK\r\n"
              "\t\t\tREAR@SG3.RN_2\t\tSG3_2\tGauge 3\tOK\r\n");
    EXPECT_EQ(view.statuses.back(), "Preview finished: 2 files named, nothing written.");
    EXPECT_TRUE(messages().empty());
    // Nothing was written, and the channels of the list keep their names.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    // The report gives this channel the new name "Axial_1", but the list must still hold the old
    // one.
    EXPECT_EQ(session->app->ChannelsList->Item(vb::Variant(2))->text("ChanName"), "FRONT@SG2.RN_1");
}

TEST_F(ExportPasses, CheckPassRefusesDuplicateNamesAndChannelsTheFormatCannotHold) {
    pick({1, 2, 3, 4, 5, 6});
    tool->SplitToRuns = true;
    // A scheme without tokens gives the same name for both runs, so two files would be called
    // "same.QUF".
    tool->FileScheme = "same";
    EXPECT_FALSE(tool->RunExport(exporttool::ExportTool::CheckPass));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Filenames not unique, please modify file naming scheme."});
    // The check pass above and this export together show one report, so the count below also rules
    // out a second one.
    tool->Export();
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].caption, "Cannot Write Files...   See errors below");
    EXPECT_TRUE(view.reports[0].yellow);
    const std::string& report = view.reports[0].text;
    // The reason stands on the first row of the second file, whose name is the repeated one.
    EXPECT_NE(report.find("same.QUF\tNone\tRun_2\tFRONT@SG1.RN_2\t\tSG1\tGauge 1\tERROR "
                          "(Duplicate Filename)\r\n"),
              std::string::npos)
        << report;
    // The other rows of the refused file carry a plain "ERROR" without the reason.
    EXPECT_NE(report.find("\tFRONT@SG2.RN_2\t\tSG2\tGauge 2\tERROR\r\n"), std::string::npos)
        << report;
    // The first file with the name stays OK. With no alias table, its run alias is the run
    // description itself.
    EXPECT_NE(report.find("same.QUF\tRough track\tRough track\tFRONT@SG1.RN_1\t\tSG1\tGauge 1\tOK"),
              std::string::npos)
        << report;

    // ASCII columns need one point count and one rate in a file: the later
    // complaint replaces the earlier one.
    ui.shown.clear();
    // The earlier report has to go, or the count of one below would fail.
    view.reports.clear();
    setFormat("DatASCII");
    tool->SplitToRuns = false;
    tool->FileScheme = "columns";
    auto& list = *session->app->ChannelsList;
    // Row 1 keeps 1000 points at 200. Row 2 differs in points only, row 3 in points and rate, so
    // row 3 must show the rate complaint alone.
    list.Item(vb::Variant(2))->setProperty("NumPoints", vb::Variant(int32_t(900)));
    list.Item(vb::Variant(3))->setProperty("NumPoints", vb::Variant(int32_t(900)));
    list.Item(vb::Variant(3))->setProperty("SampleRate", vb::Variant(100.0));
    pick({1, 2, 3});
    tool->Export();
    // This refusal opens no message box; the reasons stand in the report alone.
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(view.reports.size(), 1u);
    const std::string& columns = view.reports[0].text;
    EXPECT_NE(columns.find("FRONT@SG1.RN_1\t\tSG1\tGauge 1\tOK\r\n"), std::string::npos) << columns;
    EXPECT_NE(columns.find("FRONT@SG2.RN_1\t\tSG2\tGauge 2\tERROR (Different Number of Points Not "
                           "Allowed!)\r\n"),
              std::string::npos)
        << columns;
    EXPECT_NE(columns.find("REAR@SG3.RN_1\t\tSG3\tGauge 3\tERROR (Different SampleRates Not "
                           "Allowed!)\r\n"),
              std::string::npos)
        << columns;
    // Quf takes any mix without a check.
    setFormat("Quf");
    // The same three channels, with their mixed counts and rates, pass once the format is Quf.
    EXPECT_TRUE(tool->RunExport(exporttool::ExportTool::CheckPass));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 0);
}

TEST_F(ExportPasses, NothingToExportOrNoFolderStopsBeforeTheReport) {
    // Nothing is picked yet and the folder exists, so this call can only complain about the
    // channels. The next one has a channel but no folder.
    tool->Preview();
    tool->OutputDir = (home / "missing").string();
    pick({1});
    tool->Preview();
    // Both messages are compared at once, in the order of the two calls.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"No channels selected!",
                                        "Output Directory : " + (home / "missing").string() +
                                            " does not exit!"}));
    EXPECT_TRUE(view.reports.empty());

    // The visible channels of the list instead of the picks.
    ui.shown.clear();
    tool->OutputDir = out.string();
    // With no picks left, the channels can only come from the filtered list: six rows less the
    // hidden one make five.
    session->app->SelectedChannels->Clear();
    session->app->ChannelsList->Item(vb::Variant(2))->FilterMatch = false;
    tool->UseAllFilteredChannels = true;
    tool->BuildExportList();
    EXPECT_EQ(tool->ExportList().Count(), 5);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ExportPasses, MoreThanTenThousandFilesAreRefusedBeforeAnyIsProbedOrWritten) {
    // One pick taken 10,001 times, one channel a file.
    auto& app = *session->app;
    auto channel = app.ChannelsList->Item(vb::Variant(int32_t(1)));
    // 10,001 is one above the limit. Repeated picks are not merged, so each becomes a file of its
    // own under WAV.
    for (int32_t i = 0; i < 10001; ++i)
        app.SelectedChannels->Add(vb::Variant(vb::ObjectRef(channel)));
    setFormat("WAV");
    // All these files would get the same name, yet the message is about their number, so the count
    // is checked before the names.
    tool->FileScheme = "\"ChanID\"";
    tool->Preview();
    EXPECT_EQ(messages(), std::vector<std::string>{"You are trying to create 10001 datafiles in "
                                                   "one operation.\r\nThe maximum is 10,000."});
    EXPECT_TRUE(view.reports.empty());
    tool->Export();
    // Preview and Export each add one message, since ui.shown is not cleared between them.
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(view.statuses.back(), "Nothing written.");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 0);
}

TEST_F(ExportPasses, EditingTheChannelAliasesListsTheExportedIdsAndKeepsOnlyThem) {
    // "sg2" must match the exported ID SG2 in spite of its case, and SG9, which is not exported,
    // must not reach the grid.
    writeAliases("MultiRunSplitterChanAliases.txt", "Name\tAlias\r\nsg2\tAxial\r\nSG9\tGone\r\n");
    // Picked backwards, while the grid below lists SG1 to SG3 in order.
    pick({3, 2, 1});
    // The answer plays the user's edit: SG1 gets an alias, SG2 keeps its own and SG3 is left as 40
    // blanks.
    view.aliasAnswer = [](const std::string&) {
        return std::optional<std::string>("Name\tAlias\r\nSG1\tHoop\r\nSG2\tAxial\r\nSG3\t" +
                                          std::string(40, ' ') + "\r\n");
    };
    tool->EditChannelAliases();
    ASSERT_EQ(view.aliasEdits.size(), 1u);
    EXPECT_EQ(view.aliasEdits[0].second, "Edit Channel Alias Table");
    const std::string blank(40, ' ');
    EXPECT_EQ(view.aliasEdits[0].first,
              "Name\tAlias\r\nSG1\t" + blank + "\r\nSG2\tAxial\r\nSG3\t" + blank + "\r\n");
    // The blanks of SG3 are saved as an empty alias, and SG9 is gone from the file.
    EXPECT_EQ(readFile(fs::path(session->state.appDataDir) / "MultiRunSplitterChanAliases.txt"),
              "Name\tAlias\r\nSG1\tHoop\r\nSG2\tAxial\r\nSG3\t\r\n\r\n");

    // The run table lists the run of each file's first channel; unsplit, one.
    view.aliasAnswer = nullptr;
    // Row 4 belongs to run 2 and row 1 to run 1. Sorting puts run 1 first, so the one unsplit file
    // is listed as "Rough track".
    pick({4, 1});
    tool->EditRunAliases();
    ASSERT_EQ(view.aliasEdits.size(), 2u);
    EXPECT_EQ(view.aliasEdits[1].second, "Edit Run Alias Table");
    EXPECT_EQ(view.aliasEdits[1].first, "Name\tAlias\r\nRough track\t" + blank + "\r\n");
    // Now each run has its own file, so the table has two rows.
    tool->SplitToRuns = true;
    tool->EditRunAliases();
    EXPECT_EQ(view.aliasEdits[2].first,
              "Name\tAlias\r\nRough track\t" + blank + "\r\nRun_2\t" + blank + "\r\n");
    // Cancelled: no run alias file.
    EXPECT_FALSE(
        fs::exists(fs::path(session->state.appDataDir) / "MultiRunSplitterRunAliases.txt"));
}

} // namespace

} // namespace export_test
