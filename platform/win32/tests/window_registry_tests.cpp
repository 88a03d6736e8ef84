/*
 * Drives the text-window registry through its C interface, with fixed-reply recorders and with
 * handlers that call back into the registry. A window is created from a static handler and a
 * context pointer; sending text stores it in the window, runs the handler, and carries the
 * handler's return value back through the reply pointer. The contexts are structs on the test's
 * stack, so each has to outlive the sends to its windows. The later tests need the registry to
 * stand nested sends, destruction and growth while a handler is still running.
 */
#include "tzwin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An owner that records what it was sent and answers with a fixed reply.
struct Recorder {
    int32_t reply = 1;
    // Copied on arrival, so the checks don't depend on how long the pointer given to the handler
    // stays valid. Entry i here and in windows come from the same call.
    std::vector<std::string> texts;
    std::vector<TzHwnd> windows;

    static int32_t handle(void* context, TzHwnd window, const char* text) {
        auto* self = static_cast<Recorder*>(context);
        self->texts.emplace_back(text);
        self->windows.push_back(window);
        return self->reply;
    }
};

// Builds the string from the returned count, which leaves out the terminator. Text beyond 255
// characters is cut, and a refused window looks the same as an empty one.
std::string windowText(TzHwnd window) {
    char buffer[256];
    int32_t count = GetWindowTextA(window, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(count));
}

TEST(WindowRegistry, TextReachesTheOwnerAndTheReplyComesBack) {
    Recorder owner;
    owner.reply = 0;
    TzHwnd window = TzCreateTextWindow(&Recorder::handle, &owner);
    ASSERT_NE(window, 0);
    EXPECT_EQ(IsWindow(window), 1);

    // Neither the owner's 0 nor the delivery result 1, so reading 0 afterwards proves the reply
    // was written.
    int32_t reply = 99;
    EXPECT_EQ(TzSendWindowText(window, "Callback=MESSAGE,Type=STATUS", &reply), 1);
    EXPECT_EQ(reply, 0);
    EXPECT_EQ(owner.texts, std::vector<std::string>{"Callback=MESSAGE,Type=STATUS"});
    EXPECT_EQ(owner.windows, std::vector<TzHwnd>{window});
    EXPECT_EQ(windowText(window), "Callback=MESSAGE,Type=STATUS");

    owner.reply = 1;
    // A null text reaches the owner as an empty string, and a null reply pointer means the answer
    // is dropped.
    EXPECT_EQ(TzSendWindowText(window, nullptr, nullptr), 1);
    EXPECT_EQ(owner.texts.back(), "");
    TzDestroyTextWindow(window);
}

TEST(WindowRegistry, UnknownAndDestroyedWindowsAreRefused) {
    Recorder owner;
    TzHwnd window = TzCreateTextWindow(&Recorder::handle, &owner);
    TzSendWindowText(window, "before", nullptr);
    TzDestroyTextWindow(window);
    TzDestroyTextWindow(window); // twice is harmless

    TzHwnd next = TzCreateTextWindow(&Recorder::handle, &owner);
    EXPECT_GT(next, window) << "ids are never reused";
    // A destroyed id, zero, a negative one and one above the newest id here.
    for (TzHwnd stale : {window, TzHwnd(0), TzHwnd(-5), next + 1000}) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(IsWindow(stale), 0);
        int32_t reply = 42;
        EXPECT_EQ(TzSendWindowText(stale, "lost", &reply), 0);
        EXPECT_EQ(reply, 42);
        // Filled beforehand, so the empty string below shows that a refused read still writes a
        // terminator.
        char buffer[8] = "xxxxxxx";
        EXPECT_EQ(GetWindowTextA(stale, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "");
    }
    EXPECT_EQ(owner.texts, std::vector<std::string>{"before"});
    EXPECT_EQ(TzCreateTextWindow(nullptr, nullptr), 0);
    TzDestroyTextWindow(next);
}

TEST(WindowRegistry, WindowTextIsCutAsWindowsDoes) {
    Recorder owner;
    TzHwnd window = TzCreateTextWindow(&Recorder::handle, &owner);
    TzSendWindowText(window, "abcdef", nullptr);
    char buffer[8] = "#######";
    // The size includes the terminator: 4 bytes hold "abc" and the null, and the count returned is
    // 3.
    EXPECT_EQ(GetWindowTextA(window, buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    // With size 0 there is no room even for a terminator, so the earlier "abc" has to survive.
    EXPECT_EQ(GetWindowTextA(window, buffer, 0), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(GetWindowTextA(window, nullptr, 8), 0);
    TzDestroyTextWindow(window);
}

// Relays every text to a second window and answers with that window's reply.
struct Relay {
    TzHwnd target = 0;
    static int32_t handle(void* context, TzHwnd, const char* text) {
        // Stays -1 if the target refuses the send, which would make the relay answer 99.
        int32_t reply = -1;
        TzSendWindowText(static_cast<Relay*>(context)->target, text, &reply);
        // The offset shows that the reply passed through both owners: 7 from the last one becomes
        // 107.
        return reply + 100;
    }
};

TEST(WindowRegistry, AnOwnerMayWriteToAnotherWindow) {
    Recorder last;
    last.reply = 7;
    Relay relay;
    relay.target = TzCreateTextWindow(&Recorder::handle, &last);
    TzHwnd first = TzCreateTextWindow(&Relay::handle, &relay);

    int32_t reply = 0;
    EXPECT_EQ(TzSendWindowText(first, "pass on", &reply), 1);
    EXPECT_EQ(reply, 107);
    EXPECT_EQ(last.texts, std::vector<std::string>{"pass on"});
    EXPECT_EQ(windowText(first), "pass on");
    EXPECT_EQ(windowText(relay.target), "pass on");
    TzDestroyTextWindow(first);
    TzDestroyTextWindow(relay.target);
}

// Destroys its own window during the call, then creates enough windows to
// make the registry grow, which would invalidate anything held across the call.
struct SelfDestroyer {
    std::vector<TzHwnd> created;
    static int32_t handle(void* context, TzHwnd window, const char*) {
        auto* self = static_cast<SelfDestroyer*>(context);
        // Destroying comes first, so the thousand creations happen while the call for a vanished
        // window is still open.
        TzDestroyTextWindow(window);
        for (int i = 0; i < 1000; ++i)
            self->created.push_back(TzCreateTextWindow(&SelfDestroyer::handle, self));
        // Has to reach the sender although the window no longer exists.
        return 5;
    }
};

TEST(WindowRegistry, AnOwnerMayDestroyItsOwnWindow) {
    SelfDestroyer owner;
    TzHwnd window = TzCreateTextWindow(&SelfDestroyer::handle, &owner);
    int32_t reply = 0;
    EXPECT_EQ(TzSendWindowText(window, "last words", &reply), 1);
    EXPECT_EQ(reply, 5);
    EXPECT_EQ(IsWindow(window), 0);
    EXPECT_EQ(TzSendWindowText(window, "too late", &reply), 0);
    // Still 1000 after the refused second send, so the handler ran just once.
    ASSERT_EQ(owner.created.size(), 1000u);
    for (TzHwnd created : owner.created) {
        EXPECT_GT(created, window);
        EXPECT_EQ(IsWindow(created), 1);
        TzDestroyTextWindow(created);
    }
}

// The owner's usual pattern: read the text, empty the window (which calls the
// owner again with an empty text), then act on what was read.
struct ReadAndEmpty {
    std::vector<std::string> seen;
    std::vector<std::string> handled;
    static int32_t handle(void* context, TzHwnd window, const char* text) {
        auto* self = static_cast<ReadAndEmpty*>(context);
        self->seen.emplace_back(text);
        // Relies on the text being stored before the owner is called. The copy also keeps it once
        // the window is emptied.
        std::string read = windowText(window);
        if (read.empty())
            return 1;
        // Re-enters this handler, which reads an empty text and returns 1, ending the recursion.
        // That inner 1 is dropped, so the outer sender sees 0.
        TzSendWindowText(window, "", nullptr);
        self->handled.push_back(read);
        return 0;
    }
};

TEST(WindowRegistry, AnOwnerMayEmptyItsWindowFromInsideTheCall) {
    ReadAndEmpty owner;
    TzHwnd window = TzCreateTextWindow(&ReadAndEmpty::handle, &owner);
    int32_t reply = -1;
    EXPECT_EQ(TzSendWindowText(window, "Type=PROGRESS", &reply), 1);
    EXPECT_EQ(reply, 0);
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"Type=PROGRESS", ""}));
    EXPECT_EQ(owner.handled, std::vector<std::string>{"Type=PROGRESS"});
    EXPECT_EQ(windowText(window), "");
    TzDestroyTextWindow(window);
}

} // namespace
