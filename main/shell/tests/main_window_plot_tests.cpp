// The main window's plots: a start file opens with each channel plotted (by
// its preferred plot, or a single plot), and Edit > Copy As opens the one
// Copy As window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>

#include <filesystem>
#include <unistd.h>

#include "copy_as_dialog.h"
#include "frm_plot.h"
#include "main_window.h"
#include "plots/plots_collection.h"

namespace {

namespace fs = std::filesystem;

// Opens real plot and dialog windows over a started session and counts what becomes visible. SetUp
// starts the session, attaches the window and only then installs the plot windows, so that plots
// land in its work area; TearDown takes the factory away before the session shuts down.
class MainWindowPlots : public ::testing::Test {
  protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("main-window-plots-" + std::to_string(::getpid()));
        fs::create_directories(home);
        std::string error;
        ASSERT_TRUE(session.Start({}, TZ_STAGE_DIR, (home / "Documents").string(), error)) << error;
        window.attach(&session);
        session.SetCallbackWindow(window.callbackBoxHandle());
        session.RestoreSession("tester");
        plots::ui::installPlotWindows(window.mdiArea());
        window.resize(1200, 800);
        window.show();
    }
    void TearDown() override {
        window.hide();
        plots::setWindowFactory(nullptr);
        session.Shutdown();
        fs::remove_all(home);
    }
    fs::path home;
    shell::ScriptedUi ui;
    shell::ui::MainWindow window;
    // Declared last because it is built from ui and window; it is also destroyed first, while both
    // still exist.
    shell::Session session{ui, window, window};
};

TEST_F(MainWindowPlots, AStartFileOpensWithEachChannelPlotted) {
    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    // More than one channel is needed, or one plot per channel could not be told from one plot for
    // them all.
    ASSERT_GT(list.Count(), 1);
    // The example's channels carry no preferred plot: one single plot each.
    window.plotStartChannels();
    ASSERT_EQ(session.app->Plots->Count(), list.Count());
    int shown = 0;
    for (const auto& p : session.app->Plots->members()) {
        EXPECT_EQ(p->PlotType(), "OverPlot");
        EXPECT_EQ(p->Channels()->Count(), 1);
        shown += plots::ui::windowOf(*p)->subWindow()->isVisible();
    }
    EXPECT_EQ(shown, list.Count());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MainWindowPlots, EditCopyAsOpensOneCopyAsWindow) {
    window.menuEntry({"&Edit", "&Copy &As"})->trigger();
    // The second trigger must reuse the open window. Top-level widgets are counted by object name,
    // as the dialog is not a child in the work area.
    window.menuEntry({"&Edit", "&Copy &As"})->trigger();
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        open += w->objectName() == "frmCopyAs" && w->isVisible();
    EXPECT_EQ(open, 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmCopyAs")
            w->close();
}

} // namespace
