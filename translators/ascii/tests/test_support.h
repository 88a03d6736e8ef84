// Shared helpers of the format tests: a scratch folder per test, files written
// and read as bytes, and file objects with options of the test's choosing.
#pragma once

#include "ascii_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace ascii {

// What the tests reach inside the file object.
struct AsciiTestAccess {
    static void setHeaderStyle(iflist_type& file, int32_t style) { file.HeaderStyle = style; }
    static std::string failure(const iflist_type& file) { return file.failure_; }
};

} // namespace ascii

namespace asciitest {

class TempDir : public datamode_test::TempDir {
  public:
    TempDir() : datamode_test::TempDir("ascii-test-") {}
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Options as the default file gives them.
inline ascii::Options defaultOptions() {
    ascii::Options o;
    o.Delimiter = '\t';
    o.OverflowBins = true;
    o.ColumnIsDimension1 = true;
    return o;
}

// A file object over its own options.
struct File {
    explicit File(const ascii::Options& options = defaultOptions()) { store.set(options); }
    ascii::OptionStore store;
    std::unique_ptr<ascii::iflist_type> object = std::make_unique<ascii::iflist_type>(store);
    ascii::iflist_type* operator->() { return object.get(); }
    ascii::iflist_type& operator*() { return *object; }
};

// All values of the current channel from point 0, read in blocks.
inline std::vector<double> readAll(ascii::iflist_type& file, int32_t block = 7) {
    std::vector<double> values;
    if (!file.PositionPointInChannel(0, 0))
        return values;
    std::vector<double> chunk(static_cast<size_t>(block));
    for (int guard = 0; guard < 1000000; ++guard) {
        int32_t got = file.Get8ByteScaledBuffer(chunk.data(), block);
        if (got <= 0)
            break;
        values.insert(values.end(), chunk.begin(), chunk.begin() + got);
    }
    return values;
}

} // namespace asciitest
