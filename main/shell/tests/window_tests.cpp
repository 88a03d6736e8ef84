// The main window's status strip and the quiet-mode progress window, drawn
// offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "displays/colour.h"
#include "main_window.h"
#include "main_window_session.h"
#include "services/twips.h"

namespace {

namespace fs = std::filesystem;

QColor middle(const QImage& image, int x) {
    return image.pixelColor(x, image.height() / 2);
}

using shell_test::shoot;

// How well the text drawn in columns [from, to) of the picture stands out
// from its ground: the contrast of the pixel farthest from the ground.
double textContrast(const QImage& image, int from, int to, const QColor& ground) {
    double best = 1;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            best = std::max(best, displays::ContrastRatio(image.pixelColor(x, y), ground));
    return best;
}

TEST(ProgressBox, TheDonePartShowsInTheHighlightAndAboveOneHundredNothingChanges) {
    shell::ui::ProgressBox box;
    box.resize(400, 20);
    box.draw(42, "");
    const QColor bar = box.palette().color(QPalette::Highlight);
    const QColor face = box.palette().color(QPalette::Button);
    QImage image = box.grab().toImage();
    EXPECT_EQ(middle(image, 100), bar);  // inside the 42 %
    EXPECT_EQ(middle(image, 300), face); // outside it
    box.draw(101, "");
    EXPECT_EQ(box.model().value, 42);
    box.draw(100, "");
    EXPECT_EQ(middle(box.grab().toImage(), 395), bar);
}

// The task text reads (4.5:1) on the bar's done part and beside it, under a
// dark palette, a light one, and one whose own text colours do not read on
// its faces; the text crosses the bar's end in each.
TEST(ProgressBox, ItsTextReadsOnTheBarAndBesideItUnderEveryPalette) {
    const struct {
        const char* name;
        QColor face, faceText, bar, barText;
    } palettes[] = {
        {"dark", QColor(53, 53, 53), Qt::white, QColor(42, 130, 218), Qt::black},
        {"light", QColor(239, 239, 239), Qt::black, QColor(48, 140, 198), Qt::white},
        {"text colours that do not read", QColor(40, 40, 40), QColor(70, 70, 70),
         QColor(30, 60, 120), QColor(20, 20, 20)},
    };
    for (const auto& p : palettes) {
        SCOPED_TRACE(p.name);
        QPalette palette;
        palette.setColor(QPalette::Button, p.face);
        palette.setColor(QPalette::ButtonText, p.faceText);
        palette.setColor(QPalette::Highlight, p.bar);
        palette.setColor(QPalette::HighlightedText, p.barText);
        shell::ui::ProgressBox box;
        box.setPalette(palette);
        box.resize(400, 20);
        box.draw(40, "Waiting for the Ruxa unit Rig at 127.0.0.1: 11 s");
        ASSERT_GT(box.wholeTextWidth(), 200) << "the text does not reach past the bar";
        const QImage image = box.grab().toImage();
        ASSERT_EQ(image.pixelColor(1, 1), p.bar);
        ASSERT_EQ(image.pixelColor(398, 1), p.face);
        EXPECT_GE(textContrast(image, 0, 158, p.bar), 4.5);
        EXPECT_GE(textContrast(image, 162, 400, p.face), 4.5);
        shoot(box, std::string("progress_text_") + p.name);
    }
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

// At 1024 by 768 the strip reads its sentences whole: a transfer's wait in
// the bar, and a refused close on the status line; the status line beside
// the bar, or a narrower window, shows a line's beginning and end and the
// whole line in the tool tip.
TEST_F(WindowTest, TheStripReadsItsSentencesWholeAt1024By768) {
    // A unit named as labs name them: longer than the bar's own width holds.
    const QString wait = "Waiting for the Ruxa unit Strain Rig North at 192.168.100.200: 11 s";
    const QString refused = "Tazmero stays open while ReadExample.bas runs: Ctrl+Break, or Stop "
                            "in the Script Player, ends the script.";
    auto* strip = window.statusStrip();
    auto* status = strip->statusBox();
    auto* bar = strip->progressBox();
    window.resize(1024, 768);
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(strip->width(), 1024);

    window.ShowStatusBox(refused.toStdString());
    EXPECT_TRUE(strip->showsWhole(refused.toStdString()));
    EXPECT_TRUE(status->toolTip().isEmpty());
    shoot(window, "strip_1024_status");

    window.OpenProgress();
    window.ShowProgress(wait.toStdString(), 30);
    QApplication::processEvents();
    EXPECT_GT(bar->wholeTextWidth(), shell::ui::twips(bar, 5175)) << "the wait fits any bar";
    EXPECT_GE(bar->width(), bar->wholeTextWidth()) << "the wait is cut";
    EXPECT_LE(status->geometry().right(), strip->cancelButton()->geometry().left());
    EXPECT_LE(bar->geometry().right(), strip->dataLamp()->geometry().left());
    // Beside the bar the sentence no longer fits: whole in its tool tip, and
    // whole as the status box's text.
    EXPECT_FALSE(strip->showsWhole(refused.toStdString()));
    EXPECT_EQ(status->toolTip(), refused);
    EXPECT_EQ(status->text(), refused);
    shoot(window, "strip_1024_progress");

    window.resize(600, 400);
    QApplication::processEvents();
    EXPECT_LT(bar->width(), bar->wholeTextWidth());
    EXPECT_EQ(bar->toolTip(), wait);
    shoot(window, "strip_600_progress");

    window.CloseProgress();
    window.resize(1024, 768);
    QApplication::processEvents();
    EXPECT_TRUE(strip->showsWhole(refused.toStdString()));
    EXPECT_TRUE(status->toolTip().isEmpty());
    window.hide();
}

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
