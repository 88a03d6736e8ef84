// The models of the two option dialogs of a live monitor, without widgets:
// frmRTPlotOptions (strip charts, overlays, XY plots, the spectrum, gauges,
// annunciators) and frmRTTableOptions (the tables). Each edits one monitor
// and writes its settings between the monitor's UnloadControls and
// LoadControls, so an open monitor window rebuilds with them. Positions are
// twips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/kelo_matrix.h"
#include "testcontrol/neighbours.h"

namespace monitors {

// What the option dialogs ask of the program around them.
class MonitorOptionsHost {
  public:
    virtual ~MonitorOptionsHost() = default;
    // The network streams live data.
    virtual bool Streaming() = 0;
    // The monitor's window drops and rebuilds its displays around a change.
    virtual void UnloadControls(testcontrol::MonitorSettings& monitor) = 0;
    virtual void LoadControls(testcontrol::MonitorSettings& monitor) = 0;
    // The ordered channel picker on the monitor.
    virtual void PickChannels(testcontrol::MonitorSettings& monitor) = 0;
    // The workspace option "TableRows" or "TableCols".
    virtual int16_t WorkspaceTableSize(const std::string& name) = 0;
};

inline constexpr const char* kLiveMonitorsHelp = "TestControl_LiveMonitors.html#";

// A box's text as a whole number: its leading number, halves to even; 1 when
// that does not fit 16 bits.
int16_t WholeNumberOf(const std::string& text);

// The settings' own rules: channels per tab at least 1; a table size of 0 or
// less takes the workspace option.
void StoreChansPerTab(testcontrol::MonitorSettings& monitor, int16_t value);
void StoreTableSize(MonitorOptionsHost& host, testcontrol::MonitorSettings& monitor, bool rows,
                    int16_t value);

class PlotOptionsModel {
  public:
    explicit PlotOptionsModel(MonitorOptionsHost& host);
    ~PlotOptionsModel();

    // The monitor to edit, set by the opener.
    testcontrol::MonitorSettings* CurrentRTPlot = nullptr;

    // Fills every control and the limits grid from the monitor. Called when
    // the dialog opens and after Pick Channels; a plain re-activation keeps
    // what the user typed and has not applied yet.
    void Open();
    // Pick Channels; the grid is rebuilt for the new list, and limits typed
    // but not applied stay with channels that were picked again.
    void Pick();
    // Writes the shown settings and each channel's limits into the monitor;
    // "" when written, else why nothing was (a chart width that is not above
    // 0 s).
    std::string Apply();
    // The limit check of an edited grid cell: "" takes the value (stored in
    // the grid model), else the message that refuses it.
    std::string CellChanged(int32_t row, int32_t col, const std::string& newText);

    // The grid's text (row 0 the captions, column 0 the channel names).
    const std::string& GridText() const { return gridText_; }
    const controls::keloMatrix& Matrix() const { return *matrix_; }

    // What the dialog shows.
    bool ChansPerTabShown = false, SecondsShown = false, MaxMinShown = false, LogScaleShown = false,
         PointsOnlyShown = false, GridShown = true;
    std::string ChansPerTabLabel = "Channels Per Tab";
    int32_t ButtonTop = kButtonTop, DialogHeight = kDialogHeight;
    bool PickEnabled = true, MaxMinEnabled = true;
    // The controls' contents.
    std::string ChansPerTabText, SecondsText;
    bool MaxMinChecked = false, LogScaleChecked = false, PointsOnlyChecked = false;

    static constexpr int32_t kDialogWidth = 5640, kDialogHeight = 4560, kButtonTop = 4080;

  private:
    void showFor(const std::string& kind);
    void fillControls();
    // New channel-limit objects for the monitor's channels; `typed` gives
    // limits by channel name that override the monitor's.
    void buildLimitRows(const std::vector<std::vector<std::string>>& typed);
    void freeLimitRows();

    MonitorOptionsHost& host_;
    std::unique_ptr<controls::keloMatrix> matrix_;
    std::shared_ptr<objects::keloObject> holder_;
    std::shared_ptr<objects::keloCollection> rows_;
    std::string gridText_;
};

class TableOptionsModel {
  public:
    explicit TableOptionsModel(MonitorOptionsHost& host) : host_(host) {}

    testcontrol::MonitorSettings* CurrentRTPlot = nullptr;

    // Fills the two boxes and decides whether Pick Channels shows.
    void Open();
    void Pick();
    void Apply();

    bool PickShown = true;
    std::string TableRowsText, TableColsText;
    const std::vector<std::string> TableColsItems{"50", "100", "150"};
    const std::vector<std::string> TableRowsItems{"25", "32", "50"};

    static constexpr int32_t kDialogWidth = 5640, kDialogHeight = 1980;

  private:
    MonitorOptionsHost& host_;
};

// "Table" and "TableAll": their options are the table dialog's.
bool IsTableKind(const std::string& kind);

} // namespace monitors
