// The RPC III file object: the keyword table, records and numbers as text, the
// probe, the INI file and a new channel's defaults. Reading is in
// rpc_reader.cpp, writing in rpc_writer.cpp.
#include "rpc_file.h"

#include "file_slots.h"
#include "ini_file.h"
#include "rpc_keywords.h"
#include "tzwin32.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace rpc {

using namespace framework;

// An entry's index is its Key value, so an entry moved or inserted here must move in that enum
// too. The first three also stand in file order: the reader looks for NUM_HEADER_BLOCKS, number 2,
// in record slot 1. Entries that carry a channel or partition number hold only the part before the
// digits.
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

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // toupper is undefined for negative values, which a plain char above 0x7F can be.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    // Writers that make their headers as text lines end values in CR LF.
    constexpr const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // The last search cannot fail, since a character that is not blank was found above.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool acceptedFormat(std::string_view value) {
    for (const char* f : {"BINARY", "ASCII", "BINARY_IEEE_LITTLE_END"})
        if (equalsIgnoringCase(trimmed(value), f))
            return true;
    return false;
}

int64_t count(double v) {
    // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
    if (!(std::fabs(v) <= double(INT32_MAX)))
        return 0;
    return int64_t(std::nearbyint(v));
}

// Number 14 gives "RPC_SCALE_CHAN_"; a channel number is not part of the name.
std::string keywordName(int32_t number) {
    std::string name = std::string("RPC_") + kKeywords[size_t(number)];
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

namespace {

// Stops at the first zero byte or after size bytes, so a field filled to its end without a
// terminator is not read past.
std::string textAt(const unsigned char* p, size_t size) {
    size_t n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

} // namespace

// Needs 128 readable bytes: 32 of keyword, then 96 of value, the last byte of each ignored. Only
// digits at the very end are split off: "ENGAT10V.CHAN_12" keeps its 10 and gives number 31,
// channel 12. A record with an empty value keeps number 0, so callers treat it as no record.
KeyRecord parseRecord(const unsigned char* record) {
    KeyRecord r;
    // Some writers leave blanks after the keyword.
    r.keyword = std::string(trimmed(textAt(record, 32).substr(0, 31)));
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
        // Five digits always fit std::stoi, which throws on overflow; -1 lies outside
        // 1..NumChannels(), so the reader passes over such a record.
        r.channel = number.size() > 5 ? -1 : std::stoi(number);
    }
    for (int32_t i = 1; i < int32_t(kKeywords.size()); ++i)
        if (equalsIgnoringCase(stem, kKeywords[size_t(i)]))
            r.number = i;
    return r;
}

std::optional<double> readNumber(std::string_view text) {
    // Other writers leave blanks, tabs or a line end around the number.
    std::string value(trimmed(text));
    if (value.empty())
        return std::nullopt;
    if (value.back() == '.')
        value += "0";
    const char* begin = value.data();
    // std::from_chars accepts a minus sign but no leading plus.
    if (*begin == '+')
        ++begin;
    double result = 0;
    auto [end, error] = std::from_chars(begin, value.data() + value.size(), result);
    // "NAN" and "INF" are no value a header can mean.
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(result))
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
    // Skips the "e" and the sign, which is put back below: 0.00001 goes from "1.0000000e-05" to
    // "1.0000000E-05".
    std::string exponent = text.substr(e + 2);
    if (exponent.size() > 2)
        exponent = exponent.substr(exponent.size() - 2);
    return text.substr(0, e) + "E" + text[e + 1] + exponent;
}

// Judges by the first record alone, so a file shorter than 128 bytes is refused. The channel test
// turns away a keyword such as "FORMAT1", whose stem would match.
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

// n counts from 1. The cast relies on NewChannel having put an RpcChannelRecord in that place;
// at() throws when n is out of range.
RpcChannelRecord& iflist_type::record(int32_t n) {
    return *static_cast<RpcChannelRecord*>(FormatRecords.at(size_t(n - 1)).get());
}

int32_t iflist_type::CreateDataFile(KeloHandle caller, const std::string& name) {
    int32_t answer = general_type::CreateDataFile(caller, name);
    ReadIniFile();
    return answer;
}

void iflist_type::ReadIniFile() {
    // Set first, so integer samples remain when there is no INI path or the value is anything but
    // FLOAT.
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
    // The base class makes the channel; without one there is nothing to fill in.
    if (n < 1 || NumChannels() < n || !Channels[size_t(n - 1)])
        return;
    HeaderPending = Writing && HeaderPending;
    if (FormatRecords.size() < size_t(n))
        FormatRecords.resize(size_t(n));
    // Replaces any earlier record of this channel, its buffer included.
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
    // Starting values only: when a file is read, its SCALE, DESC and UNITS records replace the
    // user limits, names and units set here.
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

// Groups interleave by channel, so all channels must share one GroupBytes. With DataStart 1024, 4
// channels and 4096 bytes a group, channel 2's group 3 is at 1024 + (3 * 4 + 1) * 4096 = 54272.
// The cast keeps the product in 64 bits for long files.
int64_t iflist_type::groupOffset(int32_t n, int32_t group) {
    int32_t channels = NumChannels();
    return DataStart + (int64_t(group) * channels + n - 1) * record(n).GroupBytes;
}

void iflist_type::CloseDataFile(int32_t flag) {
    // The file is completed first, while the channel records with their buffers and the open slot
    // still exist.
    if (Writing && FileSlot > 0)
        finishWriting();
    FormatRecords.clear();
    general_type::CloseDataFile(flag);
}

} // namespace rpc
