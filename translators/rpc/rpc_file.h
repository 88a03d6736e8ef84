// iflist_type: the RPC III translator's file object. A header of 128-byte
// keyword records in 512-byte blocks, then the samples in groups: group g
// holds PTS_PER_GROUP samples of channel 1, then of channel 2, up to channel n.
#pragma once

#include "general_type.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rpc {

constexpr int32_t kRecordBytes = 128;
constexpr int32_t kBlockBytes = 512;
constexpr int32_t kWriteGroupPoints = 2048;
constexpr int32_t kWriteFramePoints = 1024;
// Samples of 16-bit files use +-32752 as full scale.
constexpr int32_t kIntFullScale = 32752;

enum NumberType : int32_t { kInteger = 0, kFloat = 5 };

struct RpcChannelRecord : framework::FormatRecord {
    int32_t GroupPoints = 0;
    int32_t GroupBytes = 0;
    int32_t ValueWidth = 2;
    std::vector<unsigned char> Buffer;
    int32_t LoadedGroup = -1;
};

// One keyword record as read: its number in the keyword table (0: skipped),
// its channel number (0: none) and its value.
struct KeyRecord {
    int32_t number = 0;
    int32_t channel = 0;
    std::string keyword;
    std::string value;
};
KeyRecord parseRecord(const unsigned char* record);
// A value read as a real, blanks, tabs and line ends around it allowed;
// nothing when it is not a finite number.
std::optional<double> readNumber(std::string_view value);
// The writer's real format: 2.5 gives 2.5000000E+00.
std::string realText(double value);

class iflist_type : public framework::general_type {
  public:
    static int32_t IsThisFileThisType(const std::string& name);

    int32_t OpenDataFile(KeloHandle caller, const std::string& name);
    int32_t CreateDataFile(KeloHandle caller, const std::string& name);
    void CloseDataFile(int32_t flag);
    void NewChannel(int32_t n) override;
    int32_t AddLogicalChannel();

    int32_t PositionPointInChannel(int32_t point, int32_t mode) override;
    int32_t GetScaledValue(double* value) override;
    int32_t PutScaledValue(double value) override;
    int32_t Put4ByteScaledBuffer(const float* buffer, int32_t count);
    int32_t Put8ByteScaledBuffer(const double* buffer, int32_t count);

    int32_t outputType() const { return OutputType; }

  private:
    // Reading: the header's records, then the header checked against the
    // file, then the channels' layout; each refuses the file with a reason.
    struct HeaderFacts;
    bool readHeader(HeaderFacts& facts);
    bool checkHeaderEnd(const HeaderFacts& facts);
    bool layOutChannels(const HeaderFacts& facts);
    void refuse(const std::string& why);

    void ReadIniFile();
    // The header for frames of 1024 points; sets each channel's scale.
    bool WriteHeader(int64_t points);
    bool WriteKey(int32_t index, const std::string& value, int32_t channel);
    RpcChannelRecord& record(int32_t n);
    // Writes channel n's group g from its buffer at the group's own place.
    bool writeGroup(int32_t n, int32_t group);
    int64_t groupOffset(int32_t n, int32_t group);
    // Turns the staged values into the file: header, then every group.
    void finishWriting();
    // Says when the channels put do not share the one rate and length the file holds.
    void warnOfOneRateAndLength(int64_t points) const;

    int32_t OutputType = kInteger;
};

} // namespace rpc
