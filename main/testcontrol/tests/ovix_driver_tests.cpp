// The Ovix node driver through the real network model and the real server
// connection, against sim/ostrel.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel_process.h"
#include "pump_events.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ovix_driver.h"
#include "testcontrol/ruxa_network.h"

using namespace testcontrol;

namespace {

// Time stands still unless a test moves now, so time stamps come out as exact numbers: with now at
// 1250 and a time base of 1000, a sample lies at x = 250.
struct Clock : TestControlHost {
    uint32_t now = 1000;
    uint32_t TickCount() override { return now; }
};

// One Ovix node wired through the real network and connection to a server process of its own. The
// connection's trace fills sent, so a test can compare the exact order of commands.
struct OvixRig {
    explicit OvixRig(QStringList options = {}) : sim(options) {
        server.serverName = sim.socket();
        // Waiting costs no time here, yet each wait still shows up in sent as "wait 500", because
        // the trace reports it and not this hook.
        server.hooks.wait = [](int32_t) {};
        server.hooks.message = [this](const std::string& t) { messages.push_back(t); };
        // The 99 has no meaning beyond being recognisable: it comes back in the trace as
        // "TazmeroCallback 99".
        server.hooks.callbackBoxHandle = [] { return 99; };
        server.trace = [this](const std::string& e) { sent.push_back(e); };
        net.Host = &clock;
        InstallOvixDriver(net, server);
        node = net.Add(fcOvix);
        node->NodeName = "Truck1";
        node->IP = "10.0.0.7";
    }
    OvixNodeDriver& driver() {
        if (!node->HasDriver()) {
            EXPECT_TRUE(node->Init());
        }
        return *static_cast<OvixNodeDriver*>(drv());
    }
    NodeDriver* drv() {
        // The node keeps its driver private; StartStream and friends go
        // through the node, the driver's own members through this handle.
        return made;
    }
    // The figures carry no node name, so NODE selects the unit first. Clearing sent afterwards
    // keeps these two set-up commands out of the lists the tests compare.
    void set(const std::string& figures) {
        server.ServerCommand("NODE", node->NodeName);
        ASSERT_EQ(server.ServerCommand("SIMSET", figures), "TRUE");
        sent.clear();
    }

    // Before the server and the network: a network torn down unloads its
    // drivers, whose last commands are still traced into these.
    std::vector<std::string> sent, messages;
    // Members are destroyed from the last to the first, so the network goes while the clock, the
    // connection and the server process it works with still exist.
    OstrelProcess sim;
    OvixServerConnection server;
    Clock clock;
    FCNodesCollection net;
    std::shared_ptr<FCNode> node;
    // Not owned. It is null until CaptureDriver has hooked the factory and Init has made a driver,
    // and it is valid only as long as that driver lives.
    NodeDriver* made = nullptr;
};

// Compares whole lines and reads the log anew on each call, so it can serve as the condition of a
// polling wait.
bool OstrelLogHas(const OstrelProcess& sim, const std::string& line) {
    std::vector<std::string> log = sim.log();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Keeps a pointer to the driver the factory makes.
void CaptureDriver(OvixRig& rig) {
    // Copied by value before the member is replaced; the wrapper would otherwise end up calling
    // itself. This has to happen before Init, since a driver made earlier would not be recorded.
    auto make = rig.net.Drivers.ovix;
    rig.net.Drivers.ovix = [&rig, make](FCNode& owner) {
        auto d = make(owner);
        // The address is taken while d still holds the driver; returning d hands it on to the
        // caller.
        rig.made = d.get();
        return d;
    };
}

} // namespace

TEST(OvixDriver, StartWhilePreviewingStopsFirst) {
    OvixRig rig;
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    rig.set("Status=9, Run=4, TestInitialized=1");
    int16_t run = 0;
    EXPECT_EQ(rig.node->TestStart("ignored text", run), "Running");
    // The first STATUS finds the unit previewing, which is why STOP goes ahead of NEWRUN. The
    // second one fetches the new state, in which run 4 has become run 5.
    std::vector<std::string> expected = {"NODE Truck1", "STATUS 10.0.0.7", "STOP", "NEWRUN",
                                         "STATUS 10.0.0.7"};
    EXPECT_EQ(rig.sent, expected);
    EXPECT_EQ(rig.node->ShortStatus, "Running");
    EXPECT_EQ(rig.node->CurrentStatus(), 3);
    EXPECT_EQ(rig.node->RunNumber(), 5);

    // Init on a running unit asks and does nothing more.
    rig.sent.clear();
    EXPECT_EQ(rig.node->TestInit(), "");
    std::vector<std::string> refused = {"NODE Truck1", "STATUS 10.0.0.7"};
    EXPECT_EQ(rig.sent, refused);

    // Preview while recording stops first; stop from preview stops.
    rig.sent.clear();
    EXPECT_EQ(rig.node->TestPreview(), "Previewing");
    std::vector<std::string> preview = {"NODE Truck1", "STATUS 10.0.0.7", "STOP", "PREVIEW",
                                        "STATUS 10.0.0.7"};
    EXPECT_EQ(rig.sent, preview);
    EXPECT_EQ(rig.node->TestStop(), "User Stopped");

    // Init on a stopped unit hands the callback box over, then INIT (busy).
    rig.sent.clear();
    EXPECT_EQ(rig.node->TestInit(), "Initialized");
    // INIT is answered with BUSY, so the connection waits and asks again until the server is done;
    // only then does RESULT fetch the real answer. The callback box has to be handed over before
    // INIT, as the server may write to it while it works.
    std::vector<std::string> init = {"NODE Truck1",
                                     "STATUS 10.0.0.7",
                                     "TazmeroCallback 99",
                                     "INIT",
                                     "wait 500",
                                     "BUSY",
                                     "wait 500",
                                     "BUSY",
                                     "wait 500",
                                     "BUSY",
                                     "RESULT",
                                     "STATUS 10.0.0.7"};
    EXPECT_EQ(rig.sent, init);
    EXPECT_TRUE(rig.messages.empty());
}

TEST(OvixDriver, ShortStatusTexts) {
    struct Case {
        const char* figures;
        // Percentages are used over total: 512 of 1024 is 50.0%, and a total of 0 with 1 used
        // reads 100.0%. A running unit shows Run itself, while the others show Run plus 2 as the
        // next run, so 3 gives 5.
        const char* shortStatus;
        // The coarse state: 3 is running, 4 previewing, 1 initialised, 0 none of these and -1
        // offline. The unknown Status=42 ends at 0 even though TestInitialized is 1.
        int16_t code;
        // More detailed than the short text: Status=5 counts as initialised but reads "Can't Keep
        // Up" here, and Status=20 is offline for the reason "No COM Port".
        const char* statusText;
    } cases[] = {
        {"Status=5, Run=3, TestInitialized=1, RAMUsed=512, RAMTotal=1024",
         "Initialized, Next Run = 5, RAM Used = 50.0%", 1, "Can't Keep Up"},
        {"Status=0, Run=3, TestInitialized=0, RAMUsed=0, RAMTotal=1024", ", RAM Used = 0.0%", 0,
         ""},
        {"Status=1, Run=5, TestInitialized=1, RAMUsed=128, RAMTotal=1024",
         "Running, Run = 5, RAM Used = 12.5%", 3, "Running"},
        {"Status=9, Run=2, TestInitialized=1, RAMUsed=1, RAMTotal=0",
         "Previewing, Next Run = 4, RAM Used = 100.0%", 4, "Previewing"},
        {"Status=2, Run=8, TestInitialized=1, RAMUsed=300", "Offline", -1, "Offline"},
        {"Status=20, Run=1, TestInitialized=1", "Offline", -1, "No COM Port"},
        {"Status=42, Run=1, TestInitialized=1, RAMUsed=0, RAMTotal=10", ", RAM Used = 0.0%", 0, ""},
    };
    OvixRig rig;
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    auto& d = *static_cast<OvixNodeDriver*>(rig.made);
    for (const Case& c : cases) {
        rig.set(c.figures);
        EXPECT_EQ(rig.node->TestStatus(), c.shortStatus) << c.figures;
        EXPECT_EQ(rig.node->CurrentStatus(), c.code) << c.figures;
        EXPECT_EQ(d.StatusText(), c.statusText) << c.figures;
        // Only the row with Status=2 gets here, although Status=20 reads "Offline" too. A total of
        // 1 instead of 0 keeps used over total a valid division.
        if (d.TestStatusIndex() == 2) { // offline clears the RAM figures and the run
            EXPECT_EQ(d.RAMUsed(), 0);
            EXPECT_EQ(d.RAMTotal(), 1);
            EXPECT_EQ(d.RunNumber(), 0);
        }
    }
}

TEST(OvixDriver, LiveValuesComeInTriplesOfMaxMinValue) {
    OvixRig rig({"--chans", "2"});
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    auto& d = *static_cast<OvixNodeDriver*>(rig.made);
    // Creates the channels from what the server reports, here two because of --chans, so it has to
    // run before any channel is looked up. Item counts from 1.
    d.ChannelMap();
    auto chans = rig.node->RTChans();
    ASSERT_EQ(chans->Count(), 2);
    EXPECT_EQ(chans->Item(2)->ChanName, "SG2");
    EXPECT_EQ(chans->Item(2)->FSMax, 2000);
    for (int k = 1; k <= 2; ++k)
        chans->Item(k)->setBufSize(100);

    rig.clock.now = 1250;
    rig.net.Module.TimeBase = 1000;
    // Channel 1 takes 10, -10, 5 and channel 2 takes 20, -20, 7, each as maximum, minimum and
    // value.
    EXPECT_EQ(d.ProcessArray({10, -10, 5, 20, -20, 7}), "False"); // not scanning: kept anyway
    double x, y, ymin, ymax;
    int16_t state;
    ASSERT_TRUE(chans->Item(1)->GetXYPair(0, 1, x, y, ymin, ymax, state));
    EXPECT_EQ(y, 5);
    EXPECT_EQ(ymin, -10);
    EXPECT_EQ(ymax, 10);
    EXPECT_EQ(x, 250);
    ASSERT_TRUE(chans->Item(2)->GetXYPair(0, 1, x, y, ymin, ymax, state));
    EXPECT_EQ(y, 7);
    EXPECT_EQ(ymin, -20);
    EXPECT_EQ(ymax, 20);

    // Five values for two channels: refused before the first is stored.
    EXPECT_THROW(d.ProcessArray({1, 2, 3, 4, 5}), std::exception);
    // The first three of the five values would have made a full triple for channel 1, so a count
    // still at 1 shows that the length is checked before anything is stored.
    EXPECT_EQ(chans->Item(1)->CurrentCount(0), 1);

    // Streaming on a running unit: the server's calls arrive while the
    // program waits on a busy command, and answer "True".
    rig.set("Status=1, Run=1, TestInitialized=1");
    EXPECT_TRUE(rig.node->StartStream());
    EXPECT_TRUE(rig.node->Streaming());
    EXPECT_EQ(chans->Item(1)->CurrentCount(0), 0); // reset on start
    // UPLOAD keeps the server busy for two polls, and in each the server calls AreYouThere and
    // delivers one array. That gives two samples per channel and four answers.
    rig.server.ServerCommand("UPLOAD", "x.dat");
    EXPECT_EQ(chans->Item(1)->CurrentCount(0), 2);
    std::vector<std::string> log = rig.sim.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "CALLBACK NODE"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ANSWER True"), 4); // 2 AreYouThere, 2 arrays
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("ERROR ", 0) == 0; }),
              0);
}

TEST(OvixDriver, OnlyTheExactSuccessWordsCount) {
    OvixRig rig;
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    auto& d = *static_cast<OvixNodeDriver*>(rig.made);
    rig.set("Status=3, Run=1, TestInitialized=1");
    EXPECT_EQ(d.TestReset(), ""); // "True": reset, the unit is no longer initialised
    std::vector<std::string> reset = {"NODE Truck1", "RESET", "STATUS 10.0.0.7"};
    // TestReset returns an empty text whether it worked or not; the STATUS that follows RESET is
    // the sign that the reply was accepted.
    EXPECT_EQ(rig.sent, reset);
    EXPECT_EQ(d.TestStatusIndex(), -1);
    EXPECT_TRUE(rig.node->GetDataFile("run1.dat", 3, false)); // "TRUE"
    EXPECT_EQ(rig.node->RecentTransfer(1), "run1.dat");
    EXPECT_FALSE(rig.node->GetDataFile("", 0, false));
    std::vector<std::string> log = rig.sim.log();
    // Looks at what the server received: the 3 passed to GetDataFile travels as "Run=3" behind the
    // file name.
    EXPECT_NE(std::find(log.begin(), log.end(), "CMD UPLOAD run1.dat, Run=3"), log.end());

    // Testing adds the file and sends nothing.
    rig.sent.clear();
    EXPECT_TRUE(rig.node->GetDataFile("dry.dat", 0, true));
    EXPECT_TRUE(rig.sent.empty());

    // Numbers are rounded, not cut off, so 12.6 gives 13. Text that is no number gives 0, and so
    // does a name that merely ends in the one asked for, as NewRun does for Run.
    EXPECT_EQ(OvixNodeDriver::ReplyNumber("Status=5, Run=12.6", "Run"), 13);
    EXPECT_EQ(OvixNodeDriver::ReplyNumber("Status=x", "Status"), 0);
    EXPECT_EQ(OvixNodeDriver::ReplyNumber("NewRun=4", "Run"), 0);
}

TEST(OvixDriver, AServerThatDiesMidCommandLeavesTheNetworkUsable) {
    OvixRig rig({"--die-on", "INIT"});
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    EXPECT_EQ(rig.node->TestInit(), "Offline");
    ASSERT_FALSE(rig.messages.empty());
    EXPECT_EQ(rig.messages[0], "Server went away");
    EXPECT_FALSE(rig.server.Connected());
    EXPECT_EQ(rig.node->CurrentStatus(), -1);
    EXPECT_EQ(rig.node->TestStatus(), "Offline");
    EXPECT_EQ(rig.net.OSTCommand("VERSION"), "");
    // The old process must be gone before start() below, because QProcess does not start again
    // while its program is still running.
    EXPECT_TRUE(rig.sim.waitForExit());

    // Ostrel started again: the node connects afresh and works.
    rig.sim.start();
    // The restart passes no --die-on, so this server survives INIT, and its socket path comes from
    // the same folder, so serverName still fits.
    rig.node->Teardown();
    ASSERT_TRUE(rig.node->Init());
    rig.set("Status=3, Run=1, TestInitialized=1");
    EXPECT_EQ(rig.node->TestStatus(), "Initialized, Next Run = 3, RAM Used = 0.0%");
}

TEST(OvixDriver, SuccessWordsInAnotherLetterCaseAreFailures) {
    OvixRig rig({"--reset-reply", "TRUE", "--upload-reply", "True"});
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    auto& d = *static_cast<OvixNodeDriver*>(rig.made);
    rig.set("Status=3, Run=1, TestInitialized=1");
    EXPECT_EQ(d.TestReset(), "");
    // The options swap the two spellings: RESET counts only with "True" and UPLOAD only with
    // "TRUE". Without the accepted word no STATUS follows.
    std::vector<std::string> reset = {"NODE Truck1", "RESET"}; // no refresh
    EXPECT_EQ(rig.sent, reset);
    EXPECT_FALSE(rig.node->GetDataFile("run1.dat", 0, false));
    EXPECT_EQ(rig.node->NumTransfers, 0);
}

TEST(OvixDriver, LiveValuesArriveWhileTheProgramIdlesOrSleeps) {
    OvixRig rig({"--chans", "2"});
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    static_cast<OvixNodeDriver*>(rig.made)->ChannelMap();
    auto chans = rig.node->RTChans();
    ASSERT_EQ(chans->Count(), 2);
    for (int k = 1; k <= 2; ++k)
        chans->Item(k)->setBufSize(1000);
    rig.set("Status=1, Run=1, TestInitialized=1");
    ASSERT_TRUE(rig.node->StartStream());
    rig.server.ServerCommand("RTSTREAM", "ChanList=ALL"); // live values every 100 ms
    // With a base of 0 a sample's x is the tick count itself.
    rig.net.Module.TimeBase = 0;
    auto first = chans->Item(1);

    // The program idles: only its event loop runs, and no command is sent.
    // Each slice is a tick later, so samples served as they come differ in time.
    rig.sent.clear();
    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            rig.clock.now += 10;
            return first->CurrentCount(0) >= 3;
        },
        3000));
    const int32_t idled = first->CurrentCount(0);
    // A script waits in Application.Sleep, which processes events in a loop.
    QElapsedTimer sleep;
    // Real time, since the rig's clock moves only by hand and could not end the loop below if no
    // samples came.
    sleep.start();
    while (first->CurrentCount(0) < idled + 3 && sleep.elapsed() < 3000) {
        rig.clock.now += 10;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_GE(first->CurrentCount(0), idled + 3);
    EXPECT_TRUE(rig.sent.empty()) << "no command was needed to take them";

    // A set drops equal stamps. Just three different ones are asked for, because several samples
    // may be served within one slice and then share a tick.
    std::set<double> stamps;
    for (int32_t i = 1; i <= first->CurrentCount(0); ++i) {
        double x, y, ymin, ymax;
        int16_t state;
        ASSERT_TRUE(first->GetXYPair(0, i, x, y, ymin, ymax, state));
        EXPECT_EQ(ymax, 10);
        EXPECT_EQ(ymin, -10);
        stamps.insert(x);
    }
    EXPECT_GE(stamps.size(), 3u);
    // Each array carries a triple for both channels, so their counts can't drift apart.
    EXPECT_EQ(chans->Item(2)->CurrentCount(0), first->CurrentCount(0));
    // Each call was answered: streaming, so "True".
    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            // The log is written by another process and may lag behind the samples already taken
            // here, so it is polled instead of read once.
            std::vector<std::string> log = rig.sim.log();
            return std::count(log.begin(), log.end(), "ANSWER True") >= idled + 3;
        },
        3000));
    EXPECT_TRUE(rig.messages.empty());
}

namespace {

// A web server on loopback: every GET gets a body naming its path.
class LoopbackWeb {
  public:
    // Runs in the test's own thread, so requests are answered only while the event loop is pumped.
    // Port 0 lets the system choose a free port, which url() reads back.
    LoopbackWeb() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                std::string request = s->readAll().toStdString();
                // Skips the four characters of "GET " and stops at the next blank: "GET /a
                // HTTP/1.1" has it at 6, so two characters, "/a", are taken. The request line is
                // expected whole in the first read.
                std::string path = request.substr(4, request.find(' ', 4) - 4);
                paths.push_back(path);
                std::string body = "body of " + path;
                std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body;
                s->write(reply.data(), qint64(reply.size()));
                // Qt closes the connection only after the pending bytes are written, so the reply
                // is not cut short.
                s->disconnectFromHost();
            });
        });
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    std::vector<std::string> paths;

  private:
    QTcpServer server_;
};

} // namespace

TEST(OvixDriver, TheServersCallsReachTheMainWindowAndTheDrivers) {
    OvixRig rig({"--chans", "3"});
    CaptureDriver(rig);
    ASSERT_TRUE(rig.node->Init());
    rig.set("Status=9, Run=2, TestInitialized=1");
    ASSERT_TRUE(rig.node->StartStream()); // registers the driver as "NODE"

    // The main window's network members, as the program hands them over.
    std::vector<std::string> shown;
    MainFrmNetwork::Hooks hooks;
    hooks.openProgress = [&] { shown.push_back("open"); };
    hooks.showProgress = [&](const std::string& text, double done, double total) {
        shown.push_back(text + " " + std::to_string(int(done)) + "/" + std::to_string(int(total)));
    };
    MainFrmNetwork mainWindow(rig.net.Module, hooks);
    rig.server.mainWindow = &mainWindow;
    LoopbackWeb web;
    // Makes the server place a call to this program. "TRUE" says only that the request was
    // accepted; the call's effect shows up later, so the tests pump events for it.
    auto call = [&](const std::string& what) {
        ASSERT_EQ(rig.server.ServerCommand("SIMCALL", what), "TRUE") << what;
    };

    // A tab separates the arguments, which lets the text contain blanks; the 3 becomes the total
    // in "0/3".
    call("Tazmero StartCountDown Waiting for Ostrel\t3");
    ASSERT_TRUE(PumpEventsUntil([&] { return mainWindow.CountingDown(); }, 3000));
    EXPECT_EQ(shown, (std::vector<std::string>{"open", "Waiting for Ostrel 0/3"}));

    call("Tazmero WebCommand " + web.url("/Ruxa/System/Shell?c=ls"));
    EXPECT_TRUE(PumpEventsUntil([&] { return !web.paths.empty(); }, 3000));
    EXPECT_EQ(web.paths, std::vector<std::string>{"/Ruxa/System/Shell?c=ls"});

    // The blank in the name checks that a path reaches DownloadFile in one piece.
    std::filesystem::path file = std::filesystem::path(rig.sim.dir().toStdString()) / "run 7.quv";
    call("Tazmero DownloadFile 1\t" + file.string() + "\t" + web.url("/Ruxa/Data/GetQuv"));
    ASSERT_TRUE(PumpEventsUntil([&] { return OstrelLogHas(rig.sim, "ANSWER True"); }, 3000));
    std::ifstream in(file);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "body of /Ruxa/Data/GetQuv");

    call("NODE TestStatusIndex");
    EXPECT_TRUE(PumpEventsUntil([&] { return OstrelLogHas(rig.sim, "ANSWER 9"); }, 3000));

    // The channel map sends a command of its own: when the call comes while
    // a command waits on a busy server, it is served once that is done.
    call("NODE ChannelMap");
    EXPECT_EQ(rig.server.ServerCommand("UPLOAD", "x.dat"), "TRUE");
    auto chans = rig.node->RTChans();
    ASSERT_TRUE(PumpEventsUntil([&] { return chans->Count() == 3; }, 3000));
    EXPECT_EQ(chans->Item(3)->ChanName, "SG3");
    EXPECT_EQ(chans->Item(3)->FSMax, 3000);
    std::vector<std::string> log = rig.sim.log();
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line); };
    // RESULT ends the busy UPLOAD, so finding RTCHAN behind it shows that the channel map's
    // command did not cut into the one in progress.
    EXPECT_LT(at("CMD RESULT"), at("CMD RTCHAN"));

    // What the program does not have is answered as an error.
    call("NODE SelfDestruct");
    call("Tazmero DownloadFile 1");
    EXPECT_TRUE(PumpEventsUntil(
        [&] { return OstrelLogHas(rig.sim, "ERROR No method DownloadFile with these arguments"); },
        3000));
    // Needs no wait of its own: this call was requested before the DownloadFile one, whose error
    // is already in the log.
    EXPECT_TRUE(OstrelLogHas(rig.sim, "ERROR No method SelfDestruct"));
    EXPECT_TRUE(rig.messages.empty());
    // The connection holds a plain pointer, and mainWindow, declared after rig, is destroyed
    // before it. Clearing the pointer keeps the rig's teardown from reaching a window that is
    // gone.
    rig.server.mainWindow = nullptr;
}
