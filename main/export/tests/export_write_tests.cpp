// The Export Tool's write pass through the program's writer (WriteFile and
// the ASCII output) on the real stack: the files a naming scheme gives, read
// back, the channels added to the list, and failures reported as such.
#include "export_tool_test.h"

namespace export_test {

namespace {

class ExportWrites : public ExportToolTest {
  protected:
    exporttool::ExportWriter& writer() override {
        if (!writer_)
            writer_ = exporttool::makeExportWriter(*session->app);
        return *writer_;
    }
    std::unique_ptr<exporttool::ExportWriter> writer_;

    void setFormat(const std::string& key) {
        for (std::size_t i = 0; i < tool->Formats.size(); ++i)
            if (tool->Formats[i].first == key)
                tool->FormatIndex = int32_t(i);
        ASSERT_EQ(tool->FormatKey(), key);
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The channels of a written file: name, run keyword, value at scan 10.
    std::vector<std::string> readBack(const std::string& name) {
        objects::ChannelsCollection list;
        list.Init();
        EXPECT_TRUE(list.AddFile((out / name).string())) << name;
        std::vector<std::string> channels;
        for (const auto& c : list.members()) {
            vb::Array values = vb::Array::vector(vb::VarType::Double, 0, 0);
            c->SetPosition(10);
            c->GetDoubleBuffer(values, 1);
            channels.push_back(c->text("ChanName") + " [" + c->Keyword("DM_RunDescription") + "] " +
                               vb::CStr(values.get(0)));
        }
        list.Delete();
        return channels;
    }
};

TEST_F(ExportWrites, ThreeChannelsByTwoRunsAreWrittenByTheSchemesAndAddedToTheList) {
    writeAliases("MultiRunSplitterRunAliases.txt", "Name\tAlias\r\nRough track\tR1\r\n");
    writeAliases("MultiRunSplitterChanAliases.txt", "Name\tAlias\r\nSG2\tAxial\r\n");
    pick({5, 3, 1, 4, 2, 6});
    tool->SplitToRuns = true;
    tool->AddToChanList = true;
    tool->FileScheme = "\"RunAlias\"_\"DataModeID\"";
    tool->ChanScheme = "\"ChanAlias\"_\"RunNum\"";
    tool->Export();
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_TRUE(view.reports.empty());
    EXPECT_EQ(view.statuses.back(), "Writing finished.");
    EXPECT_EQ(files(), (std::vector<std::string>{"R1_FRONT.QUF", "Run_2_FRONT.QUF"}));
    EXPECT_EQ(readBack("R1_FRONT.QUF"),
              (std::vector<std::string>{"SG1_1 [Rough track] 10", "Axial_1 [Rough track] 20",
                                        "SG3_1 [Rough track] 30"}));
    EXPECT_EQ(
        readBack("Run_2_FRONT.QUF"),
        (std::vector<std::string>{"SG1_2 [None] 10", "Axial_2 [None] 20", "SG3_2 [None] 30"}));
    // The written files joined the channel list; its own channels kept their names.
    auto& list = *session->app->ChannelsList;
    ASSERT_EQ(list.Count(), 12);
    EXPECT_EQ(list.Item(vb::Variant(int32_t(2)))->text("ChanName"), "FRONT@SG2.RN_1");
    EXPECT_EQ(list.Item(vb::Variant(int32_t(8)))->text("ChanName"), "Axial_1");

    // Again with run aliases in the keywords and channel aliases as names:
    // the first name is taken, so the next free one is written.
    tool->AddToChanList = false;
    tool->UseRunAliasList = tool->UseChanAliasList = true;
    pick({1, 2, 3});
    tool->Export();
    EXPECT_EQ(files(),
              (std::vector<std::string>{"R1_FRONT(1).QUF", "R1_FRONT.QUF", "Run_2_FRONT.QUF"}));
    EXPECT_EQ(readBack("R1_FRONT(1).QUF"),
              (std::vector<std::string>{"SG1_1 [R1] 10", "Axial [R1] 20", "SG3_1 [R1] 30"}));
}

TEST_F(ExportWrites, TextAndMatlabFilesJoinTheListAndAFormatWithoutWriterIsReported) {
    pick({1, 2});
    tool->AddToChanList = true;
    tool->FileScheme = "verbose";
    setFormat("VerboseASCII");
    tool->Export();
    tool->FileScheme = "four";
    setFormat("Matlab");
    tool->Export();
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(files(), (std::vector<std::string>{"four.MAT", "verbose.TXT"}));
    EXPECT_EQ(session->app->ChannelsList->Count(), 10);
    EXPECT_EQ(readBack("four.MAT").size(), 2u);

    // No translator here writes MATLAB 5 files: the run says so and the
    // status line does not call it finished.
    tool->FileScheme = "five";
    setFormat("Matlab5");
    tool->Export();
    EXPECT_EQ(view.statuses.back(), "Writing failed: 1 of 1 files not written.");
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("five.MAT"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"four.MAT", "verbose.TXT"}));
    EXPECT_EQ(session->app->ChannelsList->Count(), 10);
}

TEST_F(ExportWrites, AFileThatCannotBeWrittenIsReportedNotFinished) {
    pick({1});
    tool->FileScheme = std::string(300, 'n');
    // The check pass finds it first.
    tool->Export();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].substr(0, 45), "Filenames cannot be written, please consider:");
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_TRUE(view.reports[0].yellow);
    // A write pass on its own says which files it could not write.
    ui.shown.clear();
    EXPECT_FALSE(tool->RunExport(exporttool::ExportTool::WritePass));
    EXPECT_EQ(view.statuses.back(), "Writing failed: 1 of 1 files not written.");
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("1 of 1 files were not written:"), std::string::npos);
    EXPECT_TRUE(files().empty());
}

} // namespace

} // namespace export_test
