// Fixtures of the Tolva tests: a scratch folder and files built byte by byte
// from the layout, in the PC (little-endian) or UNIX (big-endian) order.
#pragma once

#include "tolva_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tolvatest {

class TempDir : public datamode_test::TempDir {
  public:
    TempDir() : datamode_test::TempDir("tolva-test-") {}
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file image that numbers are placed in, in one byte order.
struct Image {
    bool big = false;
    std::string data;
    void ensure(size_t size) {
        if (data.size() < size)
            data.resize(size, '\0');
    }
    void bytes(size_t at, uint32_t value, int count) {
        ensure(at + size_t(count));
        for (int i = 0; i < count; ++i) {
            int shift = 8 * (big ? count - 1 - i : i);
            data[at + size_t(i)] = char((value >> shift) & 0xFF);
        }
    }
    void f32(size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        bytes(at, bits, 4);
    }
    void i16(size_t at, int v) { bytes(at, uint32_t(uint16_t(v)), 2); }
    void text(size_t at, const std::string& t) {
        ensure(at + t.size());
        data.replace(at, t.size(), t);
    }
};

inline std::string padded(const std::string& text, size_t width) {
    std::string out = text.substr(0, std::min(text.size(), width));
    out.resize(width, ' ');
    return out;
}

// A header block: values, rate, base (or first edge), marks; texts of dimension 1.
inline Image header(bool big, float values, float rate, float base, float bins1 = 0) {
    Image h;
    h.big = big;
    h.ensure(512);
    h.f32(0, values);
    h.f32(4, rate);
    h.f32(8, base);
    h.f32(48, bins1);
    h.i16(128, 1);
    h.i16(132, 0);
    h.i16(148, -2);
    h.text(448, "micro-strain ove");
    h.text(150, "r gauge     ");
    h.text(380, padded("Strain", 24));
    h.f32(32, 250.0f);
    h.f32(36, -125.0f);
    h.i16(180, 1);
    return h;
}

// A keyword area of one group (directory block, records, zero padding),
// little-endian as the directory always is.
inline std::string keywordArea(const std::vector<std::pair<std::string, std::string>>& keys) {
    Image dir;
    dir.ensure(512);
    for (size_t k = 0; k < 48; ++k)
        dir.text(10 * k, "        ");
    std::string records;
    for (size_t k = 0; k < keys.size(); ++k) {
        dir.text(10 * k, padded(keys[k].first, 8));
        dir.i16(10 * k + 8, int(k + 1));
        records += padded(keys[k].first, 8) + padded(keys[k].second, 120);
    }
    dir.i16(504, -1);
    records.resize((keys.size() + 3) / 4 * 512, '\0');
    return dir.data + records;
}

inline float littleFloat(const std::string& bytes, size_t at) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline int16_t littleWord(const std::string& bytes, size_t at) {
    return int16_t(uint16_t((unsigned char)bytes[at] | (unsigned char)bytes[at + 1] << 8));
}

inline std::string text(brivo::iflist_type& file, const char* keyword) {
    char buffer[256] = {};
    file.GetKeyWord(keyword, buffer, sizeof buffer);
    return buffer;
}

} // namespace tolvatest
