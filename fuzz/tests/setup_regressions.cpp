// Setups a unit or a colleague can send whose channel counts once kept the
// reader going for ever: the committed inputs are refused at the line of the
// count that no section can hold, and a setup that holds every channel of
// the largest count is read to its end.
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
        const char* line; // the text the refused line begins with
        const char* reason;
    } rows[] = {
        {"regress-channel-item-counts-past-its-names", "NumIDs=32767",
         "the section [ChanItem_1] counts 32767 channels (NumIDs=32767) but has no ID_32767"},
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
        ASSERT_LT(text.size(), 300u) << "the row is a small file";
        const std::size_t at = text.find(row.line);
        ASSERT_NE(at, std::string::npos);
        const auto line = std::count(text.begin(), text.begin() + long(at), '\n') + 1;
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

} // namespace
