/*
 * Sorts command keys into kinds and works out which menu entries are enabled. The same key lists
 * feed both the ordered list of all keys and the classification, so a key added to one of them
 * shows up in both. ComputeMenuEnabling combines the active window, the number of selected
 * channels and an append state in the form AppendState returns into one set of flags.
 */
#include "shell/main_commands.h"

#include <algorithm>

#include "vbrt/conversions.h"

namespace shell {

namespace {

const std::vector<std::string> plotKeys = {"SinglePlot",    "CrossPlot", "XYXYOverPlot",
                                           "XYXYMultiPlot", "OverPlot",  "MultiPlot",
                                           "Tabular",       "Preferred"};
const std::vector<std::string> analysisKeys = {
    "Statistics", "Calculator",  "TimeHistory", "BurstHistory",   "PeakValley",  "PVMatrix",
    "Rainflow",   "TimeAtLevel", "AutoPower",   "Filter",         "FFT",         "MultiSplitter",
    "IFFT",       "Upsample",    "Resample",    "RelativeDamage", "FRF",         "Rosette",
    "StrainLife", "StressLife",  "LoadLife",    "WeldLife",       "CrackGrowth", "Material"};
const std::vector<std::string> otherKeys = {"ChannelsList", "Playback", "PlaybackOff",
                                            "TestControl", "ShowIcons"};

bool contains(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

} // namespace

const std::vector<std::string>& CommandKeys() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> keys = plotKeys;
        // The first of the other keys, ChannelsList, goes between the plot and analysis keys and
        // the rest follow at the end, so a new key put at the front of otherKeys would take its
        // place.
        keys.insert(keys.end(), otherKeys.begin(), otherKeys.begin() + 1);
        keys.insert(keys.end(), analysisKeys.begin(), analysisKeys.end());
        keys.insert(keys.end(), otherKeys.begin() + 1, otherKeys.end());
        return keys;
    }();
    return all;
}

CommandKind KindOfCommand(const std::string& key) {
    if (contains(plotKeys, key))
        return CommandKind::Plot;
    if (contains(analysisKeys, key))
        return CommandKind::Analysis;
    // An unknown key also lands here, so Other does not prove that a key exists.
    return CommandKind::Other;
}

std::string AnalysisTypeOfCommand(const std::string& key) {
    return key == "Material" ? "MaterialsList" : key;
}

// A single channel that is not SEQUENTIAL, is a burst or has other than two dimensions rules out
// appending for the whole selection. An empty selection gives "ScaleOffset", as the loop never
// runs; the count test in ComputeMenuEnabling covers that case.
std::string AppendState(objects::ChannelsCollection& selected) {
    for (const auto& channel : selected.members()) {
        if (channel->text("ChanType") != "SEQUENTIAL" || channel->IsBurst() ||
            vb::CLng(channel->property("NumDims")) != 2)
            return "None";
    }
    return "ScaleOffset";
}

// "All" enables every edit, "None" none, and any other text, such as "ScaleOffset", scaling alone.
void SetChannelEditOps(MenuEnabling& m, const std::string& state) {
    m.deleteData = m.interpolate = m.poke = state == "All";
    m.scaleOffset = state != "None";
}

void SetSelectedChannelOps(MenuEnabling& m, int selectedCount) {
    const bool some = selectedCount > 0;
    m.saveAs = m.copyAs = m.singlePlot = m.overPlot = m.multiPlot = m.metadata = m.tabular = some;
    m.crossPlot = m.xyxyOver = m.xyxyMulti = selectedCount > 1;
}

MenuEnabling ComputeMenuEnabling(const ActiveWindowInfo& active, int selectedCount,
                                 const std::string& appendState) {
    MenuEnabling m;
    // Only a plot window replaces this with its own state; with any other form active, editing
    // stays off.
    std::string editState = "None";
    const std::string& form = active.formName;
    if (form == "frmChanList") {
        m.copy = m.selectAll = true;
    } else if (form == "frmPlot") {
        editState = active.editState;
        m.print = m.exportPlot = m.copy = true;
    } else if (form == "frmTable" || form == "frmTextWin") {
        m.print = m.selectAll = true;
        m.copy = active.cellsSelected;
    }
    SetChannelEditOps(m, editState);
    SetSelectedChannelOps(m, selectedCount);
    // Two channels with "ScaleOffset" enable appending; one channel, or "None", does not.
    m.appendData = selectedCount > 1 && appendState != "None";
    return m;
}

} // namespace shell
