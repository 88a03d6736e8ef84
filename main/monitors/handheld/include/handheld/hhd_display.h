// HandHeldDisplay: the hand-held display window without its widgets. It
// holds what the window shows (the twelve buttons with their states, the
// annunciators and gauges of the slots, the status fields, the options and
// run-description lists, the channel pick frame and the layout), runs the
// test commands of its buttons against the network, draws new live samples
// with their alarm colours and paces the alarm sound. The form (frmHHD)
// draws this state and passes the operator's touches back; tests drive it
// directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handheld/alarm_sound.h"
#include "handheld/hhd_layout.h"
#include "handheld/hhd_plot.h"

namespace testcontrol {
class FCChan;
class FCNodesCollection;
class WorkflowServices;
} // namespace testcontrol

namespace handheld {

// Windows colour numbers (0x00BBGGRR: red in the low byte).
inline constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00,
                          kBlue = 0xFF0000, kYellow = 0x00FFFF;

inline constexpr int kSlotCount = 24;

// One touch button as written: the form applies the back colour, the
// running look, the enabled look and, when one was written, the text colour,
// in that order (the button's own rules turn them into its colours).
struct ButtonState {
    std::string Caption, XLabel;
    bool Enabled = true, Running = false;
    uint32_t BackColor = kBlack;
    std::optional<uint32_t> FontColor;
};

// An annunciator of slots 1 to 13 in the hand-held strip layout.
struct AnnunciatorState {
    bool Visible = false;
    std::string ChanName, Units;
    int16_t FontSize = 24;
    int32_t ChanNameWidth = 0, ChanNumWidth = 0, UnitsWidth = 0;
    // No value yet: the annunciator shows "---".
    std::optional<double> Data;
    // The colour passed for the last value's alarm state; none: white digits.
    std::optional<uint32_t> Color;
    RectF Place;
};

// A gauge of slots 20 to 24.
struct GaugeState {
    bool Visible = false;
    std::string ChanName, Units;
    double FSMin = 0, FSMax = 1, Position = 0;
    int16_t TickMajorCount = 11;
    float FontSize = 10;
    std::optional<uint32_t> Color;
    RectF Place;
};

// What the trace page drives of its strip chart. Trace t (0 to 5) draws
// slot 14 + t.
class StripChartSink {
  public:
    virtual ~StripChartSink() = default;
    virtual void Clear() {}
    // Chart title, value-axis title and range (the time axis is "Seconds").
    virtual void SetUp(const std::string& title, const std::string& units, double min, double max) {
    }
    virtual void SetPanMode(int mode) {}
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
    // A new time column; its index.
    virtual int32_t AddTimeColumn(double x) { return 0; }
    virtual void SetTraceValue(int trace, int32_t column, double value) {}
    virtual void SetTraceColour(int trace, uint32_t colour) {}
};

// What the model asks of its form.
class HandHeldView {
  public:
    virtual ~HandHeldView() = default;
    virtual bool Visible() { return false; }
    // Shown and maximised (its activation follows), hidden, raised.
    virtual void ShowMaximized() {}
    virtual void HideWindow() {}
    virtual void BringToFront() {}
    virtual WindowGeometry Geometry() { return {}; }
    // The inner size in twips.
    virtual std::pair<float, float> InnerSize() { return {0, 0}; }
    // Width in twips of a text in the default font at 24 points.
    virtual int32_t TextWidth(const std::string& text) { return int32_t(text.size()) * 240; }
    virtual float ScaleByScreenHeight(float size) { return size; }
    enum Part : int {
        Buttons = 1,
        Page = 2,
        Displays = 4,
        Values = 8,
        Options = 16,
        RunList = 32,
        PickFrame = 64,
        Layout = 128
    };
    // The parts named (a sum of Part values) changed.
    virtual void Changed(int parts) {}
};

class HandHeldDisplay {
  public:
    HandHeldDisplay(testcontrol::FCNodesCollection& net, testcontrol::WorkflowServices& ui);
    ~HandHeldDisplay();
    HandHeldDisplay(const HandHeldDisplay&) = delete;
    HandHeldDisplay& operator=(const HandHeldDisplay&) = delete;

    HHDPlot* Owner = nullptr;
    HandHeldView* View = nullptr;
    StripChartSink* Strip = nullptr;
    AlarmSoundSink* Sound = nullptr;

    // The window's load, activation, resize and close by the user (mode 0)
    // or by the program; QueryUnload is true when the close is cancelled.
    void Load();
    void Activate();
    void Resize();
    bool QueryUnload(int unloadMode);

    // What the owner, the panel and the model call.
    void updateStatus(int16_t node);
    void ShowMe();
    void LoadRunDescriptions();
    void HHDEntry();
    void SetLEDButton(int index, bool enabled, bool lit) {}
    void LoadControls();
    void UnloadControls() { ControlsLoaded = false; }
    void Reset();
    void ShowNewData(int16_t nodeNumber);

    // Runs an operator's touch: a failure is reported in a message box,
    // and afterwards the display is kept where the operator can go on or
    // leave (HHDPlot::KeepInPlace).
    void Touch(const std::function<void()>& work);

    // The operator's touches.
    void ButtonClick(int index); // 1..12
    void EditAlarmsClick();
    void EditRunsClick();
    void OptionsItemCheck(int item, bool checked); // item 1..9
    void RunListSelect(int32_t index);             // 0-based, -1 none
    void AnnunciatorLeftClick(int index);          // 1..13
    void GaugeLeftClick(int index);                // 1..5
    void StripMouseDown(int button);               // 1 left, 2 right
    void PickClick(int32_t listIndex);             // 0 "None", j the j-th channel
    void SetClick();
    void CancelClick();

    // What the form draws.
    std::array<ButtonState, kButtonCount + 1> Buttons; // 1..12
    std::array<AnnunciatorState, 14> Annunciators;     // 1..13
    std::array<GaugeState, 6> Gauges;                  // 1..5
    struct StripTitles {
        std::string title, units;
        double min = 0, max = 1;
    } StripSetUp;
    bool EditAlarmsEnabled = true, EditRunsEnabled = true;
    int16_t CurrentPage = 1;
    std::vector<std::pair<std::string, bool>> OptionItems; // text, ticked; items 1..9
    std::vector<std::string> RunList;
    int32_t RunListSelected = -1;
    WindowLayout Layout;
    RectF StripPlace;
    ConfigLayout Config;
    // The pick frame: open, on which page, its entries ("None" first), the
    // entry selected and where it and the highlight bars sit.
    bool PickFrameVisible = false, HighlightVisible = false;
    int PickPage = 0;
    std::vector<std::string> PickEntries;
    int32_t PickSelected = -1;
    PickFrameLayout PickPlace;

    // Run-time state.
    int32_t StatusCount = 0;
    bool AlarmNow = false;
    uint32_t LastAlarmSound = 0; // 0: the next alarm sounds at once
    std::array<uint32_t, 4> AlarmColors{kGreen, kYellow, kRed, kBlue};
    std::array<int32_t, kSlotCount + 1> LastSampleIndex{}; // 1..24
    bool SampleIndexesValid = false;
    bool ControlsLoaded = false;
    bool FullRefresh = false;
    uint32_t LastFullRefresh = 0; // 0: the next update is a full one
    int16_t EditSlot = 0;
    int32_t PickIndex = 0;

    // Design sizes (twips) the layout keeps.
    static constexpr float kFrameButtonHeight = 615, kFrameListLeft = 240, kFrameListTop = 840;
    static constexpr float kCancelHeight = 615, kPickLeft = 360, kPickTop = 840;

  private:
    void showPage(int16_t page);
    void setStatusButtons(int16_t status);
    void refreshStatusButtons();
    void setRunButton(int index, bool running, bool enabled);
    void enableSetupButtons(bool enabled);
    void startLiveStream();
    void startPreview();
    void startRecording();
    void stopRun();
    void clearTraces();
    void noteAlarmState(int16_t state);
    void playAlarmSound();
    void buildButtons();
    void loadAnnunciatorPage(int page);
    void loadTracePage();
    void loadGaugePage();
    void drawNewData();
    void drawTraceSample(int slot, testcontrol::FCChan& chan, int32_t index, bool maxMin);
    void fillPickLists();
    bool pickListsCurrent() const;
    void showPickFrame(int index, int base, RectF touched, int side);
    void hidePickFrame();
    // Binds the slot being edited; false when the lists were stale.
    bool choose(int32_t listIndex);
    void changed(int parts);
    uint32_t tick() const;

    testcontrol::FCNodesCollection& net_;
    testcontrol::WorkflowServices& ui_;
    // The channels the pick entries stand for (entry 0, "None", for none),
    // so a choice binds the channel the operator saw.
    std::vector<std::shared_ptr<testcontrol::FCChan>> pickChannels_;
    SilentSink silent_;
    StripChartSink noStrip_;
};

} // namespace handheld
