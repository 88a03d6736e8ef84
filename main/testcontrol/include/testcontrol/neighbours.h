// What the test-control model asks of the rest of the program: the host
// (progress, messages, options, folders, clock), the Ovix server link, the
// live monitors with the hand-held display, and the post-run tasks. The
// modules that own them implement these interfaces; until the monitors'
// module lands, the plain version below keeps the settings the setup files
// carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testcontrol/fc_chan.h"

namespace testcontrol {

class TestControlHost {
  public:
    virtual ~TestControlHost() = default;
    virtual void BeginProgress() {}
    // The answer (cancel) is not used: reading a setup never stops half-way.
    virtual void UpdateProgress(const std::string& text, double done, double total) {}
    // The same report for work the user may cancel: false once the user
    // cancelled (and confirmed it where the display asks).
    virtual bool UpdateProgressAsk(const std::string& text, double done, double total) {
        UpdateProgress(text, done, total);
        return true;
    }
    virtual void EndProgress() {}
    // A transfer from a unit runs between these two: meanwhile the user's
    // Cancel and Ctrl+Break ask it to stop.
    virtual void BeginTransfer() {}
    virtual void EndTransfer() {}
    // Shows how a transfer stands (waiting, or the bytes so far); false once
    // the user asked it to stop. Nothing is asked: the file it would replace
    // stays whatever the answer.
    virtual bool TransferGoesOn(const std::string& text, double done, double total) {
        UpdateProgress(text, done, total);
        return true;
    }
    virtual void MessageBox(const std::string& text) {}
    // A message of something that went wrong (a unit lost), shown as such.
    virtual void WarningBox(const std::string& text) { MessageBox(text); }
    // The workspace option "MultipleSetups".
    virtual bool MultipleSetups() { return false; }
    // The main window's status box.
    virtual void ShowStatusBox(const std::string& text) {}
    // The per-user data folder (RunDescriptions.txt lives there).
    virtual std::string AppDataDir() { return ""; }
    // Milliseconds of a monotonic clock, 32 bits wide.
    virtual uint32_t TickCount();
    // The main window's "Debug Messages" switch.
    virtual bool DebugMessages() { return false; }
    // The most recent setup file of the workspace ("" when there is none).
    virtual std::string RecentSetupFile() { return ""; }
    // Initialises node `nodeIndex` with its setup through the YOL program.
    virtual bool InitialiseWithYOL(int16_t nodeIndex, const std::string& setupFile) {
        return false;
    }
    // Opens node `nodeIndex`'s setup in the YOL program for editing.
    virtual void OpenSetupInYOL(int16_t nodeIndex) {}
    // Starts the Ostrel program (found or browsed for).
    virtual void RunOstrel() {}
};

// The link to the Ovix field computers' automation server.
class OvixServerLink {
  public:
    virtual ~OvixServerLink() = default;
    virtual bool Connected() = 0;
    virtual bool ConnectServer() = 0;
    virtual void DisconnectServer() = 0;
    virtual std::string ServerCommand(const std::string& text) = 0;
    // The card-type name of an Ovix module id ("" for an unknown one).
    virtual std::string CardTypeName(int16_t moduleId) = 0;
};

// The settings of one live monitor that a setup file carries.
struct MonitorSettings {
    virtual ~MonitorSettings() = default;
    std::string PlotMode, Caption;
    bool checked = false;
    // Window geometry in twips.
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int16_t ChansPerTab = 1, TableRows = 0, TableCols = 0;
    double WidthInSeconds = 0;
    bool ShowMaxMin = false, TraceVisible = false, LogScale = false;
    // Set while the panel has the monitor's window open for live data; only
    // such monitors receive new data.
    bool LiveShown = false;
    std::shared_ptr<FCChansCollection> RTChans = std::make_shared<FCChansCollection>();
};

// The hand-held display's settings.
struct HandHeldSettings {
    // Window geometry in twips.
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    double WidthInSeconds = 30;
    bool ShowMaxMin = true;
    bool UseRunDescriptions = false, MaintainAlarmConditions = false, PanMode = false,
         AudibleAlarm = false, UploadOnTestStop = false, WarnMemBelow5Percent = false,
         WarnMemBelow10Percent = false, WarnMemBelow25Percent = false,
         WarnMemBelow50Percent = false;
    std::string PlotMode = "None";
    std::shared_ptr<FCChansCollection> RTChans = std::make_shared<FCChansCollection>();

    // 24 blank slots and the plot settings back to their start. The options
    // and the geometry are the operator's, not the setup's: they stay.
    void ClearSlots();
};

inline constexpr int kHandHeldSlots = 24;

// The hand-held display as the model and the panel call it. The live
// monitors hand these on to it (`LiveMonitors::SetHandHeld`), so the display
// can live apart from the monitors.
class HandHeldHooks {
  public:
    virtual ~HandHeldHooks() = default;
    virtual HandHeldSettings& HandHeld() = 0;
    // Empties the hand-held slots and gives it 24 fresh ones.
    virtual void ClearHandHeld() = 0;
    virtual bool HandHeldVisible() { return false; }
    // Its status line from a node, to the front, and its run-description
    // list refilled.
    virtual void HandHeldUpdateStatus(int16_t nodeIndex) {}
    virtual void HandHeldShowMe() {}
    virtual void HandHeldLoadRunDescriptions() {}
    // New live data for it, its LED buttons, and the display opened in place
    // of the panel (false: there is none to open).
    virtual void HandHeldShowNewData(int16_t nodeIndex) {}
    virtual void HandHeldSetLED(int index, bool enabled, bool lit) {}
    virtual bool ShowHandHeld() { return false; }
    // Before the settings are written to a setup: a shown window's current
    // geometry becomes the settings'.
    virtual void RecordHandHeldPosition() {}
};

// Keeps the hand-held settings only: no window.
class PlainHandHeld : public HandHeldHooks {
  public:
    PlainHandHeld() { ClearHandHeld(); }
    HandHeldSettings& HandHeld() override { return settings_; }
    void ClearHandHeld() override;

  private:
    HandHeldSettings settings_;
};

class LiveMonitors {
  public:
    virtual ~LiveMonitors() = default;
    // A new monitor of a known kind, else nullptr.
    virtual MonitorSettings* Add(const std::string& kind) = 0;
    virtual int32_t Count() = 0;
    virtual MonitorSettings& Item(int32_t index) = 0; // 1-based
    virtual void Remove(int32_t index) = 0;
    virtual void Clear() = 0;
    // Resets every monitor's data buffers and scan pointers.
    virtual void ResetAll() {}
    // One place up (-1) or down (+1); nothing at the ends.
    virtual void Move(int32_t index, int32_t direction) = 0;
    // The open monitor window drops or rebuilds its display controls.
    virtual void UnloadControls(MonitorSettings& monitor) {}
    virtual void LoadControls(MonitorSettings& monitor) {}
    // The option windows of a graphic and of a tabular monitor (modeless).
    virtual bool OptionsVisible() { return false; }
    virtual void ShowOptions(MonitorSettings& monitor, bool table, const std::string& caption) {}
    virtual void HideOptions() {}
    // A monitor's window (1-based index): opened and shown, hidden, whether
    // it is shown, raised to the front, and new live data from a node.
    virtual void ShowMonitor(int32_t index) {}
    virtual void HideMonitor(int32_t index) {}
    virtual bool MonitorVisible(int32_t index) { return false; }
    virtual void BringMonitorToFront(int32_t index) {}
    virtual void ShowNewData(int32_t index, int16_t nodeIndex) {}
    // Before the monitors are written to a setup: a visible window's current
    // geometry becomes its monitor's.
    virtual void RecordPositions() {}

    // The hand-held display, handed on to the one set (a plain one that only
    // keeps its settings until then). The display must outlive the monitors
    // or be set again.
    void SetHandHeld(HandHeldHooks* display) { handHeld_ = display ? display : &plain_; }
    HandHeldHooks& HandHeldDisplay() { return *handHeld_; }
    HandHeldSettings& HandHeld() { return handHeld_->HandHeld(); }
    void ClearHandHeld() { handHeld_->ClearHandHeld(); }
    bool HandHeldVisible() { return handHeld_->HandHeldVisible(); }
    void HandHeldUpdateStatus(int16_t nodeIndex) { handHeld_->HandHeldUpdateStatus(nodeIndex); }
    void HandHeldShowMe() { handHeld_->HandHeldShowMe(); }
    void HandHeldLoadRunDescriptions() { handHeld_->HandHeldLoadRunDescriptions(); }
    void HandHeldShowNewData(int16_t nodeIndex) { handHeld_->HandHeldShowNewData(nodeIndex); }
    void HandHeldSetLED(int index, bool enabled, bool lit) {
        handHeld_->HandHeldSetLED(index, enabled, lit);
    }
    bool ShowHandHeld() { return handHeld_->ShowHandHeld(); }

  private:
    PlainHandHeld plain_;
    HandHeldHooks* handHeld_ = &plain_;
};

// The test-control panel as the model calls it; the plain version does
// nothing, for networks without a panel (scripts' own, tests).
class PanelHooks {
  public:
    virtual ~PanelHooks() = default;
    // Every list refilled from the network, caption and state with them.
    virtual void UpdateControls() {}
    // The tab with that key ("Nodes", "InputChannels", ...) to the front.
    virtual void EnterTab(const std::string& key) {}
    // The changing cells of every node row from the nodes' status.
    virtual void RefreshNodeRows() {}
    // Shows (modeless) or hides the panel.
    virtual void SetPanelVisible(bool visible) {}
    // Opens the ticked monitors' windows for live data.
    virtual void ShowRTPlots() {}
    // Status line and enabled states from the network.
    virtual void SetTCNState() {}
};

struct PostRunTaskSettings {
    virtual ~PostRunTaskSettings() = default;
    std::string TaskMode;
    bool Checked = false;
    std::string FilePath;
    std::shared_ptr<FCChansCollection> PRChans = std::make_shared<FCChansCollection>();
    // The task's file; a task shown by its file's name follows it.
    virtual void SetFilePath(const std::string& path) { FilePath = path; }
};

class PostRunTasks {
  public:
    virtual ~PostRunTasks() = default;
    virtual PostRunTaskSettings& Add(const std::string& type) = 0;
    virtual int32_t Count() = 0;
    virtual PostRunTaskSettings& Item(int32_t index) = 0; // 1-based
    virtual void Remove(int32_t index) = 0;
    // One place up (-1) or down (+1); nothing at the ends.
    virtual void Move(int32_t index, int32_t direction) = 0;
    virtual void Clear() = 0;
    virtual void PerformPostRunTasks() {}
};

// Keeps the settings only: no windows.
class PlainLiveMonitors : public LiveMonitors {
  public:
    MonitorSettings* Add(const std::string& kind) override;
    int32_t Count() override { return int32_t(monitors_.size()); }
    MonitorSettings& Item(int32_t index) override;
    void Remove(int32_t index) override;
    void Clear() override { monitors_.clear(); }
    void Move(int32_t index, int32_t direction) override;

  private:
    std::vector<std::unique_ptr<MonitorSettings>> monitors_;
};

bool IsMonitorKind(const std::string& kind);

} // namespace testcontrol
