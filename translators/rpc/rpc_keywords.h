// The keyword table of RPC III headers and the small helpers the reader and
// the writer share. Internal to the translator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rpc {

// Numbers 1..32 of the keyword table; 0 is no keyword.
extern const std::array<const char*, 33> kKeywords;

enum Key : int32_t {
    kFormat = 1,
    kHeaderBlocks,
    kNumParams,
    kFileType,
    kTimeType,
    kDeltaT,
    kPtsPerFrame,
    kChannels,
    kPtsPerGroup,
    kBypassFilter,
    kFrames,
    kHalfFrames,
    kRepeats,
    kScale,
    kUpperLimit,
    kLowerLimit,
    kMap,
    kPartitions,
    kPart,
    kPartN,
    kDesc,
    kUnits,
    kDate,
    kOperation,
    kConfig,
    kParent,
    kDataType,
    kIntFullScaleKey,
    kEngAt10V = 31,
};

// What a file of 32-bit float samples says in its DATA_TYPE record.
constexpr const char* kFloatDataType = "FLOATING_POINT";

bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Text without the blanks, tabs and line ends other writers leave around it.
std::string_view trimmed(std::string_view text);
bool acceptedFormat(std::string_view value);
// Counts are rounded to the nearest integer, halves to the even one. A number
// beyond any 32-bit count (or not a number) counts nothing.
int64_t count(double v);
// The keyword name a record is stored under: "RPC_" and the table keyword
// with every "." made "_".
std::string keywordName(int32_t number);

} // namespace rpc
