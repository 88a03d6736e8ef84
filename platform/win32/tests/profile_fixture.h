// A fresh folder per test for profile files, removed afterwards.
#ifndef TZWIN32_TESTS_PROFILE_FIXTURE_H
#define TZWIN32_TESTS_PROFILE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Gives each test a temporary directory of its own: SetUp makes it before the test body runs, the
// helpers turn bare names into paths inside it, and TearDown deletes it with its contents.
class ProfileFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tzwin32-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set only once mkdtemp has succeeded. If the assertion fails, TearDown still runs, and
        // removing an empty path deletes nothing.
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps CRLF and LF as given, and the unnamed stream closes at the end of the
        // statement, so the bytes are in the file before its path is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return path(name);
    }

    static std::string read(const std::string& fileName) {
        std::ifstream in(fileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder;
};

#endif
