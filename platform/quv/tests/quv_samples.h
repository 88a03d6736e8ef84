// Small containers for the library's tests, made with our writer, and a
// context that checks on destruction that every object was given back.
#pragma once

#include "quv/quv.h"
#include "quv/quv_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quv_test {

// A scratch folder per test, removed afterwards.
class QuvTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return (folder / name).string(); }
    quv_handle open(const std::string& file);
    // Releases every handle kept with keep().
    void releaseAll();
    quv_handle keep(quv_handle h) {
        kept.push_back(h);
        return h;
    }

    std::filesystem::path folder;
    quv_handle context = nullptr;
    std::vector<quv_handle> kept;
};

// Channel "seq": blocks of raw points 0-9, 10-19 and 30-39 (a gap of ten),
// values = point x 0.5 + 1 after transform (raw int16 = point), rate 100 Hz.
// File tag "keyword:Operator" = "Ann", "kavro:yol_setup" in a group of two
// chunks "setup-" and "text".
std::string writeSequential(const std::string& path);

// The bytes of a file, and writing them back.
std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The n-th channel of a file (borrowed from the iterator, which is released).
quv_handle channelAt(quv_handle file, int n);

} // namespace quv_test
