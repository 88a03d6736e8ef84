// A long analysis run from the main window over the real kernel, engine and
// translators: while it runs, its progress shows in the status strip and the
// windows take events; the strip's Cancel stops it, and a cancelled run
// leaves no result file and no channel and says that it was cancelled.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "analysis/analysis.h"
#include "analysis/run_flows.h"
#include "long_recording.h"
#include "main_window_session.h"

namespace {

namespace fs = std::filesystem;
using shell_test::shoot;
using shell_test::writeWav;

class AnalysisCancel : public shell_test::MainWindowSession {
  protected:
    AnalysisCancel() : MainWindowSession("tz-analysis-cancel") {}
    void SetUp() override {
        MainWindowSession::SetUp();
        session.state.opening = false;
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
    }
    std::vector<std::string> outputFiles() {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(session.state.outputFilesDir, error))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::string status() { return window.statusStrip()->statusBox()->text().toStdString(); }
};

TEST_F(AnalysisCancel, TheStripsCancelStopsALongUpsampleWhichLeavesNothing) {
    const fs::path input = home / "long.wav";
    writeWav(input, 4'000'000, 1000);
    auto& app = *session.app;
    app.ChannelsList->AddFile(input.string());
    ASSERT_EQ(app.ChannelsList->Count(), 1);
    app.SelectedChannels->Add(vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(1)))));
    analysis::Analysis upsample;
    ASSERT_TRUE(upsample.Create("Upsample"));
    upsample.KeloObject().setValue("Factor", -1, vb::Variant(int32_t(10)));

    // What a user sees a moment into the run, before pressing Cancel.
    struct Seen {
        bool eventsRan = false, cancelShown = false;
        std::string bar;
    } seen;
    QPushButton* cancel = window.statusStrip()->cancelButton();
    QTimer::singleShot(200, [&] {
        seen.eventsRan = true;
        seen.cancelShown = cancel->isVisible();
        seen.bar = window.statusStrip()->progressBox()->model().text;
        shoot(window, "upsample_running");
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    EXPECT_FALSE(analysis::RunAnalysis(upsample));
    EXPECT_TRUE(seen.eventsRan) << "no events ran during the analysis";
    EXPECT_TRUE(seen.cancelShown);
    EXPECT_EQ(seen.bar, "Upsampling Analysis");
    EXPECT_EQ(outputFiles(), std::vector<std::string>{}) << "a cancelled run leaves no file";
    EXPECT_EQ(app.ChannelsList->Count(), 1) << "nor a channel";
    EXPECT_EQ(status(), "Upsample cancelled: no result written");
    EXPECT_TRUE(ui.shown.empty()) << "no error box: " << ui.shown.front().text;
    EXPECT_FALSE(cancel->isVisible());

    // The same analysis runs to its end when nobody cancels.
    upsample.KeloObject().setValue("Factor", -1, vb::Variant(int32_t(2)));
    QApplication::processEvents();
    EXPECT_TRUE(analysis::RunAnalysis(upsample));
    EXPECT_EQ(outputFiles().size(), 1u);
    EXPECT_EQ(app.ChannelsList->Count(), 2);
    upsample.Delete();
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
