// Constants of the container layout (FORMAT.md), shared by reader and writer.
#pragma once

#include <cstdint>

namespace quv::format {

constexpr char kMagic[4] = {'K', 'Q', 'U', 'V'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 8;
constexpr size_t kRecordHeaderSize = 8;
// stream id, rows, columns, first, last
constexpr size_t kBlockHeaderSize = 4 + 4 + 4 + 8 + 8;
constexpr uint32_t kNoTest = 0xFFFFFFFFu;
// Rows of one data block at most: a block is decoded whole into memory.
constexpr uint32_t kMaxBlockRows = 1u << 24;

constexpr uint32_t type(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 |
           uint32_t(uint8_t(name[2])) << 16 | uint32_t(uint8_t(name[3])) << 24;
}
constexpr uint32_t kFileTags = type("FTAG");
constexpr uint32_t kTest = type("TEST");
constexpr uint32_t kChannel = type("CHAN");
constexpr uint32_t kGroup = type("GRUP");
constexpr uint32_t kBlock = type("DBLK");
constexpr uint32_t kHistogram = type("HIST");
constexpr uint32_t kEnd = type("END ");

enum Encoding : uint8_t {
    kLinear = 0,
    kFloat64 = 1,
    kFloat32 = 2,
    kInt16 = 3,
    kInt32 = 4,
    kBytes = 5,
};

constexpr uint8_t kTagValue = 0;
constexpr uint8_t kTagGroup = 1;

} // namespace quv::format
