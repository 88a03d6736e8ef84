// The Ovix server connection against sim/ostrel, with a fake clock: waits
// are recorded instead of slept, so the busy protocol is seen exactly.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "another_user.h"
#include "ostrel_process.h"
#include "scoped_environment.h"
#include "testcontrol/ovix_server.h"

using namespace testcontrol;

namespace {

struct Recorder {
    std::vector<std::string> events, messages, box;

    void attach(OvixServerConnection& c, const std::string& socket) {
        c.serverName = socket;
        c.hooks.wait = [](int32_t) {};
        c.hooks.message = [this](const std::string& t) { messages.push_back(t); };
        c.hooks.callbackBox = [this](const std::string& t) {
            box.push_back(t);
            return true;
        };
        c.hooks.mainWindowHandle = [] { return 4242; };
        c.trace = [this](const std::string& e) { events.push_back(e); };
    }
};

std::vector<std::string> Commands(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("CMD ", 0) == 0)
            out.push_back(line.substr(4));
    return out;
}

} // namespace

TEST(OvixServer, ConnectsLogsInAndPollsABusyServerInExactOrder) {
    OstrelProcess sim({"--busy-polls", "2"});
    OvixServerConnection server;
    Recorder rec;
    rec.attach(server, sim.socket());

    ASSERT_TRUE(server.ConnectServer());
    std::vector<std::string> login = {"VERSION", "HIDE", "HIDE", "LOGIN Tazmero", "MAINWND 4242"};
    EXPECT_EQ(rec.events, login);
    rec.events.clear();
    EXPECT_TRUE(server.ConnectServer()); // connected: nothing is sent
    EXPECT_TRUE(rec.events.empty());

    server.ServerCommand("TazmeroCallback", "77");
    rec.events.clear();
    EXPECT_EQ(server.ServerCommand("UPLOAD", "run.dat"), "TRUE");
    std::vector<std::string> busy = {"UPLOAD run.dat", "wait 500", "BUSY", "wait 500",
                                     "BUSY",           "wait 500", "BUSY", "RESULT"};
    EXPECT_EQ(rec.events, busy);

    // What the server received is what was sent, in that order; during the
    // two busy polls it asked the main window twice and wrote twice to the
    // callback box, each answered.
    std::vector<std::string> log = sim.log();
    std::vector<std::string> sent = Commands(log);
    std::vector<std::string> expected = login;
    expected.push_back("TazmeroCallback 77");
    expected.insert(expected.end(), busy.begin(), busy.end());
    expected.erase(std::remove(expected.begin(), expected.end(), "wait 500"), expected.end());
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ANSWER True"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ANSWER 1"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "CALLBACK Tazmero"), 1);
    ASSERT_EQ(rec.box.size(), 2u);
    EXPECT_NE(rec.box[0].find("working"), std::string::npos);

    // Only an exact "BUSY" starts polling; an empty argument keeps its blank.
    rec.events.clear();
    EXPECT_EQ(server.ServerCommand("ECHO busy"), "busy");
    EXPECT_EQ(server.ServerCommand("ECHO", ""), "");
    std::vector<std::string> plain = {"ECHO busy", "ECHO "};
    EXPECT_EQ(rec.events, plain);
    EXPECT_EQ(sim.log().back(), "CMD ECHO ");

    server.DisconnectServer();
    EXPECT_FALSE(server.Connected());
    log = sim.log();
    EXPECT_EQ(log[log.size() - 2], "CMD LOGOUT Tazmero");
    EXPECT_EQ(log.back(), "CLOSE");
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(server.ServerCommand("VERSION"), ""); // nothing sent without a server
}

TEST(OvixServer, BusyPollingIsBoundedAndCancellable) {
    OstrelProcess sim({"--busy-polls", "50"});
    OvixServerConnection server;
    Recorder rec;
    rec.attach(server, sim.socket());
    ASSERT_TRUE(server.ConnectServer());
    server.maxBusyPolls = 3;
    EXPECT_EQ(server.ServerCommand("INIT"), "");
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("too long"), std::string::npos);

    int polls = 0;
    server.maxBusyPolls = 7200;
    server.hooks.cancelled = [&] { return ++polls > 2; };
    rec.events.clear();
    EXPECT_EQ(server.ServerCommand("INIT"), "");
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "BUSY"), 2);
    EXPECT_TRUE(server.Connected());
}

TEST(OvixServer, ACommandSentDuringABusyWaitIsRefusedAndTheFirstOneFinishes) {
    OstrelProcess sim({"--busy-polls", "1"});
    OvixServerConnection server;
    Recorder rec;
    rec.attach(server, sim.socket());
    ASSERT_TRUE(server.ConnectServer());
    // A timer or button that fires while the program waits on the server.
    std::vector<std::string> nested;
    server.hooks.wait = [&](int32_t) { nested.push_back(server.ServerCommand("STATUS 1.2.3.4")); };
    EXPECT_EQ(server.ServerCommand("UPLOAD", "a.dat"), "TRUE");
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0], "");
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_NE(rec.messages[0].find("still working on another command"), std::string::npos);
    std::vector<std::string> sent = Commands(sim.log());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "STATUS 1.2.3.4"), 0);
    // Once it is done the channel takes commands again.
    server.hooks.wait = [](int32_t) {};
    EXPECT_NE(server.ServerCommand("STATUS 1.2.3.4").find("Status="), std::string::npos);
}

TEST(OvixServer, VersionsCompareByNumbers) {
    struct Case {
        const char* version;
        bool ok;
    } cases[] = {{"v2.1.4", true},      {"V2_1_4", true},  {"v2.1.10", true},
                 {"v10.0", true},       {"v2.1.3", false}, {"v2.0.99", false},
                 {"2.1.4", false},      {"", false},       {"x-unreleased", true},
                 {"vUnReLeAsEd", true}, {"v2.1", false},   {"v2.1.4.1", true},
                 {"v3", true}};
    for (const Case& c : cases)
        EXPECT_EQ(VersionAtLeast(c.version, "v2.1.4"), c.ok) << c.version;
    EXPECT_EQ(NormalizeVersion("v2_1_4"), "2.1.4");
    EXPECT_EQ(NormalizeVersion("2.1.4"), ".1.4");

    OvixServerConnection tables;
    EXPECT_EQ(tables.CardTypeName(1), "STRAIN_ID");
    EXPECT_EQ(tables.CardTypeName(100), "FILTER_ID");
    EXPECT_EQ(tables.CardTypeName(18), "");
    tables.AddCardType(1, "LATER");
    EXPECT_EQ(tables.CardTypeName(1), "LATER"); // the last row of an id wins
    EXPECT_EQ(DataModeTypeName(3), "TIMLEV");
    EXPECT_EQ(DataModeTypeName(7), "");
}

TEST(OvixServer, AnOldServerIsRefusedAndClosed) {
    OstrelProcess sim({"--version", "v2.1.3"});
    OvixServerConnection server;
    Recorder rec;
    rec.attach(server, sim.socket());
    EXPECT_FALSE(server.ConnectServer());
    EXPECT_FALSE(server.Connected());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0], "Ostrel Server Version must be v2.1.4");
    std::vector<std::string> log = sim.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "CMD VERSION");
    EXPECT_EQ(log[1], "CLOSE");
}

TEST(OvixServer, NoServerMeansNoConnection) {
    OvixServerConnection server;
    server.serverName = "/nonexistent/ovix.sock";
    EXPECT_FALSE(server.ConnectServer());
    EXPECT_EQ(server.ServerCommand("STATUS"), "");
}

namespace {

// Points the user's private folder and the shared temporary folder at
// folders of the test's own for one scope.
struct PrivatePlaces {
    PrivatePlaces() {
        ::chmod(runtime.path().toLocal8Bit().constData(), 0700);
        ::chmod(shared.path().toLocal8Bit().constData(), 01777);
        environment.set("XDG_RUNTIME_DIR", runtime.path().toStdString());
        environment.set("TMPDIR", shared.path().toStdString());
    }
    std::string inShared(const std::string& name) const {
        return shared.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir runtime, shared;
    ScopedEnvironment environment;
};

} // namespace

TEST(OvixServer, TheUsersOwnServerIsInThePrivateFolderWhateverSitsInTheSharedOne) {
    PrivatePlaces places;
    // Another account got to the shared folder's "OvixServer" first (as
    // root the test runs its listener as another user; otherwise as a
    // listener of its own that must not be asked either).
    std::string squatter = places.inShared("OvixServer"), bound = places.inShared("bound");
    pid_t listener = another_user::Possible() ? another_user::Start([&] {
        return another_user::ListenAndReport(squatter.c_str(), bound.c_str());
    })
                                              : ::fork();
    if (listener == 0) // the listener of the user's own
        ::_exit(another_user::ListenAndReport(squatter.c_str(), bound.c_str()));
    ASSERT_TRUE(another_user::WaitForSocket(squatter));

    // The user's own server still starts, under its bare name.
    OstrelProcess sim({"--socket", "OvixServer"});
    ASSERT_TRUE(sim.running());
    OvixServerConnection server; // its default name: "OvixServer"
    Recorder rec;
    rec.attach(server, sim.socket());
    server.serverName = "OvixServer";
    ASSERT_TRUE(server.ConnectServer());
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(sim.log().front(), "CMD VERSION");
    EXPECT_TRUE(std::filesystem::is_socket(places.runtime.filePath("OvixServer").toStdString()));
    server.DisconnectServer();

    // Nothing went to the shared folder's listener: it is never connected to
    // (it reports no peer, or waits for one until it is ended).
    ::kill(listener, SIGTERM);
    int outcome = another_user::Finish(listener);
    EXPECT_NE(outcome, another_user::kHeardSomething);
    EXPECT_NE(outcome, another_user::kHungUpSilently);
}

TEST(OvixServer, AListenerOfAnotherAccountIsRefusedBeforeAnythingIsSent) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can act as another user; PeerProblem's tests fake one";
    another_user::Listener theirs("OvixServer");
    ASSERT_TRUE(theirs.ready());
    const std::string& socket = theirs.path();

    // Named by path, as TZ_OVIX_SERVER names one.
    OvixServerConnection server;
    Recorder rec;
    rec.attach(server, socket);
    EXPECT_FALSE(server.ConnectServer());
    EXPECT_FALSE(server.Connected());
    EXPECT_TRUE(rec.events.empty()); // no command was sent
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0], "The Ovix server at '" + socket +
                                   "' was not used, nothing was sent to it: it runs as another "
                                   "user (user id " +
                                   std::to_string(another_user::kUid) + ").");
    EXPECT_EQ(theirs.outcome(), another_user::kHungUpSilently);
}

TEST(OvixServer, TheStandInServerServesNoProgramOfAnotherAccount) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can act as another user";
    OstrelProcess sim;
    ASSERT_TRUE(sim.running());
    // Open the way to the socket, as a careless setup of the user's would.
    ::chmod(sim.dir().toLocal8Bit().constData(), 0711);
    ::chmod(sim.socket().c_str(), 0777);
    std::string socket = sim.socket();
    pid_t stranger = another_user::Start(
        [&] { return another_user::ConnectAndReport(socket.c_str(), "CMD VERSION\n"); });
    EXPECT_EQ(another_user::Finish(stranger), another_user::kHungUpSilently);
    std::vector<std::string> log = sim.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "REFUSED a program that it runs as another user (user id " +
                          std::to_string(another_user::kUid) + ")");

    // The user's own program is still served.
    OvixServerConnection server;
    Recorder rec;
    rec.attach(server, sim.socket());
    EXPECT_TRUE(server.ConnectServer());
    EXPECT_EQ(sim.log()[1], "CMD VERSION");
}
