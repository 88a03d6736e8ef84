// The main window's command keys and the rules that enable its menu entries
// from the active child window and the channel selection. Kept apart from
// the widgets so that tests drive them directly.
#pragma once

#include <string>
#include <vector>

#include "objects/channels_collection.h"

namespace shell {

enum class CommandKind { Plot, Analysis, Other };

// Every key DispatchToolCommand knows, in the order of its table.
const std::vector<std::string>& CommandKeys();
CommandKind KindOfCommand(const std::string& key);
// The analysis type a key opens ("Material" opens the materials list).
std::string AnalysisTypeOfCommand(const std::string& key);

// "None" as soon as one selected channel is not sequential, is a burst
// channel or has other than two dimensions; otherwise "ScaleOffset".
std::string AppendState(objects::ChannelsCollection& selected);

// What the 100 ms tick needs to know of the active child window.
struct ActiveWindowInfo {
    std::string formName;           // "frmPlot", "frmChanList", ... ; "" when none
    std::string editState = "None"; // a plot's EditAllowed answer
    bool cellsSelected = false;     // tables and text windows
    std::string key = "";           // the window's object key; "" reads its "key" property
};

struct MenuEnabling {
    bool print = false, exportPlot = false, copy = false, selectAll = false;
    bool deleteData = false, interpolate = false, poke = false, scaleOffset = false;
    bool appendData = false;
    bool saveAs = false, copyAs = false, singlePlot = false, overPlot = false, multiPlot = false;
    bool metadata = false, tabular = false, crossPlot = false, xyxyOver = false, xyxyMulti = false;
};

// The edit entries for an edit state "All", "ScaleOffset" or "None".
void SetChannelEditOps(MenuEnabling& m, const std::string& state);
// The entries that need one or more selected channels.
void SetSelectedChannelOps(MenuEnabling& m, int selectedCount);
// The whole rule of one tick.
MenuEnabling ComputeMenuEnabling(const ActiveWindowInfo& active, int selectedCount,
                                 const std::string& appendState);

} // namespace shell
