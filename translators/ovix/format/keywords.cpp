/*
 * Answers keyword queries about an Ovix file and its channels as text, and splits a date text into
 * six numbers. Channel keys are tried against the fixed names first, then against the
 * per-dimension families, whose last character is the dimension digit. The text goes into value
 * and the result says whether the key could be answered, so an empty value with true is still an
 * answer. keyedDimensions shapes just the list of keys; a dimension left out of it is still
 * answered if the channel has one there.
 */
#include "keywords.h"

#include "numbers.h"

#include <strings.h>

namespace ovix {

namespace {

bool same(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

// The width only adds leading blanks, which are cut off again, so the result depends on the
// decimals alone.
std::string trimmedFixed(double x, int width, int decimals) {
    std::string text = fixed(x, width, decimals);
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first);
}

// The per-dimension keys of the channel's family, in list order.
std::vector<int> keyedDimensions(const Channel& channel) {
    switch (channel.kind()) {
    case Kind::TimeAtLevel: {
        std::vector<int> dims;
        for (size_t i = 1; i <= channel.group().axes.size(); ++i)
            dims.push_back(int(i));
        return dims;
    }
    case Kind::Rainflow:
    case Kind::Matrix:
        return {1};
    default:
        return {2};
    }
}

const char* const kChannelKeys[] = {
    "HDWParams",   "CALParams",          "DGParams", "Trig",   "Elapsed_Time_Fmt", "DM_ElapsedTime",
    "DM_HistType", "DM_AcquisitionRate", "RTCStart", "RTCEnd", "DM_Operator",      "DM_TestTitle"};

} // namespace

// An unknown key leaves value untouched, whereas channelKeyword clears it first.
bool fileKeyword(const OvixFile& file, const std::string& key, std::string& value) {
    if (same(key, "RUNDATETIME")) {
        value = file.header().dateTime;
        return true;
    }
    if (same(key, "DM_ALLFILEKEYWORDS")) {
        value = "KEY1=RUNDATETIME";
        return true;
    }
    return false;
}

bool channelKeyword(const OvixFile& file, const Channel& channel, const std::string& key,
                    std::string& value) {
    value.clear();
    if (same(key, "DM_AllChannelKeywords")) {
        // n runs on through both loops: a rainflow channel gets KEY1 to KEY3 for dimension 1, then
        // HDWParams as KEY4. The dimension entries end in a comma and a blank, so the first fixed
        // key must not add another separator.
        int n = 0;
        for (int d : keyedDimensions(channel))
            for (const char* family : {"Ovix_Chan", "Ovix_CDESC", "Ovix_CTYPE"})
                value +=
                    "KEY" + std::to_string(++n) + "=" + family + ".Dim" + std::to_string(d) + ", ";
        bool first = true;
        for (const char* k : kChannelKeys) {
            value += std::string(first ? "" : ", ") + "KEY" + std::to_string(++n) + "=" + k;
            first = false;
        }
        return true;
    }
    const RunLimits* limits = file.limits(channel.run());
    if (same(key, "HDWParams"))
        value = channel.hardwareText();
    else if (same(key, "CALParams"))
        value = channel.calibrationText();
    else if (same(key, "DGParams"))
        value = channel.groupParameterText();
    else if (same(key, "Trig"))
        value = channel.group().triggerText;
    else if (same(key, "Elapsed_Time_Fmt"))
        value = "N/A";
    else if (same(key, "DM_ElapsedTime")) {
        // Without limits for the run, or with a rate of 0, the answer is "0.0000" and nothing is
        // divided. 2500 scans at a rate of 1000 give "2.5000".
        double rate = file.sampleRateReal(1);
        value = trimmedFixed(limits && rate > 0 ? double(limits->scans) / rate : 0.0, 14, 4);
    } else if (same(key, "DM_HistType"))
        value = channel.histogramTypeKeyword();
    else if (same(key, "DM_AcquisitionRate"))
        value = trimmedFixed(file.sampleRateReal(channel.group().rateDivisor), 10, 4);
    else if (same(key, "RTCStart"))
        value = limits ? limits->rtcStart : "None";
    else if (same(key, "RTCEnd"))
        value = limits ? limits->rtcEnd : "None";
    else if (same(key, "DM_Operator"))
        value = file.header().operatorName;
    else if (same(key, "DM_TestTitle"))
        value = file.header().title;
    else {
        for (const char* family : {"Ovix_Chan.Dim", "Ovix_CDESC.Dim", "Ovix_CTYPE.Dim"}) {
            size_t length = std::char_traits<char>::length(family);
            // Exactly one character may follow the family name, so "Dim10" matches no family. A
            // character that is not a digit falls outside 1 to 7 below.
            if (key.size() != length + 1 || ::strncasecmp(key.c_str(), family, length) != 0)
                continue;
            int d = key[length] - '0';
            if (d < 1 || d > 7)
                return false;
            const TransducerChannel* c = channel.channelOfDimension(d);
            if (c == nullptr)
                return false;
            // All three families have 'C' at index 5; index 6 tells them apart: 'h', 'D' or 'T'.
            if (family[5] == 'C' && family[6] == 'h')
                value = std::to_string(c->number);
            else if (family[6] == 'D')
                value = c->description;
            else
                value = std::to_string(c->moduleType);
            return true;
        }
        return false;
    }
    return true;
}

void testDateTime(const std::string& text, int32_t fields[6]) {
    auto number = [&](size_t at, int low, int high) -> int {
        // The length test comes first, so a text that ends early gives -1 instead of being read
        // past its end.
        if (at + 2 > text.size() || !isdigit(uint8_t(text[at])) || !isdigit(uint8_t(text[at + 1])))
            return -1;
        int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
        return value >= low && value <= high ? value : -1;
    };
    auto orZero = [](int v) { return v < 0 ? 0 : v; };
    int year = number(6, 0, 99);
    // Two-digit years turn at 80: 79 becomes 2079 and 80 becomes 1980. An unreadable year stays 0
    // and does not become 2000.
    fields[0] = year < 0 ? 0 : year + (year < 80 ? 2000 : 1900);
    fields[1] = orZero(number(0, 1, 12));
    fields[2] = orZero(number(3, 1, 31));
    int hour = number(9, 1, 12);
    if (hour < 0) {
        fields[3] = 0;
    } else {
        // 12 must become 0 before the PM half day is added: 12 AM is hour 0, 12 PM is 12 and 3 PM
        // is 15.
        hour %= 12;
        if (text.size() > 18 && (text[18] == 'P' || text[18] == 'p'))
            hour += 12;
        fields[3] = hour;
    }
    fields[4] = orZero(number(12, 0, 59));
    fields[5] = orZero(number(15, 0, 59));
}

} // namespace ovix
