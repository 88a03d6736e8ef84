// Fixtures of the MDAS tests: a scratch folder, and ID and data files built
// byte by byte from the layouts of the format (not through the code tested).
#pragma once

#include "mdas_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace mdastest {

class TempDir : public datamode_test::TempDir {
  public:
    TempDir() : datamode_test::TempDir("mdas-test-") {}
};

// Little-endian bytes appended to or placed in a byte string.
struct Bytes {
    std::string data;
    Bytes& i16(int v) {
        data += char(v & 0xFF);
        data += char((v >> 8) & 0xFF);
        return *this;
    }
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            data += char((uint32_t(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f32(float v) {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return i32(bits);
    }
    void put(size_t at, const Bytes& b) {
        if (data.size() < at + b.data.size())
            data.resize(at + b.data.size(), '\0');
        data.replace(at, b.data.size(), b.data);
    }
    void put(size_t at, const std::string& text) { put(at, Bytes{text}); }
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

inline int16_t word(const std::string& bytes, size_t at) {
    return int16_t(uint16_t((unsigned char)bytes[at] | (unsigned char)bytes[at + 1] << 8));
}

inline float real(const std::string& bytes, size_t at) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// An ID file of n channels: names "CHn", units "Un"; with a range, the
// engineering ranges and the "S" flag.
struct IdFile {
    int channels = 1;
    int32_t records = 5;
    float rate = 100.0f;
    bool scaled = false;
    std::vector<std::pair<float, float>> ranges; // (min, max) per channel when scaled
    std::string bytes() const {
        Bytes id;
        id.data.assign(6144, '\0');
        id.put(0, std::string(1280, ' '));
        id.put(0, std::string("DN M"));
        id.put(10, Bytes{}.i16(1));
        id.put(12, std::string("TH"));
        id.put(14, Bytes{}.i32(records));
        id.put(18, Bytes{}.f32(float(int64_t(records) - 5) / rate));
        id.put(22, Bytes{}.f32(rate));
        id.put(26, Bytes{}.i16(channels));
        if (scaled)
            id.put(31, std::string("S"));
        id.put(35, std::string("V2.1"));
        id.put(39, std::string("Field run"));
        id.put(80, std::string("TIME OF RUN [12:00 1JAN90]"));
        id.put(648, std::string("Tractor"));
        for (int c = 1; c <= channels; ++c) {
            size_t f = size_t(4 * (c - 1));
            std::string name = "CH" + std::to_string(c);
            name.resize(8, ' ');
            id.put(128 + f, name.substr(0, 4));
            id.put(256 + f, name.substr(4));
            id.put(384 + f, std::string("U") + std::to_string(c) + "  ");
            id.put(1408 + 2 * (c - 1), Bytes{}.i16(-100 * c));
            id.put(1536 + 2 * (c - 1), Bytes{}.i16(100 * c));
            if (scaled) {
                auto [min, max] = ranges[size_t(c - 1)];
                id.put(3840 + f, Bytes{}.f32(min));
                id.put(3968 + f, Bytes{}.f32(max));
            }
        }
        return id.data;
    }
};

// The four calibration arrays at the head of a TH or PV data file.
inline Bytes calibration(const std::vector<int>& zero, const std::vector<int>& cal,
                         const std::vector<float>& value) {
    Bytes b;
    for (int z : zero)
        b.i16(z);
    for (int c : cal)
        b.i16(c);
    for (float v : value)
        b.f32(v);
    for (size_t i = 0; i < zero.size(); ++i)
        b.i16(0);
    return b;
}

// All values of the current channel from point 0.
inline std::vector<double> readAll(mdas::iflist_type& file) {
    std::vector<double> values;
    if (!file.PositionPointInChannel(0, 0))
        return values;
    double v = 0;
    while (file.GetScaledValue(&v) == 1)
        values.push_back(v);
    return values;
}

} // namespace mdastest
