// The two option dialogs of the live monitors, thin forms over
// PlotOptionsModel and TableOptionsModel. Each is made once and only hidden
// between uses; it is modeless, so the monitors and the panel stay usable
// while it is open.
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "controls/grid_control.h"
#include "monitors/live/monitor_window.h"
#include "monitorwindows/monitor_options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace monitors {

// What both dialogs share: their buttons, Apply, OK (Apply, then hide),
// Cancel and Esc (hide; what an earlier Apply wrote stays), Help, and Pick
// Channels, and their placing in twips.
class MonitorOptionsDialog : public QDialog {
  public:
    explicit MonitorOptionsDialog(QWidget* parent);

    QPushButton *Pick, *HelpButton, *OKButton, *CancelButton, *ApplyButton;
    // Cleared only while Pick Channels runs.
    bool KeepInFront = true;

  protected:
    // Apply: false when nothing was written (the user was told why).
    virtual bool apply() = 0;
    virtual void pick() = 0;
    void place(QWidget* w, int left, int top, int width, int height);
    void placeButtons(int top, int helpLeft);
};

class frmRTPlotOptions : public MonitorOptionsDialog, private controls::GridEvents {
  public:
    frmRTPlotOptions(MonitorOptionsHost& host, QWidget* parent = nullptr);
    PlotOptionsModel& model() { return model_; }

    // Edits that monitor: fills the dialog from it, titles it and shows it
    // above the other windows, centred.
    void Open(testcontrol::MonitorSettings& monitor, const std::string& caption);

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *ChansPerTab, *Seconds;
    QCheckBox *LogScale, *PointsOnly, *MaxMinCheck;
    controls::GridControl* egrid;

  private:
    void CellChoices(int32_t row, int32_t col, std::string& choices) override;
    void CellChanged(std::string& errmsg, int32_t row, int32_t col,
                     const std::string& newvalue) override;
    // Model to widgets, and the typed texts back.
    void sync();
    void collect();
    void fillGrid();
    bool apply() override;
    void pick() override;

    PlotOptionsModel model_;
};

class frmRTTableOptions : public MonitorOptionsDialog {
  public:
    frmRTTableOptions(MonitorOptionsHost& host, QWidget* parent = nullptr);
    TableOptionsModel& model() { return model_; }

    void Open(testcontrol::MonitorSettings& monitor, const std::string& caption);

    QLabel *Label8, *Label9;
    QComboBox *TableCols, *TableRows;
    // Brings the dialog back to the front every 100 ms while it shows.
    QTimer Timer1;

  private:
    void sync();
    bool apply() override;
    void pick() override;

    TableOptionsModel model_;
};

// The two dialogs, loaded once, as the live monitors open them: a dialog
// already showing refuses a second monitor.
class MonitorOptionWindows : public MonitorOptionsHooks {
  public:
    // Without a host the dialogs act on the monitors themselves: their
    // windows, their network's stream and channel picker, and the workspace
    // through the monitors' host.
    explicit MonitorOptionWindows(QWidget* mainWindow, MonitorOptionsHost* host = nullptr);
    ~MonitorOptionWindows() override;

    bool OptionsVisible() override { return plot.isVisible() || table.isVisible(); }
    void ShowOptions(RTPlot& monitor, bool tableKind, const std::string& caption) override;
    void ShowOptions(testcontrol::MonitorSettings& monitor, bool tableKind,
                     const std::string& caption);
    void HideOptions() override;

  private:
    class MonitorsHost;
    std::unique_ptr<MonitorsHost> own_;

  public:
    frmRTPlotOptions plot;
    frmRTTableOptions table;
};

// Runs a slot's work, so that no exception passes into Qt: a failure is
// shown in a message box instead. False when it failed.
bool RunGuarded(const char* what, const std::function<void()>& work);

} // namespace monitors
