// Helpers for tests that save channels through the real kernel and add the
// file back with its AddFile: the kernel and scratch folder of the test
// program, a folder per test, the channel objects read back, their values and
// histogram cells.
#pragma once

#include "keloapi.h"
#include "kernel_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace datamode_test {

// Dimension index of a channel (1 is the value axis of a time history).
KeloHandle dimension(KeloHandle channel, int32_t index);

// A string property of a kernel object.
std::string text(KeloHandle h, const char* name, int32_t index = -1);

// The channels list that AddFile filled; deleted with its channels.
struct AddedFile {
    KeloHandle list = 0;
    std::vector<KeloHandle> channels;
    AddedFile() = default;
    AddedFile(const AddedFile&) = delete;
    AddedFile& operator=(const AddedFile&) = delete;
    ~AddedFile();
};

// Adds file to a new channels list of root, as the application does.
void addFile(KeloHandle root, const std::string& file, AddedFile& added);

// The values of a channel from its start: asks for spare values more than
// points, so that a channel longer than it should be shows.
std::vector<double> readValues(KeloHandle channel, int32_t points, int32_t spare = 8);

// The cells of a two-axis histogram channel, summed by bin.
std::map<std::pair<int32_t, int32_t>, double> readCells(KeloHandle channel);

// Starts the kernel before the first test and makes a scratch folder under
// the temporary folder, named from pattern (ending in XXXXXX); stops the
// kernel and removes the folder after the last test. The program keeps the
// kernel, its root and the folder in its own variables, which it passes here.
class KernelEnvironment : public ::testing::Environment {
  public:
    KernelEnvironment(KernelSession& kernel, KeloHandle& root, std::filesystem::path& scratch,
                      std::string pattern)
        : kernel_(kernel), root_(root), scratch_(scratch), pattern_(std::move(pattern)) {}
    void SetUp() override;
    void TearDown() override;

  private:
    KernelSession& kernel_;
    KeloHandle& root_;
    std::filesystem::path& scratch_;
    std::string pattern_;
};

// A fresh folder under the program's scratch folder for each test, with the
// kernel's messages cleared first.
class ScratchTest : public ::testing::Test {
  protected:
    ScratchTest(KernelSession& kernel, const std::filesystem::path& scratch)
        : kernel_(kernel), scratch_(scratch) {}
    void SetUp() override {
        kernel_.clearMessages();
        folder = scratch_ / ("t" + std::to_string(++counter_));
        std::filesystem::create_directories(folder);
    }
    std::string path(const char* name) const { return (folder / name).string(); }
    std::filesystem::path folder;

  private:
    KernelSession& kernel_;
    const std::filesystem::path& scratch_;
    static inline int counter_ = 0;
};

} // namespace datamode_test
