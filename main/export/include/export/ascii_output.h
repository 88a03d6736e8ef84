// modASCII: channels written into one verbose ASCII data file through the
// "DatASCII" translator, grouped into data modes (channels that share one
// time base), each sequential data mode optionally led by a time-stamp
// channel that gives every scan its absolute UTC time.
//
// The caller's channels are never changed: the module writes from copies.
// The file is written beside its place and renamed there only when it is
// whole, so a cancel or a failure leaves an older file as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/channels_collection.h"

namespace shell::modASCII {

// The parts of a unit's channel name prefix "@" name "." "RN_" run.
struct ChannelNameParts {
    std::string Name;
    std::string Prefix;
    int32_t RunNumber = 1;
};
ChannelNameParts ParseChannelName(const std::string& name);

// A run start: whole seconds since 1970-01-01 UTC (64-bit, so starts before
// 1901 and after 2038 fit) and the fraction of a second.
struct StartTime {
    int64_t seconds = 0;
    double fraction = 0;
};
// The run start with no record of one: 1899-12-30 00:00:00.
StartTime ZeroStartTime();
// An ISO 8601 date-time (each separator optional, an optional fraction, an
// offset "+hh:mm" or "-hh:mm", "Z" or " UTC"); nullopt when it is no date.
std::optional<StartTime> ParseTimeText(std::string_view text);
// Each pair (seconds, offset) of count pairs becomes (whole seconds since
// 1970, fraction) of start + offset.
void SplitSeconds(int64_t startSeconds, double startFraction, double* pairs, int32_t count);

// One data mode of the working list: indexes count from 1.
struct DataModeInfo {
    int32_t ChannelCount = 0;
    int32_t OutputCount = 0;
    int32_t TimeChannel = 0;
    int32_t TimeStampOutput = 0;
    std::string TimeStampName;
    std::vector<int32_t> Members;
    std::vector<int32_t> Outputs;
    std::string DataModeType, ChanType;
    double SampleRate = 0, SampleInterval = 0;
    int32_t Points = 0;
    bool IsBurst = false;
    StartTime Start;
};

// The data modes of a list of channels, as the writer groups them.
std::vector<DataModeInfo> GroupIntoDataModes(objects::ChannelsCollection& list);

// Writes the channels of cl to outname; true only when every header and
// every value was written (false after a failure the kernel reported, or a
// cancel at the progress display).
bool SaveChannelsToASCII(objects::ChannelsCollection& cl, const std::string& outname, bool addtime);

} // namespace shell::modASCII
