// Saves of many channels as File > Save As and a script's WriteFile make them:
// each channel of the selection copied into the writer, the copies written to
// a new Quf file, which is read back whole. The save runs under a descriptor
// limit a little above what the process holds already, so a save that opened
// its source once per channel, or kept every source file open, fails here.
#include "output_fixture.h"

#include "descriptor_limit.h"
#include "kelo_stack_gtest.h"

#include <filesystem>
#include <string>
#include <vector>

namespace output_files {
namespace {

constexpr int32_t kPoints = 6;

// The value of point k of channel c (from 1): each channel's own.
double valueOf(int32_t c, int32_t k) {
    return c * 100.0 + k;
}

class WideSave : public OutputFiles {
  protected:
    // Channels first..last, each written as the program writes an output
    // channel, into one file (APPEND after the first) or one file each.
    void writeChannels(int32_t first, int32_t last, const std::string& file, bool filePerChannel) {
        for (int32_t c = first; c <= last; ++c) {
            KeloHandle channel = keloChannelCreate(kelo_stack::root(), "TIMHIS", 2);
            set(channel, "ChanName", ("ch" + std::to_string(c)).c_str());
            set(channel, "SampleRate", 100.0);
            const std::string target =
                filePerChannel ? path("one" + std::to_string(c) + ".quf") : file;
            const char* mode = filePerChannel || c == first ? "WRITE" : "APPEND";
            ASSERT_EQ(keloChannelWriteHeader(channel, target.c_str(), mode), 1) << c;
            std::vector<double> values;
            for (int32_t k = 0; k < kPoints; ++k)
                values.push_back(valueOf(c, k));
            ASSERT_EQ(keloChannelSetDataDouble(channel, kPoints, values.data()), kPoints) << c;
            keloObjectDelete(channel);
        }
        closeOutputFiles();
    }

    // The channels copied, as a selection is copied into a writer (the
    // caller deletes them).
    static std::vector<KeloHandle> copiesOf(const std::vector<KeloHandle>& channels) {
        std::vector<KeloHandle> copies;
        for (KeloHandle c : channels)
            copies.push_back(keloObjectClone(kelo_stack::root(), c));
        return copies;
    }

    // The copies saved to a file of `type` (Quf unless said) under the
    // descriptor limit, then deleted; the answer of the run.
    EngineRun save(const std::vector<KeloHandle>& copies, const std::string& output,
                   const char* type = "Quf") {
        KeloHandle writer = analysis("WriteFile", {}, output);
        for (std::size_t i = 0; i < copies.size(); ++i)
            EXPECT_EQ(keloObjectSetObject(writer, "Channels", nullptr, int32_t(i), copies[i]), 1);
        set(writer, "OutputType", type);
        EngineRun result;
        {
            descriptors::Limit limit(24);
            result = run(writer);
        }
        for (KeloHandle c : copies)
            keloObjectDelete(c);
        return result;
    }

    // The saved file holds channels ch1..chN with every value, in order.
    void expectWhole(const std::string& output, int32_t n) {
        const std::vector<KeloHandle> back = addFile(output);
        ASSERT_EQ(int32_t(back.size()), n);
        std::vector<double> wanted(kPoints);
        int32_t wrong = 0;
        for (int32_t c = 1; c <= n; ++c) {
            for (int32_t k = 0; k < kPoints; ++k)
                wanted[std::size_t(k)] = valueOf(c, k);
            const KeloHandle channel = back[std::size_t(c - 1)];
            if (text(channel, "ChanName") != "ch" + std::to_string(c) || values(channel) != wanted)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "channels of " << n << " read back with another name or values";
    }
};

TEST_F(WideSave, CopiesOfEveryChannelOfAWideFileAreSavedThroughOneOpenOfIt) {
    for (int32_t n : {128, 2000}) {
        SCOPED_TRACE(std::to_string(n) + " channels");
        const std::string source = path("wide" + std::to_string(n) + ".quf");
        writeChannels(1, n, source, false);
        const std::string output = path("saved" + std::to_string(n) + ".quf");
        const EngineRun saved = save(copiesOf(addFile(source)), output);
        EXPECT_EQ(saved.result, 1) << saved.messages;
        EXPECT_EQ(saved.messages, "");
        expectWhole(output, n);
    }
}

// A text file's translator holds few files open at once, so the channels of
// one wide text file must share their open of it too.
TEST_F(WideSave, ChannelsOfAWideTextFileAreSavedThroughOneOpenOfIt) {
    constexpr int32_t kChannels = 150;
    const std::string wide = path("wide.quf");
    writeChannels(1, kChannels, wide, false);
    const std::string text = path("wide.txt");
    const EngineRun asText = save(copiesOf(addFile(wide)), text, "DatASCII");
    ASSERT_EQ(asText.result, 1) << asText.messages;
    for (const char* type : {"Quf", "DatASCII"}) {
        SCOPED_TRACE(type);
        const std::string output = path(std::string("again.") + type);
        const EngineRun saved = save(copiesOf(addFile(text)), output, type);
        EXPECT_EQ(saved.result, 1) << saved.messages;
        EXPECT_EQ(saved.messages, "");
        expectWhole(output, kChannels);
    }
}

TEST_F(WideSave, ChannelsOfManyFilesAreSavedHoldingFewOfThemOpen) {
    constexpr int32_t kFiles = 40;
    writeChannels(1, kFiles, "", true);
    // Copies of channels whose lists are gone, as a workspace or a plot
    // keeps them: none of their files is open when the save begins.
    std::vector<KeloHandle> copies;
    for (int32_t c = 1; c <= kFiles; ++c) {
        KeloHandle list = 0;
        const auto listed =
            kelo_stack::addFile(path("one" + std::to_string(c) + ".quf"), list, kelo_stack::expect);
        ASSERT_EQ(listed.size(), 1u);
        copies.push_back(keloObjectClone(kelo_stack::root(), listed[0]));
        keloObjectDelete(list);
    }
    const std::string output = path("gathered.quf");
    const EngineRun saved = save(copies, output);
    EXPECT_EQ(saved.result, 1) << saved.messages;
    expectWhole(output, kFiles);
}

} // namespace
} // namespace output_files
