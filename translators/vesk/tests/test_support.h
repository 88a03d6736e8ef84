// Shared helpers of the format-core tests: a scratch folder per test, and a
// QufFile whose messages are collected instead of reported.
#pragma once

#include "quf_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace quftest {

// Keeps the texts a file reports, in the order they arrive, so a test can search them with
// contains() or print them with all() when a check fails. Nothing clears the list, so a message
// from an early step still counts later.
class Messages {
  public:
    // The callable holds this object's address, so it must neither move nor end while a file can
    // still report.
    quf::Reporter reporter() {
        return [this](const char* text) { list.emplace_back(text); };
    }
    bool contains(const std::string& part) const {
        for (const std::string& m : list)
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string all() const {
        std::string text;
        for (const std::string& m : list)
            text += "[" + m + "]\n";
        return text;
    }
    std::vector<std::string> list;
};

// A folder of its own for each test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quf-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code error;
        // Owner rights are added back first, since a folder without them could not be emptied.
        // Errors go to the error code, so the destructor does not throw for them.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path_, error);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A test's file model with its messages.
struct Quf {
    // Declared before the file, so it exists when the reporter is made and outlives the file,
    // which may still report while it is destroyed.
    Messages messages;
    std::unique_ptr<quf::QufFile> file = std::make_unique<quf::QufFile>(messages.reporter());
    quf::QufFile* operator->() { return file.get(); }
};

// Reads the current channel from its first point. The buffer has one float per point asked for, so
// this suits only channels with a single value per point.
inline std::vector<float> readAll(quf::QufFile& file, int32_t block = 100) {
    std::vector<float> values;
    if (!file.PositionPointInChannel(0, 0))
        return values;
    std::vector<float> chunk(static_cast<size_t>(block));
    for (int guard = 0; guard < 1000000; ++guard) {
        int32_t got = file.Get4ByteScaledBuffer(chunk.data(), block);
        if (got <= 0)
            break;
        values.insert(values.end(), chunk.begin(), chunk.begin() + got);
    }
    return values;
}

} // namespace quftest
