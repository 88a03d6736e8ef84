// The Ruxa driver end to end against the unit simulator (sim/ruxa) on
// loopback ports of its own choosing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <filesystem>

#include "quv/quv.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ruxa_driver.h"

using namespace testcontrol;
namespace fs = std::filesystem;

namespace {

class SimulatedUnit : public testing::Test {
  protected:
    void SetUp() override {
        sim.start(RUXA_SIM,
                  {"--test-port", "0", "--web-port", "0", "--udp-port", "0", "--time-scale", "10"});
        ASSERT_TRUE(sim.waitForStarted(5000));
        ASSERT_TRUE(sim.waitForReadyRead(5000));
        std::string line = sim.readLine().toStdString();
        ASSERT_EQ(std::sscanf(line.c_str(), "ruxa_sim test=%d web=%d udp=%d", &testPort, &webPort,
                              &udpPort),
                  3)
            << line;
        RuxaConfig().TestServerPort = testPort;
        RuxaConfig().WebServerPort = webPort;
        RuxaConfig().TimeoutMs = 3000;
        network.Drivers.ruxa = [this](FCNode& owner) -> std::unique_ptr<RuxaDriver> {
            auto d = std::make_unique<frmRUXA>(owner);
            driver = d.get();
            return d;
        };
        node = network.Add(fcruxa);
        node->IP = "127.0.0.1";
        node->ScanRate = 100;
        for (const char* name : {"strain1", "accel2"}) {
            auto c = node->RTChans()->Add();
            c->ChanName = name;
            c->setBufSize(5000);
            c->setStreamSelected(0, true);
        }
        network.NodeDataAvailable.push_back(
            [this](int16_t, int32_t type) { events.push_back(type); });
        ASSERT_TRUE(node->Init());
    }
    void TearDown() override {
        RuxaConfig() = RuxaSettings();
        sim.kill();
        sim.waitForFinished(2000);
    }
    template <class Pred> bool PumpUntil(Pred done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }

    QProcess sim;
    int testPort = 0, webPort = 0, udpPort = 0;
    FCNodesCollection network;
    std::shared_ptr<FCNode> node;
    frmRUXA* driver = nullptr;
    std::vector<int32_t> events;
};

} // namespace

TEST_F(SimulatedUnit, RecordsStreamsStopsAndDownloadsARun) {
    EXPECT_EQ(driver->TestInit(), "Initialized, Next Run = 0");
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
    EXPECT_NE(modWinsock::GetText(other, "http://127.0.0.1:" + std::to_string(testPort) +
                                             "/teststop?ForceNetwork=1"),
              "");
    EXPECT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), 3) > 0; }, 3000));
    EXPECT_EQ(node->CurrentStatus(), 1);
    EXPECT_EQ(node->TestStop(), "Initialized, Next Run = 1");
    node->StopStream();
    node->StopContinuousStatus();

    fs::path dir = fs::temp_directory_path() / ("tz_ruxa_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string file = (dir / "run1.quv").string();
    node->FileTypeChosen = "QUV";
    driver->setFileTypeChosen("QUV");
    ASSERT_TRUE(driver->GetDataFile(file, -1, false));
    EXPECT_EQ(driver->LastPath(), "/Ruxa/Data/Quv_Extract?run=-1&all_file_tags=1&_Commit=1");
    quv_handle ctx = quv_context_new();
    quv_handle f = quv_file_open(ctx, file.c_str());
    ASSERT_NE(f, nullptr) << quv_context_last_error(ctx);
    quv_release(f);
    quv_context_done(ctx);
    fs::remove_all(dir);
}

TEST_F(SimulatedUnit, WebServerTriggersAndDiscovery) {
    driver->SetTriggers(4, 4);
    EXPECT_EQ(driver->LastPath(), "/interactivetriggers?&Trigger3=1");
    EXPECT_TRUE(driver->GetTrigger(3));
    EXPECT_EQ(driver->GetTriggers(), 4);
    driver->WriteKeyWord("Site", "north");
    EXPECT_EQ(driver->ReadKeyWord("Site"), "north");
    EXPECT_EQ(driver->GetHardwareInfo(), "127.0.0.1\tDIO_1\tDIO\t0042\t7\tN/A\r\n");
    EXPECT_EQ(driver->StartClock(), "Synchronization Clock Started");

    std::vector<DiscoveredUnit> found;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(DiscoverRuxas("127.0.0.1", found, "127.0.0.1", udpPort, 0, 300, 3000), "");
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(found.size(), 1u); // four answers from one address count once
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].serial, "QDNTW-SIM-0001");
    EXPECT_NE(DiscoverRuxas("not an address", found), "");
}

TEST_F(SimulatedUnit, AnUnansweredUnitIsOffline) {
    sim.kill();
    sim.waitForFinished(2000);
    RuxaConfig().TimeoutMs = 300;
    node->ShortStatus = "kept";
    EXPECT_EQ(driver->TestStatus(vb::Variant::missing()), "");
    EXPECT_EQ(driver->CurrentStatus(), -1);
    EXPECT_EQ(node->ShortStatus, "kept");
}
