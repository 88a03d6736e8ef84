// The row filter of the Channels List: the six modes of the filter box and
// the run, channel and data-mode choices of the filter dialog. Both only set
// each channel's FilterMatch and FilterGroup; the list shows what they say.
#pragma once

#include <string>
#include <vector>

#include "objects/channels_collection.h"

namespace channels {

// The filter box's entries and the mode word of each, in box order.
struct FilterEntry {
    const char* caption;
    const char* mode;
};
const std::vector<FilterEntry>& filterEntries();

// "All", "File", "Run", "RunNum", "ChanName", "DataModeType" over the list;
// the last three compare with the values of the selected channels.
void ApplyFilterMode(objects::ChannelsCollection& list, objects::ChannelsCollection& selected,
                     const std::string& mode);

// A channel name up to its first ".RN_".
std::string ChanNameStem(const std::string& name);

// The three texts the filter dialog lists for a channel.
struct FilterTexts {
    std::string run, channel, dataMode;
};
FilterTexts filterTexts(const objects::Channel& channel);

// The dialog's OK: a channel matches when its three texts are all ticked;
// consecutive matches of one file and run share a group number.
void ApplyFilter(objects::ChannelsCollection& list, const std::vector<std::string>& runs,
                 const std::vector<std::string>& chans, const std::vector<std::string>& modes);

} // namespace channels
