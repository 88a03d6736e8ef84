/*
 * Drives the progress reporter against recording fakes, then through a real session. A run opens
 * with BeginProgress, passes each report to UpdateProgress, whose result tells the caller whether
 * to go on, and closes with EndProgress. The fifth argument picks the path: true goes straight to
 * the display, false travels as kernel messages through the callback window.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "tzwin32.h"

namespace {

class ProgressTest : public ::testing::Test {
  protected:
    shell::DisplayFlags flags;
    shell::ScriptedUi ui;
    shell_test::RecordingDisplay display;
    // Declared last because its constructor takes the members above. It sees later changes to
    // flags, which the suppression test relies on.
    shell::Progress progress{flags, display, ui, 0};
};

TEST_F(ProgressTest, ACancelStopsAtOnceWithNoAskOrAsksTheUser) {
    progress.BeginProgress();
    EXPECT_EQ(display.calls, (std::vector<std::string>{"open"}));
    progress.RequestCancel();
    // With the fourth argument true the cancel ends the run without a question. That uses the
    // request up, so the next update returns true.
    EXPECT_FALSE(progress.UpdateProgress("t", 1, 10, true, true));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(progress.UpdateProgress("t", 2, 10, false, true));

    progress.RequestCancel();
    ui.answers = {shell::Answer::No};
    EXPECT_TRUE(progress.UpdateProgress("t", 3, 10, false, true));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Cancel Process?");
    EXPECT_EQ(ui.shown[0].title, "Tazmero Operation");
    EXPECT_TRUE(progress.UpdateProgress("t", 4, 10, false, true)); // no second question
    EXPECT_EQ(ui.shown.size(), 1u);

    progress.RequestCancel();
    ui.answers = {shell::Answer::Yes};
    EXPECT_FALSE(progress.UpdateProgress("t", 5, 10, false, true));
    progress.EndProgress();
    EXPECT_EQ(display.calls.back(), "close");
}

TEST_F(ProgressTest, ZeroTotalReportsZeroAndStillHonoursCancel) {
    progress.BeginProgress();
    progress.RequestCancel();
    EXPECT_FALSE(progress.UpdateProgress("t", 5, 0, true, true));
    // The zero total is shown as 0 instead of being divided by, and the report still goes out
    // although the update returns false.
    EXPECT_EQ(display.calls.back(), "show t 0");
}

TEST_F(ProgressTest, MainWindowReportsRoundHalvesToEvenAndAreNotThinned) {
    progress.BeginProgress();
    // 42.5 becomes 42 and 43.5 becomes 44, which rules out both truncation and rounding halves up.
    // The repeated call proves equal reports are not dropped.
    progress.UpdateProgress("t", 0.425, 1, false, true);
    progress.UpdateProgress("t", 0.425, 1, false, true);
    progress.UpdateProgress("t", 0.435, 1, false, true);
    EXPECT_EQ(display.calls,
              (std::vector<std::string>{"open", "show t 42", "show t 42", "show t 44"}));
}

TEST_F(ProgressTest, SuppressedProgressShowsNothingOnceAndEndClearsTheSwitch) {
    flags.suppressProgress = true;
    progress.BeginProgress();
    progress.RequestCancel();
    // Suppression outranks a pending cancel, even in the mode that stops without asking.
    EXPECT_TRUE(progress.UpdateProgress("t", 1, 2, true, true));
    progress.EndProgress();
    EXPECT_TRUE(display.calls.empty());
    EXPECT_FALSE(flags.suppressProgress);
    EXPECT_FALSE(flags.cancelRequested);
    progress.BeginProgress();
    EXPECT_EQ(display.calls, (std::vector<std::string>{"open"}));
}

// Reports through the kernel's progress object come back as PROGRESS
// messages on the callback window; only a change of a tenth of a percent
// goes out.
class KernelProgressTest : public shell_test::SessionTest {};

// Records the raw message before handing it to the session, whose result it returns.
int32_t recordAndHandle(void* context, TzHwnd, const char* text) {
    auto* self = static_cast<std::pair<shell::Session*, std::vector<std::string>*>*>(context);
    self->second->push_back(text);
    return self->first->callbacks.OnCallbackText(text);
}

TEST_F(KernelProgressTest, ReportsAreThinnedToChangesOfOnePermille) {
    start();
    std::vector<std::string> lines;
    std::pair<shell::Session*, std::vector<std::string>*> context{session.get(), &lines};
    TzHwnd box = TzCreateTextWindow(recordAndHandle, &context);
    session->SetCallbackWindow(box);
    auto& p = session->progress;
    p.BeginProgress();
    // In tenths of a percent the values are 0.1, 0.2 and 1.1, so the second is dropped and two
    // messages remain.
    EXPECT_TRUE(p.UpdateProgress("Reading", 0.0001, 1, false, false));
    EXPECT_TRUE(p.UpdateProgress("Reading", 0.0002, 1, false, false));
    EXPECT_TRUE(p.UpdateProgress("Reading", 0.0011, 1, false, false));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Type=PROGRESS"), std::string::npos);
    EXPECT_NE(lines[0].find("Message=Reading"), std::string::npos);
    EXPECT_EQ(display.calls.back(), "show Reading 0");

    // An error of the kernel is shown once, titled as an error.
    keloObjectError(session->state.rootHandle, "Cannot open the file");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
    EXPECT_EQ(ui.shown[0].text, "Cannot open the file");
    p.EndProgress();
    // Detached before the window is destroyed, so the session keeps no dead handle.
    session->SetCallbackWindow(0);
    TzDestroyTextWindow(box);
}

} // namespace
