// Setups a unit or a colleague can send whose channel counts once kept the
// reader going for ever: the committed inputs are refused at the line of the
// count that no section, or no network, can hold; a setup that holds every
// channel of the largest count is read to its end, and one whose few bytes
// make the most channels a network holds is read and saved.
#include "replay_support.h"

#include "testcontrol/fc_nodes.h"
#include "testcontrol/neighbours.h"
#include "testcontrol/setup_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Host : testcontrol::TestControlHost {
    std::vector<std::string> said;
    void MessageBox(const std::string& text) override { said.push_back(text); }
};

std::string scratchFile(const std::string& name, const std::string& text) {
    const fs::path folder =
        fs::temp_directory_path() / ("tz_setup_regress_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
}

TEST(SetupRegression, ACountNoSectionCanHoldIsRefusedAtItsLine) {
    const struct Row {
        const char* file;
        const char* line; // text that ends on the refused line
        const char* reason;
    } rows[] = {
        {"regress-computed-items-past-the-network", "[SoftItem_2]\r\nNumIDs",
         "with [SoftItem_2] (NumIDs=32767) the setup names 65534 channels; a network holds at "
         "most 32767"},
        {"regress-data-item-count-past-16-bits", "InputChs=65537",
         "InputChs=65537 in [DataItem_1] is no count of channels: a section holds from 0 to "
         "32767"},
        {"regress-task-count-below-zero", "InputChs=-3",
         "InputChs=-3 in [PostRunTask_1] is no count of channels: a section holds from 0 to "
         "32767"},
        {"regress-monitor-counts-past-its-channels", "InputChs=32767",
         "the section [DisplayItem_1] counts 32767 channels (InputChs=32767) but has no "
         "InputCh_2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string text = replay::readFile(fs::path(TZ_FUZZ_CORPORA) / "setup" / row.file);
        ASSERT_LT(text.size(), 1500u) << "the row is a small file";
        const std::size_t at = text.find(row.line);
        ASSERT_NE(at, std::string::npos);
        const auto end = text.begin() + long(at + std::string(row.line).size());
        const auto line = std::count(text.begin(), end, '\n') + 1;
        const std::string path = scratchFile("refused.yol", text);
        Host host;
        testcontrol::FCNodesCollection net;
        net.Host = &host;
        EXPECT_FALSE(net.LoadSetup(path));
        EXPECT_EQ(host.said,
                  std::vector<std::string>{"The setup file " + path + " is damaged at line " +
                                           std::to_string(line) + ": " + row.reason +
                                           ". It was not loaded."});
        EXPECT_EQ(net.Count(), 0);
        EXPECT_EQ(net.TotalChans->Count(), 0);
    }
}

// 32767 is the largest count a section holds: a counter of 16 bits never
// passes it, so each of these sections once kept the reader going.
TEST(SetupRegression, SectionsOfTheLargestCountAreReadToTheirEnd) {
    const int32_t n = testcontrol::modTCN::kMaxSectionCount;
    std::string ids, inputs, monitor, task;
    for (int32_t j = 1; j <= n; ++j) {
        const std::string k = std::to_string(j);
        ids += "ID_" + k + "=c" + k + "\r\n";
        inputs += "InputCh_" + k + "=c" + k + "\r\n";
        monitor += "InputCh_" + k + "=c" + k + "\r\nFSMin_" + k + "=-" + k + "\r\nFSMax_" + k +
                   "=" + k + "\r\n";
        task += "InputCh_" + k + "=TH@c" + k + "\r\n";
    }
    const std::string count = std::to_string(n);
    const std::string path = scratchFile(
        "largest.yol",
        "[NetNode_1]\r\nNodeName=unit1\r\nNodeType=3\r\n\r\n[ChanItem_1]\r\nNumIDs=" + count +
            "\r\nNodeName=unit1\r\n" + ids + "\r\n[DataItem_1]\r\nNodeName=unit1\r\n" +
            "Prefix=MS_TIMHIS\r\nID=TH\r\nInputChs=" + count + "\r\n" + inputs +
            "\r\n[DisplayItem_1]\r\nType=StripChart\r\nChecked=True\r\nInputChs=" + count + "\r\n" +
            monitor + "\r\n[PostRunTask_1]\r\nType=Script\r\nChecked=True\r\nInputChs=" + count +
            "\r\n" + task);
    Host host;
    testcontrol::FCNodesCollection net;
    net.Host = &host;
    ASSERT_TRUE(net.LoadSetup(path)) << (host.said.empty() ? "" : host.said.front());
    ASSERT_EQ(net.TotalChans->Count(), n);
    EXPECT_EQ(net.TotalChans->Item(n)->ChanName, "c" + count);
    ASSERT_EQ(net.QufChans->Count(), n);
    EXPECT_EQ(net.QufChans->Item(n)->ChanName, "TH@c" + count);
    ASSERT_EQ(net.Monitors->Count(), 1);
    const auto& shown = *net.Monitors->Item(1).RTChans;
    ASSERT_EQ(shown.Count(), n);
    EXPECT_EQ(shown.Item(n)->ChanName, "c" + count);
    EXPECT_EQ(shown.Item(n)->FSMax, float(n)) << "the last channel's own range";
    ASSERT_EQ(net.Tasks->Count(), 1);
    ASSERT_EQ(net.Tasks->Item(1).PRChans->Count(), n);
    EXPECT_EQ(net.Tasks->Item(1).PRChans->Item(n)->ChanName, "TH@c" + count);
}

// A few hundred bytes that make the most channels a network holds: a
// channel item whose count passes its names reads every channel, the ones
// it does not name unnamed; a computed item of that count named once, with a
// monitor naming it, is read and saved (each of its channels' stored names
// once looked at every channel of that name, minutes for this file).
TEST(SetupRegression, AFewBytesOfTheLargestCountAreReadAndSaved) {
    const struct Row {
        const char* file;
        std::string first, last; // names of the network's first and last channel
        int32_t shown;           // channels of the one monitor
    } rows[] = {
        {"regress-channel-item-counts-past-its-names", "Strain_A", "", 0},
        {"regress-monitor-of-one-name-for-thousands", "Calc", "Calc",
         testcontrol::modTCN::kMaxSectionCount},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string text = replay::readFile(fs::path(TZ_FUZZ_CORPORA) / "setup" / row.file);
        ASSERT_LT(text.size(), 300u) << "the row is a small file";
        EXPECT_TRUE(replay::run(replay::reader("setup"), text));
        const std::string path = scratchFile("largest.yol", text);
        Host host;
        testcontrol::FCNodesCollection net;
        net.Host = &host;
        ASSERT_TRUE(net.LoadSetup(path)) << (host.said.empty() ? "" : host.said.front());
        const int32_t n = testcontrol::modTCN::kMaxSectionCount;
        ASSERT_EQ(net.TotalChans->Count(), n);
        EXPECT_EQ(net.TotalChans->Item(1)->ChanName, row.first);
        EXPECT_EQ(net.TotalChans->Item(n)->ChanName, row.last);
        EXPECT_EQ(net.Monitors->Count(), row.shown > 0 ? 1 : 0);
        if (row.shown == 0)
            continue;
        ASSERT_EQ(net.Monitors->Item(1).RTChans->Count(), row.shown);
        const std::string saved = scratchFile("saved.yol", "");
        ASSERT_TRUE(net.SaveSetup(saved)) << (host.said.empty() ? "" : host.said.front());
        const std::string written = replay::readFile(saved);
        EXPECT_NE(written.find("InputChs=32767\r\n"), std::string::npos);
        EXPECT_NE(written.find("InputCh_32767=Calc\r\nFSMin_32767=-1\r\nFSMax_32767=1\r\n"),
                  std::string::npos);
        testcontrol::FCNodesCollection again;
        again.Host = &host;
        ASSERT_TRUE(again.LoadSetup(saved)) << (host.said.empty() ? "" : host.said.front());
        ASSERT_EQ(again.Monitors->Count(), 1);
        EXPECT_EQ(again.Monitors->Item(1).RTChans->Count(), row.shown);
    }
}

} // namespace
