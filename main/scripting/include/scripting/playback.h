// Document playback (modPlayback): a Basic script run, a saved analysis run
// again, a saved plot opened again or a saved workspace loaded, chosen by the
// document type of the file name. An analysis or plot is played with its
// stored channels (channel mode 0), the channels of the same names in the
// run of the first selected channel (1), or the selected channels (2).
#pragma once

#include <cstdint>
#include <string>

#include "analysis/analysis.h"
#include "objects/channels_collection.h"

namespace scripting::modPlayback {

// The file's type, upper-cased: the text after the last dot of its name
// ("BAS", "ANA", "PLT", "WRK", "CHL"); "" without a dot.
std::string DocumentType(const std::string& path);

bool PlayDocument(const std::string& path, int16_t channelMode);
bool PlayPostRunDocument(const std::string& path, objects::ChannelsCollection& channels);
bool ViewDocument(const std::string& path, int16_t channelMode);
bool PlayAnalysisFile(const std::string& path, int16_t channelMode);
bool PlayPlotFile(const std::string& path, int16_t channelMode);
bool RunAnalysisAndPlot(analysis::Analysis& analysis);
bool CheckChannelsSelected();
bool UseSelectedChannels(objects::ChannelsCollection& target);
bool MapChannelsByName(objects::ChannelsCollection& target);
bool ChannelNamesMatch(const std::string& name1, const std::string& name2);

} // namespace scripting::modPlayback
