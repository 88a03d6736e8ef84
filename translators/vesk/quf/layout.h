// The byte layout of a Quf file: record sizes, field offsets, codes, and the
// little-endian codecs of the fixed-size parts. Everything here is pure data;
// the file model builds on it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quf {

// ---- Sizes -------------------------------------------------------------------

inline constexpr uint32_t kStandardAreaBytes = 56;
inline constexpr uint32_t kFileHeaderBytes = 184;
inline constexpr uint32_t kChannelListBytes = 296;
inline constexpr uint32_t kChannelListBodyBytes = kChannelListBytes - kStandardAreaBytes;
inline constexpr uint32_t kChannelHeaderBodyBytes = 48;
inline constexpr uint32_t kChannelHeaderFixedBytes = kStandardAreaBytes + kChannelHeaderBodyBytes;
inline constexpr uint32_t kDimensionBytes = 92;
inline constexpr uint32_t kPreDataBytes = 20;
inline constexpr uint32_t kBurstInfoBytes = 16;
inline constexpr uint32_t kRemoteBytes = 24;
inline constexpr uint32_t kFrameBytes = 60;
inline constexpr uint32_t kKeywordFixedBytes = 64;
// Stored values of a data record begin after the standard area and pre-data
// information, or after the burst info as well for in-record bursts.
inline constexpr uint32_t kDataValuesStart = kStandardAreaBytes + kPreDataBytes;
inline constexpr uint32_t kBurstValuesStart = kDataValuesStart + kBurstInfoBytes;
inline constexpr uint32_t kRemoteBurstHeaderBytes = kBurstValuesStart + kRemoteBytes;

inline constexpr uint16_t kMaxDimensions = 7;
inline constexpr int32_t kMaxStackCount = 16383;
inline constexpr uint32_t kDataBufferBytes = 2048;
// Written into the channel header; readers ignore it.
inline constexpr uint32_t kPlannedRecordLength = kDataBufferBytes + kDataValuesStart;
inline constexpr uint32_t kUndefinedOffset = 0xFFFFFFFFu;

// ---- Codes ---------------------------------------------------------------------

enum RecordType : uint16_t {
    kUndefinedRecord = 0,
    kHeaderRecord = 1,
    kChannelListRecord = 2,
    kChannelHeaderRecord = 3,
    kDataRecord = 4,
    kBinDefinitionRecord = 5,
    kAssociatedDatafileRecord = 6,
    kFileKeywordRecord = 7,
    kChannelKeywordRecord = 8,
    kRainflowStackRecord = 9,
};

// The name used in messages; types above 9 share the undefined name.
const char* recordTypeName(uint16_t type);

enum DataType : uint16_t {
    kFloat32 = 32,
    kFloat64 = 64,
    kUInt8 = 264,
    kUInt16 = 272,
    kUInt32 = 288,
    kInt8 = 776,
    kInt16 = 784,
    kInt32 = 800,
};

bool isValidDataType(uint16_t code);
bool isIntegerType(uint16_t code);
// Bytes of one stored value; 0 for an invalid code.
uint32_t bytesPerValue(uint16_t code);
// "32 bit float" and so on; "Default ?" for any other code.
const char* dataTypeName(uint16_t code);

// Channel header flags.
inline constexpr uint32_t kHeaderRangeValid = 1u << 0;
inline constexpr uint32_t kHeaderUserRangeValid = 1u << 3;
// Pre-data information flags.
inline constexpr uint32_t kRecordExtremesValid = 1u << 0;
inline constexpr uint32_t kRecordFromTo = 1u << 1;
inline constexpr uint32_t kRecordStackOverflow = 1u << 2;

inline constexpr uint32_t kEqualBins = 1;
inline constexpr uint32_t kUserBins = 2;

// Data modes (the key word of a channel's standard areas).
inline bool isBurstMode(uint32_t mode) {
    return mode == 2 || mode == 102;
}
inline bool isRemoteMode(uint32_t mode) {
    return mode >= 101 && mode <= 106;
}
inline bool isFrameMode(uint32_t mode) {
    return mode == 201 || mode == 203;
}
inline bool isRainflowMode(uint32_t mode) {
    return mode == 4 || mode == 104;
}
inline bool isPeakValleyMode(uint32_t mode) {
    return mode == 5 || mode == 105;
}
// Modes whose bin axes carry underflow and overflow bins.
inline bool isHistogramMode(uint32_t mode) {
    return mode == 4 || mode == 5 || mode == 6 || mode == 8 || mode == 104 || mode == 105 ||
           mode == 106;
}

// ---- Signatures ------------------------------------------------------------------

inline constexpr uint32_t kSignatureBytes = 32;
inline constexpr const char* kWriterSignature = "KavroVeskDataFile-v1.1";
// True when the 32 signature bytes begin with one of the accepted texts.
bool isAcceptedSignature(const uint8_t* signature);

// ---- Little-endian fields ----------------------------------------------------------

inline uint16_t getU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t getU64(const uint8_t* p) {
    return uint64_t(getU32(p)) | (uint64_t(getU32(p + 4)) << 32);
}
inline float getF32(const uint8_t* p) {
    uint32_t bits = getU32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
inline double getF64(const uint8_t* p) {
    uint64_t bits = getU64(p);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}
inline void putU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void putU64(uint8_t* p, uint64_t v) {
    putU32(p, uint32_t(v));
    putU32(p + 4, uint32_t(v >> 32));
}
inline void putF32(uint8_t* p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putU32(p, bits);
}
inline void putF64(uint8_t* p, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    putU64(p, bits);
}

// NaN and infinity: the exponent bits are all ones.
inline bool isNonFinite(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// A fixed-capacity text field: NUL-padded, with no terminator when full.
std::string getText(const uint8_t* field, size_t capacity);
// Stores the first maxChars characters of text and pads the field with NULs.
void putText(uint8_t* field, size_t capacity, std::string_view text, size_t maxChars);

// ---- Records --------------------------------------------------------------------------

// The 56 bytes that begin every record. Readers use the first four words and the
// words at 48..55; writers fill both copies with the first four words.
struct StandardArea {
    uint32_t position = 0;
    uint32_t length = 0;
    uint32_t forward = 0;
    uint32_t backward = 0;
    uint32_t logicalChannel = 0;
    uint16_t type = 0;
    uint16_t keyWord = 0;

    void encode(uint8_t* out) const;
    static StandardArea decode(const uint8_t* in);
};

struct ChannelHeaderBody {
    uint16_t numDimensions = 0;
    uint16_t dataType = 0;
    float scale = 0;
    float offset = 0;
    std::array<uint16_t, 6> dateTime{};
    float maximum = 0;
    float minimum = 0;
    uint32_t flags = 0;
    float userMaximum = 0;
    float userMinimum = 0;
    uint32_t plannedRecordLength = 0;

    void encode(uint8_t* out) const;
    static ChannelHeaderBody decode(const uint8_t* in);
};

struct Dimension {
    uint32_t count = 0;
    float base = 0;
    float interval = 0;
    std::string label;
    std::string units;
    uint32_t binType = 0;
    uint32_t binRecord = 0;
    uint32_t binRecordCopy1 = 0;
    uint32_t binRecordCopy2 = 0;

    void encode(uint8_t* out) const;
    static Dimension decode(const uint8_t* in);
};

struct PreData {
    uint32_t firstPoint = 0;
    uint32_t count = 0;
    float maximum = 0;
    float minimum = 0;
    uint32_t flags = 0;

    void encode(uint8_t* out) const;
    static PreData decode(const uint8_t* in);
};

struct BurstInfo {
    uint32_t pretrigger = 0;
    uint32_t circularStart = 0;
    uint32_t unused = 0;
    uint32_t startIndex = 0;

    void encode(uint8_t* out) const;
    static BurstInfo decode(const uint8_t* in);
};

// Where the values of a record lie in the PCM area of the file.
struct RemoteDescriptor {
    std::array<uint32_t, 6> words{};
    uint32_t offset() const { return words[0]; }
    static RemoteDescriptor decode(const uint8_t* in);
};

// How a frame-multiplexed channel's bytes are interleaved with the others.
struct FrameDescriptor {
    std::array<uint32_t, 15> words{};
    uint32_t chunkLength() const { return words[0]; }
    uint32_t chunkOffset() const { return words[3]; }
    uint32_t frameLength() const { return words[6]; }
    static FrameDescriptor decode(const uint8_t* in);
};

// ---- File header image (184 bytes) ----------------------------------------------------

inline constexpr uint32_t kHeaderSignatureAt = 56;
inline constexpr uint32_t kHeaderFirstChannelAt = 88;
inline constexpr uint32_t kHeaderFirstFileKeywordAt = 100;
inline constexpr uint32_t kHeaderLinkWordsAt = 88;
inline constexpr uint32_t kHeaderLinkCopy1At = 120;
inline constexpr uint32_t kHeaderLinkCopy2At = 152;

using FileHeaderImage = std::array<uint8_t, kFileHeaderBytes>;

// A new file's header: no channels, no keywords, the writer's signature.
FileHeaderImage newFileHeader();
// Copies the standard area words and the eight link words into their copies.
void fillHeaderCopies(FileHeaderImage& header);

// ---- Channel list body (the 240 bytes after the standard area) -----------------------

// Offsets within the body (record offset - 56).
inline constexpr uint32_t kListNameAt = 0;
inline constexpr uint32_t kListNameBytes = 32;
inline constexpr uint32_t kListRunAt = 32;
inline constexpr uint32_t kListDataModeNumberAt = 34;
inline constexpr uint32_t kListDataModeTypeAt = 36;
inline constexpr uint32_t kListDataModeTypeBytes = 12;
inline constexpr uint32_t kListHeaderAt = 48;
inline constexpr uint32_t kListFirstDataAt = 52;
inline constexpr uint32_t kListFirstKeywordAt = 56;
inline constexpr uint32_t kListLastDataAt = 60;
inline constexpr uint32_t kListStackAt = 68;
inline constexpr uint32_t kListLinkCopy1At = 112;
inline constexpr uint32_t kListLinkCopy2At = 176;

using ChannelListBody = std::array<uint8_t, kChannelListBodyBytes>;

// A new channel: name "N/A", run 0, data-mode number 0, type "N/A", no records.
ChannelListBody newChannelListBody();
// Copies the four words at 48..63 of the body into their two copies.
void fillChannelListCopies(ChannelListBody& body);

} // namespace quf
