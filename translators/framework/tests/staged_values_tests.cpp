#include "staged_values.h"

#include "short_scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class Staging : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("staged-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// Values put in pieces that cross the blocks the scratch file is kept in,
// with a gap, come back as put; the gap reads as zeros.
TEST_F(Staging, ValuesComeBackAsPutAcrossBlocksAndGaps) {
    framework::StagedValues staged;
    ASSERT_TRUE(staged.open(folder.string()));
    const struct {
        int64_t from, count;
    } pieces[] = {{0, 1}, {1, 510}, {511, 3}, {514, 2000}, {300000, 70000}, {2514, 1}};
    std::vector<double> wanted(370000, 0.0);
    for (const auto& piece : pieces) {
        std::vector<double> values(size_t(piece.count));
        for (int64_t i = 0; i < piece.count; ++i)
            values[size_t(i)] = wanted[size_t(piece.from + i)] = double(piece.from + i) + 0.25;
        ASSERT_TRUE(staged.write(piece.from, values.data(), piece.count)) << piece.from;
    }
    EXPECT_EQ(staged.points(), 370000);
    EXPECT_DOUBLE_EQ(staged.largestMagnitude(), 369999.25);
    std::vector<double> back(wanted.size() + 10, -1.0);
    EXPECT_EQ(staged.read(0, back.data(), int64_t(back.size())), int64_t(wanted.size()));
    back.resize(wanted.size());
    EXPECT_EQ(back, wanted);
    // A read from the middle of a block.
    double one = 0;
    EXPECT_EQ(staged.read(65535, &one, 1), 1);
    EXPECT_EQ(one, 0.0);
    EXPECT_EQ(staged.read(300001, &one, 1), 1);
    EXPECT_EQ(one, 300001.25);
}

// Thousands of channels staged in one folder hold one descriptor, not one a
// channel: a save of many channels ran out of them.
TEST_F(Staging, ChannelsOfOneFolderShareOneScratchFile) {
    const int before = openDescriptors();
    {
        std::vector<framework::StagedValues> channels(3000);
        for (size_t c = 0; c < channels.size(); ++c) {
            ASSERT_TRUE(channels[c].open(folder.string()));
            const double values[] = {double(c), double(c) + 0.5};
            ASSERT_TRUE(channels[c].write(0, values, 2));
        }
        EXPECT_EQ(openDescriptors(), before + 1);
        for (size_t c = 0; c < channels.size(); c += 499) {
            double back[2] = {};
            ASSERT_EQ(channels[c].read(0, back, 2), 2);
            EXPECT_EQ(back[1], double(c) + 0.5);
        }
        // Moved, the values go with the channel.
        framework::StagedValues moved = std::move(channels[7]);
        double back = 0;
        EXPECT_EQ(moved.read(1, &back, 1), 1);
        EXPECT_EQ(back, 7.5);
    }
    EXPECT_EQ(openDescriptors(), before);
}

// A scratch file that gives back less than was put in it fails the read, and
// a channel staged after the loss fails its write: no block of zeros may
// stand where the lost values were.
TEST_F(Staging, ValuesTheDiskLostAreNeverReadAsZeros) {
    framework::StagedValues first, second;
    ASSERT_TRUE(first.open(folder.string()));
    ASSERT_TRUE(second.open(folder.string()));
    std::vector<double> values(1000, 3.0);
    ASSERT_TRUE(first.write(0, values.data(), 1000));
    ASSERT_EQ(scratch_test::cutScratchFiles(folder, 0.5), 1);
    std::vector<double> back(1000);
    EXPECT_EQ(first.read(0, back.data(), 1000), -1);
    EXPECT_FALSE(second.write(0, values.data(), 1000));
    EXPECT_EQ(first.read(0, back.data(), 1000), -1);
}

} // namespace
