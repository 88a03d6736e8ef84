// What the conformance suite expects of each translator where the interface
// lets translators differ: how handles are given out, the failure value each
// export answers for a bad handle, the capabilities record, and how the suite
// gets a sample file of the translator's format.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace conformance {

struct Profile {
    std::string name;
    // Handles are slots 0..tableSize-1 of a table, the lowest free one given
    // out first; 0 when handles are counted numbers that are never reused.
    int32_t tableSize = 0;
    // Failure value for a bad handle, by export; exports not listed answer 0.
    std::map<std::string, int32_t> badHandleValues;
    std::array<int32_t, 10> capabilities{};
    // The suite makes its sample file through the translator itself:
    // CreateDataFile, AddLogicalChannel, the Puts and the values.
    bool writes = false;
    // The written file keeps channel names and keywords (a file that keeps
    // them has a channel named "ABCDEFGHIJ", channel keywords "One", "Two22",
    // "Three" and file keywords "Alpha", "Beta2", "Gamma").
    bool keepsNamesAndKeywords = false;
    // For a translator that only reads: writes a sample file of its format.
    std::function<void(const std::string& path)> makeSample;
    // The names that ask for the keyword lists, as the suite spells them: any
    // case, unless the translator compares them exactly.
    std::string fileKeywordList = "dm_allFILEkeywords";
    std::string channelKeywordList = "Dm_AllChannelKeywords";
    // A list cut short for the caller's buffer answers 0 (else 1).
    bool cutListAnswersZero = false;
    // Extension of the files the translator reads and writes.
    std::string extension;
};

std::optional<Profile> findProfile(const std::string& name);

} // namespace conformance
