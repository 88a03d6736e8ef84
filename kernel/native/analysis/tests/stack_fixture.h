// Full-stack runs of the kernel's own analyses: input channels written to Quf
// files through keloapi and listed as the program lists them, analysis objects
// made and run by their class names, results read back through keloapi.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelo_stack_gtest.h"

namespace kelo_analysis_test {

using kelo_stack::expect;

// A channel to be written as test input. The units come last with a default, so tests that do not
// care about them can leave them out.
struct Input {
    std::string name;
    double sampleRate;
    std::vector<float> values;
    std::string units = "MPa";
};

// Gives each test its own folder and keeps the handles it must delete. The usual order is
// inputs(), analysis(), setting properties, run(), then listed() on the output and readAll() on
// its channels. Channel handles stay in use until TearDown, so tests do not delete them.
class StackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("kelo-analysis-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // Newest first, so an analysis goes before the list that holds its input channels.
        for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
            keloObjectDelete(*it);
        // Files are closed before their folder is removed.
        EXPECT_EQ(keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles"), 1);
        std::filesystem::remove_all(folder_);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // The channels written to a new file and listed from it.
    std::vector<KeloHandle> inputs(const std::vector<Input>& channels) {
        // The counter gives each call a new file, input1.quf, then input2.quf, so a test can hold
        // several sets of channels.
        const std::string file = path("input" + std::to_string(++files_) + ".quf");
        // The first channel starts the file and later ones are appended; writing them with WRITE
        // too would not keep the channels together in one file.
        const char* mode = "WRITE";
        for (const Input& c : channels) {
            KeloHandle channel = kelo_stack::newHistory(c.name, c.sampleRate, expect);
            keloObjectSetCString(kelo_stack::dimension(channel, 1, expect), "AxisUnits", nullptr,
                                 -1, c.units.c_str());
            EXPECT_EQ(keloChannelWriteHeader(channel, file.c_str(), mode), 1);
            mode = "APPEND";
            // A channel without values gets a header and no data.
            if (!c.values.empty()) {
                EXPECT_TRUE(kelo_stack::writeFloats(channel, c.values, 4096));
            }
            // This handle served for writing. Callers get the handles that listing the finished
            // file returns.
            keloObjectDelete(channel);
        }
        // Must come before listing, so that the file is complete when it is read.
        EXPECT_EQ(keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles"), 1);
        return listed(file);
    }

    std::vector<KeloHandle> listed(const std::string& file) {
        KeloHandle list = 0;
        auto channels = kelo_stack::addFile(file, list, expect);
        // The list is what gets deleted at the end; the channels returned are not recorded
        // separately.
        owned_.push_back(list);
        return channels;
    }

    KeloHandle analysis(const std::string& type, const std::vector<KeloHandle>& channels,
                        const std::string& output = "") {
        // An empty output name is passed on as null, meaning no output was given.
        KeloHandle a = kelo_stack::newAnalysis("KELO::Analysis::" + type, channels,
                                               output.empty() ? nullptr : output.c_str(), expect);
        owned_.push_back(a);
        return a;
    }

    // Runs the analysis; the kernel's messages of the run in messages.
    int run(KeloHandle a, std::string* messages = nullptr) {
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the engine run alone. GoogleTest allows one such
        // capture at a time, so it has to be ended before another run starts.
        const int result = kelo_stack::runEngine(a);
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (messages)
            *messages = said;
        // Closes the result file, so a test can list it as soon as run() returns.
        keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
        return result;
    }

    std::vector<float> readAll(KeloHandle channel) {
        // Reads in blocks of 1000 values, while kept collects the whole channel.
        std::vector<float> block(1000), kept;
        kelo_stack::readFloats(channel, block, &kept);
        return kept;
    }

    std::filesystem::path folder_;
    std::vector<KeloHandle> owned_;
    int files_ = 0;
};

// An index of 0 or more picks an element of a list property, as with RecentEquations; the default
// -1 asks for the property itself.
inline std::string text(KeloHandle object, const char* name, int32_t index = -1) {
    return kelo_stack::text(object, name, index, expect);
}
inline double real(KeloHandle object, const char* name, int32_t index = -1) {
    return kelo_stack::real(object, name, index, expect);
}
inline int32_t whole(KeloHandle object, const char* name, int32_t index = -1) {
    return kelo_stack::number(object, name, index, expect);
}

// Table text as rows of cells.
inline std::vector<std::vector<std::string>> cells(const std::string& table) {
    // "a\tb\r\nc" gives the rows {a, b} and {c}. A final line break adds no empty row, and empty
    // text gives no rows.
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t end = table.find("\r\n", start);
        // Without a further line break end is npos, and substr cuts the oversized length down to
        // the rest of the text.
        const std::string line = table.substr(start, end - start);
        std::vector<std::string> row;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            row.push_back(line.substr(at, tab - at));
        // The text after the last tab is a cell even when empty, so "a\t" gives two cells and an
        // empty line gives one.
        row.push_back(line.substr(at));
        rows.push_back(row);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return rows;
}

} // namespace kelo_analysis_test
