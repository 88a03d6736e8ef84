/*
 * Calls Application's members by name through the type library, as a script would, and checks what
 * they answer and what they change. The fixture starts a session with the parameters p1 and p2 and
 * restores it; the tests then go through call(), get() and let(), which differ in the kind of
 * invocation they ask for. Effects are read back from the session's state and from the fake host
 * and display, which record what reaches them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "automation/type_library.h"
#include "fakes.h"
#include "vbrt/error.h"

namespace {

using automation::InvokeKind;
using vb::Variant;

class ApplicationTest : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        start({"p1", "p2"});
        session->RestoreSession("tester");
    }
    Variant call(const char* member, std::vector<Variant> args = {},
                 InvokeKind kind = InvokeKind::Method) {
        return automation::typeLibrary().invoke(*session->app, member, kind, args);
    }
    Variant get(const char* member, std::vector<Variant> args = {}) {
        return call(member, std::move(args), InvokeKind::PropertyGet);
    }
    // The value goes in by pointer beside an empty argument list; call() and get() pass no such
    // pointer.
    void let(const char* member, Variant value) {
        std::vector<Variant> none;
        automation::typeLibrary().invoke(*session->app, member, InvokeKind::PropertyLet, none,
                                         &value);
    }
};

// ClearParams resets the count but leaves the texts in place. Parameters count from 1, so after
// the clear AddParam writes slot 1 again: p1 becomes new, while slot 2 still answers p2. Index 0
// answers an empty text, but 51 raises an error.
TEST_F(ApplicationTest, ParametersKeepTheirTextsAfterClear) {
    EXPECT_EQ(get("NumParams").get<int16_t>(), 2);
    EXPECT_EQ(get("GetParam", {Variant(int16_t(0))}).get<std::string>(), "");
    call("ClearParams");
    EXPECT_EQ(get("NumParams").get<int16_t>(), 0);
    EXPECT_EQ(get("GetParam", {Variant(int16_t(1))}).get<std::string>(), "p1");
    call("AddParam", {Variant("new")});
    EXPECT_EQ(get("GetParam", {Variant(int16_t(1))}).get<std::string>(), "new");
    EXPECT_EQ(get("GetParam", {Variant(int16_t(2))}).get<std::string>(), "p2");
    try {
        get("GetParam", {Variant(int16_t(51))});
        FAIL() << "index 51 was taken";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::errSubscriptOutOfRange);
    }
}

TEST_F(ApplicationTest, WindowStateAndVisibility) {
    let("WinState", Variant(int16_t(1)));
    let("WinState", Variant(int16_t(2)));
    // The second let, to 2, has changed nothing: both the property and the host's window stay at
    // 1.
    EXPECT_EQ(get("WinState").get<int16_t>(), 1);
    EXPECT_EQ(host.windowState, 1);
    // Visibility and quiet mode move together: hiding the program turns quiet mode on, and showing
    // it turns quiet mode off again.
    let("Tazmerovisible", Variant(false));
    EXPECT_TRUE(session->state.command.quietMode);
    EXPECT_FALSE(host.visible);
    EXPECT_FALSE(get("Tazmerovisible").get<bool>());
    let("Tazmerovisible", Variant(true));
    EXPECT_FALSE(session->state.command.quietMode);
    EXPECT_EQ(call("CallbackWnd").get<int32_t>(), 8);
}

// ShowFeedback and DebugStatus obey the same flag. Messages sent while it is off are dropped, not
// held back, so the final list has only the two later ones.
TEST_F(ApplicationTest, FeedbackReachesTheStatusBoxOnlyWhileDebugMessagesAreOn) {
    session->state.flags.debugMessages = false;
    call("ShowFeedback", {Variant("quiet")});
    session->app->DebugStatus("quiet too");
    EXPECT_TRUE(host.status.empty());
    session->state.flags.debugMessages = true;
    call("ShowFeedback", {Variant("shown")});
    session->app->DebugStatus("shown too");
    EXPECT_EQ(host.status, (std::vector<std::string>{"shown", "shown too"}));
}

TEST_F(ApplicationTest, FoldersFilesAndOutputNames) {
    auto& s = session->state;
    EXPECT_EQ(get("ConfigDir").get<std::string>(), s.usersDir);
    EXPECT_EQ(get("OutputFilesDir").get<std::string>(), s.outputFilesDir);
    EXPECT_EQ(get("VBScriptDir").get<std::string>(), s.vbScriptsDir);
    // The temporary stream closes at the end of this statement, so the file is on disk for the
    // calls below: number 00000 is taken and the next free name is 00001.
    std::ofstream(s.outputFilesDir + "/run_00000.quf") << "x";
    EXPECT_EQ(call("NextAvailableOutputName", {Variant("run")}).get<std::string>(),
              s.outputFilesDir + "/run_00001.quf");
    EXPECT_FALSE(call("OKtoWrite", {Variant(s.outputFilesDir + "/run_00000.quf")}).get<bool>());
    EXPECT_TRUE(call("OKtoWrite", {Variant(s.outputFilesDir + "/new.quf")}).get<bool>());
    EXPECT_TRUE(call("FileExists", {Variant(s.outputFilesDir + "/run_00000.quf")}).get<bool>());
    EXPECT_TRUE(call("DirExists", {Variant(s.outputFilesDir)}).get<bool>());
    // The key is found whatever its case: row finds Row=1.
    EXPECT_EQ(call("GetParameter", {Variant("Left=10,Row=1"), Variant("row")}).get<std::string>(),
              "1");
    std::string tmp = call("keloTmpFile").get<std::string>();
    EXPECT_FALSE(tmp.empty());
}

TEST_F(ApplicationTest, SuppressedCallbackProgressUntilCloseProgress) {
    call("OpenProgress", {Variant(true)});
    EXPECT_TRUE(session->state.flags.ignoreCallbackProgress);
    // Forgets what OpenProgress itself may have drawn, so that the check below sees only the
    // callback message.
    display.calls.clear();
    EXPECT_EQ(
        session->callbacks.OnCallbackText("Callback=MESSAGE,Type=PROGRESS,Message=m,Percent=50"),
        1);
    EXPECT_TRUE(display.calls.empty());
    call("CloseProgress");
    EXPECT_FALSE(session->state.flags.ignoreCallbackProgress);
    // 1 of 4 is drawn as 25 percent.
    EXPECT_TRUE(call("ShowProgress", {Variant("t"), Variant(1.0), Variant(4.0)}).get<bool>());
    EXPECT_EQ(display.calls.back(), "show t 25");
}

TEST_F(ApplicationTest, CollectionsAreTheSameObjectsEachTime) {
    Variant a = get("ChannelsList"), b = get("ChannelsList");
    EXPECT_EQ(a.object(), b.object());
    // With nothing selected the collection itself still exists; only its copy is Nothing.
    EXPECT_NE(get("SelectedChannels").object(), nullptr);
    EXPECT_EQ(call("SelectedChannelsCopy").object(), nullptr); // nothing selected
}

} // namespace
