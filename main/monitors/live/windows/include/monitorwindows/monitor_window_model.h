// The live-monitor window without widgets: its kind, tabs and busy flag, the
// building, dropping and rebuilding of its displays around the owner's
// settings, the keys and mouse buttons it answers, and the data path it
// runs. The form (frmRTPlot) is its view: it makes the display controls the
// plan names, places them and draws what the data path hands it.
#pragma once

#include <cstdint>
#include <string>

#include "monitors/live/live_data_path.h"
#include "monitors/live/monitor_window.h"
#include "monitorwindows/display_setup.h"

namespace monitors {

class RTPlot;

// What the model asks of its form.
class MonitorWindowView {
  public:
    virtual ~MonitorWindowView() = default;
    virtual bool WindowVisible() const = 0;
    // Makes the displays of the plan (tabs, plots, gauges, cells) with their
    // settings. Displays left from an earlier build are dropped first.
    virtual void BuildDisplays(const DisplaySetup& plan) = 0;
    // Drops every display the form holds (however many it made).
    virtual void DropDisplays() = 0;
    // Display instances the form holds.
    virtual int32_t DisplayCount() const = 0;
    // Clears the data of every plot (annunciators, tables and gauges keep
    // what they show).
    virtual void ClearPlots() = 0;
    // Shows tab `tab`'s container alone; `select` also selects the tab in
    // the tab strip.
    virtual void ShowTab(int16_t tab, bool select) = 0;
    // Lays the displays out for the window's size (nothing while minimised).
    virtual void Relayout() = 0;
};

class RTPlotWindowModel {
  public:
    RTPlotWindowModel(RTPlot& owner, MonitorWindowView& view, LiveDisplaySink& sink);

    RTPlot& Owner() const { return owner_; }
    // The kind, copied from the owner at every show.
    std::string Mode;
    int16_t CurrentTab = 1;
    int16_t TabCount = 0;
    // Set while displays are built and while a clicked tab is entered.
    bool Configuring = false;

    // The first show: builds the displays.
    void Load();
    // Builds the kind's displays for the owner's channels; with displays
    // still there (an unload refused while streaming) it keeps them and
    // rebuilds once the network has stopped streaming.
    void LoadControls();
    // Drops the displays; refused while the network streams.
    void UnloadControls();
    void ConfigureControls();
    // New buffers; a visible window also clears its plots and rebuilds.
    void Reset();
    void EnterTab(int16_t tab);
    // The user clicked tab `tab` of the tab strip.
    void TabClicked(int16_t tab);
    // A key the window sees before its controls (Qt key code); true when
    // the window used it.
    bool KeyDown(int key);
    // A mouse button pressed on the window or one of its displays (1 left,
    // 2 right).
    void MouseDown(int button);
    // Opens the monitor's options (or its channel picker when it has none).
    void EditOptions();
    // A node's notification; a rebuild that waited for the network to stop
    // streaming runs after the pass.
    void ShowNewData(int16_t nodenum);
    // Rebuilds the displays that waited for the network to stop streaming.
    void RebuildIfWaiting();

    bool Streaming() const;
    bool RebuildPending() const { return rebuildPending_; }
    const DisplaySetup& Setup() const { return setup_; }
    LiveDataPath& Path() { return path_; }

  private:
    RTPlot& owner_;
    MonitorWindowView& view_;
    LiveDataPath path_;
    DisplaySetup setup_;
    bool rebuildPending_ = false;
};

} // namespace monitors
