// Starting YOL and Ostrel: the batch-file handshake against sim/yol.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <string>
#include <vector>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/test_commands.h"
#include "testcontrol/test_programs.h"

using namespace testcontrol;

namespace {

std::string ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "";
}

void WriteAll(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(text));
}

struct YOLHost : TestControlHost {
    TestPrograms* programs = nullptr;
    std::vector<std::string> shown;
    bool InitialiseWithYOL(int16_t node, const std::string& setup) override {
        return programs->InitializeWithYOL(node, setup);
    }
    void OpenSetupInYOL(int16_t node) override { programs->OpenSetupInYOL(node); }
    void RunOstrel() override { programs->RunOstrel(); }
    void MessageBox(const std::string& text) override { shown.push_back("box " + text); }
    void ShowStatusBox(const std::string& text) override { shown.push_back("status " + text); }
    std::string RecentSetupFile() override { return "/setups/last one.tcn"; }
};

// The panel's side of the commands, recorded in order.
struct PanelRecorder : PanelHooks {
    std::vector<std::string> calls;
    void UpdateControls() override { calls.push_back("update"); }
    void EnterTab(const std::string& key) override { calls.push_back("tab " + key); }
    void RefreshNodeRows() override { calls.push_back("rows"); }
};

struct Rig {
    explicit Rig(const QString& folderName = "work") : programs(net) {
        QDir(dir.path()).mkpath(folderName);
        work = dir.filePath(folderName);
        programs.WorkFolder = work.toStdString();
        paths[TestPrograms::kYOL] = YOL_SIM;
        programs.hooks.executable = [this](int16_t i) { return paths[i]; };
        programs.hooks.setExecutable = [this](int16_t i, const std::string& p) { paths[i] = p; };
        programs.hooks.browseYOL = [this](int16_t kind) {
            browsed.push_back(kind);
            return browseAnswer;
        };
        // Real time, shortened: yol_sim answers within milliseconds.
        programs.hooks.wait = [](int32_t) { QThread::msleep(20); };
        programs.hooks.messageBox = [this](const std::string& title, const std::string& text) {
            messages.push_back(title + "|" + text);
        };
        host.programs = &programs;
        net.Host = &host;
        net.Panel = &panel;
    }

    std::shared_ptr<FCNode> addRuxa(const std::string& setup, const std::string& type = "") {
        auto node = net.Add(fcruxa);
        node->Xml = std::make_shared<XMLDoc>();
        node->Xml->INIfilename = setup;
        node->Xml->INIFileType = type;
        return node;
    }
    std::string setup(const std::string& name, const std::string& text) {
        QString path = dir.filePath(QString::fromStdString(name));
        WriteAll(path, text);
        return path.toStdString();
    }
    int starts() const {
        std::string log = ReadAll(work + "/yol_starts.log");
        return int(std::count(log.begin(), log.end(), '\n'));
    }

    QTemporaryDir dir;
    QString work;
    FCNodesCollection net;
    YOLHost host;
    PanelRecorder panel;
    TestPrograms programs;
    std::map<int16_t, std::string> paths;
    std::vector<int16_t> browsed;
    std::string browseAnswer;
    std::vector<std::string> messages;
};

} // namespace

TEST(TestPrograms, YOLStartsOncePerSharedSetupAndWritesTheBatchFile) {
    Rig rig;
    std::string setup = rig.setup("rig one.tcn", "[Main]\r\n");
    rig.addRuxa(setup);
    rig.addRuxa(setup);
    EXPECT_EQ(rig.net.TestInit(), "Initialized with YOLInitialized with YOL");
    EXPECT_EQ(rig.starts(), 1);
    EXPECT_EQ(ReadAll(rig.work + "/batch1.bat"), "Set_ExitYOL=OnOK\r\nInitTest=" + setup + "\r\n");
    EXPECT_EQ(rig.net.LastSetupFile, setup);
    EXPECT_NE(rig.programs.LaunchedProgramId, 0);

    // A second initialisation of the network goes through YOL again, once.
    for (int i = 1; i <= 2; ++i)
        rig.net.Item(i)->Teardown();
    EXPECT_EQ(rig.net.TestInit(), "Initialized with YOLInitialized with YOL");
    EXPECT_EQ(rig.starts(), 2);
    EXPECT_TRUE(rig.messages.empty());
}

TEST(TestPrograms, OnlyAnExactOKSucceeds) {
    struct Case {
        const char* reply;
        bool ok;
    } cases[] = {{"OK", true}, {"OK ", false}, {"ok", false}, {"FAILED", false}, {"", false}};
    for (const Case& c : cases) {
        Rig rig;
        std::string setup = rig.setup("s.tcn", std::string("YOLReply=") + c.reply + "\r\n");
        rig.addRuxa(setup);
        EXPECT_EQ(rig.programs.InitializeWithYOL(1, setup), c.ok) << c.reply;
        EXPECT_EQ(rig.net.LastSetupFile, c.ok ? setup : "") << c.reply;
        EXPECT_EQ(rig.messages.size(), c.ok ? 0u : 1u) << c.reply;
    }

    // A log left from an earlier run is deleted before the start.
    Rig rig;
    std::string setup = rig.setup("s.tcn", "YOLReply=NO\r\n");
    rig.addRuxa(setup);
    WriteAll(rig.work + "/batch1.log", "OK\r\n");
    EXPECT_FALSE(rig.programs.InitializeWithYOL(1, setup));
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0].substr(0, 39), "Initialization Unsuccessful|WARNING!\r\nT");
    EXPECT_NE(rig.messages[0].find("\r\n     You should be in business."), std::string::npos);
}

TEST(TestPrograms, FoldersAndProgramPathsWithBlanksStayWhole) {
    Rig rig("work folder");
    QString progs = rig.dir.filePath("my programs");
    QDir().mkpath(progs);
    std::string program = (progs + "/yol sim").toStdString();
    ASSERT_TRUE(QFile::copy(YOL_SIM, QString::fromStdString(program)));
    QFile::setPermissions(QString::fromStdString(program),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    rig.paths[TestPrograms::kYOL] = program;
    std::string setup = rig.setup("a setup.tcn", "[Main]\r\n");
    rig.addRuxa(setup);
    EXPECT_TRUE(rig.programs.InitializeWithYOL(1, setup));
    std::string work = rig.work.toStdString();
    EXPECT_EQ(ReadAll(rig.work + "/yol_starts.log"),
              "-w " + work + "|-b " + work + "/batch1.bat\n");
}

TEST(TestPrograms, ProgramPathsComeFromTheirIndexOrABrowse) {
    Rig rig;
    std::string setup = rig.setup("c.tcn", "[Main]\r\n");
    rig.addRuxa(setup, "YOLClassic");
    rig.addRuxa(setup);
    // Classic setups use index 2: not stored yet, so the browse is asked once.
    rig.browseAnswer = YOL_SIM;
    EXPECT_EQ(rig.programs.FindYOLProgramForNode(1), YOL_SIM);
    EXPECT_EQ(rig.paths[TestPrograms::kYOLClassic], YOL_SIM);
    EXPECT_EQ(rig.programs.FindYOLProgramForNode(1), YOL_SIM);
    EXPECT_EQ(rig.browsed, std::vector<int16_t>{3});
    // A stored path that is gone browses again; cancelling gives "".
    rig.paths[TestPrograms::kYOL] = "/nonexistent/yol";
    rig.browseAnswer = "";
    EXPECT_EQ(rig.programs.FindYOLProgramForNode(2), "");
    EXPECT_FALSE(rig.programs.InitializeWithYOL(2, setup));
    EXPECT_TRUE(rig.messages.empty()); // no program, no message
    EXPECT_EQ(rig.browsed, (std::vector<int16_t>{3, 1, 1}));

    // Open for editing: Never, no log awaited.
    rig.programs.OpenSetupInYOL(1);
    EXPECT_EQ(ReadAll(rig.work + "/batch1.bat"),
              "Set_ExitYOL=Never\r\nOpenSetup=" + setup + "\r\n");
}

TEST(TestPrograms, AFailedStartIsNeverReportedAsStarted) {
    Rig rig;
    ASSERT_TRUE(rig.programs.LaunchProgram(YOL_SIM, {"-w x", "-b y"}));
    int64_t earlier = rig.programs.LaunchedProgramId;
    EXPECT_NE(earlier, 0);
    EXPECT_FALSE(rig.programs.LaunchProgram(rig.setup("not a program", "text")));
    EXPECT_FALSE(rig.programs.LaunchProgram("/nonexistent/program"));

    // A YOL path that exists but does not start fails at once, with the message.
    std::string setup = rig.setup("s.tcn", "[Main]\r\n");
    rig.addRuxa(setup);
    rig.paths[TestPrograms::kYOL] = rig.setup("yol.txt", "not a program");
    int polls = 0;
    rig.programs.hooks.updateProgress = [&](const std::string&, double, double) {
        ++polls;
        return true;
    };
    EXPECT_FALSE(rig.programs.InitializeWithYOL(1, setup));
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(rig.messages.size(), 1u);
}

TEST(TestPrograms, RunOstrelBrowsesStoresAndStartsIt) {
    Rig rig;
    std::vector<std::string> events;
    rig.programs.hooks.browseOstrel = [] { return std::string(YOL_SIM); };
    rig.programs.hooks.setQuietMode = [&](bool q) { events.push_back(q ? "quiet" : "loud"); };
    rig.programs.hooks.updateProgress = [&](const std::string& t, double, double) {
        events.push_back(t);
        return true;
    };
    rig.programs.hooks.saveAllSetups = [&] { events.push_back("save"); };
    rig.programs.RunOstrel();
    EXPECT_EQ(rig.paths[TestPrograms::kOstrel], YOL_SIM);
    std::vector<std::string> expected = {"save", "quiet", "LOADING Ostrel, PLEASE WAIT!", "loud"};
    EXPECT_EQ(events, expected);
    EXPECT_NE(rig.programs.LaunchedProgramId, 0);
}

TEST(TestPrograms, PanelCommandsStartTheProgramsAndResetTheTest) {
    Rig rig;
    std::string setup = rig.setup("panel.tcn", "[Main]\r\n");
    std::string other = rig.setup("other.tcn", "[Main]\r\n");
    rig.addRuxa(setup, "YOLClassic")->NodeType = fcclassic;
    rig.addRuxa(other);
    rig.paths[TestPrograms::kYOLClassic] = YOL_SIM;
    rig.paths[TestPrograms::kOstrel] = YOL_SIM;

    // YOL and OST need a loaded setup, YOL a selected node as well.
    rig.net.CurrentNodeIndex = 1;
    EXPECT_TRUE(modTCN::RunProgramCommand(rig.net, "YOL"));
    EXPECT_TRUE(modTCN::RunProgramCommand(rig.net, "OST"));
    EXPECT_FALSE(QFile::exists(rig.work + "/batch1.bat"));
    EXPECT_EQ(rig.programs.LaunchedProgramId, 0);
    rig.net.NumSetups = 1;
    rig.net.CurrentNodeIndex = 3;
    modTCN::RunProgramCommand(rig.net, "YOL");
    EXPECT_FALSE(QFile::exists(rig.work + "/batch1.bat"));
    rig.net.CurrentNodeIndex = 1;
    modTCN::RunProgramCommand(rig.net, "YOL");
    EXPECT_EQ(ReadAll(rig.work + "/batch1.bat"),
              "Set_ExitYOL=Never\r\nOpenSetup=" + setup + "\r\n");
    modTCN::RunProgramCommand(rig.net, "OST");
    EXPECT_NE(rig.programs.LaunchedProgramId, 0);

    // A script's RunTestControlProgram: the selected node when it has the
    // type, else the first node that has it.
    auto opened = [&] { return ReadAll(rig.work + "/batch1.bat"); };
    rig.net.CurrentNodeIndex = 1;
    rig.net.RunTestControlProgram(fcruxa);
    EXPECT_EQ(opened(), "Set_ExitYOL=Never\r\nOpenSetup=" + other + "\r\n");
    rig.net.RunTestControlProgram(fcclassic);
    EXPECT_EQ(opened(), "Set_ExitYOL=Never\r\nOpenSetup=" + setup + "\r\n");
    QFile::remove(rig.work + "/batch1.bat");
    rig.net.RunTestControlProgram(7); // no such type: nothing
    EXPECT_FALSE(QFile::exists(rig.work + "/batch1.bat"));

    // Initialize: the status line, every node through YOL, the node rows.
    // The two editing starts log themselves in their own time.
    for (int i = 0; i < 250 && rig.starts() < 3; ++i)
        QThread::msleep(20);
    ASSERT_EQ(rig.starts(), 3);
    rig.panel.calls.clear();
    EXPECT_TRUE(modTCN::RunProgramCommand(rig.net, "Initialize"));
    EXPECT_EQ(rig.starts(), 5); // one start per setup file
    // The panel is refreshed (the network's own steps may refresh it too),
    // then its node rows.
    ASSERT_GE(rig.panel.calls.size(), 2u);
    EXPECT_EQ(rig.panel.calls[rig.panel.calls.size() - 2], "update");
    EXPECT_EQ(rig.panel.calls.back(), "rows");

    // Clear empties the test and shows the Nodes tab.
    rig.net.TotalChans->Add();
    rig.net.QufChans->Add();
    rig.net.TCNTestOpen = rig.net.RuxaPresent = rig.net.OvixPresent = true;
    rig.net.Monitors->Add("Table");
    rig.panel.calls.clear();
    EXPECT_TRUE(modTCN::RunProgramCommand(rig.net, "Clear"));
    EXPECT_EQ(rig.net.Count(), 0);
    EXPECT_EQ(rig.net.NumSetups, 0);
    EXPECT_EQ(rig.net.TotalChans->Count(), 0);
    EXPECT_EQ(rig.net.QufChans->Count(), 0);
    EXPECT_EQ(rig.net.Monitors->Count(), 0);
    EXPECT_FALSE(rig.net.TCNTestOpen || rig.net.RuxaPresent || rig.net.OvixPresent);
    std::vector<std::string> clearCalls = {"update", "tab Nodes"};
    EXPECT_EQ(rig.panel.calls, clearCalls);

    // CreateNewYOLSetup clears, shows the Network tab and says there is none.
    rig.addRuxa(setup);
    rig.panel.calls.clear();
    rig.host.shown.clear();
    EXPECT_TRUE(modTCN::RunProgramCommand(rig.net, "CreateNewYOLSetup"));
    EXPECT_EQ(rig.net.Count(), 0);
    std::vector<std::string> newCalls = {"update", "tab Network"};
    EXPECT_EQ(rig.panel.calls, newCalls);
    EXPECT_EQ(rig.host.shown, std::vector<std::string>{"box Create New YOL Setup"});

    EXPECT_FALSE(modTCN::RunProgramCommand(rig.net, "clear")); // words compare exactly
    EXPECT_EQ(modTCN::MostRecentTCNFile(rig.net), "/setups/last one.tcn");
}
