/*
 * Decides which channels of a list are shown by writing FilterMatch and FilterGroup on the
 * channels themselves; no window is touched. A mode word goes to ApplyFilterMode, which keeps
 * first occurrences or compares stored texts with those of the selected channels. The dialog's
 * ticked texts go to ApplyFilter, which builds each channel's texts with filterTexts and looks
 * them up among the ticked ones. The caller rebuilds its list afterwards to make the new flags
 * visible.
 */
#include "channels/chan_filter.h"

#include <set>
#include <unordered_set>

#include "objects/channel.h"

namespace channels {

const std::vector<FilterEntry>& filterEntries() {
    static const std::vector<FilterEntry> entries = {{"Show All", "All"},
                                                     {"Show Only Files", "File"},
                                                     {"Show Only Files and Runs", "Run"},
                                                     {"Show Selected Runs", "RunNum"},
                                                     {"Show Selected Channel Name", "ChanName"},
                                                     {"Show Selected Mode Types", "DataModeType"}};
    return entries;
}

std::string ChanNameStem(const std::string& name) {
    // Without ".RN_" find gives npos and substr returns the whole name; "Load.RN_12" gives "Load".
    return name.substr(0, name.find(".RN_"));
}

namespace {

std::string filterValue(const objects::Channel& c, const std::string& mode) {
    if (mode == "RunNum")
        return c.text("RunNum");
    if (mode == "ChanName")
        return ChanNameStem(c.text("ChanName"));
    return c.text("DataModeType");
}

// "|a|b|" joined texts, as the dialog compares them.
std::string joined(const std::vector<std::string>& texts) {
    // The leading bar lets the first text be found like the others: {"a", "b"} gives "|a|b|", and
    // no texts give "|".
    std::string all = "|";
    for (const std::string& t : texts)
        all += t + "|";
    return all;
}

bool holds(const std::string& all, const std::string& text) {
    // The bars on both sides make this a whole-text match, so "Load" is not found in "|Load2|". An
    // empty text is sought as "||", which is there only when an empty item was ticked.
    return all.find("|" + text + "|") != std::string::npos;
}

} // namespace

void ApplyFilterMode(objects::ChannelsCollection& list, objects::ChannelsCollection& selected,
                     const std::string& mode) {
    auto members = list.members();
    if (mode == "All") {
        for (auto& c : members)
            c->FilterMatch = true;
    } else if (mode == "File" || mode == "Run") {
        std::set<std::string> seen;
        for (auto& c : members) {
            std::string key = c->text("FilePath");
            // The line break keeps path and run apart, so path "a1" with run "2" cannot give the
            // same key as path "a" with run "12".
            if (mode == "Run")
                key += '\n' + c->text("RunNum");
            // insert reports true only for a key not seen before, so the first channel of each
            // file (or file and run) stays and the later ones go.
            c->FilterMatch = seen.insert(key).second;
        }
    } else if (mode == "RunNum" || mode == "ChanName" || mode == "DataModeType") {
        // With nothing selected this set stays empty and no row matches. A mode word outside the
        // six leaves the flags as they were.
        std::unordered_set<std::string> values;
        for (auto& c : selected.members())
            values.insert(filterValue(*c, mode));
        for (auto& c : members)
            c->FilterMatch = values.count(filterValue(*c, mode)) > 0;
    }
}

FilterTexts filterTexts(const objects::Channel& channel) {
    FilterTexts t;
    t.run = "[" + channel.text("RunNum") + "] " + channel.text("RunDescription");
    std::string name = channel.text("ChanName");
    size_t at = name.find('@');
    // A name of no data mode (a result's, a text file's) is its own channel
    // text, so the dialog lists it by name instead of as a blank item.
    if (at == std::string::npos) {
        t.channel = ChanNameStem(name);
        return t;
    }
    t.dataMode = name.substr(0, at);
    size_t dot = name.find('.', at + 1);
    t.channel = name.substr(at + 1, dot == std::string::npos ? std::string::npos : dot - at - 1);
    return t;
}

void ApplyFilter(objects::ChannelsCollection& list, const std::vector<std::string>& runs,
                 const std::vector<std::string>& chans, const std::vector<std::string>& modes) {
    std::string allRuns = joined(runs), allChans = joined(chans), allModes = joined(modes);
    int32_t group = 0;
    std::string previousPath;
    std::string previousRun = "0";
    for (auto& c : list.members()) {
        c->FilterMatch = false;
        c->FilterGroup = 0;
        FilterTexts t = filterTexts(*c);
        // A skipped channel leaves the previous path and run alone, so matches of one run on both
        // sides of it keep one group.
        if (!holds(allRuns, t.run) || !holds(allChans, t.channel) || !holds(allModes, t.dataMode))
            continue;
        c->FilterMatch = true;
        std::string path = c->text("FilePath"), run = c->text("RunNum");
        // Only a change from the last match opens a group, so runs 1, 1, 2, 1 of one file get the
        // numbers 1, 1, 2, 3.
        if (path != previousPath || run != previousRun)
            ++group;
        c->FilterGroup = group;
        previousPath = path;
        previousRun = run;
    }
}

} // namespace channels
