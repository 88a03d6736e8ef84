// The list of local IPv4 addresses over a scripted source, the real host's
// list, Application's members over it, and the workspace load that gives the
// test-control settings the one local address.
#include <gtest/gtest.h>

#include "automation/type_library.h"
#include "fakes.h"
#include "objects/kelo_api.h"
#include "services/local_ip.h"

namespace {

using shell::HostAddresses;
using shell::LocalIPs;
using vb::Variant;

// Gives the same stored answer to every lookUp, so a test changes what the host reports by
// installing a new source.
struct ScriptedSource : shell::LocalAddressSource {
    explicit ScriptedSource(HostAddresses a) : answer(std::move(a)) {}
    HostAddresses lookUp() override { return answer; }
    HostAddresses answer;
};

// Sets only the address list; nameRead and errorCode keep their defaults, so an empty list stands
// for a lookup that found nothing, not for one that failed to read the name.
HostAddresses addresses(std::vector<std::string> list) {
    HostAddresses h;
    h.addresses = std::move(list);
    return h;
}

// The list's callback captures this, so a Recorded has to stay where it was built: a copy's list
// would still report into the first object's messages. messages is declared before list and
// therefore outlives it.
struct Recorded {
    std::vector<std::string> messages;
    LocalIPs list{[this](const std::string& m) { messages.push_back(m); }};
    void answer(HostAddresses a) { list.setSource(std::make_shared<ScriptedSource>(std::move(a))); }
};

TEST(LocalIPs, TheListHoldsEachIPv4AddressOnceAndIsReadFromOne) {
    Recorded r;
    r.answer(addresses({"fe80::1", "192.168.1.5", "127.0.0.1", "10.0.0.2", "192.168.1.5", "::1",
                        "1.2.3", "300.1.1.1"}));
    r.list.EnumerateLocalIPs();
    EXPECT_EQ(r.list.LocalIPCount(), 2);
    // Indexes run from 1 to the count, here 2. Zero, a negative index and 3, one past the end,
    // give an empty string and no message.
    const std::vector<std::pair<int32_t, std::string>> lookups = {
        {-1, ""}, {0, ""}, {1, "192.168.1.5"}, {2, "10.0.0.2"}, {3, ""}};
    for (const auto& [index, expected] : lookups)
        EXPECT_EQ(r.list.LocalIPByIndex(index), expected) << "index " << index;
    EXPECT_TRUE(r.messages.empty());
}

TEST(LocalIPs, LoopbackIsKeptOnlyWhenThereIsNoOtherAddress) {
    Recorded r;
    r.answer(addresses({"::1", "127.0.0.1"}));
    r.list.EnumerateLocalIPs();
    ASSERT_EQ(r.list.LocalIPCount(), 1);
    EXPECT_EQ(r.list.LocalIPByIndex(1), "127.0.0.1");
}

TEST(LocalIPs, FailuresAreShownAndEmptyTheList) {
    // An unread name puts its error code into the message. A name that was read but yields no IPv4
    // address, whether the list is empty or holds only IPv6, gives the other text.
    HostAddresses noName;
    noName.nameRead = false;
    noName.errorCode = 10093;
    const std::vector<std::pair<HostAddresses, std::string>> cases = {
        {noName, "Windows Sockets Error 10093"},
        {addresses({}), "Winsock.dll is Not responding."},
        {addresses({"fe80::1"}), "Winsock.dll is Not responding."},
    };
    for (const auto& [answer, message] : cases) {
        Recorded r;
        // A good lookup comes first so that the list has an entry to lose; otherwise a count of 0
        // after the failure would not show that the old entries are cleared.
        r.answer(addresses({"10.0.0.2"}));
        r.list.EnumerateLocalIPs();
        ASSERT_EQ(r.list.LocalIPCount(), 1);
        r.answer(answer);
        r.list.EnumerateLocalIPs();
        EXPECT_EQ(r.list.LocalIPCount(), 0) << message;
        EXPECT_EQ(r.list.LocalIPByIndex(1), "");
        EXPECT_EQ(r.messages, std::vector<std::string>{message});
    }
}

TEST(LocalIPs, TheHostHasAtLeastOneAddress) {
    Recorded r; // the system's own source
    r.list.EnumerateLocalIPs();
    EXPECT_TRUE(r.messages.empty());
    ASSERT_GE(r.list.LocalIPCount(), 1);
    // Three dots is a loose check of the dotted form, since the host's real addresses can't be
    // known here. A host with only a loopback address passes too.
    for (int32_t i = 1; i <= r.list.LocalIPCount(); ++i) {
        std::string a = r.list.LocalIPByIndex(i);
        EXPECT_EQ(std::count(a.begin(), a.end(), '.'), 3) << a;
    }
}

class LocalIPWorkspaceTest : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        start();
    }
    // Has to come before the load or FindLocalIPs call that is meant to see the addresses, because
    // the list is built from the source at that time.
    void answer(HostAddresses a) {
        session->app->localIPs.setSource(std::make_shared<ScriptedSource>(std::move(a)));
    }
    std::string localIP() {
        return objects::modKELOapi::GetPropString(session->workspace->TestControlObject->Handle(),
                                                  "LocalIP", "", -1, "");
    }
    // Invokes the member by name through the type library instead of calling Application directly,
    // so the tests also cover the registered names and the Variant types of arguments and results.
    Variant call(const char* member, std::vector<Variant> args = {}) {
        return automation::typeLibrary().invoke(*session->app, member,
                                                automation::InvokeKind::Method, args);
    }
};

TEST_F(LocalIPWorkspaceTest, StartUpWithOneAddressSetsTheLocalIP) {
    // The loopback is dropped because another address exists. That leaves a count of 1, and the
    // load copies an address into the settings only when it is the single one.
    answer(addresses({"127.0.0.1", "192.168.7.9"}));
    session->RestoreSession("tester");
    EXPECT_EQ(localIP(), "192.168.7.9");
    EXPECT_EQ(call("NumIPs").get<int16_t>(), 1);
    EXPECT_EQ(call("LocalIP", {Variant(int16_t(1))}).get<std::string>(), "192.168.7.9");
}

TEST_F(LocalIPWorkspaceTest, SeveralAddressesLeaveTheLocalIPAlone) {
    answer(addresses({"192.168.7.9", "10.1.1.1"}));
    session->RestoreSession("tester");
    EXPECT_EQ(localIP(), "");
    EXPECT_EQ(call("NumIPs").get<int16_t>(), 2);
    EXPECT_EQ(call("LocalIP", {Variant(int16_t(3))}).get<std::string>(), "");

    // FindLocalIPs rebuilds the list from the source as it is now.
    answer(addresses({"10.1.1.1"}));
    call("FindLocalIPs");
    EXPECT_EQ(call("NumIPs").get<int16_t>(), 1);
}

TEST_F(LocalIPWorkspaceTest, ALaterLoadSetsTheLocalIPAgain) {
    // With two addresses the first load leaves the setting empty, so the value checked at the end
    // can only come from the second load.
    answer(addresses({"192.168.7.9", "10.1.1.1"}));
    session->RestoreSession("tester");
    ASSERT_TRUE(session->SaveSession());
    session->state.initialStartup = false;
    answer(addresses({"10.1.1.1"}));
    session->workspace->LoadWorkspace(session->state.workspaceFile);
    EXPECT_EQ(localIP(), "10.1.1.1");
}

TEST_F(LocalIPWorkspaceTest, AFailedLookupIsShownAndTheLoadGoesOn) {
    answer(addresses({}));
    session->RestoreSession("tester");
    // Exactly one message reaches the user, and the non-zero handle below shows that the test
    // control object exists despite the failed lookup.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Winsock.dll is Not responding.");
    EXPECT_EQ(localIP(), "");
    EXPECT_NE(session->workspace->TestControlObject->Handle(), 0);
}

} // namespace
