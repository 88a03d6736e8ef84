// The main window's status strip and the quiet-mode progress window, drawn
// offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "main_window.h"

namespace {

namespace fs = std::filesystem;

int darkness(const QImage& image, int x) {
    QColor c = image.pixelColor(x, image.height() / 2);
    return 255 - (c.red() + c.green() + c.blue()) / 3;
}

TEST(ProgressBox, TheDonePartIsInvertedAndAboveOneHundredNothingChanges) {
    shell::ui::ProgressBox box;
    box.resize(400, 20);
    box.draw(42, "");
    QImage image = box.grab().toImage();
    EXPECT_GT(darkness(image, 100), 128); // inside the 42 %
    EXPECT_LT(darkness(image, 300), 128); // outside it
    box.draw(101, "");
    EXPECT_EQ(box.model().value, 42);
    box.draw(100, "");
    EXPECT_GT(darkness(box.grab().toImage(), 395), 128);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("shell-window-tests-" + std::to_string(::getpid()));
        fs::create_directories(home);
        std::string error;
        ASSERT_TRUE(session.Start(tokens(), TZ_STAGE_DIR, (home / "Documents").string(), error))
            << error;
        window.attach(&session);
        session.SetCallbackWindow(window.callbackBoxHandle());
    }
    void TearDown() override {
        session.Shutdown();
        fs::remove_all(home);
    }
    virtual std::vector<std::string> tokens() { return {}; }
    fs::path home;
    shell::ScriptedUi ui;
    shell::ui::MainWindow window;
    shell::Session session{ui, window, window};
};

TEST_F(WindowTest, CancelButtonRequestsACancelAnsweredByTheNextMessage) {
    window.show();
    window.OpenProgress();
    EXPECT_TRUE(window.statusStrip()->cancelButton()->isVisible());
    window.statusStrip()->cancelButton()->click();
    EXPECT_TRUE(session.state.flags.cancelRequested);
    int32_t reply = -1;
    ASSERT_EQ(TzSendWindowText(window.callbackBoxHandle(),
                               "Callback=MESSAGE,Type=STATUS,Message=Reading", &reply),
              1);
    EXPECT_EQ(reply, 0);
    EXPECT_EQ(window.statusStrip()->statusBox()->text(), "Reading");
    TzSendWindowText(window.callbackBoxHandle(), "Callback=MESSAGE,Type=STATUS,Message=x", &reply);
    EXPECT_EQ(reply, 1);

    TzSendWindowText(window.callbackBoxHandle(), "Callback=MESSAGE,Type=ERROR,Message=bad", &reply);
    EXPECT_FALSE(window.statusStrip()->progressBox()->isVisible());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
    window.CloseProgress();
    window.hide();
}

class QuietWindowTest : public WindowTest {
    std::vector<std::string> tokens() override { return {"/Q"}; }
};

TEST_F(QuietWindowTest, ProgressGoesToTheProgressWindow) {
    session.progress.BeginProgress();
    EXPECT_TRUE(window.progressWindow()->isVisible());
    EXPECT_EQ(window.progressWindow()->windowTitle(), "Tazmero Progress");
    session.progress.UpdateProgress("Reading", 1, 4, false, true);
    EXPECT_EQ(window.progressWindow()->progressBox()->model().value, 25);
    window.progressWindow()->cancelButton()->click();
    EXPECT_TRUE(session.state.flags.cancelRequested);
    session.progress.EndProgress();
    EXPECT_FALSE(window.progressWindow()->isVisible());
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
