// Every committed fuzz input, run through the same calls as its fuzz target
// on the real kernel and the real translator libraries: the seeds, and the
// inputs that once crashed, hung or exhausted memory. Under the sanitizer
// build each one is also checked for memory and undefined-behaviour faults.
#include "replay_support.h"

#include <gtest/gtest.h>

namespace {

class CorpusReplay : public ::testing::TestWithParam<replay::Reader> {};

TEST_P(CorpusReplay, EveryInputRunsAndTheSeedsOpen) {
    const replay::Reader& reader = GetParam();
    std::vector<std::filesystem::path> files = replay::corpus(reader.name);
    ASSERT_FALSE(files.empty()) << "no corpus for " << reader.name;
    int opened = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        if (replay::run(reader, replay::readFile(file)))
            ++opened;
    }
    // The seeds are real files of the format: a driver that opened none would
    // test nothing past the probe.
    if (reader.seedsGetThrough) {
        EXPECT_GT(opened, 0) << reader.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, CorpusReplay, ::testing::ValuesIn(replay::readers()),
                         [](const auto& info) { return info.param.name; });

} // namespace
