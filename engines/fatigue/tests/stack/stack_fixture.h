// The fatigue analyses through the whole stack, as the program runs them: an
// analysis object of the kernel, input channels read from a Quf file through
// VeskTranslator, and the engine export called by "keloObjectRunEngine".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "keloapi.h"

namespace fatigue_stack {

class Stack : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Writes one time history (a "TIMHIS" channel) as the first channel of a new file.
    void writeHistory(const std::string& file, const std::vector<float>& values,
                      const std::string& units = "ue", double sampleRate = 100);
    // The channels of a file as a KELO::ChannelsList reads them (borrowed).
    std::vector<KeloHandle> addFile(const std::string& file);
    // A new analysis "KELO::Analysis::<type>", deleted at the end of the test.
    KeloHandle analysis(const std::string& type);
    void useInput(KeloHandle analysis, KeloHandle channel);
    // Runs the engine; the answer of the engine (1 or 0).
    int32_t run(KeloHandle analysis);

    void set(KeloHandle h, const char* name, double value);
    void set(KeloHandle h, const char* name, const std::string& value);
    void setBool(KeloHandle h, const char* name, bool value);
    // The strain-life constants of the tests' steel (E, KP, NP, SFP, B, EFP, C)
    // on an analysis or a material object.
    void setSteel(KeloHandle h);
    std::string text(KeloHandle h, const char* name, int32_t index = -1);
    double real(KeloHandle h, const char* name, int32_t index = -1);
    int32_t number(KeloHandle h, const char* name, int32_t index = -1);
    std::string keyword(KeloHandle channel, const char* key);
    // The x-y points of a curve channel (two data columns).
    std::vector<std::pair<float, float>> points(KeloHandle channel);

    KeloHandle root = 0;
    std::filesystem::path folder;

  private:
    std::vector<KeloHandle> owned_;
};

} // namespace fatigue_stack
