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
#include "testcontrol/setup_files.h"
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

// Two units whose channels share names (ch1 and ch2 on both, in V on one and
// in mV on the other). Every Init through YOL first saves the setup back to
// its file: the monitors and the hand-held display must come back with the
// channels they had, not with both units' channels of a name, and a strip
// chart must not grow with each save.
TEST(TestPrograms, InitsSaveTheChannelsOfUnitsThatShareNamesAsTheyWere) {
    Rig rig;
    rig.programs.hooks.saveAllSetups = [&rig] { modTCN::SaveAllSetups(rig.net); };
    std::string text = "[Main]\r\nDataFormat=QUF\r\nYOLReply=OK\r\nNumNetNodes=2\r\n"
                       "NumChanItems=4\r\nNumDisplayItems=2\r\n"
                       "[NetNode_1]\r\nNodeName=127.0.0.1\r\nNodeType=1\r\n"
                       "[NetNode_2]\r\nNodeName=127.0.0.2\r\nNodeType=1\r\n";
    int item = 0;
    for (const char* node : {"127.0.0.1", "127.0.0.2"})
        for (const char* chan : {"ch1", "ch2"}) {
            const std::string n = std::to_string(++item);
            text += "[ChanItem_" + n + "]\r\nNumIDs=1\r\nNodeName=" + node +
                    "\r\nConnector=LoLev_1.c0" + n + "\r\nPrefix=XDMS_LOLEV\r\nID_1=" + chan +
                    "\r\nUnits_1=" + (item <= 2 ? "V" : "mV") +
                    "\r\nFS_Min_1=-10\r\nFS_Max_1=10\r\n";
        }
    text += "[DisplayItem_1]\r\nType=StripChart\r\nChecked=True\r\nInputChs=3\r\n"
            "InputCh_1=127.0.0.1:ch1\r\nInputCh_2=127.0.0.1:ch2\r\nInputCh_3=127.0.0.2:ch1\r\n"
            "[DisplayItem_2]\r\nType=AngularGauge\r\nChecked=True\r\nInputChs=1\r\n"
            "InputCh_1=127.0.0.1:ch2\r\n"
            "[HandHeldDisplay]\r\nInputChs=2\r\nInputCh_1=127.0.0.1:ch1\r\n"
            "InputCh_2=127.0.0.2:ch2\r\n";
    const std::string setup = rig.setup("two units.tcn", text);
    // Each monitor's channels and each used hand-held slot, one line each.
    auto lines = [&rig] {
        std::vector<std::string> out;
        auto name = [](const FCChan& c) {
            const auto source = c.SourceChan();
            return (source ? source->NodeName : c.NodeName) + ":" + c.ChanName + " " +
                   (source ? source->Units : c.Units);
        };
        for (int32_t i = 1; i <= rig.net.Monitors->Count(); ++i)
            for (const auto& c : rig.net.Monitors->Item(i).RTChans->items())
                out.push_back(rig.net.Monitors->Item(i).PlotMode + " " + name(*c));
        const auto& handHeld = *rig.net.Monitors->HandHeld().RTChans;
        for (int32_t n = 1; n <= handHeld.Count(); ++n)
            if (!handHeld.Item(n)->ChanName.empty())
                out.push_back("slot " + std::to_string(n) + " " + name(*handHeld.Item(n)));
        return out;
    };
    const std::vector<std::string> expected = {
        "StripChart 127.0.0.1:ch1 V",   "StripChart 127.0.0.1:ch2 V", "StripChart 127.0.0.2:ch1 mV",
        "AngularGauge 127.0.0.1:ch2 V", "slot 1 127.0.0.1:ch1 V",     "slot 2 127.0.0.2:ch2 mV"};
    ASSERT_TRUE(rig.net.LoadSetup(setup)) << (rig.host.shown.empty() ? "" : rig.host.shown[0]);
    EXPECT_EQ(lines(), expected);

    std::vector<std::string> saves;
    for (int init = 1; init <= 2; ++init) {
        SCOPED_TRACE("Init " + std::to_string(init));
        for (int i = 1; i <= rig.net.Count(); ++i)
            rig.net.Item(i)->Teardown();
        EXPECT_EQ(rig.net.TestInit(), "Initialized with YOLInitialized with YOL");
        EXPECT_EQ(rig.starts(), init);
        saves.push_back(ReadAll(QString::fromStdString(setup)));
        EXPECT_EQ(lines(), expected);
    }
    // The file names each shared channel with its unit, the same each time.
    EXPECT_EQ(saves[0], saves[1]);
    for (const char* line :
         {"InputChs=3\r\nInputCh_1=127.0.0.1:ch1\r\n", "InputCh_2=127.0.0.1:ch2\r\n",
          "InputCh_3=127.0.0.2:ch1\r\n", "InputChs=1\r\nInputCh_1=127.0.0.1:ch2\r\n",
          "InputCh_2=127.0.0.2:ch2\r\n"})
        EXPECT_NE(saves[1].find(line), std::string::npos) << line << " in\n" << saves[1];

    // Loaded again, as after a restart: line by line what was loaded first.
    ASSERT_TRUE(rig.net.LoadSetup(setup));
    EXPECT_EQ(lines(), expected);

    // A file an earlier release wrote, with bare names: each bare name brings
    // back both units' channels, but no channel twice, so a further save and
    // load gives the same channels again.
    std::string bare = text;
    for (const char* qualified : {"127.0.0.1:", "127.0.0.2:"})
        for (std::size_t at; (at = bare.find(qualified)) != std::string::npos;)
            bare.erase(at, std::string(qualified).size());
    rig.setup("two units.tcn", bare);
    ASSERT_TRUE(rig.net.LoadSetup(setup));
    const std::vector<std::string> once = lines();
    EXPECT_EQ(std::count_if(once.begin(), once.end(),
                            [](const std::string& l) { return l.rfind("StripChart", 0) == 0; }),
              4);
    ASSERT_TRUE(rig.net.SaveSetup(setup));
    ASSERT_TRUE(rig.net.LoadSetup(setup));
    EXPECT_EQ(lines(), once);
}

// One unit with a transducer and a computed channel both named Load1, and a
// second unit with a ch1 of its own: the node is written only where it tells
// units apart. Load1 stays bare, as the node would name both channels again,
// and the saved file reads back to the same slots.
TEST(TestPrograms, TheNodeIsWrittenOnlyWhereItTellsUnitsApart) {
    Rig rig;
    const std::string text =
        "[Main]\r\nDataFormat=QUF\r\nNumNetNodes=2\r\nNumChanItems=3\r\nNumDisplayItems=1\r\n"
        "[NetNode_1]\r\nNodeName=127.0.0.1\r\nNodeType=1\r\n"
        "[NetNode_2]\r\nNodeName=127.0.0.2\r\nNodeType=1\r\n"
        "[ChanItem_1]\r\nNumIDs=1\r\nNodeName=127.0.0.1\r\nConnector=LoLev_1.c01\r\n"
        "Prefix=XDMS_LOLEV\r\nID_1=Load1\r\n"
        "[ChanItem_2]\r\nNumIDs=1\r\nNodeName=127.0.0.1\r\nConnector=LoLev_1.c02\r\n"
        "Prefix=XDMS_LOLEV\r\nID_1=ch1\r\n"
        "[ChanItem_3]\r\nNumIDs=1\r\nNodeName=127.0.0.2\r\nConnector=LoLev_1.c01\r\n"
        "Prefix=XDMS_LOLEV\r\nID_1=ch1\r\n"
        "[SoftItem_1]\r\nNumIDs=1\r\nNodeName=127.0.0.1\r\nPrefix=USAMPLE\r\nID_1=Load1\r\n"
        "TrigIndex=0\r\n"
        "[DisplayItem_1]\r\nType=StripChart\r\nChecked=True\r\nInputChs=2\r\n"
        "InputCh_1=Load1\r\nInputCh_2=127.0.0.2:ch1\r\n"
        "[HandHeldDisplay]\r\nInputChs=2\r\nInputCh_1=Load1\r\nInputCh_2=127.0.0.1:ch1\r\n";
    const std::string setup = rig.setup("one unit.tcn", text);
    ASSERT_TRUE(rig.net.LoadSetup(setup)) << (rig.host.shown.empty() ? "" : rig.host.shown[0]);
    auto listed = [&rig] {
        std::vector<std::string> out;
        for (const auto& c : rig.net.Monitors->Item(1).RTChans->items())
            out.push_back("monitor " + c->NodeName + ":" + c->ChanName);
        const auto& handHeld = *rig.net.Monitors->HandHeld().RTChans;
        for (int32_t n = 1; n <= handHeld.Count(); ++n)
            if (!handHeld.Item(n)->ChanName.empty())
                out.push_back("slot " + handHeld.Item(n)->NodeName + ":" +
                              handHeld.Item(n)->ChanName);
        return out;
    };
    const std::vector<std::string> loaded = listed();
    ASSERT_TRUE(rig.net.SaveSetup(setup));
    const std::string saved = ReadAll(QString::fromStdString(setup));
    // The monitor's channels (a bare Load1 is both of them), then the
    // hand-held display's slots.
    const std::size_t handHeld = saved.find("[HandHeldDisplay]");
    ASSERT_NE(handHeld, std::string::npos) << saved;
    const std::string monitor = saved.substr(0, handHeld), slotLines = saved.substr(handHeld);
    for (const char* line : {"InputCh_1=Load1\r\n", "InputCh_2=Load1\r\n", "=127.0.0.2:ch1\r\n"})
        EXPECT_NE(monitor.find(line), std::string::npos) << line << " in\n" << monitor;
    for (const char* line : {"InputCh_1=Load1\r\n", "InputCh_2=127.0.0.1:ch1\r\n"})
        EXPECT_NE(slotLines.find(line), std::string::npos) << line << " in\n" << slotLines;
    EXPECT_EQ(saved.find("127.0.0.1:Load1"), std::string::npos) << saved;
    ASSERT_TRUE(rig.net.LoadSetup(setup));
    EXPECT_EQ(listed(), loaded);
}
