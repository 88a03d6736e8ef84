// What the conformance suite expects of each translator where the interface
// lets translators differ: the size of their table of open files, the
// failure value each export answers for a bad handle, the capabilities
// record, and whether the translator writes files.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace conformance {

struct Profile {
    std::string name;
    // Handles are slots 0..tableSize-1 of a table; 0 when handles are not
    // table slots (then bad handles are not tried).
    int32_t tableSize = 0;
    // Failure value for a bad handle, by export; exports not listed answer 0.
    std::map<std::string, int32_t> badHandleValues;
    std::array<int32_t, 10> capabilities{};
    // The suite can make its own sample file: CreateDataFile, AddLogicalChannel,
    // PutChannelName, the keyword Puts and Put4ByteScaledBuffer work, and
    // the file keeps names and keywords. Tests that need a sample file are
    // skipped for translators without it.
    bool writes = false;
    // Extension of the files the translator reads and writes.
    std::string extension;
};

std::optional<Profile> findProfile(const std::string& name);

} // namespace conformance
