// The keywords an Ovix file answers, and its test date as numbers.
#pragma once

#include "channel.h"

#include <cstdint>
#include <string>

namespace ovix {

// File keywords: "RUNDATETIME" and the list "DM_ALLFILEKEYWORDS" (any case).
bool fileKeyword(const OvixFile& file, const std::string& key, std::string& value);
// Channel keywords of channel (any case); false for an unknown key.
bool channelKeyword(const OvixFile& file, const Channel& channel, const std::string& key,
                    std::string& value);
// Year, month, day, hour, minute, second of "MM/DD/YY HH:MM:SS AM"; a field
// that is not a number in its range is 0.
void testDateTime(const std::string& text, int32_t fields[6]);

} // namespace ovix
