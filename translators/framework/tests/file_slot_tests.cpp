// The file-slot layer: lowest free slot first, the 10000-slot limit, byte
// transfers at the end of a file, created files that appear only when closed,
// and the messages that go to the sink.
#include "file_slots.h"
#include "full_disk.h"
#include "keloapi_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Exercises the file slots against real files, each test in a temporary folder of its own. SetUp
// makes the folder and routes the layer's messages into a vector, so a test can check both what a
// call answers and what it reports; TearDown takes the sink away before the vector it writes to is
// gone, then deletes the folder. The slot tests check results through the slot functions and, for
// created files, by reading the folder directly. Two plain tests at the end need no folder: one
// for the message text, one for the keloapi wrappers with nothing bound.
class FileSlots : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "fw-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string rather than a
        // literal.
        folder = ::mkdtemp(pattern.data());
        framework::setDllMessageSink([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        framework::setDllMessageSink(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string path(const char* name) { return (folder / name).string(); }
    std::filesystem::path folder;
    std::vector<std::string> messages;
};

TEST_F(FileSlots, LowestFreeSlotFirstAndTheLimit) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The 64 spare descriptors leave room for those the process holds besides the slots.
    if (limit.rlim_max < framework::kFileSlots + 64)
        GTEST_SKIP() << "the process may not hold 10000 open files";
    rlimit raised = limit;
    // Only the soft limit moves, up to the hard one, which needs no privilege; the last line puts
    // it back for later tests.
    raised.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    std::string file = path("a.bin");
    std::ofstream(file) << "abc";
    std::vector<int32_t> slots;
    for (int32_t i = 1; i <= framework::kFileSlots; ++i) {
        slots.push_back(framework::FileOpenRead(file));
        ASSERT_EQ(slots.back(), i);
    }
    EXPECT_EQ(framework::FileOpenRead(file), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "too many files     0.000");
    framework::FileClose(5);
    // Slot 5 is the only free one, so it is handed out again. The list still holds 1 to 10000, so
    // the loop below closes it too.
    EXPECT_EQ(framework::FileOpenRead(file), 5);
    for (int32_t slot : slots)
        framework::FileClose(slot);
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(FileSlots, ReadsSeeksAndSizes) {
    std::string file = path("b.bin");
    std::ofstream(file) << "0123456789";
    int32_t slot = framework::FileOpenRead(file);
    ASSERT_GT(slot, 0);
    char buffer[16] = {};
    EXPECT_EQ(framework::FileSize(slot), 10);
    EXPECT_EQ(framework::FileRead(slot, buffer, 4), 4);
    EXPECT_EQ(framework::FilePos(slot), 4);
    // Four of the ten bytes are consumed, so a request for 16 gets the remaining 6; the next one
    // answers 0 for the end, unlike the -1 of a closed slot.
    EXPECT_EQ(framework::FileRead(slot, buffer, 16), 6);
    EXPECT_EQ(framework::FileRead(slot, buffer, 16), 0);
    EXPECT_EQ(framework::FileSeek(slot, 0), 0);
    EXPECT_EQ(framework::FileRead(slot, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "01");
    EXPECT_EQ(framework::FileWrite(slot, "x", 1), 0) << "a file opened for reading is not written";
    framework::FileClose(slot);
    EXPECT_EQ(framework::FileRead(slot, buffer, 1), -1);
    EXPECT_EQ(framework::FileOpenRead(path("missing")), -1);
    EXPECT_EQ(framework::FileOpenRead(folder.string()), -1);
    // None of the refusals above reaches the sink, unlike running out of slots.
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileSlots, ACreatedFileReplacesTheOldOneOnlyWhenClosed) {
    std::string file = path("c.txt");
    std::ofstream(file) << "old";
    int32_t slot = framework::FileCreate(file);
    ASSERT_GT(slot, 0);
    EXPECT_EQ(framework::FileWrite(slot, "new!", 4), 4);
    std::ifstream before(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old");
    framework::FileClose(slot);
    std::ifstream after(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "new!");

    int32_t discarded = framework::FileCreate(path("d.txt"));
    framework::FileDiscard(discarded);
    EXPECT_FALSE(std::filesystem::exists(path("d.txt")));
    // Only c.txt is left: neither the close nor the discard may leave a working file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_EQ(framework::FileCreate(path("no/such/folder.txt")), -1);
}

// A write the disk refused spoils the file: whatever the format writes or
// rewrites after it, the close keeps the old file and says why.
TEST_F(FileSlots, AWriteThatFailedKeepsTheOldFileAtTheClose) {
    const std::string file = path("full.txt");
    std::ofstream(file) << "old";
    const std::vector<char> block(64 * 1024, 'x');
    struct Case {
        const char* what;
        bool replaceHead;
    };
    for (const Case c : {Case{"values only", false}, Case{"then a longer header", true}}) {
        SCOPED_TRACE(c.what);
        int32_t slot = framework::FileCreate(file);
        ASSERT_GT(slot, 0);
        {
            // The block is four times this limit, so the write must fall short. The object ends
            // with this scope, so the close below has to remember the earlier failure.
            FullDisk full(16 * 1024);
            EXPECT_LT(framework::FileWrite(slot, block.data(), int64_t(block.size())),
                      int64_t(block.size()));
        }
        // In the second case a later change to the head must not clear the recorded failure.
        if (c.replaceHead)
            framework::FileReplaceHead(slot, 10, "a longer head");
        std::string reason;
        EXPECT_FALSE(framework::FileClose(slot, &reason));
        EXPECT_NE(reason.find("the disk is full"), std::string::npos) << reason;
        std::ifstream after(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

TEST(DllMessages, ValueIsRightAlignedWithThreeDecimals) {
    // The number fills ten characters: 1234.500 takes eight, hence the two spaces.
    EXPECT_EQ(framework::DllMessageText("nil", 1234.5), "nil  1234.500");
    // 300 characters plus the number would exceed the limit, so the text is cut to 255.
    EXPECT_EQ(framework::DllMessageText(std::string(300, 'x'), 0).size(), 255u);
}

TEST(KeloApiBinding, WithoutKeloapiEveryCallFailsCleanly) {
    // Nothing is bound until a library's entry binds it: as when keloapi is missing.
    ASSERT_FALSE(framework::keloApiUsable());
    EXPECT_EQ(framework::GetKeloString(5, "AppDataDir"), "");
    framework::Progress progress(5, "x");
    // With nothing bound, progress must answer true, or long work would stop as if cancelled.
    EXPECT_TRUE(progress.goOn(1, 2));
    framework::reportError(5, "nobody hears this");
}

} // namespace
