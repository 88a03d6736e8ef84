// The plot commands: channels into single, over, multi and XY plots, with
// the refusals of channel kinds that a display cannot show; the X-range
// copy every new plot takes; tables of channels; the preferred-plot command
// language that result channels carry in their keywords
// "PreferredPlot"/"PreferredPlot1"; and printing of the active window.
#pragma once

#include <memory>
#include <string>

#include "objects/channels_collection.h"

namespace plots {

class Plot;
class Table;

struct ChannelSelectionInfo {
    bool HasSequential = false, HasHistogram = false, HasMessage = false;
};
// False after its message: no channels, or a kind no display shows.
bool CheckChannelSelection(objects::ChannelsCollection& channels, ChannelSelectionInfo& info);

void CopyXLimits(objects::ChannelsCollection& target, objects::ChannelsCollection& source);

void SinglePlotSelected();
void SinglePlots(objects::ChannelsCollection& channels);
void SinglePlot(const std::shared_ptr<objects::Channel>& channel);
void PlotHistogram(const std::shared_ptr<objects::Channel>& channel);
void HistogramPlotsFromFile(const std::string& file);
bool OverPlotChannels(objects::ChannelsCollection& channels);
bool MultiPlotChannels(objects::ChannelsCollection& channels);
// kind 2 (XYPlot), 4 (XYXYOverPlot) or 5 (XYXYMultiPlot).
bool XYPlotChannels(objects::ChannelsCollection& channels, int32_t kind);
void OverPlotSelected();
void MultiPlotSelected();
void XYPlotSelected();
void XYXYOverPlotSelected();
void XYXYMultiPlotSelected();

// The command of the picks that the Display menu and the channel list's
// buttons name by key ("SinglePlot", "OverPlot", "MultiPlot", "CrossPlot",
// "XYXYOverPlot", "XYXYMultiPlot", "Preferred", "Tabular"); nullptr for
// another key.
using SelectedCommand = void (*)();
SelectedCommand SelectedPlotCommand(const std::string& key);

// Tables: sequential and message channels gather in one table; a histogram
// channel has a table of its own.
void TableSelected();
void TableChannels(objects::ChannelsCollection& channels);
// False when a histogram channel gives no table text.
bool AddTableChannel(Table& table, const std::shared_ptr<objects::Channel>& channel);

// Preferred plots.
// The command of a channel: "PreferredPlot", else "PreferredPlot1"; "" for none.
std::string PreferredCommand(objects::Channel& channel);
// The value of key= in a comma-separated argument list, case-insensitive key,
// up to the next comma, trailing blanks removed; "" when absent.
std::string KeyValue(const std::string& arguments, const std::string& key);
void PreferredPlot(const std::shared_ptr<objects::Channel>& channel);
void PreferredPlotSelected();
void PreferredPlots(objects::ChannelsCollection& channels);

// File > Print of the active child window by its form name: "frmTable" and
// "frmTextWin" print the grid of their collection's active member; other
// kinds print nothing here.
void PrintActiveWindow(const std::string& formName);

} // namespace plots
