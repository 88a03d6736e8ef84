/*
 * Loads, edits, saves and reloads setup files through a fake network and checks the nodes,
 * channels, monitors, tasks and messages that come out. The fixture gives a test its own folder
 * and a network wired to a recording host and a recording link; the test writes or copies a setup
 * there, calls LoadSetup, and reads the network's lists and the host's messages. Within one test
 * the network keeps its state from load to load and the messages pile up until they are cleared,
 * so the order of steps matters. Tests without the fixture call the parsing, conversion and
 * text-file helpers directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fake_drivers.h"
#include "ruxa/setup.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/setup_files.h"

using namespace testcontrol;
using namespace testcontrol::fakes;
namespace fs = std::filesystem;

namespace {

// Built from a macro that the build must define. The tests work on copies made by corpus(), so a
// save does not reach these files.
const fs::path kCorpus = fs::path(TZ_SOURCE_DIR) / "main/testcontrol/tests/corpus";

// Stands in for the program's user interface: message boxes are collected in order instead of
// shown, and a test sets the two answers, multiple and recent, before the call that asks for them.
struct RecordingHost : TestControlHost {
    std::vector<std::string> messages;
    bool multiple = false;
    std::string recent;
    std::string RecentSetupFile() override { return recent; }
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    bool MultipleSetups() override { return multiple; }
};

class Setups : public ::testing::Test {
  protected:
    // The process id and the test's name make the folder unique, so runs side by side don't
    // overwrite each other's files. The network gets plain pointers to host and link, which the
    // fixture owns.
    Setups() {
        dir = fs::temp_directory_path() /
              ("tz_setups_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        net.Host = &host;
        net.Ovix = &link;
    }
    ~Setups() override { fs::remove_all(dir); }
    // The stream is a temporary that is closed at the end of its statement, so the text is on disk
    // before the path is returned. Binary mode keeps the bytes, line ends and NULs included, as
    // given.
    std::string file(const std::string& name, const std::string& text) {
        std::ofstream((dir / name).string(), std::ios::binary) << text;
        return (dir / name).string();
    }
    std::string corpus(const std::string& name) {
        fs::copy_file(kCorpus / name, dir / name, fs::copy_options::overwrite_existing);
        return (dir / name).string();
    }
    // Gives the names in list order, with unnamed channels as empty strings, so one comparison
    // checks count, order and names together.
    std::vector<std::string> names(const FCChansCollection& list) {
        std::vector<std::string> out;
        for (const auto& c : list.items())
            out.push_back(c->ChanName);
        return out;
    }
    fs::path dir;
    RecordingHost host;
    RecordingOvixLink link;
    // Declared after host and link because members are destroyed in reverse order: the network
    // goes first, while the two objects it points to still exist. The reference net below needs f
    // constructed before it.
    FakeNetwork f;
    FCNodesCollection& net = f.net;
};

} // namespace

TEST_F(Setups, RuxaNetworkBuildsNodesAndChannels) {
    ASSERT_TRUE(net.LoadSetup(corpus("ruxa_network.tcn")));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(net.NumSetups, 1);
    EXPECT_TRUE(net.TCNTestOpen);
    EXPECT_TRUE(net.RuxaPresent);
    EXPECT_EQ(net.Xml(0)->INIFileType, "YOLClassic");
    ASSERT_EQ(net.Count(), 3);
    auto ruxa1 = net.Item(1), ruxa2 = net.Item(2), ruxa3 = net.Item(3);
    EXPECT_EQ(ruxa1->IP, "ruxa1");
    EXPECT_EQ(ruxa1->MasterSlave, fcMaster);
    EXPECT_EQ(ruxa2->MasterSlave, fcSlave);
    EXPECT_EQ(ruxa1->NodeType, fcruxa);    // SN digits 12
    EXPECT_EQ(ruxa2->NodeType, fcclassic); // SN digits 05
    EXPECT_EQ(ruxa3->NodeType, fcruxa);    // not a QDNTW serial
    EXPECT_EQ(ruxa1->ScanRate, 12.5);
    EXPECT_EQ(ruxa2->ScanRate, 25); // the frame rate replaces the frame-size flag
    EXPECT_EQ(ruxa1->FileTypeAvailable(), "BOTH");
    EXPECT_EQ(ruxa1->SetupFileIndex, 0);
    EXPECT_TRUE(ruxa1->HasDriver());

    // ChanItems: NumIDs channels named ID_i sharing Units_1 and the full scale.
    auto& total = *net.TotalChans;
    // An assertion that stops the test, since begin() + 6 below is valid only with six names or
    // more.
    ASSERT_GE(total.Count(), 6);
    std::vector<std::string> all = names(total);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 6),
              (std::vector<std::string>{"Strain_A", "Strain_B", "Strain_C", "Accel_X", "Load_1",
                                        "Load_2"}));
    auto strainC = total.Item(3);
    // The literal is split because a hex escape takes every hex digit that follows, and the "e"
    // would become part of it. 0xB5 is the micro sign in Latin-1, kept here as a single byte.
    EXPECT_EQ(strainC->Units, "\xb5"
                              "e");
    EXPECT_EQ(strainC->FSMin, -2500);
    EXPECT_EQ(strainC->UpperLimit(), 2500);
    EXPECT_EQ(strainC->SampleRate, 2000);
    EXPECT_EQ(strainC->SetupIndex, 1);
    EXPECT_EQ(strainC->Connector, "C1");
    EXPECT_EQ(strainC->HdwType, "SG");
    // One entry for each channel item, under the item's first name: Strain_A stands for three
    // channels, Accel_X for one, Load_1 for two.
    EXPECT_EQ(names(*net.TotalTransducerChans),
              (std::vector<std::string>{"Strain_A", "Accel_X", "Load_1"}));
    EXPECT_EQ(net.TotalTransducerChans->Item(1)->Specifics, "FS=-2500/2500 \xb5"
                                                            "e Filt@ 500Hz");
    EXPECT_EQ(net.TotalTransducerChans->Item(1)->CalDate, "2025-03-14");

    // SoftItems: NumIDs channels all named ID_1; the computed list at rate 555.
    EXPECT_EQ(total.Count(), 16);
    // The first six places are the hardware channels and ten computed ones follow, so place 9 here
    // matches place 3 of the computed list (6 + 3).
    EXPECT_EQ(total.Item(9)->ChanName, "Calc_deskcalc");
    EXPECT_EQ(total.Item(10)->ChanName, "Calc_deskcalc");
    EXPECT_EQ(total.Item(9)->SampleRate, 10000);
    auto& computed = *net.TotalComputedChans;
    ASSERT_EQ(computed.Count(), 10);
    // The same computed channel shows 10000 in the network's list and 555 here, so the two lists
    // hold separate channel objects.
    for (const auto& c : computed.items())
        EXPECT_EQ(c->SampleRate, 555);
    EXPECT_EQ(computed.Item(3)->ChanName, "Calc_deskcalc");
    EXPECT_EQ(computed.Item(4)->ChanName, "Calc_deskcalc");
    EXPECT_EQ(computed.Item(5)->TrigIndex, 3);
    std::vector<std::string> specifics;
    for (const auto& c : computed.items())
        specifics.push_back(c->Specifics);
    // Specifics is the readable summary of a computed channel. The entries run in list order: the
    // fifth, with TrigIndex=3, is the channel whose TrigIndex was checked above, and the third and
    // fourth are equal because they come from one item.
    EXPECT_EQ(specifics,
              (std::vector<std::string>{"Strain_A@4", "Accel_X@2", "Strain_A+Strain_B*2",
                                        "Strain_A+Strain_B*2", "Load_1 [TrigIndex=3]",
                                        "Load_2 Lag@16", "Strain_C ScaleFactor=2 [Reset on Trig_1]",
                                        "Accel_X [Delay=n/a][Sustain=0.5:Edge]",
                                        "Elapsed [Strain_A][Int16]", "Load_1 Length=9"}));

    // Node lists hold proxies of the network channels, with live rings.
    EXPECT_EQ(ruxa1->NodeChans()->Count(), 4 + 6);
    ASSERT_EQ(ruxa2->RTChans()->Count(), 2 + 4);
    auto proxy = ruxa2->RTChans()->Item(1);
    // ruxa2's first live channel points at network channel 5, Load_1, because the first four
    // hardware channels belong to ruxa1. A proxy's place in its node differs from its source's
    // place in the network.
    EXPECT_EQ(proxy->SourceChan(), total.Item(5));
    EXPECT_EQ(proxy->BufSize(), 1000);
    EXPECT_EQ(total.Item(5)->NodeIndex, 3);

    // Data modes.
    EXPECT_EQ(
        names(*net.QufChans),
        (std::vector<std::string>{"PV_1@Strain_A", "PV_1@Strain_B", "TH_1@Accel_X", "TL_1",
                                  "TA_1@Load_1", "PS_1@Strain_C", "EV_1@Strain_C", "RF_1@Load_2"}));
    // The types stand in the order of the names above: PV_1 over two channels makes two PEKVAL
    // outputs, while TL_1 makes a single one whose name carries no channel.
    std::vector<std::string> types;
    for (const auto& c : net.QufChans->items())
        types.push_back(c->DMType);
    EXPECT_EQ(types, (std::vector<std::string>{"PEKVAL", "PEKVAL", "TIMHIS", "TIMLEV_MD",
                                               "TIMLEV_1D", "PVSLICE", "EVENTSLICE", "RANFLW"}));
}

// Checks the sections the program itself adds to a setup: live monitors, the hand-held display,
// post-run tasks and channel limits. They refer to channels by name, so the checks also show that
// the names were matched to the network's channels.
TEST_F(Setups, ProgramSectionsComeBack) {
    ASSERT_TRUE(net.LoadSetup(corpus("ruxa_network.tcn")));
    LiveMonitors& monitors = *net.Monitors;
    ASSERT_EQ(monitors.Count(), 3);
    MonitorSettings& strip = monitors.Item(1);
    EXPECT_EQ(strip.PlotMode, "StripChart");
    EXPECT_TRUE(strip.checked);
    EXPECT_EQ(strip.Width, 6000);
    EXPECT_EQ(strip.WidthInSeconds, 2.5);
    EXPECT_EQ(names(*strip.RTChans), (std::vector<std::string>{"Strain_A", "Load_1"}));
    EXPECT_EQ(strip.RTChans->Item(2)->FSMax, 50); // the display range of the item
    // The monitor's second channel is its own object with its own range; SourceChan leads back to
    // Load_1, the fifth channel of the network.
    EXPECT_EQ(strip.RTChans->Item(2)->SourceChan(), net.TotalChans->Item(5));
    EXPECT_TRUE(monitors.Item(2).TraceVisible);
    EXPECT_TRUE(monitors.Item(3).LogScale);

    HandHeldSettings& hhd = monitors.HandHeld();
    // The hand-held list has a fixed number of slots whatever the file fills. An unused slot is
    // present with an empty name, so a slot number stays the same when others are empty.
    EXPECT_EQ(hhd.RTChans->Count(), kHandHeldSlots);
    EXPECT_EQ(hhd.RTChans->Item(1)->ChanName, "Strain_B");
    EXPECT_EQ(hhd.RTChans->Item(1)->FSMin, -1000);
    EXPECT_EQ(hhd.RTChans->Item(2)->ChanName, "");
    EXPECT_TRUE(hhd.UploadOnTestStop);
    EXPECT_FALSE(hhd.AudibleAlarm);
    EXPECT_TRUE(hhd.WarnMemBelow25Percent);

    ASSERT_EQ(net.Tasks->Count(), 2);
    EXPECT_EQ(net.Tasks->Item(1).TaskMode, "OverPlot");
    EXPECT_EQ(names(*net.Tasks->Item(1).PRChans),
              (std::vector<std::string>{"PV_1@Strain_A", "PV_1@Strain_B"}));
    EXPECT_EQ(net.Tasks->Item(2).FilePath, "/home/test/Scripts/After Run.bas");

    auto strainA = net.TotalChans->Item(1);
    // Strain_A's item has a full scale of -2500 to 2500, so these limits are the channel's own and
    // not taken from the scale. Strain_C in the test above has 2500, equal to its scale.
    EXPECT_EQ(strainA->UpperLimit(), 2000);
    EXPECT_EQ(strainA->LowerLimit(), -1500);
}

// Changes a value in three different program sections, saves, loads into a second network and
// saves again. Equal files after the second save show that a load loses nothing that a save writes
// and that the order of sections settles at once.
TEST_F(Setups, SaveAndLoadAgainGivesTheSameSetup) {
    ASSERT_TRUE(net.LoadSetup(corpus("ruxa_network.tcn")));
    net.Monitors->Item(1).WidthInSeconds = 3.25;
    net.TotalChans->Item(2)->setUpperLimit(123.5f);
    net.Monitors->HandHeld().PanMode = false;
    std::string first = (dir / "first.tcn").string(), second = (dir / "second.tcn").string();
    ASSERT_TRUE(net.SaveSetup(first));
    // A save under a new name moves the setup to that file: the name and the folder follow, and
    // the setup no longer counts as changed.
    EXPECT_EQ(net.Xml(0)->INIfilename, first);
    EXPECT_EQ(net.Xml(0)->INIDirectory, dir.string() + "/");
    EXPECT_FALSE(net.SetupChanged());
    std::string saved = ReadTextFile(first);
    // The file holds one line end more than the text kept in memory, since the writer adds it.
    EXPECT_EQ(saved, net.CurrentFileString + "\r\n");
    // Every section of the file survives; the program's sections move to the end.
    for (const char* s : {"[Test_Info]", "[RunDescriptions]", "[Layers]", "[SoftItem_9]",
                          "[HardItem_3]", "[DataItem_7]", "Units_1=\xb5"})
        EXPECT_NE(saved.find(s), std::string::npos) << s;
    // Fixes the order of the program's sections at the end of the file: monitors, hand-held
    // display, tasks, limits.
    EXPECT_LT(saved.find("[Layers]"), saved.find("[DisplayItem_1]"));
    EXPECT_LT(saved.find("[DisplayItem_3]"), saved.find("[HandHeldDisplay]"));
    EXPECT_LT(saved.find("[HandHeldDisplay]"), saved.find("[PostRunTask_1]"));
    EXPECT_LT(saved.find("[PostRunTask_2]"), saved.find("[ChannelLimits]"));
    EXPECT_NE(saved.find("Strain_B_UpperLimit=123.5\r\n"), std::string::npos);
    EXPECT_NE(saved.find("WidthInSeconds=3.25\r\n"), std::string::npos);

    // A fresh network, so the edited values can come from nowhere but the file.
    FakeNetwork again;
    again.net.Host = &host;
    ASSERT_TRUE(again.net.LoadSetup(first));
    EXPECT_EQ(again.net.Monitors->Item(1).WidthInSeconds, 3.25);
    EXPECT_EQ(again.net.TotalChans->Item(2)->UpperLimit(), 123.5f);
    EXPECT_FALSE(again.net.Monitors->HandHeld().PanMode);
    EXPECT_EQ(again.net.TotalChans->Count(), net.TotalChans->Count());
    ASSERT_TRUE(again.net.SaveSetup(second));
    EXPECT_EQ(ReadTextFile(second), saved);
}

// A setup cut at a line end, between sections or inside its last one, is told
// from a whole one by its own counts ([Main]'s counts of each kind of section,
// a section's InputChs) and by the keys of its last section: a key the reader
// needs is lost to a cut only when no key after it is there; otherwise it
// reads as empty, as in any other section. The reader refuses the first kind
// at its line and loads the second.
TEST_F(Setups, ASetupIsRefusedWhereItsCountsOrItsLastKeysShowACut) {
    const std::string unit = ruxasim::SetupText();
    // Cuts at the first place the text occurs, leaving that text out. If it didn't occur, substr
    // would return the whole setup and the case would no longer be a cut one.
    auto upTo = [&](const std::string& text, const std::string& before) {
        return text.substr(0, text.find(before));
    };
    // Removes the first occurrence. A part that is not in the text makes erase throw, so a changed
    // sample setup stops the test instead of passing unnoticed.
    auto without = [](std::string text, const std::string& part) {
        return text.erase(text.find(part), part.size());
    };
    // The Connector line is included to pick out the second item's NodeName, because the same
    // NodeName line may stand in other sections.
    const std::string lastNodeName = "NodeName=127.0.0.1\r\nConnector=LoLev_1.c02";
    // Takes the section from its own header up to the next one, so it can be moved to the end in
    // one piece.
    const std::string secondItem = unit.substr(
        unit.find("[ChanItem_2]"), unit.find("[HardItem_1]") - unit.find("[ChanItem_2]"));
    // The second channel item last, as a unit may order its sections.
    const std::string itemLast = without(unit, secondItem) + secondItem;
    // The same setup as the program saves it, from one whose [Main] counts
    // none of the program's own sections.
    ASSERT_TRUE(net.LoadSetup(file(
        "plain.yol", without(without(unit, "NumDisplayItems=2\r\n"), "NumPostRunTasks=1\r\n"))));
    // The two counts were removed from the input, so those found in the save are written by the
    // program from what it holds.
    ASSERT_TRUE(net.SaveSetup((dir / "saved.yol").string()));
    const std::string saved = ReadTextFile((dir / "saved.yol").string());
    // A case with an empty `at` must load; the others must be refused with the given reason. The
    // total check adds up over sections: the two channels of the unit and 32766 more make 32768,
    // one past the limit, though 32766 alone would fit. The name with a NUL is built with an
    // explicit length, as a plain literal would end at the NUL.
    const struct Case {
        const char* what;
        std::string text;
        const char* at; // the line the damage is told at (its first text); empty: it loads
        std::string reason;
    } cases[] = {
        {"the unit's setup", unit, "", ""},
        {"the program's save of it", saved, "", ""},
        {"the last channel item without NodeName",
         upTo(itemLast, lastNodeName) + itemLast.substr(itemLast.find("Connector=LoLev_1.c02")), "",
         ""},
        {"cut before the second channel item", upTo(unit, "[ChanItem_2]"),
         "NumChanItems=", "NumChanItems=2 in [Main], but the file holds 1 section [ChanItem_n]"},
        {"cut before the live monitors", upTo(unit, "[DisplayItem_1]"), "NumDisplayItems=",
         "NumDisplayItems=2 in [Main], but the file holds 0 sections [DisplayItem_n]"},
        {"the program's save cut before the live monitors", upTo(saved, "[DisplayItem_1]"),
         "NumDisplayItems=",
         "NumDisplayItems=2 in [Main], but the file holds 0 sections [DisplayItem_n]"},
        {"cut inside the post-run task's channels", upTo(unit, "InputCh_2=TH@ch2"),
         "InputChs=2\r\nInputCh_1=TH@",
         "the section [PostRunTask_1] counts 2 channels (InputChs=2) but has no InputCh_2"},
        {"a monitor short of a channel mid-file",
         without(unit, "InputCh_2=ch2\r\nFSMin_2=-10\r\nFSMax_2=10\r\n"),
         "InputChs=2\r\nInputCh_1=ch1\r\nFSMin",
         "the section [DisplayItem_1] counts 2 channels (InputChs=2) but has no InputCh_2"},
        {"the last channel item cut before its NodeName", upTo(itemLast, lastNodeName),
         "[ChanItem_2]", "the section [ChanItem_2] has no NodeName"},
        // Past what a network holds in all, though each section's count is
        // one a section can hold.
        {"channels past what a network holds",
         unit + "[SoftItem_9]\r\nNumIDs=32766\r\nNodeName=127.0.0.1\r\nID_1=c\r\n", "NumIDs=32766",
         "with [SoftItem_9] (NumIDs=32766) the setup names 32768 channels; a network holds at "
         "most 32767"},
        // Read up to the NUL it would give a channel "Acc".
        {"a channel name holding a NUL byte",
         std::string(unit).replace(unit.find("ID_1=ch1"), 8, std::string("ID_1=Acc\0el_X", 14)),
         "ID_1=Acc", "the line holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file("cut.yol", c.text);
        // Cleared for each case, so the comparison below demands exactly one message for a
        // refusal.
        host.messages.clear();
        const bool loaded = net.LoadSetup(path);
        if (*c.at == '\0') {
            EXPECT_TRUE(loaded) << (host.messages.empty() ? "" : host.messages.front());
            // A good load replaces the network of the case before, so these counts belong to this
            // text. The case without NodeName also has both its channels here.
            EXPECT_EQ(net.TotalChans->Count(), 2);
            EXPECT_EQ(net.Tasks->Count(), 1);
            continue;
        }
        EXPECT_FALSE(loaded);
        // Takes the first occurrence, which is why some cases give more than one line:
        // "InputChs=2" alone would also match an earlier section with the same count.
        const std::size_t at = c.text.find(c.at);
        ASSERT_NE(at, std::string::npos);
        const auto line = std::count(c.text.begin(), c.text.begin() + long(at), '\n') + 1;
        EXPECT_EQ(host.messages,
                  std::vector<std::string>{"The setup file " + path + " is damaged at line " +
                                           std::to_string(line) + ": " + c.reason +
                                           ". It was not loaded."});
    }
    // What [Main] of the program's save counts.
    EXPECT_NE(saved.find("NumDisplayItems=2\r\n"), std::string::npos);
    EXPECT_NE(saved.find("NumPostRunTasks=1\r\n"), std::string::npos);
}

// InputChs is counted up to the largest count a setup holds, 32767: every
// one of its channels there, the section is whole; its last one missing, the
// section is short of it.
TEST(SetupDamage, AMonitorOfTheLargestChannelCountIsCountedToItsEnd) {
    std::string channels;
    for (int j = 1; j <= 32766; ++j)
        channels += "InputCh_" + std::to_string(j) + "=ch\r\n";
    const std::string head = "[Main]\r\nNumDisplayItems=1\r\n"
                             "[DisplayItem_1]\r\nType=StripChart\r\nInputChs=32767\r\n";
    EXPECT_FALSE(modTCN::FindSetupDamage(head + channels + "InputCh_32767=ch\r\n"));
    const auto shortOne = modTCN::FindSetupDamage(head + channels);
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->line, 5);
    EXPECT_EQ(shortOne->reason, "the section [DisplayItem_1] counts 32767 channels "
                                "(InputChs=32767) but has no InputCh_32767");
}

// A section given again is refused at its second header, however often it
// repeats: a damaged file answers False with the line, and the empty repeats
// never become a node without a name.
TEST_F(Setups, ASectionGivenAgainIsRefusedAtItsSecondHeader) {
    const std::string main = "[Main]\r\nNumPostRunTasks=1\r\n";
    const std::string task = "[PostRunTask_1]\r\nTaskMode=None\r\n";
    std::string repeatedHeaders = "[Main]\r\n";
    for (int i = 0; i < 100000; ++i)
        repeatedHeaders += "[NetNode_1]\r\n";
    const struct Case {
        const char* what;
        std::string text;
        int line;
        std::string section;
        int first;
    } cases[] = {
        {"a post-run task twice", main + task + task, 5, "PostRunTask_1", 3},
        {"[Main] again after the tasks", main + task + main, 5, "Main", 1},
        {"one header 100,000 times", repeatedHeaders, 3, "NetNode_1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto damage = modTCN::FindSetupDamage(c.text);
        ASSERT_TRUE(damage);
        EXPECT_EQ(damage->line, c.line);
        EXPECT_EQ(damage->reason, "the section [" + c.section + "] is given again (first at line " +
                                      std::to_string(c.first) + ")");
        host.messages.clear();
        const std::string path = file("again.yol", c.text);
        EXPECT_FALSE(net.LoadSetup(path));
        // One message however many repeats there are; the 100,000 headers don't produce one each.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("is damaged at line " + std::to_string(c.line)),
                  std::string::npos)
            << host.messages[0];
        // No setup has been loaded in this test, so a refused one has to leave the network with no
        // node at all.
        EXPECT_EQ(net.Count(), 0);
    }
    // Numbered sections of one name, each once, load as before.
    std::string tasks = "[Main]\r\nNumPostRunTasks=3\r\n";
    for (int i = 1; i <= 3; ++i)
        tasks += "[PostRunTask_" + std::to_string(i) + "]\r\nTaskMode=None\r\n";
    // The number is part of a section's name for this check: the three tasks share a prefix but
    // none is a repeat.
    EXPECT_FALSE(modTCN::FindSetupDamage(tasks));
}

// The XML form gathers each name's numbered sections under one element, in
// file order, with a section [Name_1] that comes after others of its name.
TEST(SetupXml, NumberedSectionsAreGatheredInFileOrder) {
    // [Item_2] stands before [Item_1] and keeps its own numbered element. A group opens where its
    // section number 1 stands, so Others comes before Items, and later sections are drawn into it:
    // [Other_2], last in the file, joins [Other_1], and [Item_3] joins [Item_1].
    const std::string ini = "[Item_2]\r\nA=2\r\n[Other_1]\r\nB=1\r\n[Item_1]\r\nA=1\r\n"
                            "[Item_3]\r\nA=3\r\n[Other_2]\r\nB=2\r\n";
    EXPECT_EQ(
        ConvertINIToXML("R", ini),
        "<R>\r\n<Item_2  A=\"2\"/>\r\n<Others>\r\n<Other  B=\"1\"/>\r\n<Other  B=\"2\"/>\r\n"
        "</Others>\r\n<Items>\r\n<Item  A=\"1\"/>\r\n<Item  A=\"3\"/>\r\n</Items>\r\n</R>\r\n\r\n");
}

TEST_F(Setups, TheLastSetupOfTheWorkspace) {
    // The host's recent name is still empty here, which is answered with a message and no load.
    // The second call reads the name set in between.
    EXPECT_FALSE(net.LoadLastSetup());
    EXPECT_EQ(host.messages, std::vector<std::string>{"There is no recent setup file to load."});
    host.recent = corpus("ovix_network.Ov1");
    EXPECT_TRUE(net.LoadLastSetup());
    EXPECT_EQ(net.CurrentTCNSetup(), host.recent);
}

// With no setup loaded there is nothing to write, and a save has to leave an existing file as it
// is rather than replace it with an empty setup. The message count is taken before the save
// without a file name, so it covers the first refusal alone.
TEST_F(Setups, NothingLoadedIsNotSavedOverAFile) {
    std::string path = file("keep.tcn", "[Main]\r\nDataFormat=QUV\r\n\r\n");
    EXPECT_FALSE(net.SaveSetup(path));
    EXPECT_EQ(ReadTextFile(path), "[Main]\r\nDataFormat=QUV\r\n\r\n");
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(net.SaveSetup(""));
}

TEST_F(Setups, ProgramSectionsThatHaveNothingToSayAreLeftOut) {
    // The monitor and the limit name a channel that no item defines, and ID_2 is left out so that
    // channel 2 has no name. Both gaps test the matching by name.
    std::string path = file("plain.tcn", "[NetNode_1]\r\nNodeName=u\r\nNodeType=1\r\n\r\n"
                                         "[ChanItem_1]\r\nNumIDs=3\r\nNodeName=u\r\nID_1=A\r\n"
                                         "ID_3=C\r\nFS_Min_1=-1\r\nFS_Max_1=1\r\n\r\n"
                                         "[DisplayItem_1]\r\nType=StripChart\r\nInputChs=1\r\n"
                                         "InputCh_1=Nobody\r\n\r\n"
                                         "[ChannelLimits]\r\nNobody_UpperLimit=5\r\n\r\n");
    ASSERT_TRUE(net.LoadSetup(path));
    EXPECT_EQ(net.Monitors->Count(), 0); // no channel matched: the monitor is dropped
    ASSERT_TRUE(net.SaveSetup(path));
    std::string saved = ReadTextFile(path);
    EXPECT_EQ(saved.find("[DisplayItem"), std::string::npos);
    EXPECT_EQ(saved.find("[ChannelLimits]"), std::string::npos);
    EXPECT_NE(saved.find("[HandHeldDisplay]"), std::string::npos); // written without monitors
    // The monitor was dropped, so this count comes from the hand-held display, which writes all
    // its slots even when they are empty.
    EXPECT_NE(saved.find("InputChs=24\r\n"), std::string::npos);
    // The unnamed second channel (no ID_2) is not the source of the empty slots.
    ASSERT_TRUE(net.LoadSetup(path));
    // An empty slot and an unnamed channel both have the name "". Looked up by name, the slot
    // would be tied to channel 2, so an empty name must match nothing.
    EXPECT_EQ(net.Monitors->HandHeld().RTChans->Item(1)->SourceChan(), nullptr);
}

// Channel i of an item is named by its key ID_i, and a key the item lacks
// reads empty: the channel is there, unnamed, whether the missing name is
// the first, one between or the last, and whether the item is the file's
// last section or not.
TEST_F(Setups, AChannelItemShortOfANameHasAnUnnamedChannelThere) {
    // The node comes first in every case so that the items have a unit to belong to; `next` adds a
    // second item with the single channel Z behind the one under test.
    const std::string unit = "[NetNode_1]\r\nNodeName=u\r\nNodeType=3\r\n\r\n";
    const std::string next = "\r\n[ChanItem_2]\r\nNumIDs=1\r\nNodeName=u\r\nID_1=Z\r\n";
    const struct Case {
        const char* what;
        std::string item;
        std::vector<std::string> names;
    } cases[] = {
        {"the last name missing, the item last",
         "[ChanItem_1]\r\nNumIDs=2\r\nNodeName=u\r\nID_1=Strain_A\r\nUnits_1=ue\r\n",
         {"Strain_A", ""}},
        {"the last name missing, an item after it",
         "[ChanItem_1]\r\nNumIDs=2\r\nNodeName=u\r\nID_1=Strain_A\r\n" + next,
         {"Strain_A", "", "Z"}},
        {"the first name missing",
         "[ChanItem_1]\r\nNumIDs=2\r\nNodeName=u\r\nID_2=Strain_B\r\n" + next,
         {"", "Strain_B", "Z"}},
        {"a name between missing",
         "[ChanItem_1]\r\nNumIDs=3\r\nNodeName=u\r\nID_1=A\r\nID_3=C\r\nUnits_1=ue\r\n",
         {"A", "", "C"}},
    };
    // NumIDs decides how many channels are made and the ID keys decide their names. With NumIDs=2
    // and ID_2 alone the list is "", Strain_B: the name stays at its own number and doesn't move
    // up to the gap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        ASSERT_TRUE(net.LoadSetup(file("names.yol", unit + c.item)))
            << (host.messages.empty() ? "" : host.messages.front());
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(names(*net.TotalChans), c.names);
        // The node's own list has to keep the unnamed channels as well, or its places would no
        // longer agree with the item's.
        EXPECT_EQ(names(*net.Item(1)->NodeChans()), c.names);
    }
}

// Two units whose data modes give outputs of one name: a post-run task
// naming it holds both, once each, and a save and a load bring back the
// same two (the reader once added both for each name the save wrote: two,
// then four, then eight).
TEST_F(Setups, ATaskOfOutputsOfOneNameComesBackAsItWasSaved) {
    std::string text;
    // unit[1] is the digit of "u1" or "u2" and numbers the section. Both node sections are written
    // before the channel and data items that name them.
    for (const char* unit : {"u1", "u2"})
        text += std::string("[NetNode_") + (unit[1] == '1' ? "1" : "2") + "]\r\nNodeName=" + unit +
                "\r\nNodeType=3\r\n\r\n";
    for (const char* unit : {"u1", "u2"}) {
        const std::string n = unit[1] == '1' ? "1" : "2";
        text += "[ChanItem_" + n + "]\r\nNumIDs=1\r\nNodeName=" + unit + "\r\nID_1=ch1\r\n\r\n";
        text += "[DataItem_" + n + "]\r\nNodeName=" + unit +
                "\r\nPrefix=MS_TIMHIS\r\nID=TH\r\nInputChs=1\r\nInputCh_1=ch1\r\n\r\n";
    }
    text += "[PostRunTask_1]\r\nType=Script\r\nChecked=True\r\nInputChs=2\r\n"
            "InputCh_1=TH@ch1\r\nInputCh_2=TH@ch1\r\n";
    const std::string path = file("outputs.yol", text);
    // Every round loads what the round before saved over the same path. If a name brought in both
    // outputs each time, the count would already be wrong in the first round, which reads two
    // names.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(net.LoadSetup(path)) << (host.messages.empty() ? "" : host.messages.front());
        ASSERT_EQ(net.QufChans->Count(), 2);
        ASSERT_EQ(net.Tasks->Count(), 1);
        const auto& chans = *net.Tasks->Item(1).PRChans;
        ASSERT_EQ(chans.Count(), 2);
        // The two names in the task are equal, so the sources show the difference: the first goes
        // to the first output and the second to the second, not both to one.
        EXPECT_EQ(chans.Item(1)->SourceChan(), net.QufChans->Item(1));
        EXPECT_EQ(chans.Item(2)->SourceChan(), net.QufChans->Item(2));
        ASSERT_TRUE(net.SaveSetup(path));
    }
    // The task is saved with two entries of the same name. They look like a repeat but stand for
    // different outputs, so the writer must not merge them.
    EXPECT_NE(ReadTextFile(path).find("InputChs=2\r\nInputCh_1=TH@ch1\r\nInputCh_2=TH@ch1\r\n"),
              std::string::npos);
}

// The same path as for a Ruxa setup, with the Ovix computer reached through the recording link.
// The first node is the master and the second a slave, and loading prepares each unit once, in
// node order.
TEST_F(Setups, OvixNetworkMasterSlaveAndDataModes) {
    ASSERT_TRUE(net.LoadSetup(corpus("ovix_network.Ov1")));
    EXPECT_EQ(net.Xml(0)->INIFileType, "Ostrel");
    EXPECT_TRUE(net.OvixPresent);
    EXPECT_TRUE(link.connected);
    ASSERT_EQ(net.Count(), 2);
    EXPECT_EQ(net.Item(1)->MasterSlave, fcMaster);
    EXPECT_EQ(net.Item(2)->MasterSlave, fcSlave);
    EXPECT_EQ(net.Item(1)->IP, "10042");
    // takeLog() gives the calls made to the fake units as one string, so this checks which calls
    // were made and their order.
    EXPECT_EQ(f.takeLog(), "FC_A.PrepSystem FC_B.PrepSystem ");
    EXPECT_EQ(net.TotalChans->Item(1)->HdwType, "Strain Card");
    EXPECT_EQ(net.TotalChans->Item(3)->HdwType, "");
    EXPECT_EQ(net.Item(2)->NodeChans()->Count(), 1);
    // The live-display data mode checks FC_A's CH1 and CH2 and makes them live.
    EXPECT_TRUE(net.TotalChans->Item(1)->Checked());
    EXPECT_FALSE(net.TotalChans->Item(3)->Checked());
    // The two live channels are the two the data mode checked; channel 3, which it left unchecked,
    // is not on this node.
    EXPECT_EQ(net.Item(1)->RTChans()->Count(), 2);
    EXPECT_EQ(net.Item(1)->RTChans()->Item(1)->BufSize(), 1000);
    // Every non-empty ChanList name counts, the last one too; code 7 makes nothing.
    EXPECT_EQ(names(*net.QufChans),
              (std::vector<std::string>{"TH.CH1", "TH.CH2", "TL1.CH1.CH2", "RF1.CH1"}));

    // Drops the commands the load has sent, so the list shows what the save alone sends.
    link.commands.clear();
    ASSERT_TRUE(net.SaveSetup((dir / "saved.Ov1").string()));
    EXPECT_EQ(link.commands, std::vector<std::string>{"RELOAD"});
    // A save sends RELOAD to the Ovix computer while its units are idle. With both units streaming
    // the file is still saved, but no command goes out.
    f.units["FC_A"].streaming = f.units["FC_B"].streaming = true;
    link.commands.clear();
    ASSERT_TRUE(net.SaveSetup((dir / "saved.Ov1").string()));
    EXPECT_TRUE(link.commands.empty());
}

// A master is the first node of the whole network, not the first of its kind: the Ovix node stands
// second, behind the Ruxa unit, and becomes a slave. The setup counts as Ostrel although its file
// ends in .tcn like the Ruxa one, so the ending alone doesn't decide the type.
TEST_F(Setups, AnOvixNodeAfterARuxaUnitIsASlave) {
    std::string path = file("mixed.tcn", "[NetNode_1]\r\nNodeName=u\r\nNodeType=1\r\n\r\n"
                                         "[NODE_1]\r\nNodeName=fc\r\nSerialNum=1\r\n\r\n");
    ASSERT_TRUE(net.LoadSetup(path));
    EXPECT_EQ(net.Item(2)->NodeType, fcOvix);
    EXPECT_EQ(net.Item(2)->MasterSlave, fcSlave);
    EXPECT_EQ(net.Xml(0)->INIFileType, "Ostrel");
}

// A load must either succeed whole or leave everything as it was. Each bad text is tried on top of
// a good setup, and the nodes, channels, monitors, open flag and file name are compared with those
// from before.
TEST_F(Setups, AFailedLoadKeepsThePreviousNetwork) {
    ASSERT_TRUE(net.LoadSetup(corpus("ruxa_network.tcn")));
    const int32_t channels = net.TotalChans->Count();
    struct Bad {
        const char* what;
        std::string text;
    };
    // The texts fail for different reasons: no node section, channels that name no unit, a count
    // of 99999 that passes the 32767 of a 16-bit number, and a key repeated within a section.
    const Bad bads[] = {
        {"no node", "[RunDescriptions]\r\nNumDesc=0\r\n\r\n"},
        {"channels without a unit",
         "[NODE_1]\r\nNodeName=fc\r\n\r\n[ChanItem_1]\r\nNumIDs=1\r\n\r\n"},
        {"a count beyond 16 bits", "[NetNode_1]\r\nNodeName=u\r\nNodeType=1\r\n\r\n"
                                   "[ChanItem_1]\r\nNumIDs=99999\r\nNodeName=u\r\n\r\n"},
        {"a key given twice", "[NetNode_1]\r\nNodeName=u\r\nNodeName=v\r\n\r\n"},
    };
    for (const Bad& bad : bads) {
        host.messages.clear();
        EXPECT_FALSE(net.LoadSetup(file("bad.tcn", bad.text))) << bad.what;
        EXPECT_EQ(net.NumSetups, 1) << bad.what;
        EXPECT_EQ(net.Count(), 3) << bad.what;
        EXPECT_EQ(net.TotalChans->Count(), channels) << bad.what;
        EXPECT_EQ(net.Monitors->Count(), 3) << bad.what;
        EXPECT_TRUE(net.TCNTestOpen) << bad.what;
        EXPECT_EQ(net.CurrentTCNSetup(), (dir / "ruxa_network.tcn").string()) << bad.what;
    }
    host.messages.clear();
    // A file that isn't there gets a message of its own, and the network in use survives this too.
    EXPECT_FALSE(net.LoadSetup((dir / "missing.tcn").string()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("does not exist"), std::string::npos);
    EXPECT_EQ(net.Count(), 3);
}

// With no earlier setup to go back to, a failed load has to end in the empty state: no nodes, no
// setups and the name "No File".
TEST_F(Setups, AFailedFirstLoadLeavesAnEmptyNetwork) {
    EXPECT_FALSE(net.LoadSetup(file("only.tcn", "[RunDescriptions]\r\nNumDesc=0\r\n\r\n")));
    EXPECT_EQ(net.Count(), 0);
    EXPECT_EQ(net.NumSetups, 0);
    EXPECT_FALSE(net.TCNTestOpen);
    EXPECT_EQ(net.CurrentTCNSetup(), "No File");
    // Here the file is sound but the Ovix computer can't be reached. The load fails as a whole,
    // and OvixPresent must not stay set.
    f.ovixReachable = false;
    EXPECT_FALSE(net.LoadSetup(corpus("ovix_network.Ov1")));
    EXPECT_EQ(net.Count(), 0);
    EXPECT_FALSE(net.OvixPresent);
}

TEST_F(Setups, MultipleSetupsFillSlotsUpToEleven) {
    host.multiple = true;
    // With the option on, each load adds its node beside the earlier ones until every slot is
    // taken.
    for (int i = 0; i < kSetupSlots; ++i) {
        std::string name = "u" + std::to_string(i);
        ASSERT_TRUE(net.LoadSetup(
            file(name + ".yol", "[NetNode_1]\r\nNodeName=" + name + "\r\nNodeType=1\r\n\r\n")));
    }
    EXPECT_EQ(net.NumSetups, kSetupSlots);
    EXPECT_EQ(net.Count(), kSetupSlots);
    // Nodes are counted from 1 and setup slots from 0, so the eleventh node belongs to slot 10.
    EXPECT_EQ(net.Item(11)->SetupFileIndex, 10);
    // The refusal comes from the slots being full, as the text itself is as plain as the others.
    // The nodes already loaded stay.
    EXPECT_FALSE(net.LoadSetup(file("twelfth.yol", "[NetNode_1]\r\nNodeName=x\r\n\r\n")));
    EXPECT_EQ(net.Count(), kSetupSlots);

    // Without the option a new file replaces everything.
    host.multiple = false;
    // All slots are full here, yet the load succeeds, because the earlier setups are removed to
    // make room.
    ASSERT_TRUE(net.LoadSetup(file("alone.yol", "[NetNode_1]\r\nNodeName=z\r\n\r\n")));
    EXPECT_EQ(net.NumSetups, 1);
    EXPECT_EQ(net.Count(), 1);
}

// The network's channels are counted over every setup loaded beside each
// other: a second setup that would pass what a network holds is refused
// before any of its channels is made, and the first stays as it was.
TEST_F(Setups, SetupsBesideEachOtherHoldWhatANetworkHoldsInAll) {
    host.multiple = true;
    // Writes a setup with one node and one channel item. Only ID_1 is given, since a missing name
    // still makes a channel, and thousands of channels need just the count.
    auto setup = [&](const std::string& unit, int32_t channels) {
        return file(unit + ".yol",
                    "[NetNode_1]\r\nNodeName=" + unit +
                        "\r\nNodeType=1\r\n\r\n[ChanItem_1]\r\nNumIDs=" + std::to_string(channels) +
                        "\r\nNodeName=" + unit + "\r\nID_1=" + unit + "_1\r\n");
    };
    // 30000 channels leave room for 2767: the second setup would bring the network to 32768, one
    // too many, and the third fills it to exactly 32767.
    ASSERT_TRUE(net.LoadSetup(setup("first", 30000)));
    const std::string second = setup("second", 2768);
    host.messages.clear();
    EXPECT_FALSE(net.LoadSetup(second));
    // The message names no line, unlike that for a damaged file: the file is sound by itself and
    // fails only beside what is loaded.
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"The setup file " + second +
                                       " names 2768 channels beside the 30000 loaded already; "
                                       "a network holds at most 32767. It was not loaded."});
    EXPECT_EQ(net.NumSetups, 1);
    EXPECT_EQ(net.Count(), 1);
    EXPECT_EQ(net.TotalChans->Count(), 30000);
    // One channel less fills the network.
    ASSERT_TRUE(net.LoadSetup(setup("third", 2767)));
    EXPECT_EQ(net.NumSetups, 2);
    EXPECT_EQ(net.TotalChans->Count(), 32767);
}

TEST_F(Setups, ASecondSetupBesideAnOvixComputerIsRefused) {
    host.multiple = true;
    ASSERT_TRUE(net.LoadSetup(corpus("ovix_network.Ov1")));
    // This refusal answers true, unlike the others in these tests, so a caller can't tell it by
    // the return value. The message and the unchanged counts show that nothing was added.
    EXPECT_TRUE(net.LoadSetup(file("more.yol", "[NetNode_1]\r\nNodeName=u\r\n\r\n")));
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "Multiple setup capability is reserverd for Ruxa systems only!"});
    EXPECT_EQ(net.NumSetups, 1);
    EXPECT_EQ(net.Count(), 2);
}

TEST(SetupValues, NumbersAndWholeNumbers) {
    struct Case {
        const char* text;
        double number;
        int16_t whole;
    };
    // LeadingNumber reads as far as the text is a number and ignores the rest: "1.2.3" gives 1.2,
    // and "7e" gives 7 because the exponent has no digits. IntOrDefault rounds halves to the even
    // number, so 2.5 becomes 2 and 3.5 becomes 4. Text without a number gives 0, not the default;
    // the default 9 is for a value that doesn't fit 16 bits, such as 40000.
    const Case cases[] = {{"12.5kHz", 12.5, 12},
                          {"  -3e2x", -300, -300},
                          {"2.5", 2.5, 2},
                          {"3.5", 3.5, 4},
                          {"", 0, 0},
                          {"abc", 0, 0},
                          {"1.2.3", 1.2, 1},
                          {"40000", 40000, 9},
                          {"+.5", 0.5, 0},
                          {"7e", 7, 7}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(modTCN::LeadingNumber(c.text), c.number) << c.text;
        EXPECT_EQ(modTCN::IntOrDefault(c.text, 9), c.whole) << c.text;
    }
}

TEST(SetupValues, DataTypeAndModeNames) {
    // The code is matched as text and not as a number: "032" is known, while "0032" and " 32",
    // which have the same value, give an empty name.
    EXPECT_EQ(modTCN::DataTypeName("784"), "Int16");
    EXPECT_EQ(modTCN::DataTypeName("032"), "Flt32");
    EXPECT_EQ(modTCN::DataTypeName("785"), "");
    EXPECT_EQ(modTCN::DataTypeName("0032"), "");
    EXPECT_EQ(modTCN::DataTypeName(" 32"), "");
    EXPECT_EQ(modTCN::DataItemType("RANFLW"), "RANFLW");
    // Code 7 has no type name, which is why a data mode with it makes no output in the Ovix setup.
    EXPECT_EQ(modTCN::DataModeTypeName(7), "");
    EXPECT_EQ(modTCN::DataModeTypeName(8), "RTDISP");
}

TEST(ModuleServices, TextFilesAndLists) {
    fs::path dir = fs::temp_directory_path() / ("tz_module_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "nul.txt").string();
    // The length is given because a plain literal would end at the NUL. Reading has to return all
    // five bytes.
    std::ofstream(path, std::ios::binary) << std::string("ab\0cd", 5);
    EXPECT_EQ(ReadTextFile(path), std::string("ab\0cd", 5));
    // A missing file reads as empty text, so a caller can't tell it from an empty file by the
    // result alone.
    EXPECT_EQ(ReadTextFile((dir / "none").string()), "");
    // The writer doesn't create missing folders; it reports failure.
    EXPECT_FALSE(WriteTextFile((dir / "no/such/dir/x.txt").string(), "x"));
    ASSERT_TRUE(WriteTextFile(path, "new"));
    // The writer ends the text with a line end of its own, so what is read back is two bytes
    // longer than what was given.
    EXPECT_EQ(ReadTextFile(path), "new\r\n");
    // No temporary file may stay behind beside the target after a successful write.
    EXPECT_FALSE(fs::exists(path + ".tmp~"));

    TestControlModule m;
    m.AddRunDescription("keep");
    // Empty text leaves the list as it is, so "keep" is still there. Text with lines in it
    // replaces the list, and its blank lines are dropped.
    m.SetRunDescriptions("");
    EXPECT_EQ(m.RunDescriptionList.size(), 1u);
    m.SetRunDescriptions("one\r\n\r\ntwo");
    EXPECT_EQ(m.RunDescriptionList, (std::vector<std::string>{"one", "two"}));
    m.JoinRunDescriptions();
    EXPECT_EQ(m.RunDescriptionsText, "one\r\ntwo");
    // The list has two entries; a place past the end gives empty text and not an error.
    EXPECT_EQ(m.RunDescriptionItem(3), "");
    ASSERT_TRUE(m.SaveRunDescriptions(dir.string(), "x\r\ny"));
    // A second module with an empty list, so the descriptions it shows come from the folder.
    TestControlModule loaded;
    loaded.LoadRunDescriptions(dir.string());
    EXPECT_EQ(loaded.RunDescriptionList, (std::vector<std::string>{"x", "y"}));

    m.AddDiscoveredUnit("10.0.0.1", "SN1");
    // Units are told apart by address: the same address again adds nothing, and the first serial
    // is kept. Places count from 1, so with two units the third address is empty.
    m.AddDiscoveredUnit("10.0.0.1", "SN1 again");
    m.AddDiscoveredUnit("10.0.0.2", "SN2");
    EXPECT_EQ(m.DiscoveredUnitCount(), 2);
    EXPECT_EQ(m.DiscoveredUnitSerial(1), "SN1");
    EXPECT_EQ(m.DiscoveredUnitIP(3), "");
    fs::remove_all(dir);
}

TEST(ModuleServices, NamesAndFullChannelNames) {
    EXPECT_EQ(StatusName(-2), "Inconsistent Node Status");
    EXPECT_EQ(StatusName(5), "");
    EXPECT_EQ(MasterSlaveName(4), "Sync Master");
    EXPECT_EQ(NodeTypeName(3), "Ruxa Classic");
    EXPECT_EQ(NodeTypeName(0), "");
    struct Case {
        const char* in;
        const char* after;
        const char* prefix;
        const char* name;
        int16_t number;
    };
    const Case cases[] = {{"Plain", "Plain", "", "", 0},
                          {"PV_1@Strain", "Strain", "PV_1", "", 0},
                          {"PV@Chan_12.RN_3", "Chan_12.RN_3", "PV", "Chan_12", 12},
                          {"TH@Chan.x", "Chan.x", "TH", "Chan", 0}};
    for (const Case& c : cases) {
        // A copy, because ParseFullChanName changes the name it is given. Parts are fresh for each
        // case, so nothing is left over from the one before.
        std::string name = c.in;
        FullChanNameParts parts;
        ParseFullChanName(name, parts);
        EXPECT_EQ(name, c.after) << c.in;
        EXPECT_EQ(parts.PrefixPart, c.prefix) << c.in;
        EXPECT_EQ(parts.NamePart, c.name) << c.in;
        EXPECT_EQ(parts.NumberPart, c.number) << c.in;
    }
}

// A save the file system refuses says why, as every writer of the program
// does; the setup on disk stays as it was. Root may write every file, so
// there the refusal is met as the account the file belongs to.
TEST_F(Setups, ASaveOntoAReadOnlySetupSaysWhy) {
    const std::string path = corpus("ruxa_network.tcn");
    ASSERT_TRUE(net.LoadSetup(path));
    const std::string before = ReadTextFile(path);
    // Takes away every write permission but leaves reading, which the load did before and the
    // final comparison still needs.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    constexpr uid_t nobody = 65534;
    const bool asNobody = ::geteuid() == 0;
    if (asNobody) {
        // The folder is handed over along with the file, so the account may write in it and the
        // file's own mode is the one obstacle. Replacing a file by renaming needs rights on the
        // folder only, so a writer working that way has to look at the file's mode itself. Both
        // calls need root, so they come before the switch.
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0);
        // Only the effective user changes; the real one stays root, which lets the second seteuid
        // switch back.
        ASSERT_EQ(::seteuid(nobody), 0);
    }
    host.messages.clear();
    const bool saved = net.SaveSetup(path);
    // Root is restored before the results are checked, so the checks, the clean-up of the folder
    // and later tests run with the rights they started with.
    if (asNobody)
        ASSERT_EQ(::seteuid(0), 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(host.messages, std::vector<std::string>{"The setup could not be written to " + path +
                                                      ": the file is read-only."});
    // The old text must still be there in full: a refused save may not cut or empty the file.
    EXPECT_EQ(ReadTextFile(path), before);
}
