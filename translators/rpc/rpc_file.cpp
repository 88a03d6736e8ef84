#include "rpc_file.h"

#include "file_slots.h"
#include "ini_file.h"
#include "tzwin32.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace rpc {

using namespace framework;

namespace {

// Numbers 1..32 of the keyword table.
const std::array<const char*, 33> kKeywords = {
    "",
    "FORMAT",
    "NUM_HEADER_BLOCKS",
    "NUM_PARAMS",
    "FILE_TYPE",
    "TIME_TYPE",
    "DELTA_T",
    "PTS_PER_FRAME",
    "CHANNELS",
    "PTS_PER_GROUP",
    "BYPASS_FILTER",
    "FRAMES",
    "HALF_FRAMES",
    "REPEATS",
    "SCALE.CHAN_",
    "UPPER_LIMIT.CHAN_",
    "LOWER_LIMIT.CHAN_",
    "MAP.CHAN_",
    "PARTITIONS",
    "PART.CHAN_",
    "PART.NCHAN_",
    "DESC.CHAN_",
    "UNITS.CHAN_",
    "DATE",
    "OPERATION",
    "CONFIG",
    "PARENT_",
    "DATA_TYPE",
    "INT_FULL_SCALE",
    "NUM_GENERIC_TIME_FLAGS",
    "NUM_TIME_FLAGS",
    "ENGAT10V.CHAN_",
    "CHNAME.CHAN_",
};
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

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool acceptedFormat(const std::string& value) {
    for (const char* f : {"BINARY", "ASCII", "BINARY_IEEE_LITTLE_END"})
        if (equalsIgnoringCase(value, f))
            return true;
    return false;
}

std::string textAt(const unsigned char* p, size_t size) {
    size_t n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Counts are rounded to the nearest integer, halves to the even one. A number
// beyond any 32-bit count (or not a number) counts nothing.
int64_t count(double v) {
    if (!(std::fabs(v) <= double(INT32_MAX)))
        return 0;
    return int64_t(std::nearbyint(v));
}

std::string keywordName(int32_t number) {
    std::string name = std::string("RPC_") + kKeywords[size_t(number)];
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

} // namespace

KeyRecord parseRecord(const unsigned char* record) {
    KeyRecord r;
    r.keyword = textAt(record, 32).substr(0, 31);
    r.value = textAt(record + 32, 96).substr(0, 95);
    if (r.keyword.empty() || r.value.empty())
        return r;
    size_t digits = r.keyword.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(r.keyword[digits - 1])))
        --digits;
    std::string stem = r.keyword.substr(0, digits);
    if (digits < r.keyword.size()) {
        // More digits than any channel count are no channel of this file.
        std::string number = r.keyword.substr(digits);
        r.channel = number.size() > 5 ? -1 : std::stoi(number);
    }
    for (int32_t i = 1; i < int32_t(kKeywords.size()); ++i)
        if (equalsIgnoringCase(stem, kKeywords[size_t(i)]))
            r.number = i;
    return r;
}

std::optional<double> readNumber(std::string value) {
    size_t start = value.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    value = value.substr(start);
    if (value.back() == '.')
        value += "0";
    const char* begin = value.data();
    if (*begin == '+')
        ++begin;
    double result = 0;
    auto [end, error] = std::from_chars(begin, value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return result;
}

std::string realText(double value) {
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 7);
    std::string text(buffer, end);
    size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string exponent = text.substr(e + 2);
    if (exponent.size() > 2)
        exponent = exponent.substr(exponent.size() - 2);
    return text.substr(0, e) + "E" + text[e + 1] + exponent;
}

int32_t iflist_type::IsThisFileThisType(const std::string& name) {
    int32_t slot = FileOpenRead(name);
    if (slot < 0)
        return 0;
    unsigned char first[kRecordBytes];
    int64_t got = FileRead(slot, first, kRecordBytes);
    FileClose(slot);
    if (got != kRecordBytes)
        return 0;
    KeyRecord r = parseRecord(first);
    return r.number == kFormat && r.channel == 0 && acceptedFormat(r.value) ? 1 : 0;
}

RpcChannelRecord& iflist_type::record(int32_t n) {
    return *static_cast<RpcChannelRecord*>(FormatRecords.at(size_t(n - 1)).get());
}

int32_t iflist_type::OpenDataFile(KeloHandle caller, const std::string& name) {
    if (general_type::OpenDataFile(caller, name) == -1)
        return -1;
    OutputType = kInteger;
    unsigned char bytes[kRecordBytes];
    auto next = [&](KeyRecord& r) {
        if (FileRead(FileSlot, bytes, kRecordBytes) != kRecordBytes)
            return false;
        r = parseRecord(bytes);
        return true;
    };
    KeyRecord r;
    if (!next(r) || r.number != kFormat || !acceptedFormat(r.value)) {
        fail("Not an RPC III file (no FORMAT record first): " + name);
        return -1;
    }
    AssignKeyWordGeneral("RPC_FORMAT", r.value);
    int64_t headerBlocks = 0, params = 0;
    for (auto [number, target] : {std::pair{kHeaderBlocks, &headerBlocks}, {kNumParams, &params}}) {
        std::optional<double> v;
        if (!next(r) || r.number != number || !(v = readNumber(r.value)) ||
            (count(*v) & 0xFFFF) == 0) {
            fail(std::string("The RPC III header has no valid ") + kKeywords[size_t(number)] +
                 " record in its place: " + name);
            return -1;
        }
        *target = count(*v) & 0xFFFF;
        AssignKeyWordGeneral(keywordName(number), r.value);
    }
    float sampleRate = 1.0f;
    int64_t framePoints = 0, groupPoints = 0, frames = 0;
    double lastEngAt10V = 0;
    bool floatSamples = false;
    DataStart = headerBlocks * kBlockBytes;
    for (int64_t i = 0; i < params; ++i) {
        if (!next(r)) {
            fail("The RPC III header ends early: " + name);
            return -1;
        }
        if (r.number == 0)
            continue;
        ChannelHeader* c = nullptr;
        if (r.channel != 0) {
            if (r.channel < 1 || r.channel > NumChannels())
                continue;
            CurrentChannel = r.channel;
            CurrentChan = c = &channel(r.channel);
            AssignKeyWord(keywordName(r.number), r.value);
        } else {
            AssignKeyWordGeneral(keywordName(r.number), r.value);
        }
        std::optional<double> v = readNumber(r.value);
        switch (r.number) {
        case kFileType:
            if (!equalsIgnoringCase(r.value, "TIME_HISTORY")) {
                fail("Only RPC III time histories are read, not " + r.value + ": " + name);
                return -1;
            }
            break;
        case kDeltaT:
            if (v && *v > 0)
                sampleRate = float(1.0 / *v);
            break;
        case kPtsPerFrame:
            if (v)
                framePoints = count(*v);
            break;
        case kChannels: {
            int64_t n = v ? count(*v) : 0;
            if (n < 1 || n > kMaxChannels) {
                fail("The RPC III file gives no valid channel count: " + name);
                return -1;
            }
            if (NumChannels() == 0)
                for (int32_t k = 1; k <= int32_t(n); ++k)
                    NewChannel(k);
            break;
        }
        case kPtsPerGroup:
            if (v)
                groupPoints = count(*v);
            break;
        case kFrames:
            if (v)
                frames = count(*v);
            break;
        case kScale:
            if (c && v) {
                c->Scale = float(*v);
                c->UserMax = float(*v * kIntFullScale);
                c->UserMin = -c->UserMax;
                c->UserSet = true;
            }
            break;
        case kDesc:
            if (c) {
                c->Labels[1] = cutText(r.value, 255);
                c->ChanName = cutText(r.value, 255);
            }
            break;
        case kUnits:
            if (c)
                c->Units[1] = cutText(r.value, 40);
            break;
        case kDataType:
            floatSamples = equalsIgnoringCase(r.value, kFloatDataType);
            break;
        case kEngAt10V:
            if (c) {
                if (v)
                    lastEngAt10V = *v;
                AssignKeyWord("RPC_POLARITY_CHAN_", lastEngAt10V == 0  ? " "
                                                    : lastEngAt10V > 0 ? "positive"
                                                                       : "NEGATIVE");
            }
            break;
        default:
            break;
        }
    }
    if (NumChannels() == 0) {
        fail("The RPC III file gives no channel count: " + name);
        return -1;
    }
    if (groupPoints <= 0 || groupPoints > (1 << 24)) {
        fail("The RPC III file gives no valid group size (PTS_PER_GROUP): " + name);
        return -1;
    }
    int64_t points = std::clamp<int64_t>(frames * framePoints, 0, INT32_MAX);
    int32_t width = floatSamples ? 4 : 2;
    for (int32_t n = 1; n <= NumChannels(); ++n) {
        ChannelHeader& c = channel(n);
        c.SampleRate = sampleRate;
        c.NumPoints = int32_t(points);
        // Float samples are the values themselves.
        if (floatSamples)
            c.Scale = 1.0f;
        RpcChannelRecord& rec = record(n);
        rec.GroupPoints = int32_t(groupPoints);
        rec.ValueWidth = width;
        rec.GroupBytes = int32_t(groupPoints) * width;
        rec.Buffer.assign(size_t(rec.GroupBytes), 0);
        rec.LoadedGroup = -1;
    }
    Writing = false;
    return 1;
}

int32_t iflist_type::CreateDataFile(KeloHandle caller, const std::string& name) {
    int32_t answer = general_type::CreateDataFile(caller, name);
    ReadIniFile();
    return answer;
}

void iflist_type::ReadIniFile() {
    OutputType = kInteger;
    std::filesystem::path path =
        iniFileWithDefaults(AppDataDir.empty() ? lastAppDataDir() : AppDataDir, "RpcTranslator.INI",
                            "[Main]\r\n; NumberType = INTEGER or FLOAT\r\nNumberType=INTEGER\r\n");
    if (path.empty())
        return;
    char value[100] = {};
    GetPrivateProfileStringA("Main", "NumberType", "INTEGER", value, sizeof value, path.c_str());
    if (equalsIgnoringCase(value, "FLOAT"))
        OutputType = kFloat;
}

void iflist_type::NewChannel(int32_t n) {
    general_type::NewChannel(n);
    if (n < 1 || NumChannels() < n || !Channels[size_t(n - 1)])
        return;
    HeaderPending = Writing && HeaderPending;
    if (FormatRecords.size() < size_t(n))
        FormatRecords.resize(size_t(n));
    FormatRecords[size_t(n - 1)] = std::make_unique<RpcChannelRecord>();
    ChannelHeader& c = channel(n);
    c.DataMode = n;
    c.ChanName = "Channel #" + std::to_string(n);
    c.DataModeType = "TIMHIS";
    c.Units[0] = "secs";
    c.Units[1] = "bits";
    c.Labels[0] = "time";
    c.Labels[1] = "value";
    c.ChannelType = 1;
    c.NumDims = 2;
    c.SampleRate = 1.0f;
    c.BaseTime = 0;
    c.CurrentPoint = 0;
    c.NumPoints = 0;
    c.AbsMax = 1000;
    c.AbsMin = -1000;
    c.AbsKnown = false;
    c.UserMax = 1000;
    c.UserMin = -1000;
    c.UserSet = false;
}

int32_t iflist_type::AddLogicalChannel() {
    return general_type::AddLogicalChannel();
}

int64_t iflist_type::groupOffset(int32_t n, int32_t group) {
    int32_t channels = NumChannels();
    return DataStart + (int64_t(group) * channels + n - 1) * record(n).GroupBytes;
}

int32_t iflist_type::PositionPointInChannel(int32_t point, int32_t mode) {
    if (point < 0)
        return 0;
    if (Writing) {
        CurrentChan->CurrentPoint = point;
        return 1;
    }
    RpcChannelRecord& rec = record(CurrentChannel);
    int32_t group = point / rec.GroupPoints;
    int64_t got =
        FileReadAt(FileSlot, rec.Buffer.data(), rec.GroupBytes, groupOffset(CurrentChannel, group));
    // A group wholly past the end of the file has no values: a header that
    // counts billions of frames must not make a small file read as billions of zeros.
    if (got <= 0)
        return 0;
    // A group cut by the end of the file reads as zeros past it.
    std::fill(rec.Buffer.begin() + got, rec.Buffer.end(), 0);
    rec.LoadedGroup = group;
    CurrentChan->CurrentPoint = point;
    return 1;
}

int32_t iflist_type::GetScaledValue(double* value) {
    if (Writing)
        return 0;
    RpcChannelRecord& rec = record(CurrentChannel);
    int32_t point = CurrentChan->CurrentPoint;
    // Past the last point there is nothing to read (and no next point to count).
    if (point >= CurrentChan->NumPoints)
        return 0;
    int32_t k = point % rec.GroupPoints;
    if ((k == 0 || rec.LoadedGroup != point / rec.GroupPoints) && !PositionPointInChannel(point, 0))
        return 0;
    const unsigned char* at = rec.Buffer.data() + size_t(k) * size_t(rec.ValueWidth);
    if (rec.ValueWidth == 4) {
        float f;
        std::memcpy(&f, at, 4);
        *value = f;
    } else {
        int16_t s = int16_t(at[0] | at[1] << 8);
        *value = double(s) * double(CurrentChan->Scale);
    }
    CurrentChan->CurrentPoint = point + 1;
    return 1;
}

bool iflist_type::writeGroup(int32_t n, int32_t group) {
    RpcChannelRecord& rec = record(n);
    int64_t at = groupOffset(n, group);
    return FileSeek(FileSlot, at) == at &&
           FileWrite(FileSlot, rec.Buffer.data(), rec.GroupBytes) == rec.GroupBytes;
}

int32_t iflist_type::PutScaledValue(double value) {
    return stageValues(&value, 1);
}

int32_t iflist_type::Put4ByteScaledBuffer(const float* buffer, int32_t count) {
    return stageValues(buffer, count);
}

int32_t iflist_type::Put8ByteScaledBuffer(const double* buffer, int32_t count) {
    return stageValues(buffer, count);
}

void iflist_type::finishWriting() {
    int32_t channels = NumChannels();
    WriteHeader(stagedPoints());
    std::vector<double> values(kWriteGroupPoints);
    for (int32_t n = 1; n <= channels; ++n) {
        if (staged(n) == nullptr)
            continue;
        const framework::StagedValues& put = *staged(n);
        RpcChannelRecord& rec = record(n);
        double scale = double(channel(n).Scale);
        for (int64_t first = 0, g = 0; first < put.points(); first += kWriteGroupPoints, ++g) {
            std::fill(rec.Buffer.begin(), rec.Buffer.end(), 0);
            int64_t got = put.read(first, values.data(), kWriteGroupPoints);
            for (int64_t k = 0; k < got; ++k) {
                unsigned char* at = rec.Buffer.data() + size_t(k) * size_t(rec.ValueWidth);
                if (OutputType == kFloat) {
                    float f = float(values[size_t(k)]);
                    std::memcpy(at, &f, 4);
                } else {
                    double v = std::nearbyint(values[size_t(k)] / scale);
                    // The scale covers every value staged; NaN has no sample.
                    int16_t sample = std::isnan(v) ? 0 : int16_t(std::clamp(v, -32768.0, 32767.0));
                    at[0] = (unsigned char)(uint16_t(sample) & 0xFF);
                    at[1] = (unsigned char)(uint16_t(sample) >> 8);
                }
            }
            if (!writeGroup(n, int32_t(g))) {
                fail("Cannot write the values of " + FileName);
                return;
            }
        }
    }
}

void iflist_type::WriteKey(int32_t index, const std::string& value, int32_t channel) {
    unsigned char bytes[kRecordBytes] = {};
    std::string keyword = kKeywords[size_t(index)];
    if (channel > 0)
        keyword += std::to_string(channel).substr(0, 4);
    std::memcpy(bytes, keyword.data(), std::min<size_t>(keyword.size(), 31));
    std::memcpy(bytes + 32, value.data(), std::min<size_t>(value.size(), 95));
    FileWrite(FileSlot, bytes, kRecordBytes);
}

void iflist_type::WriteHeader(int64_t points) {
    int32_t channels = NumChannels();
    float rate = channels > 0 ? channel(1).SampleRate : 1.0f;
    int64_t frames = (points + kWriteFramePoints - 1) / kWriteFramePoints;
    std::vector<int64_t> engAt10V(size_t(channels) + 1, 0);
    for (int32_t n = 1; n <= channels; ++n) {
        ChannelHeader& c = channel(n);
        c.DataMode = n;
        RpcChannelRecord& rec = record(n);
        rec.GroupPoints = kWriteGroupPoints;
        rec.ValueWidth = OutputType == kFloat ? 4 : 2;
        rec.GroupBytes = rec.ValueWidth * kWriteGroupPoints;
        rec.Buffer.assign(size_t(rec.GroupBytes), 0);
        if (const KeywordEntry* e = c.Keywords.find("DM_EngAtP10VAO"))
            if (std::optional<double> v = readNumber(e->Value))
                engAt10V[size_t(n)] = count(*v);
        c.Scale = 1.0f;
        if (OutputType == kInteger) {
            // The range of the values written counts too: a range that is not
            // known, or too narrow, would round the values away or clip them.
            double peak = staged(n) ? staged(n)->largestMagnitude() : 0;
            if (c.AbsKnown)
                peak = std::max({peak, double(std::fabs(c.AbsMax)), double(std::fabs(c.AbsMin))});
            if (c.UserSet)
                peak = std::max({peak, double(std::fabs(c.UserMax)), double(std::fabs(c.UserMin))});
            if (peak > 0 && std::isfinite(peak))
                c.Scale = float(peak / kIntFullScale);
        }
    }
    int64_t params = 8 * int64_t(channels) + 21;
    int64_t blocks = (params + 3) / 4;
    DataStart = blocks * kBlockBytes;
    FileSeek(FileSlot, 0);
    std::vector<unsigned char> zeros(size_t(DataStart), 0);
    FileWrite(FileSlot, zeros.data(), int64_t(zeros.size()));
    FileSeek(FileSlot, 0);
    auto text = [](int64_t v) { return std::to_string(v); };
    WriteKey(kFormat, "Binary", 0);
    WriteKey(kHeaderBlocks, text(blocks), 0);
    WriteKey(kNumParams, text(params), 0);
    WriteKey(kFileType, "TIME_HISTORY", 0);
    WriteKey(kTimeType, "RESPONSE", 0);
    WriteKey(kDeltaT, realText(rate > 0 ? 1.0 / double(rate) : 1.0), 0);
    WriteKey(kPtsPerFrame, text(kWriteFramePoints), 0);
    WriteKey(kChannels, text(channels), 0);
    WriteKey(kPtsPerGroup, text(kWriteGroupPoints), 0);
    WriteKey(kBypassFilter, "0", 0);
    WriteKey(kFrames, text(frames), 0);
    WriteKey(kHalfFrames, "0", 0);
    WriteKey(kRepeats, "0", 0);
    for (int32_t n = 1; n <= channels; ++n) {
        WriteKey(kScale, realText(channel(n).Scale), n);
        WriteKey(kUpperLimit, realText(1), n);
        WriteKey(kLowerLimit, realText(-1), n);
        WriteKey(kMap, text(n), n);
        WriteKey(kEngAt10V, realText(double(engAt10V[size_t(n)])), n);
    }
    WriteKey(kPartitions, "1", 0);
    WriteKey(kPart, "1", 1);
    WriteKey(kPartN, text(channels), 1);
    for (int32_t n = 1; n <= channels; ++n) {
        WriteKey(kDesc, channel(n).Labels[1], n);
        WriteKey(kUnits, channel(n).Units[1], n);
    }
    WriteKey(kDate, "00/00/00", 0);
    WriteKey(kOperation, "Running", 0);
    WriteKey(kConfig, "aaa", 0);
    WriteKey(kParent, "test.dat", 1);
    WriteKey(kIntFullScaleKey, text(kIntFullScale), 0);
    // Without it a reader takes the samples for 16-bit integers. NUM_PARAMS
    // already counts more records than are written, so it covers this one.
    if (OutputType == kFloat)
        WriteKey(kDataType, kFloatDataType, 0);
    FileSeek(FileSlot, DataStart);
}

void iflist_type::CloseDataFile(int32_t flag) {
    if (Writing && FileSlot > 0)
        finishWriting();
    FormatRecords.clear();
    general_type::CloseDataFile(flag);
}

} // namespace rpc
