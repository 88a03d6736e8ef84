// The engines through the whole stack, as the program runs them: inputs written
// to a Quf file through keloapi, read back with a KELO::ChannelsList, handed to
// an analysis object whose engine runs through keloObjectRunEngine, and the
// output file read back the same way.
#pragma once

#include <gtest/gtest.h>

#include <keloapi.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace timedomain_e2e {

KeloHandle root();

struct InputChannel {
    std::string name;
    std::vector<float> values;
    double sampleRate = 10;
};

struct EngineRun {
    int result;
    std::string messages;
};

// One bin address (as many indices as the histogram has) and its value.
using BinCounts = std::map<std::vector<int32_t>, double>;

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // Writes the channels to a new Quf file and returns them as AddFile reads them.
    std::vector<KeloHandle> inputs(const std::vector<InputChannel>& channels);
    // The channels of a file, as AddFile reads them (borrowed from a list kept to the end).
    std::vector<KeloHandle> addFile(const std::string& file);

    // A new analysis object (deleted at the end) with its channels and output set.
    KeloHandle analysis(const char* type, const std::vector<KeloHandle>& channels,
                        const std::string& output);
    static EngineRun run(KeloHandle analysis);

    static std::vector<float> values(KeloHandle channel);
    static std::string text(KeloHandle object, const char* name, int32_t index = -1);
    static int32_t number(KeloHandle object, const char* name, int32_t index = -1);
    static double real(KeloHandle object, const char* name, int32_t index = -1);
    static KeloHandle dimension(KeloHandle channel, int32_t d);
    // Every stored bin of a histogram channel with numIndices indices.
    static BinCounts bins(KeloHandle channel, int32_t numIndices);
    // A linear or user-defined bin layout object (deleted at the end).
    KeloHandle linearBins(double lower, double upper, int32_t numBins);
    KeloHandle userBins(const std::vector<double>& uppers);

    std::filesystem::path folder_;

  private:
    std::vector<KeloHandle> owned_;
    int files_ = 0;
};

// Sums of normal steps: a signal whose reversals come at random places.
std::vector<float> randomWalk(std::size_t n, unsigned seed);
// Reversals at hysteresis 0 of a signal without plateaus: the first sample,
// every sample where the direction changes, and the last sample.
std::vector<double> reversalsOf(const std::vector<float>& x);

} // namespace timedomain_e2e
