// Setup management, the setup editors and the channel editors over real
// setup files, the running kernel's grid rows and queued dialog answers.
#include <algorithm>

#include "fake_drivers.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/module_services.h"
#include "testcontrol/setup_editors.h"
#include "testcontrol/setup_files.h"
#include "testcontrol/setup_management.h"
#include "testcontrol/tc_server.h"
#include "testcontrol/xml_browser_model.h"
#include "workflow_support.h"

using namespace workflow_test;
namespace fs = std::filesystem;

namespace {

// Two Ruxa nodes; a ChanItem of two IDs on node A; a computed channel; two
// output channels; and the program's own sections.
const char* const kRuxaSetup =
    "[Main]\r\nDataFormat=QUV and QUF\r\nNumChanItems=4\r\n"
    "[NetNode_1]\r\nNodeName=A\r\nNodeType=1\r\n"
    "[NetNode_2]\r\nNodeName=B\r\nNodeType=1\r\n"
    "[ChanItem_1]\r\nNumIDs=1\r\nNodeName=A\r\nConnector=LoLev_1.c01\r\n"
    "Prefix=XDMS_LOLEV\r\nID_1=Strain_A\r\nFS_Min_1=-10\r\nFS_Max_1=10\r\n"
    "[ChanItem_2]\r\nNumIDs=1\r\nNodeName=A\r\nConnector=LoLev_1.c02\r\n"
    "Prefix=XDMS_LOLEV\r\nID_1=Strain_B\r\nFS_Min_1=-20\r\nFS_Max_1=20\r\n"
    "[ChanItem_3]\r\nNumIDs=2\r\nNodeName=A\r\nConnector=HiLev_1.c01\r\n"
    "Prefix=XDMS_HILEV\r\nID_1=Acc_X\r\nID_2=Acc_Y\r\n"
    "[ChanItem_4]\r\nNumIDs=1\r\nNodeName=B\r\nConnector=LoLev_1.c04\r\n"
    "Prefix=XDMS_LOLEV\r\nID_1=Load\r\n"
    "[SoftItem_1]\r\nNumIDs=1\r\nNodeName=A\r\nPrefix=USAMPLE\r\n"
    "ID_1=Calc\r\nTrigIndex=0\r\n"
    "[DataItem_1]\r\nNodeName=A\r\nPrefix=MS_TIMHIS\r\nID=TH\r\nInputChs=2\r\n"
    "InputCh_1=Strain_A\r\nInputCh_2=Strain_B\r\n"
    "[DisplayItem_1]\r\nType=StripChart\r\nChecked=True\r\nInputChs=1\r\n"
    "InputCh_1=Strain_A\r\nFSMin_1=-10\r\nFSMax_1=10\r\n"
    "[PostRunTask_1]\r\nType=Transfer\r\nChecked=True\r\nInputChs=0\r\n";

// The fixture gives each test its own network with a recording host and queued dialog answers in
// place of the real ones. The network holds pointers to both, so they are members here and live as
// long as it does. Tests queue answers in ui, call a workflow, then check the model, the setup's
// XML and what host and ui recorded.
class SetupWorkflows : public WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        host.appData = folder.string();
        net.Host = &host;
        // Ovix nodes need a driver; the Ruxa nodes of these tests stay
        // without one (unreachable units).
        net.Drivers.ovix = [this](FCNode& n) -> std::unique_ptr<OvixDriver> {
            // The map makes a default unit the first time a node name is asked for, so a test need
            // not register a unit before it loads an Ovix node. Elements of a std::map stay where
            // they are when others are added.
            return std::make_unique<fakes::FakeOvix>(n, driverLog, units[n.NodeName]);
        };
        // Calls that take no workflow argument, such as ViewSetup, reach the queued answers and
        // recorded windows through this pointer.
        net.Workflows = &ui;
    }
    void TearDown() override {
        // The network is emptied first, while the host, the log and the units it was given still
        // exist, and before the base class ends its own part.
        net.Clear();
        net.useDefaultHost();
        WorkflowTest::TearDown();
    }
    // Writes the text under the test folder and loads it as a setup, returning the full path so
    // that a test can rewrite or reload the same file.
    std::string load(const std::string& name, const std::string& text) {
        WriteFile(folder / name, text);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A
        // failed load therefore marks the test as failed but lets it go on; the host's last
        // message is printed as the reason.
        EXPECT_TRUE(net.LoadSetup(path(name)))
            << (host.messages.empty() ? "" : host.messages.back());
        return path(name);
    }
    // Gives the named section of a slot as one line of XML, or an empty string when the slot has
    // no such section. The element is copied into a document of its own and saved raw, so no
    // indentation or declaration gets in the way of an exact string comparison.
    std::string section(int slot, const std::string& name) {
        XMLDoc one;
        auto s = net.Xml(slot)->SelectedNode(name);
        if (!s)
            return "";
        pugi::xml_document copy;
        copy.append_copy(s->DomNode());
        std::ostringstream out;
        copy.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.str();
    }
    // Finds a channel by name and returns its 1-based index. 0 means no such channel, which is why
    // tests compare the result with 0; for a name held twice the first one wins.
    int32_t channelIndex(const std::string& name) {
        for (int32_t i = 1; i <= net.TotalChans->Count(); ++i)
            if (net.TotalChans->Item(i)->ChanName == name)
                return i;
        return 0;
    }

    std::vector<std::string> driverLog;
    std::map<std::string, fakes::Unit> units;
    RecordingHost host;
    QueuedWorkflows ui;
    // Declared last so that it is destroyed first: members go in reverse order, and the network
    // points at the host, the workflows and, through its drivers, the log and the units.
    FCNodesCollection net;
};

// One loaded document is compared with several texts as a unit might hold them. The expected lines
// fix both the wording and the order of the report, since the whole string is compared.
TEST_F(SetupWorkflows, CompareGivesExactDifferenceLinesAndIgnoresOtherSections) {
    const std::string base = "[Main]\r\nA=1\r\nB=2\r\n[NetNode_1]\r\nNodeName=X\r\n"
                             "[ChanItem_1]\r\nID_1=S1\r\n[ChanItem_2]\r\nID_1=S2\r\n";
    XMLDoc loaded;
    ASSERT_TRUE(loaded.LoadXML(ConvertINIToXML("TCNSetup", base)));
    // In each line the loaded value comes first and the unit's second: B=2 loaded against B=3
    // gives "2 3". Swapped keys A and B give a single line, though both positions differ, and a
    // different attribute count is reported without naming the key. The comparison goes on after a
    // difference, as the case with three lines shows. NumDisplayItems and NumPostRunTasks may
    // differ, but NumChanItems counts as a real difference (2 attributes against 3).
    struct Case {
        std::string unit, lines;
    } cases[] = {
        {base, ""},
        {base + "[DisplayItem_1]\r\nType=Table\r\n[PostRunTask_1]\r\nType=XYPlot\r\n"
                "[Test_Info]\r\nTitle=other\r\n[ChannelLimits]\r\nS1=1|2\r\n",
         ""},
        {"[Main]\r\nA=1\r\nB=3\r\n[NetNode_1]\r\nNodeName=X\r\n[ChanItem_1]\r\nID_1=S1\r\n"
         "[ChanItem_2]\r\nID_1=S2\r\n",
         "Main  AttributeValue of B 2 3\r\n"},
        {"[Main]\r\nB=2\r\nA=1\r\n[NetNode_1]\r\nNodeName=X\r\n[ChanItem_1]\r\nID_1=S1\r\n"
         "[ChanItem_2]\r\nID_1=S2\r\n",
         "Main  AttributeKey mismatch A B\r\n"},
        {"[Main]\r\nA=1\r\n[NetNode_1]\r\nNodeName=Y\r\n[ChanItem_1]\r\nID_1=S1\r\n",
         "Main has different number attributes 2 1\r\nNetNode  AttributeValue of NodeName X Y\r\n"
         "ChanItems has different number children 2 1\r\n"},
        {base + "[TestInfo]\r\nTitle=t\r\n", "TestInfo does not exist both sides\r\n"},
        // The program's counts of its own sections, like the sections, may differ.
        {"[Main]\r\nA=1\r\nNumDisplayItems=2\r\nB=2\r\nNumPostRunTasks=1\r\n"
         "[NetNode_1]\r\nNodeName=X\r\n[ChanItem_1]\r\nID_1=S1\r\n[ChanItem_2]\r\nID_1=S2\r\n",
         ""},
        {"[Main]\r\nA=1\r\nB=2\r\nNumChanItems=2\r\n[NetNode_1]\r\nNodeName=X\r\n"
         "[ChanItem_1]\r\nID_1=S1\r\n[ChanItem_2]\r\nID_1=S2\r\n",
         "Main has different number attributes 2 3\r\n"},
        {"[Main]\r\nA=1\r\nB=2\r\n[NetNode_1]\r\nNodeName=X\r\n[ChanItem_1]\r\nID_1=S1\r\n"
         "[ChanItem_2]\r\nID_1=S9\r\n",
         "ChanItem  AttributeValue of ID_1 S2 S9\r\n"},
    };
    for (const Case& c : cases) {
        bool equal = modTCN::CompareSetups(net, loaded, c.unit);
        // The result must be true exactly when no line is expected, so the return value and the
        // text can't disagree.
        EXPECT_EQ(equal, c.lines.empty()) << c.unit;
        EXPECT_EQ(net.Module.SetupDifferences, c.lines) << c.unit;
    }
    EXPECT_TRUE(host.messages.empty()) << "debug messages are off";
    // With debug on, the same text also goes to the host as one message. cases[2] is the one where
    // only B differs, so reordering the table changes what is expected here.
    host.debug = true;
    EXPECT_FALSE(modTCN::CompareSetups(net, loaded, cases[2].unit));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Main  AttributeValue of B 2 3\r\n"});
}

// The setup starts with a layer of its own, so the test can tell replacing from appending: after
// the merge only the layer named new is left.
TEST_F(SetupWorkflows, MergeTakesOnlyTheOvixSectionsOfTheFile) {
    load("front.yol", std::string(kRuxaSetup) + "[Layer_1]\r\nName=old\r\n");
    // The file mixes sections that are taken (TestInfo, the node, its channel, the layer) with two
    // that are not, Main and Extra. Main exists on both sides with a different DataFormat, which
    // shows whose value survives.
    const std::string ovix =
        "[TestInfo]\r\nTitle=merged\r\n[Main]\r\nDataFormat=other\r\n[Extra]\r\nKey=1\r\n"
        "[NODE_1]\r\nNodeName=Ov1\r\nSerialNum=Ov1\r\nNodeType=2\r\n"
        "[CHAN_1]\r\nNodeName=Ov1\r\nChanName=Temp\r\nModuleID=3\r\n"
        "[Layer_1]\r\nName=new\r\n";
    WriteFile(folder / "rear.ov1", ovix);
    ui.openAnswers = {path("rear.ov1")};
    ASSERT_TRUE(modTCN::MergeOvixSetups(net, ui));
    EXPECT_EQ(ui.fileRequests.back().DialogTitle, "Merge Ovix Setup Files");
    EXPECT_EQ(section(0, "Layers"), "<Layers><Layer Name=\"new\"/></Layers>");
    EXPECT_EQ(section(0, "TestInfo"), "<TestInfo Title=\"merged\"/>");
    EXPECT_EQ(section(0, "Extra"), "") << "other sections of the Ovix file stay out";
    EXPECT_NE(section(0, "Main").find("QUV and QUF"), std::string::npos) << "Main stays Ruxa's";
    // The Ovix sections go into the setup already in slot 0; the merge doesn't open a second
    // setup.
    EXPECT_EQ(net.NumSetups, 1);
    EXPECT_EQ(net.Count(), 3) << "two Ruxa nodes and the merged Ovix node"
                              << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_NE(channelIndex("Temp"), 0);

    // Refusals, each with its message and no dialog.
    std::size_t asked = ui.fileRequests.size();
    host.multiple = true;
    EXPECT_FALSE(modTCN::MergeOvixSetups(net, ui));
    EXPECT_EQ(ui.messages.back().text, "Cannot Merge Setups in Multiple Setup Mode!");
    // Multiple mode is still on here, yet the expected message is the one about a non-Ruxa file.
    // That check therefore has to come before the check for multiple setups.
    net.RuxaPresent = false;
    EXPECT_FALSE(modTCN::MergeOvixSetups(net, ui));
    EXPECT_EQ(ui.messages.back().text, "Cannot Merge Setups into non-Ruxa file!");
    // The count of file dialogs hasn't moved, so both refusals came before the user was asked for
    // a file.
    EXPECT_EQ(ui.fileRequests.size(), asked);
}

TEST_F(SetupWorkflows, OpenReloadAndViewGoThroughTheDialogsAndTheFile) {
    ui.openAnswers = {""};
    EXPECT_FALSE(modTCN::OpenTestSetup(net, ui)) << "Cancel";
    EXPECT_EQ(ui.fileRequests[0].Filters.size(), 3u);
    EXPECT_EQ(ui.fileRequests[0].Filters[2], "Kavro Test Control Network File (*.TCN)|*.tcn");

    WriteFile(folder / "t.tcn", kRuxaSetup);
    ui.openAnswers = {path("t.tcn")};
    ASSERT_TRUE(modTCN::OpenTestSetup(net, ui));
    EXPECT_EQ(ui.recent, std::vector<std::string>{path("t.tcn")});
    EXPECT_TRUE(net.TCNTestOpen);
    // Five channels come from the four ChanItems, as ChanItem_3 holds two IDs, and one from the
    // SoftItem. The DataItem adds none to this list.
    EXPECT_EQ(net.TotalChans->Count(), 6);
    EXPECT_TRUE(modTCN::SetupLoaded(net));

    ui.openAnswers = {path("missing.tcn")};
    EXPECT_FALSE(modTCN::OpenTestSetup(net, ui));
    EXPECT_EQ(ui.messages.back().text, "Cannot load " + path("missing.tcn"));

    // The file changed on disk: a reload reads it again.
    std::string changed = kRuxaSetup;
    // 9 is the length of "ID_1=Load", so exactly that text goes and the line end after it stays.
    // The new name is longer, which moves the rest of the file along.
    changed.replace(changed.find("ID_1=Load"), 9, "ID_1=Force");
    WriteFile(folder / "t.tcn", changed);
    modTCN::ReloadAllSetups(net, ui);
    EXPECT_NE(channelIndex("Force"), 0);

    net.ViewSetup();
    ASSERT_EQ(ui.textWindows.size(), 1u);
    // The window shows the setup as INI text with its CRLF line ends, and the program's own
    // sections such as DisplayItem_1 are part of it.
    EXPECT_NE(ui.textWindows[0].find("[DisplayItem_1]\r\nType=StripChart"), std::string::npos);
    EXPECT_NE(ui.textWindows[0].find("ID_1=Force"), std::string::npos);
}

// Setup files as the panel opens and reloads them: a file cut short while it
// is loaded (a copy or a save that did not finish) is refused with the file
// and the line, and the loaded network stays as it was; a whole file that
// only looks like one cut short is read, and so is one with a key missing
// from a section that others follow (no cut made that): the key reads as
// empty, so a channel without a node goes to the node current before.
TEST_F(SetupWorkflows, ADamagedSetupIsRefusedWithItsLineAndAWholeOneIsRead) {
    // The file keeps this one path throughout. Each case overwrites it and reloads, and the counts
    // taken from the whole setup are what a refused case must leave untouched.
    const std::string file = load("t.tcn", kRuxaSetup);
    const int32_t channels = net.TotalChans->Count();
    const int32_t transducers = net.TotalTransducerChans->Count();
    const std::string whole = kRuxaSetup;
    auto lineAt = [&](std::size_t at) {
        return int32_t(std::count(whole.begin(), whole.begin() + at, '\n') + 1);
    };
    // The offset just behind the first occurrence of the text, which must occur in the setup.
    // "NodeName=B" alone would match NetNode_2, so the cases search for it together with the start
    // of the Connector line and land in ChanItem_4.
    auto after = [&](const std::string& text) { return whole.find(text) + text.size(); };
    // Keeps everything up to and including the given text, as a copy that stopped there would.
    auto cut = [&](const std::string& text) { return whole.substr(0, after(text)); };
    // NumIDs=0 is what allows this item to have no ID_1. The cases expect it to leave the number
    // of channels as it was but to add one to the transducer list.
    const std::string noChannels = "[ChanItem_5]\r\nNumIDs=0\r\nNodeName=B\r\n"
                                   "Connector=LoLev_1.c05\r\nPrefix=XDMS_LOLEV\r\n";
    // Removes the first such line at or after the section header. Starting from the header
    // matters, since NodeName=A and NodeName=B also occur in earlier sections.
    auto without = [&](const std::string& section, const std::string& line) {
        std::string text = whole;
        return text.erase(text.find(line, text.find(section)), line.size());
    };
    // The node whose channels hold `name`, "" when none does.
    auto nodeOf = [&](const std::string& name) {
        // Walks the nodes' own channel lists and not the network's total list, because the point
        // is which node a channel was attached to. An unnamed channel can be looked up too: the
        // name is then empty and the node returned tells that it exists.
        for (const auto& node : net.nodes())
            for (int32_t i = 1; i <= node->NodeChans()->Count(); ++i)
                if (node->NodeChans()->Item(i)->ChanName == name)
                    return node->NodeName;
        return std::string();
    };
    const struct Case {
        const char* what;
        std::string text;
        int32_t line; // 0: the file is read
        std::string reason;
        int32_t transducers = 0;                  // of a file that is read
        std::string channel = "Load", node = "B"; // a channel read and its node
    } cases[] = {
        {"a last key with an empty value and no line end", whole + "[TestInfo]\r\nComment=", 0, "",
         transducers},
        {"a channel item of no channels", whole + noChannels, 0, "", transducers + 1},
        {"that item last, without its line end",
         whole + noChannels.substr(0, noChannels.size() - 2), 0, "", transducers + 1},
        {"a last comment without a line end", whole + "; end", 0, "", transducers},
        // ChanItem_3 before it is on node A.
        {"a channel item without NodeName mid-file", without("[ChanItem_4]", "NodeName=B\r\n"), 0,
         "", transducers, "Load", "A"},
        // The channel items before it end on node B.
        {"a computed item without NodeName mid-file", without("[SoftItem_1]", "NodeName=A\r\n"), 0,
         "", transducers, "Calc", "B"},
        {"a channel item without ID_1 mid-file", without("[ChanItem_4]", "ID_1=Load\r\n"), 0, "",
         transducers, "", "B"},
        {"cut in a key", cut("NodeName=B\r\nConne"), lineAt(after("NodeName=B\r\nConne")),
         "the line ends in the middle"},
        {"cut in a header", cut("[SoftIt"), lineAt(after("[SoftIt")),
         "the line ends in the middle"},
        {"cut after a value's '='", cut("NodeName=B\r\nConnector="),
         lineAt(whole.find("[ChanItem_4]")), "the section [ChanItem_4] has no ID_1"},
        {"cut before a channel's name", cut("[ChanItem_4]\r\nNumIDs=1\r\nNodeName=B\r\n"),
         lineAt(whole.find("[ChanItem_4]")), "the section [ChanItem_4] has no ID_1"},
        {"cut before the first channel name", cut("HiLev_1.c01\r\n"),
         lineAt(whole.find("[ChanItem_3]")), "the section [ChanItem_3] has no ID_1"},
        {"cut after a header", cut("[SoftItem_1]\r\n"), lineAt(whole.find("[SoftItem_1]")),
         "the section [SoftItem_1] has no NodeName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder / "t.tcn", c.text);
        host.messages.clear();
        modTCN::ReloadAllSetups(net, ui);
        if (c.line == 0) {
            // The streamed part runs only when the check fails, that is when there is a message,
            // so at(0) doesn't throw on an empty list.
            EXPECT_TRUE(host.messages.empty()) << host.messages.at(0);
            // The slot keeps the file's text as it stands, including a last line without a line
            // end.
            EXPECT_EQ(net.Xml(0)->INIFileString, c.text);
            // Opened as a new setup it is read the same way.
            EXPECT_TRUE(net.LoadSetup(file));
            EXPECT_TRUE(host.messages.empty()) << host.messages.at(0);
            // The number of channels is the same in all the cases that are read. Even the item
            // without ID_1 still gives a channel, only one with an empty name.
            EXPECT_EQ(net.TotalChans->Count(), channels);
            EXPECT_EQ(net.TotalTransducerChans->Count(), c.transducers);
            EXPECT_EQ(nodeOf(c.channel), c.node);
            // Back to the file the refused cases start from.
            WriteFile(folder / "t.tcn", whole);
            // Fatal, since the refused cases further down the table compare with this loaded state
            // and would all report false failures without it.
            ASSERT_TRUE(net.LoadSetup(file));
            continue;
        }
        // Fatal, because the next check reads the first message.
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0], "The setup file " + file + " is damaged at line " +
                                        std::to_string(c.line) + ": " + c.reason +
                                        ". It was not loaded.");
        EXPECT_EQ(net.TotalChans->Count(), channels);
        EXPECT_NE(channelIndex("Load"), 0);
        EXPECT_NE(channelIndex("Calc"), 0);
        // The slot must still hold the whole text. Were the damaged text stored before the check,
        // a view or a save of the setup would carry it on.
        EXPECT_EQ(net.Xml(0)->INIFileString, whole);
        EXPECT_EQ(net.NumSetups, 1);
        // Opened as a new setup it is refused the same way.
        host.messages.clear();
        // The path is the one already open, so this also shows that a failed open leaves the
        // loaded network in place and doesn't clear it first.
        EXPECT_FALSE(net.LoadSetup(file));
        EXPECT_EQ(net.TotalChans->Count(), channels);
        EXPECT_NE(host.messages.at(0).find("is damaged at line " + std::to_string(c.line)),
                  std::string::npos);
    }
    // Mended, it reloads.
    WriteFile(folder / "t.tcn", whole);
    host.messages.clear();
    modTCN::ReloadAllSetups(net, ui);
    // The refusals leave nothing behind that would stop a later good reload: the same path with
    // the whole text gives all the channels again and no message.
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(net.TotalChans->Count(), channels);
}

// A whole file that the reader refuses on a reload is put back as well: the
// slot keeps the loaded text, its nodes that document, the model every
// channel; one message names the file.
TEST_F(SetupWorkflows, ASetupTheReaderRefusesOnAReloadLeavesTheLoadedOne) {
    const std::string file = load("t.tcn", kRuxaSetup);
    const int32_t channels = net.TotalChans->Count();
    const std::string whole = kRuxaSetup;
    // Replaces every occurrence, searching from the start each time, so the new text must not
    // contain the old one or the loop would not end. "NumIDs=2" occurs only in ChanItem_3, while
    // "[NetNode_" occurs twice and both headers change.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
        return text;
    };
    const struct Case {
        const char* what;
        std::string text, why;
    } cases[] = {
        {"a channel count past 16 bits", replaced("NumIDs=2", "NumIDs=40000"),
         " is damaged at line 27: NumIDs=40000 in [ChanItem_3] is no count of channels: a "
         "section holds from 0 to 32767. It was not loaded."},
        {"channels without their units", replaced("[NetNode_", "[Unit_"),
         " could not be read. It was not loaded; the loaded setup stays."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder / "t.tcn", c.text);
        host.messages.clear();
        modTCN::ReloadAllSetups(net, ui);
        // The whole list is compared, so a second message for the same refusal would fail the test
        // too.
        EXPECT_EQ(host.messages, std::vector<std::string>{"The setup file " + file + c.why});
        EXPECT_EQ(net.Xml(0)->INIFileString, whole);
        EXPECT_EQ(net.NumSetups, 1);
        ASSERT_EQ(net.Count(), 2);
        // Compares pointers and not contents: each node must refer to the document the slot holds
        // now, not to one made for the refused text.
        for (int32_t i = 1; i <= net.Count(); ++i)
            EXPECT_EQ(net.Item(i)->Xml, net.Xml(0));
        EXPECT_EQ(net.TotalChans->Count(), channels);
        EXPECT_NE(channelIndex("Calc"), 0);
    }
}

TEST_F(SetupWorkflows, QueryingAUnitTakesTheAddressFromTheChosenEntry) {
    // Three answers for three calls: an entry with a name and the address in parentheses, of which
    // only the address is returned; plain typed text; and no value, which stands for Cancel and
    // gives an empty result.
    ui.inputAnswers = {std::vector<std::string>{"QDNTW-1   (10.0.0.7)"},
                       std::vector<std::string>{"192.168.1.9"}, std::nullopt};
    EXPECT_EQ(modTCN::QueryConnectedRuxa(net, ui), "10.0.0.7");
    EXPECT_EQ(modTCN::QueryConnectedRuxa(net, ui), "192.168.1.9") << "typed, used as typed";
    EXPECT_EQ(modTCN::QueryConnectedRuxa(net, ui), "") << "Cancel";
    EXPECT_EQ(ui.inputs[0].Caption, "Query Connected Ruxa");
    EXPECT_EQ(ui.inputs[0].rows[0].kind, InputCombo);
    EXPECT_EQ(ui.inputs[0].rows[0].label, "Ruxa IP Address");
}

TEST_F(SetupWorkflows, LiveMonitorPickerKeepsRangesAndRefusesASecondAllChannelTable) {
    load("m.tcn", kRuxaSetup);
    ui.inputAnswers = {std::vector<std::string>{"StripChart"}};
    ui.orderedAnswers = {std::vector<std::string>{"Strain_A", "Strain_B"}};
    // An empty kind makes the call ask for one and hand it back here. Further down the kind is set
    // beforehand, and the call goes straight on with it.
    std::string kind;
    ASSERT_TRUE(modTCN::AddLiveMonitor(net, ui, kind));
    EXPECT_EQ(kind, "StripChart");
    EXPECT_EQ(ui.inputs[0].rows[0].items.size(), 11u);
    EXPECT_EQ(ui.inputs[0].rows[0].items[5].second, "Tabular (Selected Channels)");
    EXPECT_EQ(ui.ordered[0].Caption, "Pick StripChart Channels");
    EXPECT_EQ(ui.ordered[0].MaximumChoices, 40);
    MonitorSettings& chart = net.Monitors->Item(net.Monitors->Count());
    EXPECT_TRUE(chart.checked);
    // The monitor's channel carries its own range. Changing it here lets the next pick show
    // whether a kept channel is taken over with its settings or made anew from the network's.
    chart.RTChans->Item(1)->FSMin = -1; // set for this monitor only
    chart.RTChans->Item(1)->FSMax = 1;

    // Re-picked: Strain_A stays with its range, Acc_X comes with the network's.
    ui.orderedAnswers = {std::vector<std::string>{"Acc_X", "Strain_A"}};
    modTCN::PickLiveMonitorChannels(net, ui, chart);
    EXPECT_EQ(ui.ordered.back().choices, (std::vector<std::string>{"Strain_A", "Strain_B"}))
        << "the monitor's channels are the preset choices";
    // The list follows the order of the new pick, so Strain_A has moved from first to second place
    // and its range is looked up at index 2 below.
    EXPECT_EQ(FCChanNames(*chart.RTChans), (std::vector<std::string>{"Acc_X", "Strain_A"}));
    EXPECT_EQ(chart.RTChans->Item(2)->FSMin, -1);
    EXPECT_EQ(chart.RTChans->Item(2)->FSMax, 1);
    EXPECT_EQ(chart.RTChans->Item(1)->FSMin, net.TotalChans->Item(channelIndex("Acc_X"))->FSMin);
    EXPECT_EQ(net.RTChans->Count(), 0) << "the network's own list is no scratch list";

    // An XY plot's candidates carry their node; a Quv kind offers Ruxa channels.
    kind = "XYPlot";
    ui.orderedAnswers = {std::nullopt};
    // Counted before the cancelled call, since the monitor exists for a while during it and must
    // be gone again afterwards.
    int32_t before = net.Monitors->Count();
    EXPECT_FALSE(modTCN::AddLiveMonitor(net, ui, kind)) << "Cancel removes the new monitor";
    EXPECT_EQ(net.Monitors->Count(), before);
    EXPECT_EQ(ui.ordered.back().MinimumChoices, 2);
    EXPECT_EQ(ui.ordered.back().candidates[0].second, "A");

    kind = "TableAll";
    // No channel pick is queued for this kind: the table takes all six channels by itself.
    ASSERT_TRUE(modTCN::AddLiveMonitor(net, ui, kind));
    EXPECT_EQ(net.Monitors->Item(net.Monitors->Count()).RTChans->Count(), 6);
    // Set again because the call may write to kind, as the first one did.
    kind = "TableAll";
    EXPECT_FALSE(modTCN::AddLiveMonitor(net, ui, kind)) << "one all-channel table at most";
    EXPECT_EQ(net.Monitors->Count(), before + 1);
}

TEST_F(SetupWorkflows, InputChannelMovesSwapTheSetupElementsWithinAGroupOnly) {
    load("mv.tcn", kRuxaSetup);
    // Reads the first ID of each ChanItem straight from the document, in document order, so the
    // test sees the elements move and not only the model's list.
    auto ids = [&] {
        std::string text;
        for (pugi::xml_node c : net.Xml(0)->documentElement().child("ChanItems").children())
            text += std::string(c.attribute("ID_1").value()) + " ";
        return text;
    };
    ASSERT_EQ(FCChanNames(*net.TotalChans),
              (std::vector<std::string>{"Strain_A", "Strain_B", "Acc_X", "Acc_Y", "Load", "Calc"}));
    // Moves channel 2, Strain_B, one place up. The setup elements are swapped along with the
    // channels, and SetupIndex is renumbered so that it still gives the element's position.
    EXPECT_TRUE(modTCN::MoveInputChannel(net, 2, -1));
    EXPECT_EQ(ids(), "Strain_B Strain_A Acc_X Load ");
    EXPECT_EQ(net.TotalChans->Item(1)->SetupIndex, 1);
    EXPECT_EQ(net.TotalChans->Item(2)->SetupIndex, 2);
    // Indexes refer to the order after the move above, so 2 is now Strain_A. An element with two
    // IDs can't be passed or moved by one channel, because both its channels would have to move
    // together.
    struct Refused {
        int32_t index, direction;
        const char* why;
    } refused[] = {{1, -1, "past the start"},
                   {6, 1, "past the end"},
                   {6, -1, "a SoftItem cannot pass a ChanItem"},
                   {2, 1, "Acc_X shares its ChanItem with Acc_Y"},
                   {4, 1, "Acc_Y shares its ChanItem with Acc_X"},
                   {1, 0, "no direction"}};
    for (const Refused& r : refused)
        EXPECT_FALSE(modTCN::MoveInputChannel(net, r.index, r.direction)) << r.why;
    EXPECT_EQ(ids(), "Strain_B Strain_A Acc_X Load ");
    // Saved and read again, the new order stays.
    ASSERT_TRUE(modTCN::SaveSetupFile(net, 0, path("mv.tcn")));
    modTCN::ReloadAllSetups(net, ui);
    EXPECT_EQ(net.TotalChans->Item(1)->ChanName, "Strain_B");
}

TEST_F(SetupWorkflows, AlarmLimitGridWritesNamesAndLimitsBack) {
    load("l.tcn", kRuxaSetup);
    // The callback plays the user: it gets the rows the grid would show, may change them, and
    // returns true for OK or false for Cancel.
    ui.gridAnswers.push_back([](objects::keloCollection& rows) {
        EXPECT_EQ(rows.Count(), 6);
        auto first = rows.Item(vb::Variant(int32_t(1)));
        EXPECT_EQ(first->size("SheetOrder"), 3);
        EXPECT_EQ(vb::CStr(first->value("SheetOrder", 2)), "UpperLimit");
        // The setup text has no alarm limits, only full-scale values, and the limits shown are
        // equal to those: -10 here, and -20 for Strain_B below.
        EXPECT_EQ(vb::CDbl(first->value("LowerLimit")), -10);
        auto second = rows.Item(vb::Variant(int32_t(2)));
        second->setValue("ChanName", -1, vb::Variant(std::string("Strain_2")));
        second->setValue("UpperLimit", -1, vb::Variant(15.5));
        return true;
    });
    modTCN::EditChannelLimits(net, ui);
    EXPECT_EQ(ui.gridCaptions, std::vector<std::string>{"Edit Channel Alarm Limits"});
    EXPECT_EQ(net.TotalChans->Item(2)->ChanName, "Strain_2");
    // 15.5 is exact in binary, so the double entered in the grid and the stored float compare
    // equal.
    EXPECT_EQ(net.TotalChans->Item(2)->UpperLimit(), 15.5f);
    EXPECT_EQ(net.TotalChans->Item(2)->LowerLimit(), -20.0f);
    // Cancel writes nothing.
    ui.gridAnswers.push_back([](objects::keloCollection& rows) {
        rows.Item(vb::Variant(int32_t(1)))->setValue("UpperLimit", -1, vb::Variant(99.0));
        return false;
    });
    // The row was changed before the answer was Cancel. The limit stays 10, so edits in the rows
    // reach the channels only after OK.
    modTCN::EditChannelLimits(net, ui);
    EXPECT_EQ(net.TotalChans->Item(1)->UpperLimit(), 10.0f);
}

// Four channels of node A make three rows, so rows and channels don't match by index. The test
// edits the third row and the first and checks that each edit lands in its own element.
TEST_F(SetupWorkflows, EditChannelGridPairsRowsWithTheirOwnElements) {
    load("e.tcn", kRuxaSetup);
    // Node A's transducer channels: Strain_A, Strain_B and the two-ID Acc item
    // (one element, so one row), all of the selected channel's class.
    ui.gridAnswers.push_back([](objects::keloCollection& rows) {
        EXPECT_EQ(rows.Count(), 3);
        auto third = rows.Item(vb::Variant(int32_t(3)));
        // The element itself says XDMS_HILEV; the row takes its type from the selected channel, a
        // LOLEV one.
        EXPECT_EQ(third->ObjectType(), "XDMS_LOLEV");
        EXPECT_EQ(vb::CStr(third->value("ID_1")), "Acc_X");
        EXPECT_EQ(vb::CStr(third->value("Connector")), "HiLev_1.c01");
        vb::Variant gain(std::string("100"));
        third->setStrValue("Gain", -1, gain);
        vb::Variant name(std::string("Acc_Z"));
        rows.Item(vb::Variant(int32_t(1)))->setStrValue("ID_1", -1, name);
        return true;
    });
    // The 2 is a channel index, Strain_B, and its node decides the rows. As a node number it would
    // mean node B, which has only Load.
    modTCServer::EditNodeTransducers(net, ui, 2);
    EXPECT_EQ(ui.gridCaptions.back(), "Edit Channel");
    pugi::xml_node items = net.Xml(0)->documentElement().child("ChanItems");
    // Looked up by connector, which neither edit touches, so the check doesn't depend on names or
    // on the order of elements.
    pugi::xml_node acc = items.find_child_by_attribute("Connector", "HiLev_1.c01");
    EXPECT_STREQ(acc.attribute("Gain").value(), "100");
    EXPECT_STREQ(acc.attribute("ID_2").value(), "Acc_Y") << "the element's other ID is kept";
    EXPECT_STREQ(items.first_child().attribute("ID_1").value(), "Acc_Z");
    EXPECT_STREQ(items.first_child().attribute("Prefix").value(), "XDMS_LOLEV");

    // Channels of one type, of any node: Strain_A, Strain_B and Load.
    ui.gridAnswers.push_back([](objects::keloCollection& rows) {
        EXPECT_EQ(rows.Count(), 3);
        EXPECT_EQ(vb::CStr(rows.Item(vb::Variant(int32_t(3)))->value("ID_1")), "Load");
        return false;
    });
    // Channel 1, Strain_A, only supplies the type here. Load is on node B and is listed all the
    // same.
    modTCServer::EditChannelsOfType(net, ui, 1);
    EXPECT_EQ(ui.gridCaptions.size(), 2u);
}

// The first gap on the board is taken, so c01, c02 and c04 in use give c03. A LoLev board is full
// with eight, while a HiLev board with nine in use still gives c10. Connectors of another board
// don't count. A Digital board is refused, and so is a network without channels.
TEST_F(SetupWorkflows, FreeConnectorTableAndTransducerTypes) {
    struct Case {
        std::vector<std::string> used;
        std::string board;
        std::string expected; // "" refused
    } cases[] = {
        {{"LoLev_1.c01", "LoLev_1.c02", "LoLev_1.c04"}, "LoLev_1", "LoLev_1.c03"},
        {{"LoLev_1.c01", "LoLev_1.c02", "LoLev_1.c03", "LoLev_1.c04", "LoLev_1.c05", "LoLev_1.c06",
          "LoLev_1.c07", "LoLev_1.c08"},
         "LoLev_1",
         ""},
        {{"LoLev_2.c01", "LoLev_2.c02"}, "LoLev_1", "LoLev_1.c01"},
        {{"HiLev_2.c01", "HiLev_2.c02", "HiLev_2.c03", "HiLev_2.c04", "HiLev_2.c05", "HiLev_2.c06",
          "HiLev_2.c07", "HiLev_2.c08", "HiLev_2.c09"},
         "HiLev_2",
         "HiLev_2.c10"},
        {{"LoLev_1.c01"}, "Digital_1", ""},
        {{}, "LoLev_1", ""},
    };
    for (const Case& c : cases) {
        FCNodesCollection local;
        for (const std::string& connector : c.used)
            local.TotalChans->Add()->Connector = connector;
        XMLDoc doc;
        // The element comes with connector c16 on the wanted board. Only the board part is used
        // for the search; the number is replaced when a free one is found.
        ASSERT_TRUE(doc.LoadXML("<ChanItem Connector=\"" + c.board + ".c16\"/>"));
        bool assigned = modTCServer::AssignFreeConnector(local, *doc.Root());
        EXPECT_EQ(assigned, !c.expected.empty()) << c.board;
        if (assigned) {
            EXPECT_EQ(doc.Root()->AttributeValue(vb::Variant(std::string("Connector"))),
                      c.expected);
        }
    }
    // Numbers below 10 are padded with a zero, which matters because connectors are compared as
    // text.
    EXPECT_EQ(modTCServer::ConnectorName(9), "c09");
    EXPECT_EQ(modTCServer::ConnectorName(10), "c10");
    for (const char* yes : {"XDMS_LOLEV", "LOLEV", "XDMS_VBUS", ""})
        EXPECT_TRUE(modTCServer::IsTransducerHardware(yes)) << yes;
    for (const char* no : {"USAMPLE", "XDMS_CAN"})
        EXPECT_FALSE(modTCServer::IsTransducerHardware(no)) << no;
    EXPECT_EQ(modTCServer::ExecuteCommand("getDataView Format=Sheet").isString(), true);
    EXPECT_TRUE(modTCServer::ExecuteCommand("Other thing").isEmpty());
}

// The master list's picker, answered by the test.
struct PickingBrowser : XmlBrowser {
    // Left empty, the browser picks nothing, and ShowTree returns true with chosen as the caller
    // set it.
    std::string pick; // tag of the node to pick
    // Counts the calls, so a test can tell that a request was dropped before the tree was shown.
    int shown = 0;
    bool ShowTree(XMLDoc& doc, pugi::xml_node& chosen) override {
        ++shown;
        if (pick.empty())
            return true;
        // The tag is a path of 0-based positions from the root down. In this list 0:0:0 is the
        // first ChanItem and 0:1:0 the first SoftItem, as the two groups were made in that order.
        chosen = NodeFromTag(doc.documentElement(), pick);
        return true;
    }
};

TEST_F(SetupWorkflows, MasterListKeepsChannelsAndAddsThemWithNewNamesAndConnectors) {
    load("ml.tcn", kRuxaSetup);
    PickingBrowser browser;
    // The browser is set outside the fixture and is a local object here, so the pointer is taken
    // back at the end of the test, before the object goes.
    setXmlBrowser(&browser);
    modTCServer::SaveChannelToMasterList(net, 1);  // Strain_A, a ChanItem
    modTCServer::SaveChannelToMasterList(net, 6);  // Calc, a SoftItem
    modTCServer::SaveChannelToMasterList(net, 99); // outside: nothing
    // Two and not three: index 99 is past the last channel and returns before the tree is shown.
    EXPECT_EQ(browser.shown, 2);
    std::string list = ReadTextFile(path("masterchannels.xml"));
    EXPECT_NE(list.find("ID_1=\"Strain_A\""), std::string::npos);
    EXPECT_NE(list.find("ID_1=\"Calc\""), std::string::npos);

    // Strain_A again: named Strain_A_new, on the first free LoLev_1 connector.
    browser.pick = "0:0:0";
    // The index gives the node the new channel goes to, not a place in the list. The connector is
    // searched over the whole network: c01 and c02 are used on node A and c04 on node B, so c03 is
    // the first free one even though the channel lands on B.
    modTCServer::AddChannelFromMasterList(net, ui, 5); // Load's node: B
    ASSERT_GE(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text,
              "Warning: a channel with this name already exists in the current test setup!");
    EXPECT_EQ(ui.messages[1].text, "Added new transducer channel to test setup.\r\nAssigned "
                                   "hardware connector: LoLev_1.c03\r\n");
    int32_t added = channelIndex("Strain_A_new");
    ASSERT_NE(added, 0);
    EXPECT_EQ(net.TotalChans->Item(added)->NodeName, "B");
    // The count in Main has to grow with the new element, here from 4 to 5.
    EXPECT_EQ(
        net.Xml(0)->SelectedNode("Main")->AttributeValue(vb::Variant(std::string("NumChanItems"))),
        "5");
    // Once more: Strain_A_new exists too, so two warnings and two suffixes.
    ui.messages.clear();
    modTCServer::AddChannelFromMasterList(net, ui, 1);
    EXPECT_NE(channelIndex("Strain_A_new_new"), 0);
    // Two warnings, one for each name already in use, and then the message that the channel was
    // added.
    EXPECT_EQ(ui.messages.size(), 3u);

    // A SoftItem into a setup without SoftItems: the section is made at the end.
    load("ns.tcn", "[Main]\r\nDataFormat=QUV\r\n[NetNode_1]\r\nNodeName=A\r\nNodeType=1\r\n"
                   "[ChanItem_1]\r\nNumIDs=1\r\nNodeName=A\r\nConnector=LoLev_1.c01\r\n"
                   "Prefix=XDMS_LOLEV\r\nID_1=Only\r\n");
    browser.pick = "0:1:0";
    ui.messages.clear();
    modTCServer::AddChannelFromMasterList(net, ui, 1);
    // A SoftItem gets no hardware connector, so its message doesn't name one.
    EXPECT_EQ(ui.messages.back().text, "Added new channel to test setup.");
    EXPECT_EQ(std::string(net.Xml(0)->documentElement().last_child().name()), "SoftItems");
    EXPECT_NE(channelIndex("Calc"), 0);
    setXmlBrowser(nullptr);
}

TEST_F(SetupWorkflows, RunDescriptionsAreEditedAndSaved) {
    net.Module.RunDescriptionsText = "hot\r\ncold";
    // The answer has an empty line in the middle and a line end at the close. Neither becomes a
    // description, so the list has two entries, and cold is gone because the answer replaces the
    // old text as a whole.
    ui.textAnswers = {"hot\r\n\r\nwet\r\n"};
    modTCN::EditRunDescriptions(net, ui);
    EXPECT_EQ(ui.textEdits, std::vector<std::string>{"Edit Run Descriptions:hot\r\ncold"});
    EXPECT_EQ(net.Module.RunDescriptionList, (std::vector<std::string>{"hot", "wet"}));
    EXPECT_NE(ReadTextFile(path("RunDescriptions.txt")).find("wet"), std::string::npos);
}

} // namespace
