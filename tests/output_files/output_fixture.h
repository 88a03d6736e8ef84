// Analyses written straight into every format that writes files, as the
// program runs them: inputs written to a Quf file and listed with AddFile, an
// analysis object whose engine runs through keloObjectRunEngine, and its output
// file listed again through the translator the extension names.
#pragma once

#include <gtest/gtest.h>

#include <keloapi.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace output_files {

struct Input {
    std::string name;
    std::vector<float> values;
    double sampleRate = 100;
};

struct EngineRun {
    int result;
    std::string messages;
};

class OutputFiles : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // The channels written to a new Quf file and listed again.
    std::vector<KeloHandle> inputs(const std::vector<Input>& channels);
    // The channels of a file as AddFile lists them (borrowed from a list kept to the end).
    std::vector<KeloHandle> addFile(const std::string& file);
    // A new analysis "KELO::Analysis::<type>" (deleted at the end).
    KeloHandle analysis(const std::string& type, const std::vector<KeloHandle>& channels,
                        const std::string& output);
    // Runs the engine with its messages caught.
    static EngineRun run(KeloHandle analysis);
    // Lets the kernel finish every file it writes.
    static void closeOutputFiles();

    static std::vector<double> values(KeloHandle channel);
    static std::string text(KeloHandle object, const char* name, int32_t index = -1);
    static int32_t number(KeloHandle object, const char* name, int32_t index = -1);
    static double real(KeloHandle object, const char* name, int32_t index = -1);
    static KeloHandle dimension(KeloHandle channel, int32_t d);
    static void set(KeloHandle object, const char* name, double value, int32_t index = -1);
    static void set(KeloHandle object, const char* name, const char* value, int32_t index = -1);
    static void set(KeloHandle object, const char* name, int32_t value, int32_t index = -1);

    std::filesystem::path folder_;

  private:
    std::vector<KeloHandle> owned_;
    int files_ = 0;
};

// The bytes of a file.
std::vector<uint8_t> fileBytes(const std::string& path);
uint32_t u32(const std::vector<uint8_t>& b, std::size_t at);
uint16_t u16(const std::vector<uint8_t>& b, std::size_t at);

} // namespace output_files
