/*
 * Checks how a callback message, a line of Key=Value pairs parted by commas, is taken apart and
 * acted on. GetMessageField and GetMessageText read the line, ShownAsText makes quoted text fit to
 * show, and CallbackHandler turns the message into display calls or a box. The handler answers 1
 * to go on and 0 to cancel, and shares its DisplayFlags with the tests, which set a flag before
 * sending a message and look at it afterwards. The last test covers the progress bar's upper
 * limit.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "services/callback_messages.h"
#include "services/ui_services.h"

namespace {

using shell::GetMessageField;

class CallbackTest : public ::testing::Test {
  protected:
    shell::DisplayFlags flags;
    shell::ScriptedUi ui;
    shell_test::RecordingDisplay display;
    int cancelFlags = 0;
    // Declared last because its initializer uses the members above, which must be built first. The
    // lambda counts how often the handler asks for the root's cancel flag to be set.
    shell::CallbackHandler handler{flags, display, ui, [this] { ++cancelFlags; }};
};

// A pair is divided at its first equals sign, so Message=Type=ERROR has the value Type=ERROR and
// the later Type=INFO answers for Type. A key must match whole and in the same case, which rules
// out type and XType. A comma ends the value: Message=a,b, gives only a.
TEST(GetMessageField, ReadsPairsSoAKeyInsideAValueIsNotTaken) {
    std::string line = "Callback=MESSAGE,Message=Type=ERROR,Type=INFO,";
    EXPECT_EQ(GetMessageField(line, "Type"), "INFO");
    EXPECT_EQ(GetMessageField(line, "Message"), "Type=ERROR");
    EXPECT_EQ(GetMessageField("Percent=42.5,", "Percent"), "42.5");
    EXPECT_EQ(GetMessageField("type=ERROR,", "Type"), "");
    EXPECT_EQ(GetMessageField("XType=ERROR,", "Type"), "");
    EXPECT_EQ(GetMessageField("Message=a,b,", "Message"), "a");
}

// Unlike GetMessageField, a comma ends the message only where another pair or the end of the line
// follows: "Writing a, b,Percent=40," gives "Writing a, b".
TEST(GetMessageText, KeepsTheCommasOfASentenceUpToTheNextPair) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"Callback=MESSAGE,Type=ERROR,Message=Cannot write a.quf: it is written by another "
         "script, which puts it in place when it ends.,",
         "Cannot write a.quf: it is written by another script, which puts it in place when it "
         "ends."},
        {"Callback=MESSAGE,Type=PROGRESS,Message=Writing a, b,Percent=40,", "Writing a, b"},
        {"Callback=MESSAGE,Message=Type=ERROR,Type=INFO,", "Type=ERROR"},
        {"Callback=MESSAGE,Type=ERROR,", ""},
        {"Message=a, b", "a, b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::GetMessageText(c.line), c.message) << c.line;
}

// What a box or the console shows of a message quoting another file's text:
// the words as they are, line ends and tabs kept, each control character
// written out, a byte that is not UTF-8 as its code-page character.
TEST(ShownAsText, ControlCharactersOfQuotedTextAreWrittenOut) {
    // A carriage return is kept before a line feed but written out on its own. The text with a NUL
    // is built with its length, 6, since a plain literal would stop at the NUL. The bytes C2 9B
    // are a control character in UTF-8 and are written out, while a lone 9B is not UTF-8 and
    // becomes its Windows-1252 character.
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"words and lines", "Cannot read 'a.txt':\nline 2\r\n\tindented",
         "Cannot read 'a.txt':\nline 2\r\n\tindented"},
        {"a terminal's escape", "channel \x1b[31mred\x1b[0m", "channel \\x1b[31mred\\x1b[0m"},
        {"a carriage return that would write over the line", "host: evil\rhost: fine",
         "host: evil\\x0dhost: fine"},
        {"bell, backspace, NUL and DEL", std::string("a\x07z\x08\x00\x7f", 6),
         "a\\x07z\\x08\\x00\\x7f"},
        {"a C1 control in UTF-8", "x\xc2\x9b[2J", "x\\x9b[2J"},
        {"a text-direction override", "file\xe2\x80\xae_txt.exe", "file\\u202e_txt.exe"},
        {"UTF-8 kept", "\xc2\xb5m \xe2\x82\xac", "\xc2\xb5m \xe2\x82\xac"},
        {"Windows-1252 bytes as their characters", "Gro\xdf \x80 \x9b",
         "Gro\xc3\x9f \xe2\x82\xac \xe2\x80\xba"},
        {"a byte Windows-1252 leaves free", "a\x81z", "a\\x81z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shell::ShownAsText(c.text), c.shown);
    }
}

TEST_F(CallbackTest, EachTypeIsShownOrAnsweredAsItSays) {
    // A percentage halfway between two whole numbers goes to the even one: 42.5 draws 42 and 43.5
    // draws 44; one that is no number draws 0. Progress without a message closes the display.
    // ERROR, INFO and WARN hide it, though the last two open no box here because debug messages
    // are off. A line without Callback=MESSAGE is shown whole in a box, with a comma added, and
    // its STATUS is still carried out.
    struct {
        const char* line;
        std::vector<std::string> calls; // on the display
        const char* boxTitle;           // "" when no box
        const char* boxText;
    } cases[] = {
        {"Callback=MESSAGE,Type=STATUS,Message=Reading", {"status Reading"}, "", ""},
        {"Callback=MESSAGE,Type=ERROR,Category=Channel,Message=No such file",
         {"hide"},
         "Tazmero Error",
         "No such file"},
        {"Callback=MESSAGE,Type=ERROR", {"hide"}, "Tazmero Error", ""},
        {"Callback=MESSAGE,Type=INFO,Message=i", {"hide"}, "", ""},
        {"Callback=MESSAGE,Type=WARN,Message=w", {"hide"}, "", ""},
        {"Callback=MESSAGE,Type=PROGRESS,Message=Reading,Percent=42.5",
         {"show Reading 42"},
         "",
         ""},
        {"Callback=MESSAGE,Type=PROGRESS,Message=Reading,Percent=43.5",
         {"show Reading 44"},
         "",
         ""},
        {"Callback=MESSAGE,Type=PROGRESS,Message=Reading,Percent=abc", {"show Reading 0"}, "", ""},
        {"Callback=MESSAGE,Type=PROGRESS,Message=,Percent=50", {"close"}, "", ""},
        {"Callback=MESSAGE,Type=PROGRESS,Percent=50", {"close"}, "", ""},
        {"Callback=MESSAGE,Type=OTHER,Message=x", {}, "", ""},
        {"Callback=MESSAGE,Message=x", {}, "", ""},
        {"Type=STATUS,Message=raw", {"status raw"}, "Tazmero", "Type=STATUS,Message=raw,"},
        {"Callback=MESSAGE,Type=STATUS,Message=a,b", {"status a,b"}, "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        display.calls.clear();
        ui.shown.clear();
        EXPECT_EQ(handler.OnCallbackText(c.line), 1);
        EXPECT_EQ(display.calls, c.calls);
        if (*c.boxTitle) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].title, c.boxTitle);
            EXPECT_EQ(ui.shown[0].text, c.boxText);
        } else {
            EXPECT_TRUE(ui.shown.empty());
        }
    }
    EXPECT_EQ(cancelFlags, 0);
}

TEST_F(CallbackTest, InfoAndWarnAreShownOnlyWithDebugMessages) {
    flags.debugMessages = true;
    handler.OnCallbackText("Callback=MESSAGE,Type=INFO,Message=i");
    handler.OnCallbackText("Callback=MESSAGE,Type=WARN,Message=w");
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].title, "Tazmero Info Message");
    EXPECT_EQ(ui.shown[1].title, "Tazmero Warning");
    EXPECT_EQ(ui.shown[1].text, "w");
}

// The request is answered with 0 whatever the type, and that answer clears it, so the same line
// sent again gets 1.
TEST_F(CallbackTest, OneCancelPressIsAnsweredOnce) {
    for (const char* type : {"STATUS", "ERROR", "INFO", "WARN", "PROGRESS"}) {
        SCOPED_TRACE(type);
        flags.cancelRequested = true;
        std::string line = std::string("Callback=MESSAGE,Type=") + type + ",Message=m,Percent=1";
        EXPECT_EQ(handler.OnCallbackText(line), 0);
        EXPECT_FALSE(flags.cancelRequested);
        EXPECT_EQ(handler.OnCallbackText(line), 1);
    }
    // The automation path cannot carry a reply: the root's flag is set instead.
    flags.cancelRequested = true;
    // Here the answer is a text, Cancel or nothing. The second call finds the request already used
    // up, so the count stays at 1.
    EXPECT_EQ(handler.DispatchMessage("Callback=MESSAGE,Type=STATUS,Message=m"), "Cancel");
    EXPECT_EQ(cancelFlags, 1);
    EXPECT_EQ(handler.DispatchMessage("Callback=MESSAGE,Type=STATUS,Message=m"), "");
    EXPECT_EQ(cancelFlags, 1);
}

// While capturing, messages are only collected, with a line end after each. The cancel request is
// neither answered nor cleared, so it is still waiting afterwards.
TEST_F(CallbackTest, CaptureCollectsEachMessageOnceAndGoesOnEvenAfterCancel) {
    flags.captureMessages = true;
    flags.cancelRequested = true;
    for (const char* m : {"x", "y", "z"})
        EXPECT_EQ(handler.OnCallbackText(std::string("Callback=MESSAGE,Type=ERROR,Message=") + m),
                  1);
    EXPECT_EQ(flags.capturedMessages, "x\r\ny\r\nz\r\n");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(display.calls.empty());
    EXPECT_TRUE(flags.cancelRequested);
}

// Ignored progress leaves a cancel request waiting too, instead of using it up.
TEST_F(CallbackTest, IgnoredProgressGoesOnWithoutDrawing) {
    flags.ignoreCallbackProgress = true;
    flags.cancelRequested = true;
    EXPECT_EQ(handler.OnCallbackText("Callback=MESSAGE,Type=PROGRESS,Message=m,Percent=5"), 1);
    EXPECT_TRUE(display.calls.empty());
    EXPECT_TRUE(flags.cancelRequested);
}

TEST_F(CallbackTest, AnEmptyTextIsNotAMessage) {
    flags.cancelRequested = true;
    EXPECT_EQ(handler.OnCallbackText(""), 1);
    EXPECT_TRUE(flags.cancelRequested);
    EXPECT_TRUE(ui.shown.empty());
}

TEST(ProgressBarModel, AboveTheMaximumLeavesTheBarAsItWas) {
    shell_test::RecordingDisplay display;
    display.ShowProgress("t", 100); // 100.4 % rounds to 100
    EXPECT_EQ(display.bar.value, 100);
    // 101 is over the maximum, so the call is dropped whole: the text u is not taken either.
    display.ShowProgress("u", 101);
    EXPECT_EQ(display.bar.value, 100);
    EXPECT_EQ(display.bar.text, "t");
}

} // namespace
