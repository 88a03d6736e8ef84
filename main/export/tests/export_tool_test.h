// A session over a temporary HOME with two recordings of three channels (two
// runs of the same gauges) in the channel list, an Export Tool over a fresh
// "MultiSplitterUI" object, and a view that records what the tool shows.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "analysis/analysis.h"
#include "channels_test.h"
#include "export/export_tool.h"
#include "keloapi.h"
#include "objects/object_context.h"

namespace export_test {

namespace fs = std::filesystem;

// Stands in for the tool's window. Calls are stored in the order they come, and the tests read the
// lists afterwards or clear them between steps.
struct RecordingView : exporttool::ExportToolView {
    void setStatus(const std::string& text) override { statuses.push_back(text); }
    void showReport(const std::string& report, const std::string& caption, bool yellow) override {
        reports.push_back({report, caption, yellow});
    }
    std::optional<std::string> editAliasTable(const std::string& text,
                                              const std::string& caption) override {
        // The text is stored before the answer is worked out, so a cancelled edit can be checked
        // too. Without an aliasAnswer the result is nullopt, which is how a test cancels.
        aliasEdits.push_back({text, caption});
        return aliasAnswer ? aliasAnswer(text) : std::nullopt;
    }
    struct Report {
        std::string text, caption;
        bool yellow;
    };
    std::vector<std::string> statuses;
    std::vector<Report> reports;
    std::vector<std::pair<std::string, std::string>> aliasEdits;
    std::function<std::optional<std::string>(const std::string&)> aliasAnswer;
};

// Reads in binary so that "\r\n" can be compared byte for byte. A file that cannot be opened gives
// an empty string.
inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A derived fixture supplies the writer, so the same session serves tests that must not write and
// tests that do.
class ExportToolTest : public channels_test::ChanListTest {
  protected:
    void SetUp() override {
        ChanListTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the session is used.
        if (HasFatalFailure())
            return;
        out = home / "export out";
        fs::create_directories(out);
        runA = writeRecording("runA.quf", {"FRONT@SG1.RN_1", "FRONT@SG2.RN_1", "REAR@SG3.RN_1"},
                              1000, 200.0);
        runB = writeRecording("runB.quf", {"FRONT@SG1.RN_2", "FRONT@SG2.RN_2", "REAR@SG3.RN_2"},
                              1000, 200.0);
        // The order of the two AddFile calls fixes the row numbers the tests use: rows 1 to 3 are
        // runA, rows 4 to 6 are runB.
        auto& list = *session->app->ChannelsList;
        ASSERT_TRUE(list.AddFile(runA));
        ASSERT_TRUE(list.AddFile(runB));
        ASSERT_EQ(list.Count(), 6);
        // The two recordings are two runs of one test.
        for (int32_t i = 1; i <= 6; ++i) {
            auto c = list.Item(vb::Variant(i));
            // Rows 1 to 3 become run 1, "Rough track", and rows 4 to 6 run 2, "None". The reports
            // show the second run as "Run_2".
            c->setProperty("RunNum", vb::Variant(int32_t(i <= 3 ? 1 : 2)));
            c->setProperty("RunDescription",
                           vb::Variant(std::string(i <= 3 ? "Rough track" : "None")));
        }
        analysisObject.KeloObject().Create("Analysis::MultiSplitterUI");
        // The tool finds its settings through this handle, so the kernel object must exist before
        // Init.
        analysisObject.eHandle = int32_t(analysisObject.KeloObject().Handle());
        ASSERT_NE(analysisObject.eHandle, 0);
        // writer() is virtual and is called here, not in a constructor, so the derived fixture and
        // its writer are complete by now.
        tool = std::make_unique<exporttool::ExportTool>(*session->app, view, writer());
        tool->Init(analysisObject);
        tool->LoadSettings();
        // Set after LoadSettings, which replaces OutputDir with the stored folder.
        tool->OutputDir = out.string();
    }
    void TearDown() override {
        // The tool is null when SetUp stopped early. Otherwise it closes and goes before the base
        // class takes down the session it was built on.
        if (tool)
            tool->CloseForm();
        tool.reset();
        ChanListTest::TearDown();
    }
    virtual exporttool::ExportWriter& writer() = 0;

    // A recording of sequential channels "Gauge <n>" with values i * n.
    std::string writeRecording(const std::string& name, const std::vector<std::string>& channels,
                               int32_t points, double rate) {
        const std::string path = (home / name).string();
        const KeloHandle root = objects::context().root;
        bool first = true;
        int32_t number = 0;
        for (const std::string& channel : channels) {
            ++number;
            KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
            EXPECT_NE(c, 0u);
            keloObjectSetCString(c, "ChanName", nullptr, -1, channel.c_str());
            keloObjectSetDouble(c, "SampleRate", nullptr, -1, rate);
            // The increment is the inverse of the rate: 200 samples a second gives 0.005.
            keloObjectSetDouble(c, "SampleInc", nullptr, -1, 1 / rate);
            KeloHandle values = 0;
            EXPECT_EQ(keloObjectGetObject(c, "Dimensions", nullptr, 1, &values), 1);
            const std::string label = "Gauge " + std::to_string(number);
            // This label is what the reports show under ChanDescription, for example "Gauge 2" for
            // the second channel of a file.
            keloObjectSetCString(values, "AxisLabel", nullptr, -1, label.c_str());
            std::vector<float> samples(static_cast<std::size_t>(points));
            for (int32_t i = 0; i < points; ++i)
                samples[std::size_t(i)] = float(i * number);
            // The first channel starts the file and the others are appended. "WRITE" for each of
            // them would start it anew.
            EXPECT_EQ(keloChannelWriteHeader(c, path.c_str(), first ? "WRITE" : "APPEND"), 1);
            EXPECT_EQ(keloChannelSetDataFloat(c, points, samples.data()), points);
            keloObjectDelete(c);
            first = false;
        }
        // The output is closed before the path is returned, because callers add the file to the
        // channel list right away.
        EXPECT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
        return path;
    }
    // Picks channels of the main list (1-based) in this order.
    void pick(const std::vector<int32_t>& rows) {
        auto& app = *session->app;
        // Clearing first makes each call a full replacement of the picks. The order of rows is
        // kept, and a row may be given twice.
        app.SelectedChannels->Clear();
        for (int32_t row : rows)
            app.SelectedChannels->Add(
                vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(row)))));
    }
    void writeAliases(const std::string& file, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tool reads it.
        std::ofstream(fs::path(session->state.appDataDir) / file, std::ios::binary) << text;
    }
    std::vector<std::string> exportNames() {
        std::vector<std::string> names;
        for (const auto& c : tool->ExportList().members())
            names.push_back(c->text("ChanName") + " " + std::to_string(c->FilterGroup) + "/" +
                            std::to_string(c->GroupPosition) + "/" + std::to_string(c->GroupSize));
        return names;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        // Messages pile up over a test until ui.shown is cleared, so a comparison covers all calls
        // since then.
        for (const auto& m : ui.shown)
            texts.push_back(m.text);
        return texts;
    }

    fs::path out;
    std::string runA, runB;
    analysis::Analysis analysisObject;
    // Declared before the tool, which uses it, so it is destroyed after the tool.
    RecordingView view;
    std::unique_ptr<exporttool::ExportTool> tool;
};

} // namespace export_test
