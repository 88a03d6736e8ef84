// File > Open of data files that were cut short or whose header claims more
// than they hold (a Quf, an RPC III and a text file): the main window shows what was read and what
// not as it shows a failed open, with Debug Messages off, once per file.
#include "program_windows_fixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using shell_test::ProgramWindowsTest;

// An RPC III file of two channels of 8 points (two groups of 4), cut 10
// bytes before the end of its samples; or, with another group size, one
// whose header contradicts itself.
std::string shortRpcFile(const std::string& pointsPerGroup = "4") {
    auto record = [](const std::string& keyword, const std::string& value) {
        std::string r(128, '\0');
        r.replace(0, keyword.size(), keyword);
        r.replace(32, value.size(), value);
        return r;
    };
    std::string file = record("FORMAT", "BINARY") + record("NUM_HEADER_BLOCKS", "3") +
                       record("NUM_PARAMS", "7") + record("FILE_TYPE", "TIME_HISTORY") +
                       record("CHANNELS", "2") + record("PTS_PER_FRAME", "4") +
                       record("PTS_PER_GROUP", pointsPerGroup) + record("FRAMES", "2") +
                       record("SCALE.CHAN_1", "1") + record("SCALE.CHAN_2", "1");
    file.resize(3 * 512, '\0');
    for (int16_t v = 1; v <= 16; ++v)
        file.append(reinterpret_cast<const char*>(&v), 2);
    file.resize(file.size() - 10);
    return file;
}

TEST_F(ProgramWindowsTest, FilesCutShortOrRefusedAreToldInOneErrorBox) {
    const fs::path quf = home / "cut.quf", rpc = home / "short.rsp", bad = home / "group.rsp";
    const fs::path early = home / "cut early.quf", claims = home / "claims.txt";
    fs::copy_file(shell_test::kExampleRecording, quf);
    fs::copy_file(shell_test::kExampleRecording, early);
    const auto size = fs::file_size(quf) - 1;
    fs::resize_file(quf, size);
    // Cut within the channel list: no channel is whole.
    fs::resize_file(early, 200);
    std::ofstream(rpc, std::ios::binary) << shortRpcFile();
    std::ofstream(bad, std::ios::binary) << shortRpcFile("6");
    {
        std::ofstream text(claims, std::ios::binary);
        text << "DM_NumLogChans=1\nDM_LogicalChan=1\nDM_NumPoints=5000\nDM_Start=\n";
        for (int k = 0; k < 1000; ++k)
            text << k << "\n";
    }
    const struct {
        fs::path file;
        int added;
        std::string said;
    } cases[] = {
        // The recording's last record is the end of its fourth gauge's values.
        {quf, 3,
         quf.string() + " is cut short: it ends at byte " + std::to_string(size) +
             " but channel 4 (SG4_Bushing) has a record at byte 167436 that goes past it. Only "
             "the 3 channels before that are read."},
        {rpc, 2,
         rpc.string() +
             " is shorter than its RPC III header says (22 bytes of samples and not 32): "
             "channel 1 holds 7 and channel 2 holds 4 of the 8 points per channel that "
             "the header gives. They are read as far as they go"},
        {claims, 1,
         claims.string() +
             ": its header gives 5000 points to channel 1 where its data hold 1000 points. The "
             "1000 points are read."},
        // Without a whole channel the file is refused, the reason within; the
        // file is named once.
        {early, 0,
         "Cannot open the data file '" + early.string() +
             "': the file is cut short: it ends at byte 200 but its channel list goes on at "
             "byte 184. No channel of it can be read."},
        // The translator's reason and the refusal in one box.
        {bad, 0,
         "Cannot open the data file '" + bad.string() +
             "': Cannot read the file as an RPC III file: its PTS_PER_GROUP (6) is not a whole "
             "multiple of its PTS_PER_FRAME (4)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const int before = session.app->ChannelsList->Count();
        ui.shown.clear();
        ui.openAnswers.push_back({{c.file.string()}, 1});
        window.menuEntry({"&File", "&Open..."})->trigger();
        QApplication::processEvents();
        EXPECT_EQ(session.app->ChannelsList->Count(), before + c.added);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
        EXPECT_EQ(ui.shown[0].text, c.said);
    }
    // Told once per file: opened again, it is read without a word.
    ui.shown.clear();
    ui.openAnswers.push_back({{claims.string()}, 1});
    window.menuEntry({"&File", "&Open..."})->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(ui.shown.empty()) << ui.shown[0].text;
}

} // namespace
