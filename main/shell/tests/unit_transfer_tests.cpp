// Files from a Ruxa unit through the program: the real session, driver and
// HTTP client, the simulated unit (sim/ruxa) behind a proxy that passes its
// replies on, cuts them, lies about their length, sends garbage or an HTTP
// error, or never answers. A file from the unit takes an older file's place
// only whole and readable; the waiting transfer shows in the status strip,
// whose Cancel (and Ctrl+Break) abandons it at once.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "../../testcontrol/tests/pump_events.h"
#include "../../testcontrol/tests/unit_simulator.h"
#include "keloapi.h"
#include "main_window_session.h"
#include "objects/channels_collection.h"
#include "plots/plot.h"
#include "plots/plots_collection.h"
#include "ruxa_window.h"
#include "test_control_workflows.h"
#include "testcontrol/setup_management.h"

namespace {

namespace fs = std::filesystem;
using shell_test::shoot;
using testcontrol::fcCurrentRun;

// What the proxy does with a request. `cut` bytes are left off the end of
// the body where a reply says so.
enum class Reply {
    Pass,       // the unit's reply as it is
    NoLength,   // without Content-Length, less `cut` bytes
    Matching,   // less `cut` bytes, with a Content-Length that says so
    NoBlank,    // the whole reply, "Content-Length:<n>" without a blank
    Endless,    // a Content-Length of 10^12, then the body over and over
    CutAtHalf,  // the right Content-Length, cut at half the body
    HalfLength, // Content-Length half the body, the body whole in four pieces
    Garbage,    // the right length, other bytes
    ServerError,
    Slow, // the unit's reply whole, in ten pieces over a second
    Hang, // accepts and never answers
};

// Between the driver and the simulated unit's web server.
class Proxy {
  public:
    explicit Proxy(int unitPort) : unitPort_(unitPort) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, request] {
                    *request += client->readAll();
                    if (request->contains("\r\n\r\n"))
                        answer(client, std::exchange(*request, QByteArray()));
                });
            }
        });
    }
    int port() const { return server_.serverPort(); }
    Reply mode = Reply::Pass;
    int cut = 0;

  private:
    void answer(QTcpSocket* client, const QByteArray& request) {
        if (mode == Reply::Hang)
            return;
        if (mode == Reply::ServerError) {
            send(client, {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"}, 0);
            return;
        }
        // The unit's whole reply first (it closes after it).
        QTcpSocket unit;
        unit.connectToHost(QHostAddress::LocalHost, quint16(unitPort_));
        unit.waitForConnected(3000);
        unit.write(request);
        QByteArray reply;
        while (unit.waitForReadyRead(3000))
            reply += unit.readAll();
        reply += unit.readAll();
        const qsizetype split = reply.indexOf("\r\n\r\n") + 4;
        QByteArray head = reply.left(split), body = reply.mid(split);
        auto withLength = [&](qsizetype length, const char* field = "Content-Length: ") {
            QByteArray h;
            for (const QByteArray& line : head.split('\n'))
                if (!line.toLower().startsWith("content-length") && !line.trimmed().isEmpty())
                    h += line + "\n";
            if (length >= 0)
                h += field + QByteArray::number(length) + "\r\n";
            return h + "\r\n";
        };
        const qsizetype half = body.size() / 2, kept = body.size() - cut;
        switch (mode) {
        case Reply::NoLength:
            send(client, {withLength(-1) + body.left(kept)}, 0);
            break;
        case Reply::Matching:
            send(client, {withLength(kept) + body.left(kept)}, 0);
            break;
        case Reply::NoBlank:
            send(client, {withLength(body.size(), "Content-Length:") + body}, 0);
            break;
        case Reply::Endless: {
            client->write(withLength(qsizetype(1000000000000)));
            auto* more = new QTimer(client);
            QObject::connect(more, &QTimer::timeout, client, [client, body] {
                if (client->state() == QAbstractSocket::ConnectedState)
                    client->write(body);
            });
            more->start(5);
            break;
        }
        case Reply::CutAtHalf:
            send(client, {head + body.left(half)}, 0);
            break;
        case Reply::HalfLength: {
            // The pieces end exactly where the length claims the body ends.
            const qsizetype quarter = body.size() / 4;
            send(client,
                 {withLength(2 * quarter) + body.left(quarter), body.mid(quarter, quarter),
                  body.mid(2 * quarter, quarter), body.mid(3 * quarter)},
                 50);
            break;
        }
        case Reply::Garbage: {
            QByteArray other(body.size(), '\0');
            for (qsizetype i = 0; i < other.size(); ++i)
                other[i] = char((i * 7919 + 13) % 251);
            send(client, {head + other}, 0);
            break;
        }
        case Reply::Slow: {
            std::vector<QByteArray> pieces{head};
            for (int i = 0; i < 10; ++i)
                pieces.push_back(body.mid(body.size() * i / 10,
                                          body.size() * (i + 1) / 10 - body.size() * i / 10));
            send(client, pieces, 100);
            break;
        }
        default:
            send(client, {reply}, 0);
        }
    }
    // The pieces gapMs apart, then a close.
    static void send(QTcpSocket* client, const std::vector<QByteArray>& pieces, int gapMs) {
        int delay = 0;
        for (const QByteArray& piece : pieces) {
            QTimer::singleShot(delay, client, [client, piece] { client->write(piece); });
            delay += gapMs;
        }
        QTimer::singleShot(delay, client, [client] { client->disconnectFromHost(); });
    }

    QTcpServer server_;
    int unitPort_;
};

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file holds exactly `bytes` (said by sizes, not by the binary bytes).
::testing::AssertionResult holds(const fs::path& file, const std::string& bytes) {
    const std::string now = readBytes(file);
    if (now == bytes)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << file << " holds " << now.size() << " bytes, not the " << bytes.size() << " expected";
}

// The driver windows of the program, remembering the one shown last.
class RecordingRuxaWindows : public testcontrol::RuxaWindows {
  public:
    using RuxaWindows::RuxaWindows;
    void Show(testcontrol::frmRUXA& driver) override {
        RuxaWindows::Show(driver);
        shown = window(driver);
    }
    testcontrol::RuxaWindow* shown = nullptr;
};

class UnitTransfers : public shell_test::MainWindowSession {
  protected:
    UnitTransfers() : MainWindowSession("tz-unit-transfers") {}
    void SetUp() override {
        MainWindowSession::SetUp();
        session.state.opening = false;
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
        ASSERT_TRUE(sim.Start(10));
        proxy = std::make_unique<Proxy>(sim.webPort);
        testcontrol::RuxaConfig().WebServerPort = proxy->port();
        node = net().Add(testcontrol::fcruxa);
        node->IP = "127.0.0.1";
        node->NodeName = "Rig";
        node->FileTypeChosen = "QUF";
        ASSERT_TRUE(node->Init());
        // A short run for the unit to give.
        int16_t run = 0;
        ASSERT_EQ(node->TestStart("", run), "Recording, Run = 1");
        PumpEventsUntil([] { return false; }, 300);
        ASSERT_NE(node->TestStop(), "");
        folder = home / "runs";
        fs::create_directories(folder);
    }
    void TearDown() override {
        net().Clear();
        proxy.reset();
        sim.Stop();
        MainWindowSession::TearDown();
    }
    testcontrol::FCNodesCollection& net() { return *session.app->FCNodes; }
    // The unit's current run into `file`, as a script's TestGetDataFile asks.
    bool transfer(const fs::path& file) {
        return node->TestGetDataFile(file.string(), fcCurrentRun, false);
    }
    std::vector<std::string> filesIn(const fs::path& place) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(place))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        for (const shell::ShownMessage& m : ui.shown)
            texts.push_back(m.text);
        return texts;
    }

    unit_sim::UnitSimulator sim;
    std::unique_ptr<Proxy> proxy;
    std::shared_ptr<testcontrol::FCNode> node;
    fs::path folder;
};

TEST_F(UnitTransfers, ABadReplyKeepsTheOlderFileAndSaysWhyNamingTheUnit) {
    const fs::path file = folder / "run.quf";
    ASSERT_TRUE(transfer(file)) << lastMessage();
    const std::string good = readBytes(file);
    ASSERT_GT(good.size(), 1000u);
    ASSERT_TRUE(session.app->ChannelsList->AddFile(file.string()));
    const int32_t channels = session.app->ChannelsList->Count();
    session.app->ChannelsList->RemoveFile(file.string());
    ASSERT_TRUE(ui.shown.empty()) << lastMessage();

    struct Case {
        const char* what;
        Reply reply;
        const char* cause;
    } cases[] = {
        {"cut at half of its length", Reply::CutAtHalf, "closed the connection after"},
        {"a length of half the body", Reply::HalfLength, "sent more than the"},
        {"garbage of the right length", Reply::Garbage, "not a data file Tazmero reads"},
        {"HTTP 500", Reply::ServerError, "answered 500 Internal Server Error"},
    };
    const std::string prefix =
        "Transfer of " + file.string() + " from the Ruxa unit Rig at 127.0.0.1 failed: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.shown.clear();
        proxy->mode = c.reply;
        EXPECT_FALSE(transfer(file));
        EXPECT_EQ(readBytes(file), good);
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"run.quf"}) << "nothing left beside it";
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text.rfind(prefix, 0), 0u) << ui.shown[0].text;
        EXPECT_NE(ui.shown[0].text.find(c.cause), std::string::npos) << ui.shown[0].text;
    }
    // The older file still reads whole.
    ASSERT_TRUE(session.app->ChannelsList->AddFile(file.string()));
    EXPECT_EQ(session.app->ChannelsList->Count(), channels);
}

TEST_F(UnitTransfers, AWaitingTransferShowsAndTheStripsCancelOrCtrlBreakAbandonsIt) {
    const fs::path file = folder / "run.quf";
    ASSERT_TRUE(transfer(file));
    const std::string good = readBytes(file);
    proxy->mode = Reply::Hang;
    auto* strip = window.statusStrip();
    using Stop = std::function<void()>;
    const std::pair<const char*, Stop> stops[] = {
        {"the strip's Cancel", [&] { QTest::mouseClick(strip->cancelButton(), Qt::LeftButton); }},
        {"Ctrl+Break", [&] { QTest::keyClick(&window, Qt::Key_Pause, Qt::ControlModifier); }},
    };
    for (const auto& [how, stop] : stops) {
        SCOPED_TRACE(how);
        ui.shown.clear();
        std::string bar;
        bool cancelShown = false;
        // Past the first second, as a user would see it.
        QTimer::singleShot(1300, [&, stop = stop] {
            bar = strip->progressBox()->model().text;
            cancelShown = strip->cancelButton()->isVisible();
            shoot(window, "transfer_waiting");
            stop();
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(transfer(file));
        EXPECT_LT(clock.elapsed(), 3000) << "abandoned at once, not after the time-out";
        EXPECT_EQ(bar.rfind("Waiting for the Ruxa unit Rig at 127.0.0.1: ", 0), 0u) << bar;
        EXPECT_TRUE(cancelShown);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"Transfer Aborted!"});
        EXPECT_EQ(readBytes(file), good);
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"run.quf"});
        EXPECT_FALSE(strip->cancelButton()->isVisible());
    }
}

// While a transfer runs, no other command starts on the unit: a second
// transfer on the same connection would break it off.
TEST_F(UnitTransfers, ATransferHoldsTheNetworksBusyMark) {
    const fs::path file = folder / "run.quf", other = folder / "other.quf";
    proxy->mode = Reply::Slow;
    std::vector<std::string> during;
    bool secondTransfer = true;
    QTimer::singleShot(400, [&] {
        secondTransfer = transfer(other);
        net().PerformPostRunTasks();
        net().TestInit();
        during = shownTexts();
    });
    EXPECT_TRUE(transfer(file)) << lastMessage();
    EXPECT_FALSE(secondTransfer);
    // Nothing waits for the mark: what did not run says so.
    EXPECT_EQ(during, (std::vector<std::string>{
                          "The test network is busy transferring data files, so transferring "
                          "data files was not started.",
                          "The test network is busy transferring data files, so the post-run "
                          "tasks were not run.",
                          "The test network is busy transferring data files, so initialising "
                          "the test was not started."}));
    EXPECT_FALSE(fs::exists(other));
    proxy->mode = Reply::Pass;
    ASSERT_TRUE(transfer(other));
    EXPECT_EQ(readBytes(file), readBytes(other));
}

// A transfer reads no channels of its own: a file whose channels a list or a
// plot shows is replaced like any other, and they read the unit's new run.
TEST_F(UnitTransfers, AFileThatAListOrAPlotShowsIsReplacedAndReadAnew) {
    auto& list = *session.app->ChannelsList;
    auto pointsOf = [](const objects::Channel& c) { return vb::CLng(c.property("NumPoints")); };
    for (const char* shown : {"listed", "plotted", "shown nowhere"}) {
        SCOPED_TRACE(shown);
        const fs::path file = folder / (std::string(shown) + ".quf");
        ASSERT_TRUE(transfer(file)) << lastMessage();
        const std::string older = readBytes(file);
        std::shared_ptr<objects::Channel> channel;
        std::shared_ptr<plots::Plot> plot;
        if (shown == std::string("listed")) {
            const int32_t first = list.Count() + 1;
            ASSERT_TRUE(list.AddFile(file.string()));
            channel = list.Item(vb::Variant(first));
        } else if (shown == std::string("plotted")) {
            objects::ChannelsCollection run;
            run.Init();
            ASSERT_TRUE(run.AddFile(file.string()));
            plot = session.app->Plots->AddByName("OverPlot");
            ASSERT_TRUE(plot);
            plot->Channels()->Add(vb::Variant(vb::ObjectRef(run.Item(vb::Variant(int32_t(1))))));
            channel = plot->Channels()->Item(vb::Variant(int32_t(1)));
            run.Clear();
            run.Delete();
        }
        // The unit's next run is longer than the one shown.
        int16_t run = 0;
        ASSERT_NE(node->TestStart("", run), "");
        PumpEventsUntil([] { return false; }, 600);
        ASSERT_NE(node->TestStop(), "");
        ui.shown.clear();
        EXPECT_TRUE(transfer(file)) << lastMessage();
        EXPECT_NE(readBytes(file), older);
        EXPECT_TRUE(ui.shown.empty()) << lastMessage();
        if (channel) {
            objects::ChannelsCollection fresh;
            fresh.Init();
            ASSERT_TRUE(fresh.AddFile(file.string()));
            EXPECT_EQ(pointsOf(*channel), pointsOf(*fresh.Item(vb::Variant(int32_t(1)))));
            // Not refused as a file changed since it was read: it was read anew.
            EXPECT_EQ(keloChannelDataSeek(KeloHandle(channel->Handle()), 0, "POSITION_ABSOLUTE"),
                      1);
            fresh.Clear();
            fresh.Delete();
        }
        list.Clear();
        session.app->Plots->Clear();
    }
}

TEST_F(UnitTransfers, ASetupIsTakenFromTheUnitOnlyWhole) {
    ASSERT_NE(testcontrol::modTCN::ReadSetupFromUnit(net(), "127.0.0.1"), "");
    ASSERT_TRUE(ui.shown.empty()) << lastMessage();
    struct Case {
        const char* what;
        Reply reply;
        const char* cause;
    } cases[] = {
        {"cut at half of its length", Reply::CutAtHalf, "closed the connection after"},
        {"a length of half the body", Reply::HalfLength, "sent more than the"},
        {"garbage of the right length", Reply::Garbage, "not a setup"},
        {"HTTP 500", Reply::ServerError, "answered 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.shown.clear();
        proxy->mode = c.reply;
        EXPECT_EQ(testcontrol::modTCN::ReadSetupFromUnit(net(), "127.0.0.1"), "");
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text.rfind(
                      "The setup of the Ruxa unit at 127.0.0.1 could not be read: ", 0),
                  0u)
            << ui.shown[0].text;
        EXPECT_NE(ui.shown[0].text.find(c.cause), std::string::npos) << ui.shown[0].text;
    }
}

// What the program takes from a unit's replies, as they come through the
// proxy: data files of the current run and of all runs, the unit's setup
// (saved in the data folder under a name of the unit's, loaded), and the
// driver window's Upload while another transfer runs.
TEST_F(UnitTransfers, RepliesAndWhatIsTakenFromThem) {
    enum class Ask { CurrentRun, AllRuns, CurrentRunQuv, Setup, UploadDuringTransfer };
    const fs::path data = session.state.appDataDir;
    const fs::path older = folder / "older.quf";
    ASSERT_TRUE(transfer(older)) << lastMessage();
    // A second run, so that the current run, all runs and the older file differ.
    int16_t run = 0;
    ASSERT_EQ(node->TestStart("", run), "Recording, Run = 2");
    PumpEventsUntil([] { return false; }, 200);
    ASSERT_NE(node->TestStop(), "");
    const fs::path currentRun = folder / "current.quf", allRuns = folder / "all.quf";
    ASSERT_TRUE(transfer(currentRun)) << lastMessage();
    ASSERT_TRUE(node->TestGetDataFile(allRuns.string(), testcontrol::fcAllRuns, false));
    const fs::path currentQuv = folder / "current.quv";
    node->FileTypeChosen = "QUV";
    ASSERT_TRUE(transfer(currentQuv)) << lastMessage();
    const std::string olderBytes = readBytes(older);
    ASSERT_NE(olderBytes, readBytes(currentRun));
    ASSERT_NE(readBytes(allRuns), readBytes(currentRun));
    const std::string setupText = testcontrol::modTCN::ReadSetupFromUnit(net(), "127.0.0.1");
    ASSERT_NE(setupText, "");
    const std::string masterList = "<MasterChannels>mine</MasterChannels>\r\n";
    std::ofstream(data / "masterchannels.xml", std::ios::binary) << masterList;
    ASSERT_TRUE(ui.shown.empty()) << lastMessage();

    std::error_code ec;
    const std::string qufLimit = fs::space(folder, ec).available < 4294967296.0
                                     ? "bytes free on the disk of " + folder.string() + "."
                                     : "a QUF file can hold (4294967296 bytes).";
    struct Row {
        const char* what;
        Ask ask;
        Reply reply;
        int cut;
        // Setups: the name the unit gives its setup file.
        const char* unitNames;
        bool taken;
        // Taken setups: the file of the data folder it is saved in; refusals:
        // words of the message.
        std::string outcome;
    } rows[] = {
        {"no length, whole", Ask::CurrentRun, Reply::NoLength, 0, "", true, ""},
        {"no length, 500 bytes short", Ask::CurrentRun, Reply::NoLength, 500, "", false,
         "is cut short"},
        {"no length, 1 byte short", Ask::AllRuns, Reply::NoLength, 1, "", false, "is cut short"},
        {"its length, 1 byte short", Ask::CurrentRun, Reply::Matching, 1, "", false,
         "is cut short"},
        {"its length, 500 bytes short", Ask::CurrentRun, Reply::Matching, 500, "", false,
         "is cut short"},
        {"its length, 1 byte short", Ask::AllRuns, Reply::Matching, 1, "", false, "is cut short"},
        {"its length, 500 bytes short", Ask::AllRuns, Reply::Matching, 500, "", false,
         "is cut short"},
        {"a length without a blank", Ask::CurrentRun, Reply::NoBlank, 0, "", true, ""},
        {"no length, whole", Ask::CurrentRunQuv, Reply::NoLength, 0, "", true, ""},
        {"its length, 1 byte short", Ask::CurrentRunQuv, Reply::Matching, 1, "", false,
         "could not be opened"},
        {"its length, 500 bytes short", Ask::CurrentRunQuv, Reply::Matching, 500, "", false,
         "could not be opened"},
        {"10^12 bytes announced and sent without end", Ask::CurrentRun, Reply::Endless, 0, "",
         false, "it announced 1000000000000 bytes, more than " + qufLimit},
        {"the driver window's Upload", Ask::UploadDuringTransfer, Reply::Slow, 0, "", true, ""},
        {"setup, no length, whole", Ask::Setup, Reply::NoLength, 0, "sim.yol", true, "sim.yol"},
        // The last line is "InputCh_2=TH@ch2": cut inside its key's name.
        {"setup, no length, cut inside a line", Ask::Setup, Reply::NoLength, 12, "sim.yol", false,
         "is damaged at line"},
        {"setup, a length without a blank", Ask::Setup, Reply::NoBlank, 0, "sim.yol", true,
         "sim.yol"},
        {"setup named as a Basic script", Ask::Setup, Reply::Pass, 0, "unitsetup.bas", true,
         "127.0.0.1.yol"},
        {"setup named as the master channel list", Ask::Setup, Reply::Pass, 0, "masterchannels.xml",
         true, "127.0.0.1.yol"},
        {"setup named as an Ostrel setup", Ask::Setup, Reply::Pass, 0, "Rig_A.INI", true,
         "Rig_A.INI"},
    };
    const auto programUnit = [&](const std::string& name) {
        testcontrol::SocketRequest r;
        r.Timeout = 3000;
        using testcontrol::modWinsock::PercentEncode;
        return testcontrol::modWinsock::GetText(r,
                                                "http://127.0.0.1:" + std::to_string(sim.testPort) +
                                                    "/yolinit?Setup=" + PercentEncode(name) +
                                                    "&Content=" + PercentEncode(setupText));
    };
    RecordingRuxaWindows windows(&window);
    testcontrol::setRuxaDriverWindows(&windows);
    shell::ProgramWorkflows workflows(session, ui);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ui.shown.clear();
        proxy->mode = row.reply;
        proxy->cut = row.cut;
        // The unit as the network has it now: a setup loaded replaces it.
        std::shared_ptr<testcontrol::FCNode> unit = net().Item(1);
        unit->FileTypeChosen = "QUF";
        const fs::path target = folder / "run.quf";
        fs::copy_file(older, target, fs::copy_options::overwrite_existing);
        bool taken = false;
        std::string expected;
        switch (row.ask) {
        case Ask::CurrentRun:
        case Ask::AllRuns:
        case Ask::CurrentRunQuv: {
            const bool all = row.ask == Ask::AllRuns, quv = row.ask == Ask::CurrentRunQuv;
            if (quv)
                unit->FileTypeChosen = "QUV";
            QElapsedTimer clock;
            clock.start();
            taken = unit->TestGetDataFile(target.string(),
                                          all ? testcontrol::fcAllRuns : fcCurrentRun, false);
            EXPECT_LT(clock.elapsed(), 5000);
            expected = readBytes(all ? allRuns : quv ? currentQuv : currentRun);
            break;
        }
        case Ask::UploadDuringTransfer: {
            // Pressed as a user would, half way through the transfer.
            const fs::path uploaded = data / "test.quf";
            QTimer::singleShot(400, [&] {
                unit->Show();
                ASSERT_NE(windows.shown, nullptr);
                QTest::keyClick(windows.shown, Qt::Key_E, Qt::ControlModifier);
                QTest::mouseClick(windows.shown->button("Upload"), Qt::LeftButton);
                shoot(*windows.shown, "upload_during_transfer");
            });
            taken = unit->TestGetDataFile(target.string(), fcCurrentRun, false);
            expected = readBytes(currentRun);
            EXPECT_EQ(shownTexts(),
                      std::vector<std::string>{"The test network is busy transferring data "
                                               "files, so transferring data files was not "
                                               "started."});
            EXPECT_FALSE(fs::exists(uploaded));
            // Once the transfer is over, the button fetches all runs.
            ui.shown.clear();
            proxy->mode = Reply::Pass;
            QTest::mouseClick(windows.shown->button("Upload"), Qt::LeftButton);
            EXPECT_TRUE(holds(uploaded, readBytes(allRuns))) << lastMessage();
            fs::remove(uploaded);
            break;
        }
        case Ask::Setup: {
            ASSERT_NE(programUnit(row.unitNames), "");
            fs::remove(data / row.outcome, ec);
            taken = testcontrol::modTCN::LoadSetupFromUnit(net(), workflows, "127.0.0.1");
            if (taken) {
                EXPECT_EQ(readBytes(data / row.outcome), setupText + "\r\n");
                EXPECT_EQ(session.app->FCNodes->Xml(0)->INIfilename, (data / row.outcome).string());
            }
            // A name that is no setup's is not written, and the user's own
            // master channel list stays.
            if (taken && row.outcome != row.unitNames &&
                std::string(row.unitNames) != "masterchannels.xml") {
                EXPECT_FALSE(fs::exists(data / row.unitNames));
            }
            EXPECT_EQ(readBytes(data / "masterchannels.xml"), masterList);
            break;
        }
        }
        EXPECT_EQ(taken, row.taken);
        if (row.ask == Ask::Setup) {
            if (!row.taken) {
                if (ui.shown.size() != 1u) {
                    ADD_FAILURE() << ui.shown.size() << " messages, not one";
                    continue;
                }
                EXPECT_EQ(ui.shown[0].text.rfind(
                              "The setup of the Ruxa unit at 127.0.0.1 could not be read: ", 0),
                          0u)
                    << ui.shown[0].text;
                EXPECT_NE(ui.shown[0].text.find(row.outcome), std::string::npos)
                    << ui.shown[0].text;
            } else {
                EXPECT_TRUE(ui.shown.empty()) << lastMessage();
            }
            continue;
        }
        // A data file replaces the older one only whole, and nothing is left beside it.
        EXPECT_TRUE(holds(target, row.taken ? expected : olderBytes));
        EXPECT_EQ(filesIn(folder).size(), 5u) << "older, the three runs and run only";
        if (row.taken) {
            EXPECT_TRUE(ui.shown.empty()) << lastMessage();
            continue;
        }
        if (ui.shown.size() != 1u) {
            ADD_FAILURE() << ui.shown.size() << " messages, not one";
            continue;
        }
        const std::string& text = ui.shown[0].text;
        EXPECT_EQ(text.rfind("Transfer of " + target.string() + " from the Ruxa unit ", 0), 0u)
            << text;
        EXPECT_NE(text.find(" at 127.0.0.1 failed: "), std::string::npos) << text;
        EXPECT_NE(text.find(row.outcome), std::string::npos) << text;
    }
    testcontrol::setRuxaDriverWindows(nullptr);
}

// A network transfer names each node's file by the type it fetches, also
// before a type was chosen: the file and every word of it carry that
// extension, never a bare dot.
TEST_F(UnitTransfers, ATransferBeforeATypeIsChosenIsNamedByTheFileItFetches) {
    const fs::path quf = folder / "quf.quf";
    ASSERT_TRUE(transfer(quf)) << lastMessage();
    node->FileTypeChosen.clear();
    const fs::path named = folder / "gui_Node_1.QUF";
    EXPECT_TRUE(net().TestGetDataFile((folder / "gui.dat").string(), fcCurrentRun, false))
        << lastMessage();
    EXPECT_TRUE(holds(named, readBytes(quf)));
    proxy->mode = Reply::Garbage;
    ui.shown.clear();
    EXPECT_FALSE(net().TestGetDataFile((folder / "gui.dat").string(), fcCurrentRun, false));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text.rfind("Transfer of " + named.string() + " from ", 0), 0u)
        << ui.shown[0].text;
    EXPECT_EQ(filesIn(folder).size(), 2u) << "nothing left beside them";
}

TEST_F(UnitTransfers, AUnitGoneIsToldOnceNamingItAndTheCause) {
    ASSERT_FALSE(node->TestStatus().empty());
    sim.process.kill();
    sim.process.waitForFinished(2000);
    ui.shown.clear();
    net().TestInit();
    net().TestStatus();
    // Init reads the unit's setup first, through a passing node of its own.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"There is no connection to the Ruxa unit "
                                                     "at 127.0.0.1: connection refused."});
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
