// Data files changed on disk under their channels: the kernel reads no
// channel of a changed file and says once which file changed; a collection
// names its changed files and reads their channels again in place.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "objects/channels_collection.h"
#include "scripted_shell.h"

using namespace objects;
using vb::Variant;

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Holds one data file and two collections that reach it: list loads the file itself, and copy is
// given channel 1 of list. Both must notice a change made to the file behind them.
class ChangedFiles : public objects_test::ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        open("run.quf");
    }
    // A new file of two channels in the list, and a copy of its first channel.
    void open(const std::string& name) {
        // A test may call this again; the member then names the new file and the collections of
        // the previous one are replaced.
        file = path(name);
        objects_test::writeQuf(file, {{"Torque (Nm)", "TIMHIS", 2, {1, 1, 1, 1}},
                                      {"Speed", "TIMHIS", 2, {2, 2, 2, 2}}});
        list = std::make_unique<ChannelsCollection>();
        ASSERT_TRUE(list->Init());
        ASSERT_TRUE(list->AddFile(file));
        // A copy, as a plot holds one, read for the first time after the change.
        copy = std::make_unique<ChannelsCollection>();
        ASSERT_TRUE(copy->Init());
        copy->Add(Variant(vb::ObjectRef(list->Item(Variant(1)))));
        ASSERT_EQ(copy->Count(), 1);
    }
    void TearDown() override {
        // Both collections are released while the base fixture is still set up.
        copy.reset();
        list.reset();
        ObjectsTest::TearDown();
    }
    // The channel's first value as a reader gets it; nullopt when refused.
    static std::optional<float> first(const Channel& channel) {
        const auto h = KeloHandle(channel.Handle());
        float value = 0;
        // The seek makes each call read the first value again; without it a second call would
        // depend on where the last read stopped.
        if (keloChannelDataSeek(h, 0, "POSITION_ABSOLUTE") != 1 ||
            keloChannelGetDataFloat(h, 1, &value) != 1)
            return std::nullopt;
        return value;
    }
    std::optional<float> first(ChannelsCollection& c, int32_t i) {
        return first(*c.Item(Variant(i)));
    }
    // The file written anew elsewhere and moved over the old one, as another
    // program saving over it does.
    void replace(const std::vector<objects_test::ChannelSpec>& channels) {
        // The new file has the same name in another directory, so the old one stays whole until
        // the rename replaces it in one step.
        fs::create_directories(path("new"));
        const std::string fresh = path("new/" + fs::path(file).filename().string());
        objects_test::writeQuf(fresh, channels);
        fs::rename(fresh, file);
    }
    // Builds the full expected line, since the tests compare callback output exactly. The last
    // argument is the part of the text that tells a changed file from a removed one.
    static std::string changedLine(const std::string& category, const std::string& file,
                                   const std::string& what) {
        return "Callback=MESSAGE,Type=ERROR,Category=" + category + ",Message=The data file '" +
               file + "' " + what +
               " after its channels were read: they are not read again until the file is "
               "reloaded.";
    }
    std::string file;
    std::unique_ptr<ChannelsCollection> list, copy;
};

TEST_F(ChangedFiles, AReplacedFileIsNotReadSaysOnceWhichFileAndIsReadAgainInPlace) {
    // This read makes list use the file before it is replaced, while copy stays unread.
    ASSERT_EQ(first(*list, 2), 2.0f);
    EXPECT_TRUE(list->ChangedFiles().empty());
    // The new file holds the channels in the other order, with other values.
    replace({{"Speed", "TIMHIS", 2, {20, 20, 20, 20}},
             {"Torque (Nm)", "TIMHIS", 2, {10, 10, 10, 10}},
             {"Power", "TIMHIS", 2, {30, 30, 30, 30}}});
    {
        // The callback lines are gathered in this object, and the captured standard output is
        // thrown away. The inner block ends the gathering before the reloads below.
        objects_test::CallbackLines callback;
        testing::internal::CaptureStdout();
        EXPECT_EQ(first(*list, 1), std::nullopt) << "the open file is not read under the old names";
        EXPECT_EQ(first(*list, 2), std::nullopt);
        EXPECT_EQ(first(*copy, 1), std::nullopt) << "nor is it opened again for a copy";
        testing::internal::GetCapturedStdout();
        // Three refused reads through two collections must give a single line.
        EXPECT_EQ(callback.lines, Names{changedLine("Channel", file, "changed on disk")})
            << "said once for every copy";
    }
    EXPECT_EQ(list->ChangedFiles(), Names{file});
    EXPECT_EQ(copy->ChangedFiles(), Names{file});

    // Kept from before the reload, to compare the object itself and not just its contents.
    const auto torque = list->Item(Variant(1));
    // Each collection is reloaded by its own call; both are expected to list the file as changed
    // until then.
    ASSERT_TRUE(list->ReloadFile(file));
    ASSERT_TRUE(copy->ReloadFile(file));
    EXPECT_EQ(list->Item(Variant(1)), torque) << "the same channel object, read again";
    EXPECT_EQ(torque->text("ChanName"), "Torque (Nm)");
    // Torque moved from first to second place in the new file. Reading by the old position would
    // give Speed's 20 here instead of 10.
    EXPECT_EQ(first(*list, 1), 10.0f) << "found by its name, now channel 2";
    EXPECT_EQ(first(*list, 2), 20.0f);
    EXPECT_EQ(first(*copy, 1), 10.0f);
    // The new file also holds Power, which was not in the list before and must not appear in it
    // now.
    EXPECT_EQ(list->Count(), 2) << "reading again adds no channel";
    EXPECT_TRUE(list->ChangedFiles().empty());
    EXPECT_TRUE(copy->ChangedFiles().empty());
}

TEST_F(ChangedFiles, AFileCutShortRewrittenOrRemovedIsNamedBeforeAnyRead) {
    // Each case pairs a way of damaging the file with the wording expected for it. The lambdas
    // read the member file when they run, not when the table is built, so they act on the file
    // that open() has just made.
    const struct {
        const char* change;
        std::function<void()> apply;
        const char* what;
    } cases[] = {
        {"cut short", [&] { fs::resize_file(file, fs::file_size(file) / 2); }, "changed on disk"},
        {"rewritten in place to the same size",
         [&] {
             // File times move in clock ticks of a few milliseconds.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             // Opening for both input and output keeps the old contents and length, whereas output
             // alone would truncate the file.
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             // Only the last four bytes are overwritten, so the size cannot give the change away.
             f.seekp(std::streamoff(fs::file_size(file) - 4));
             f.write("\x7f\x7f\x7f\x7f", 4);
         },
         "changed on disk"},
        {"removed", [&] { fs::remove(file); }, "was removed or renamed"},
    };
    for (const auto& test : cases) {
        // Each case has a file of its own, so a message already given for an earlier file cannot
        // hide the one expected here.
        open(std::string(test.change) + ".quf");
        // Proves that the file was readable before the change, so the refusals below come from the
        // change itself.
        ASSERT_EQ(first(*list, 1), 1.0f) << test.change;
        test.apply();
        objects_test::CallbackLines callback;
        testing::internal::CaptureStdout();
        EXPECT_EQ(first(*list, 1), std::nullopt) << test.change;
        EXPECT_EQ(first(*copy, 1), std::nullopt) << test.change;
        testing::internal::GetCapturedStdout();
        // The reads through list and copy are both refused, yet one line is expected.
        EXPECT_EQ(callback.lines, Names{changedLine("Channel", file, test.what)}) << test.change;
        EXPECT_EQ(list->ChangedFiles(), Names{file}) << test.change;
    }
}

TEST_F(ChangedFiles, ReadingAgainDropsChannelsTheFileLostAndKeepsAllWhenItCannotBeRead) {
    replace({{"Speed", "TIMHIS", 2, {20, 20, 20, 20}}});
    // Speed is fetched by its old position, 2. After the reload the same object must be found at
    // position 1, because Torque before it is gone.
    const auto speed = list->Item(Variant(2));
    ASSERT_TRUE(list->ReloadFile(file));
    ASSERT_EQ(list->Count(), 1) << "Torque is no longer in the file";
    EXPECT_EQ(list->Item(Variant(1)), speed);
    EXPECT_EQ(first(*list, 1), 20.0f);
    // The collection must still run as a kernel object after losing a channel.
    EXPECT_EQ(keloObjectCallSub(list->Handle(), "keloObjectRunEngine"), 1);

    // copy still holds Torque from the first file, as only list was reloaded. With the file gone
    // its reload must fail and leave that channel in place.
    fs::remove(file);
    objects_test::CallbackLines callback;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(copy->ReloadFile(file));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(copy->Count(), 1) << "nothing is dropped when the file cannot be read";
    ASSERT_FALSE(callback.lines.empty());
    // Other lines may come before it, so the last one is compared.
    EXPECT_EQ(callback.lines.back(),
              "Callback=MESSAGE,Type=ERROR,Category=Channel,Message=Cannot reload the data file '" +
                  file + "': the file does not exist.");
}

} // namespace
