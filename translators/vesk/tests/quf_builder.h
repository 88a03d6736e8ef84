// Hand-built Quf records for tests: every record is laid out here byte by
// byte from the file layout, with its own little-endian helpers, so that the
// fixtures never share code with the reader or writer they check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qufbuild {

using Bytes = std::vector<uint8_t>;

void putU16(Bytes& b, size_t at, uint16_t v);
void putU32(Bytes& b, size_t at, uint32_t v);
void putF32(Bytes& b, size_t at, float v);
void putF64(Bytes& b, size_t at, double v);
void putText(Bytes& b, size_t at, size_t capacity, const std::string& text);
uint32_t getU32(const Bytes& b, size_t at);
float getF32(const Bytes& b, size_t at);

// The 56-byte standard area, both copies filled.
Bytes standardArea(uint32_t position, uint32_t length, uint32_t forward, uint32_t backward,
                   uint32_t logical, uint16_t type, uint16_t keyWord);

Bytes fileHeader(uint32_t firstChannel, uint32_t firstFileKeyword,
                 const std::string& signature = "KavroVeskDataFile-v1.1");

struct ChannelList {
    uint32_t position = 0, forward = 0, backward = 0, logical = 1;
    uint16_t mode = 0;
    std::string name = "N/A";
    uint16_t run = 0, dataModeNumber = 0;
    std::string dataModeType = "N/A";
    uint32_t header = 0, firstData = 0, firstKeyword = 0, lastData = 0, stack = 0;
};
Bytes channelList(const ChannelList& c);

struct Dim {
    uint32_t count = 0;
    float base = 0, interval = 1.0f;
    std::string label = "DummyLabel", units = "DummyUnits";
    uint32_t binType = 1, binRecord = 0;
};

struct ChannelHeader {
    uint32_t position = 0, logical = 1;
    uint16_t mode = 0;
    uint16_t dataType = 32;
    float scale = 1.0f, offset = 0;
    uint16_t date[6] = {0, 0, 0, 0, 0, 0};
    float maximum = 0, minimum = 0;
    uint32_t flags = 0;
    float userMaximum = 0, userMinimum = 0;
    uint32_t planned = 2124;
    std::vector<Dim> dims;
};
Bytes channelHeader(const ChannelHeader& h);

struct DataRecord {
    uint32_t position = 0, forward = 0, backward = 0, logical = 1;
    uint16_t mode = 7;
    uint32_t first = 0, count = 0;
    float maximum = 0, minimum = 0;
    uint32_t flags = 0;
    bool burst = false;
    uint32_t pretrigger = 0, circularStart = 0, startIndex = 0;
    Bytes values; // stored values, or the values' slots of a burst
    uint32_t extraLength = 0;
};
Bytes dataRecord(const DataRecord& r);

Bytes keywordRecord(uint32_t position, uint32_t forward, uint32_t backward, uint16_t type,
                    uint32_t logical, uint16_t mode, const std::string& key,
                    const std::string& value);

Bytes binRecord(uint32_t position, uint32_t logical, uint16_t mode,
                const std::vector<float>& edges);

Bytes stackRecord(uint32_t position, uint32_t logical, uint16_t mode,
                  const std::vector<float>& values, uint32_t flags = 0);

Bytes floats(const std::vector<float>& values);

// A file image assembled from records placed at their offsets.
struct Image {
    Bytes bytes;
    void place(uint32_t at, const Bytes& record);
    void write(const std::filesystem::path& path) const;
};

Bytes readFile(const std::filesystem::path& path);

} // namespace qufbuild

namespace qufbuild {

// One channel laid out the simple way: file header, channel list record at
// 184, channel header at 480, then the data records in chain order, linked.
struct SingleChannel {
    ChannelList list;
    ChannelHeader header;
    std::vector<DataRecord> records;
    // Records placed after the data records (keywords, stacks...), at the
    // offsets they name.
    std::vector<std::pair<uint32_t, Bytes>> extra;
    uint32_t firstFileKeyword = 0;
    std::string signature = "KavroVeskDataFile-v1.1";
    // Offset right after the last data record: where extra records may go.
    uint32_t end() const;
    Image build() const;
};

} // namespace qufbuild
