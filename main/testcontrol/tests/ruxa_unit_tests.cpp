// The Ruxa driver end to end against the unit simulator (sim/ruxa) on
// loopback ports of its own choosing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <filesystem>

#include "keloapi.h"
#include "pump_events.h"
#include "quv/quv.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/ruxa_driver.h"
#include "testcontrol/ruxa_network.h"
#include "unit_simulator.h"

using namespace testcontrol;
namespace fs = std::filesystem;

namespace {

class SimulatedUnit : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start(10));
        network.Drivers.ruxa = [this](FCNode& owner) -> std::unique_ptr<RuxaDriver> {
            auto d = std::make_unique<frmRUXA>(owner);
            driver = d.get();
            return d;
        };
        node = unit_sim::AddSimulatedUnit(network, [](std::shared_ptr<FCChan> c) {
            c->setBufSize(5000);
            c->setStreamSelected(0, true);
        });
        network.NodeDataAvailable.push_back(
            [this](int16_t, int32_t type) { events.push_back(type); });
        ASSERT_TRUE(node->Init());
    }
    void TearDown() override { sim.Stop(); }
    template <class Pred> bool PumpUntil(Pred done, int ms) { return PumpEventsUntil(done, ms); }

    unit_sim::UnitSimulator sim;
    FCNodesCollection network;
    std::shared_ptr<FCNode> node;
    frmRUXA* driver = nullptr;
    std::vector<int32_t> events;
};

// One channel of a data file as the program sees it once the kernel has
// added the file to a channel list (the translators the program uses pick and
// read the file).
struct ChannelSeen {
    std::string name;
    double rate = 0;
    int32_t run = 0;
    // "label (units)" of the time axis and of the values.
    std::string x, y;
    std::vector<double> values;
};

std::string AxisOf(KeloHandle channel, int32_t dimension) {
    KeloHandle d = 0;
    char label[256] = "", units[256] = "";
    if (keloObjectGetObject(channel, "Dimensions", "", dimension, &d) != 1)
        return "";
    keloObjectGetString(d, "AxisLabel", "", -1, label, sizeof label);
    keloObjectGetString(d, "AxisUnits", "", -1, units, sizeof units);
    return std::string(label) + " (" + units + ")";
}

std::vector<ChannelSeen> ChannelsOfFile(const std::string& file) {
    static KeloHandle root = [] {
        EXPECT_EQ(keloInit(1), 1) << "the staged kernel did not start";
        return keloObjectNew(0, "KELO");
    }();
    std::vector<ChannelSeen> seen;
    KeloHandle list = keloObjectNew(root, "KELO::ChannelsList");
    if (!list)
        return seen;
    keloObjectSetCString(list, "FileToAdd", "", -1, file.c_str());
    if (keloObjectCallSub(list, "AddFile") != 0) {
        int32_t n = 0;
        keloObjectGetSize(list, "Channels", "", -1, &n);
        for (int32_t i = 0; i < n; ++i) {
            KeloHandle c = 0;
            char name[256] = "";
            int32_t points = 0;
            ChannelSeen one;
            keloObjectGetObject(list, "Channels", "", i, &c);
            keloObjectGetString(c, "ChanName", "", -1, name, sizeof name);
            keloObjectGetDouble(c, "SampleRate", "", -1, &one.rate);
            keloObjectGetLong(c, "NumPoints", "", -1, &points);
            keloObjectGetLong(c, "RunNum", "", -1, &one.run);
            one.x = AxisOf(c, 0);
            one.y = AxisOf(c, 1);
            one.name = name;
            one.values.resize(std::size_t(std::max(points, 0)));
            if (keloChannelDataSeek(c, 0, "POSITION_ABSOLUTE") == 1)
                one.values.resize(std::size_t(
                    std::max(0, keloChannelGetDataDouble(c, points, one.values.data()))));
            seen.push_back(std::move(one));
        }
    }
    keloObjectDelete(list);
    return seen;
}

std::vector<std::string> NamesOf(const std::vector<ChannelSeen>& channels) {
    std::vector<std::string> names;
    for (const ChannelSeen& c : channels)
        names.push_back(c.name);
    return names;
}

} // namespace

TEST_F(SimulatedUnit, RecordsStreamsStopsAndDownloadsARun) {
    EXPECT_EQ(driver->TestInit(), "Initialized, Next Run = 1");
    int16_t run = 0;
    EXPECT_EQ(node->TestStart("hot  day", run), "Recording, Run = 1");
    EXPECT_EQ(driver->LastPath(), "/teststatus");
    EXPECT_TRUE(node->StartStream());
    EXPECT_TRUE(node->Streaming());
    // 10 simulated seconds at 100 records a second (one in 100 a sentinel).
    auto chan = node->RTChans()->Item(1);
    EXPECT_TRUE(PumpUntil([&] { return chan->CurrentCount(0) >= 990; }, 5000))
        << chan->CurrentCount(0);
    double x, y, lo, hi;
    int16_t state;
    chan->GetXYPair(0, chan->CurrentCount(0), x, y, lo, hi, state);
    EXPECT_GT(x, 9.0);
    EXPECT_LE(std::fabs(y), 10.0);
    EXPECT_EQ(node->RTChans()->Item(2)->CurrentCount(0), chan->CurrentCount(0));

    // The unit stops on its own (a request from elsewhere): the status stream
    // sees Recording turn to Initialized and reports the end of the run.
    EXPECT_TRUE(node->StartContinuousStatus());
    events.clear();
    SocketRequest other;
    other.Timeout = 3000;
    EXPECT_NE(modWinsock::GetText(other, "http://127.0.0.1:" + std::to_string(sim.testPort) +
                                             "/teststop?ForceNetwork=1"),
              "");
    EXPECT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), 3) > 0; }, 3000));
    EXPECT_EQ(node->CurrentStatus(), 1);
    // A unit counts on to the run it will record next, so the first run is
    // there to upload.
    EXPECT_EQ(node->TestStop(), "Initialized, Next Run = 2");
    EXPECT_TRUE(node->DataAvailable());
    node->StopStream();
    node->StopContinuousStatus();

    fs::path dir = fs::temp_directory_path() / ("tz_ruxa_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string file = (dir / "run1.quv").string();
    node->FileTypeChosen = "QUV";
    driver->setFileTypeChosen("QUV");
    ASSERT_TRUE(driver->GetDataFile(file, -1, false));
    EXPECT_EQ(driver->LastPath(), "/Ruxa/Data/Quv_Extract?run=-1&all_file_tags=1&_Commit=1");
    using Names = std::vector<std::string>;
    std::vector<ChannelSeen> asQuv = ChannelsOfFile(file);
    EXPECT_EQ(NamesOf(asQuv), (Names{"strain1", "accel2"}));

    // The same run as a Quf file, by its number: the same channels at the
    // same rate with the same values.
    std::string quf = (dir / "run1.quf").string();
    driver->setFileTypeChosen("QUF");
    ASSERT_TRUE(driver->GetDataFile(quf, 1, false));
    EXPECT_EQ(driver->LastPath(), "/Ruxa/Data/Extract?run=1&AllGlobalKeywords=1");
    std::vector<ChannelSeen> asQuf = ChannelsOfFile(quf);
    EXPECT_EQ(NamesOf(asQuf), (Names{"strain1", "accel2"}));
    ASSERT_EQ(asQuv.size(), asQuf.size());
    for (std::size_t c = 0; c < asQuv.size(); ++c) {
        SCOPED_TRACE(asQuv[c].name);
        EXPECT_EQ(asQuv[c].rate, 100);
        EXPECT_EQ(asQuf[c].rate, 100);
        // At least the ten simulated seconds streamed above.
        EXPECT_GE(asQuv[c].values.size(), 990u);
        ASSERT_EQ(asQuv[c].values.size(), asQuf[c].values.size());
        for (std::size_t i = 0; i < asQuv[c].values.size(); ++i)
            ASSERT_NEAR(asQuv[c].values[i], asQuf[c].values[i], 1e-4) << "point " << i;
    }
    // A run the unit never made: no file, and the old one stays.
    EXPECT_FALSE(driver->GetDataFile(quf, 7, false));
    EXPECT_EQ(NamesOf(ChannelsOfFile(quf)), (Names{"strain1", "accel2"}));
    fs::remove_all(dir);
}

TEST_F(SimulatedUnit, QuvDataStreamFillsTheChannelsAndFreesItsHandles) {
    for (int i = 1; i <= 2; ++i) {
        auto c = node->RTChans()->Item(i);
        c->setStreamSelected(0, false);
        c->setStreamSelected(1, true);
    }
    EXPECT_TRUE(node->StartStream());
    EXPECT_EQ(driver->LastPath(), "/-/test/_DEFAULT_/data/stream.quv?channels=strain1,accel2");
    auto second = node->RTChans()->Item(2);
    // Blocks come every 100 ms, ten simulated seconds a second.
    ASSERT_TRUE(PumpUntil([&] { return second->QuvNumScans() > 0; }, 3000));
    EXPECT_TRUE(node->Streaming());
    EXPECT_NE(driver->QuvHandle(second->QuvSpigot()), nullptr);
    EXPECT_GT(std::count(events.begin(), events.end(), 1), 0);
    std::vector<double> x, y;
    second->PopQuvBuffer(x, y);
    ASSERT_FALSE(y.empty());
    for (std::size_t r = 0; r < y.size(); ++r) // accel2 is the unit's second sine
        EXPECT_NEAR(y[r], std::sin(x[r] * 100 * 0.05 + 1) * 10, 1e-9) << r;
    node->StopStream();
    EXPECT_FALSE(node->Streaming());
    EXPECT_EQ(driver->QuvHandlesHeld(), 0);
    EXPECT_EQ(second->QuvSpigot(), 0);

    // The unit goes away mid-stream: its close ends streaming and frees the handles.
    EXPECT_TRUE(node->StartStream());
    ASSERT_TRUE(PumpUntil([&] { return driver->QuvHandlesHeld() > 2; }, 3000));
    sim.process.kill();
    ASSERT_TRUE(PumpUntil([&] { return !node->Streaming(); }, 3000));
    EXPECT_EQ(driver->QuvHandlesHeld(), 0);
}

TEST_F(SimulatedUnit, WebServerTriggersAndDiscovery) {
    driver->SetTriggers(4, 4);
    EXPECT_EQ(driver->LastPath(), "/interactivetriggers?&Trigger3=1");
    EXPECT_TRUE(driver->GetTrigger(3));
    EXPECT_EQ(driver->GetTriggers(), 4);
    // Keys and values reach the unit whole, whatever characters they hold.
    struct KeyWord {
        const char *key, *value;
    } keyWords[] = {{"Site", "north"},     {"Site", "Track 7 north"},     {"Formula", "a&b=c"},
                    {"Load", "100% + 5%"}, {"Query", "x?y#z/../w"},       {"Straße Nr", "Größe µε"},
                    {"Empty", ""},         {"a&b=c d", "key with blanks"}};
    for (const KeyWord& k : keyWords) {
        node->WriteKeyWord(k.key, k.value);
        EXPECT_EQ(node->ReadKeyWord(k.key), k.value) << k.key;
    }
    // Keys that differ only where an unescaped one would be cut stay apart.
    EXPECT_EQ(node->ReadKeyWord("a&b=c d"), "key with blanks");
    EXPECT_EQ(node->ReadKeyWord("a"), "");
    EXPECT_EQ(driver->GetHardwareInfo(), "127.0.0.1\tDIO_1\tDIO\t0042\t7\tN/A\r\n");
    EXPECT_EQ(driver->StartClock(), "Synchronization Clock Started");

    std::vector<DiscoveredUnit> found;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(DiscoverRuxas("127.0.0.1", found, "127.0.0.1", sim.udpPort, 0, 300, 3000), "");
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(found.size(), 1u); // four answers from one address count once
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].serial, "QDNTW-SIM-0001");
    EXPECT_NE(DiscoverRuxas("not an address", found), "");
}

TEST_F(SimulatedUnit, AnUnansweredUnitIsOffline) {
    sim.process.kill();
    sim.process.waitForFinished(2000);
    RuxaConfig().TimeoutMs = 300;
    node->ShortStatus = "kept";
    EXPECT_EQ(driver->TestStatus(vb::Variant::missing()), "");
    EXPECT_EQ(driver->CurrentStatus(), -1);
    EXPECT_EQ(node->ShortStatus, "kept");
}

namespace {

// A host that records messages and answers progress reports with cancel
// after `cancelAfter` reports (never when negative).
class RecordingHost : public TestControlHost {
  public:
    int cancelAfter = -1, reports = 0;
    std::vector<std::string> messages;
    bool UpdateProgressAsk(const std::string&, double, double) override {
        return cancelAfter < 0 || ++reports <= cancelAfter;
    }
    bool TransferGoesOn(const std::string& text, double done, double total) override {
        return UpdateProgressAsk(text, done, total);
    }
    void MessageBox(const std::string& text) override { messages.push_back(text); }
};

} // namespace

TEST_F(SimulatedUnit, MainWindowNetworkFindsUnitsReadsAndCountsDown) {
    RecordingHost host;
    std::vector<std::string> shown;
    bool quiet = false;
    MainFrmNetwork::Hooks hooks;
    hooks.localIPSetting = [] { return std::string("127.0.0.1"); };
    hooks.setQuiet = [&](bool q) { quiet = q; };
    hooks.openProgress = [&] { shown.push_back("open"); };
    hooks.closeProgress = [&] { shown.push_back("close"); };
    hooks.showProgress = [&](const std::string& text, double done, double total) {
        shown.push_back(text + " " + std::to_string(int(done)) + "/" + std::to_string(int(total)));
    };
    hooks.message = [&](const std::string& text) { host.messages.push_back(text); };
    MainFrmNetwork net(network.Module, hooks);
    // Only the simulator on loopback is asked, never a broadcast address.
    net.DiscoveryTarget = "127.0.0.1";
    net.DiscoveryPort = sim.udpPort;
    net.DiscoveryLocalPort = 0;
    net.DiscoveryQuietMs = 300;
    network.Drivers.findRuxas = [&](const std::string& ip) { net.GetAllRUXAs(ip); };
    network.FindRUXAS(""); // the stored LocalIP setting
    ASSERT_EQ(network.NumRUXAS(), 1);
    EXPECT_EQ(network.RUXAIP(1), "127.0.0.1");
    EXPECT_EQ(network.RUXASerialNum(1), "QDNTW-SIM-0001");
    network.FindRUXAS("not an address");
    EXPECT_EQ(network.NumRUXAS(), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("not an address"), std::string::npos);

    const std::string web = "http://127.0.0.1:" + std::to_string(sim.webPort);
    const std::string test = "http://127.0.0.1:" + std::to_string(sim.testPort);
    EXPECT_EQ(net.OpenURL(1, test + "/getversions"), "SystemVersion=sim-1.0\r\n");
    EXPECT_EQ(net.OpenURL(3, test + "/getversions"), "");
    EXPECT_EQ(net.OpenURL(0, web + "/Ruxa/Data/GetQuv"), ""); // no run yet: 404
    EXPECT_EQ(net.AreYouThere(), "True");
    EXPECT_EQ(driver->Version(), "sim-1.0");

    net.StartCountDown("Waiting for the unit", 1);
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(PumpUntil([&] { return !net.CountingDown(); }, 3000));
    EXPECT_FALSE(quiet);
    EXPECT_EQ(shown, (std::vector<std::string>{"open", "Waiting for the unit 0/1",
                                               "Waiting for the unit 1/1", "close"}));
}

// The local address setting is usually the machine's network address; the
// unit found from there must be listed where it answers.
TEST_F(SimulatedUnit, DiscoveryFromTheNetworkAddressListsTheUnitWhereItServes) {
    std::string outside;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && outside.empty())
            outside = a.toString().toStdString();
    if (outside.empty())
        GTEST_SKIP() << "this machine has no network address besides loopback";
    qputenv("TZ_RUXA_UDP_PORT", QByteArray::number(sim.udpPort));
    MainFrmNetwork::Hooks hooks;
    hooks.localIPSetting = [outside] { return outside; };
    MainFrmNetwork net(network.Module, hooks);
    net.ConfigureFromEnvironment(); // as the program does beside the simulator
    qunsetenv("TZ_RUXA_UDP_PORT");
    net.DiscoveryQuietMs = 300;
    network.Drivers.findRuxas = [&](const std::string& ip) { net.GetAllRUXAs(ip); };
    network.FindRUXAS("");
    ASSERT_EQ(network.NumRUXAS(), 1) << net.LastError;
    SocketRequest ask;
    ask.Timeout = 3000;
    EXPECT_EQ(modWinsock::GetText(ask, "http://" + network.RUXAIP(1) + ":" +
                                           std::to_string(sim.testPort) + "/getversions"),
              "SystemVersion=sim-1.0\r\n")
        << "listed at " << network.RUXAIP(1);
}

TEST_F(SimulatedUnit, LongRequestsAreCancelled) {
    RecordingHost host;
    modWinsock::SetHost(&host);
    // A peer that answers the header and then stalls.
    QTcpServer stall;
    ASSERT_TRUE(stall.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&stall, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = stall.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [s] {
            s->readAll();
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(500, 'x'));
        });
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(stall.serverPort()) + "/";
    MainFrmNetwork net(network.Module, {});
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(200, [&] { net.CancelRequests(); });
    net.Request(1).Timeout = 20000;
    EXPECT_EQ(net.OpenURL(1, url), "");
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(net.Request(1).Error, "Cancelled.");

    // The user cancels a download in the progress display: nothing is left.
    fs::path dir = fs::temp_directory_path() / ("tz_ruxa_cancel_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string file = (dir / "run.quf").string();
    host.cancelAfter = 0;
    EXPECT_FALSE(net.DownloadFile(2, file, url));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file + ".part"));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), "Transfer Aborted!");
    modWinsock::SetHost(nullptr);
    fs::remove_all(dir);
}

// A run recorded with no live stream comes back whole at the setup's scan
// rate, its channels named, labelled and in their units; "All Runs" (the
// unit's current data file) holds every run of the session.
TEST_F(SimulatedUnit, ARunWithoutAStreamIsRecordedWholeAndAllRunsHoldsEveryRun) {
    // Simulated seconds each run lasted at least (its pause) and at most
    // (with the requests that started and stopped it).
    std::vector<double> least, most;
    for (int run = 1; run <= 2; ++run) {
        QElapsedTimer whole, pause;
        whole.start();
        int16_t number = 0;
        ASSERT_EQ(node->TestStart("", number), "Recording, Run = " + std::to_string(run));
        pause.start();
        PumpUntil([] { return false; }, run == 1 ? 600 : 300);
        least.push_back(double(pause.elapsed()) * 0.001 * 10);
        ASSERT_NE(node->TestStop(), "");
        most.push_back(double(whole.elapsed()) * 0.001 * 10);
    }
    fs::path dir = fs::temp_directory_path() / ("tz_ruxa_runs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    driver->setFileTypeChosen("QUF");
    const std::string current = (dir / "current.quf").string(), all = (dir / "all.quf").string();
    ASSERT_TRUE(driver->GetDataFile(current, -1, false));
    ASSERT_TRUE(driver->GetDataFile(all, 0, false));
    EXPECT_EQ(driver->LastPath(), "/Ruxa/Data/GetQuf");
    std::vector<ChannelSeen> last = ChannelsOfFile(current), every = ChannelsOfFile(all);
    using Names = std::vector<std::string>;
    EXPECT_EQ(NamesOf(last), (Names{"TH@ch1", "TH@ch2"}));
    ASSERT_EQ(NamesOf(every), (Names{"TH@ch1", "TH@ch2", "TH@ch1", "TH@ch2"}));
    for (std::size_t c = 0; c < every.size(); ++c) {
        const ChannelSeen& seen = every[c];
        SCOPED_TRACE(seen.name + " of run " + std::to_string(seen.run));
        EXPECT_EQ(seen.run, int32_t(c / 2 + 1));
        EXPECT_EQ(seen.rate, 100);
        EXPECT_EQ(seen.x, "Time (Secs)");
        EXPECT_EQ(seen.y, seen.name.substr(3) + " (V)");
        // Every scan of the run, not the 100 points of one simulated second.
        EXPECT_GE(double(seen.values.size()), least[c / 2] * 100 - 1);
        EXPECT_LE(double(seen.values.size()), most[c / 2] * 100 + 1);
        // The channel's scans follow one another: 10 sin(0.05 k + channel).
        ASSERT_GT(seen.values.size(), 2u);
        for (std::size_t i = 2; i < seen.values.size(); ++i)
            ASSERT_NEAR(seen.values[i],
                        2 * std::cos(0.05) * seen.values[i - 1] - seen.values[i - 2], 1e-3)
                << "point " << i;
    }
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].run, 2);
    EXPECT_EQ(last[0].values, every[2].values);
    fs::remove_all(dir);
}
