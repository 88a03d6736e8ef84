// HHDPlot: the hand-held display as an object. It holds the display's 24
// channel slots, its settings, nine check options with their texts and the
// window's geometry; it opens the display window in place of the
// test-control panel and gives the panel back, and hands new live data and
// resets on to the window. The live monitors reach it as their hand-held
// display (HandHeldHooks), the setup files through its settings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "automation/type_library.h"
#include "testcontrol/neighbours.h"
#include "vbrt/variant.h"

namespace handheld {

class HandHeldDisplay;

// What opening and closing the display does around it: the test-control
// panel steps aside and comes back, and the main window's menus and
// toolbars are switched off while the display is up.
class HandHeldSurroundings {
  public:
    virtual ~HandHeldSurroundings() = default;
    virtual bool PanelMaximized() { return false; }
    virtual bool PanelVisible() { return false; }
    virtual void SetPanelNormal() {}
    virtual void SetPanelVisible(bool visible) {}
    virtual void SetMainFrmState(bool enabled) {}
};

// The window's place and size in twips.
struct WindowGeometry {
    double left = 0, top = 0, width = 0, height = 0;
};

class HHDPlot : public testcontrol::HandHeldHooks, public vb::Object {
  public:
    static constexpr int kOptionCount = 21; // indices 0 to 20; 1 to 9 are used

    HHDPlot();
    std::string className() const override { return "HHDPlot"; }

    // Not saved; kept for scripts and for the window.
    int16_t Modal = 0;
    std::string Caption;
    int16_t ChansPerTab = 0, TableRows = 0, TableCols = 0;
    bool TraceVisible = true;
    bool PanelWasMaximized = false;

    // The single display window, made on first use by `OpenWindow`; none
    // until the first Show.
    std::function<HandHeldDisplay*()> OpenWindow;
    HandHeldSurroundings* Surroundings = nullptr;
    HandHeldDisplay* Window() const { return window_; }
    // The window ends (the program's shutdown): it is made again if needed.
    void WindowGone(HandHeldDisplay* window) {
        if (window_ == window)
            window_ = nullptr;
    }

    // The slots, settings and options (saved with the setup).
    testcontrol::HandHeldSettings& HandHeld() override { return settings_; }
    testcontrol::FCChansCollection& RTChans();

    // Geometry in twips. Reading while the window is shown takes the
    // window's own first.
    int32_t Left();
    int32_t Top();
    int32_t Width();
    int32_t Height();
    void setLeft(int32_t value);
    void setTop(int32_t value);
    void setWidth(int32_t value);
    void setHeight(int32_t value);

    // Option `index` (0 to 20, else a subscript error): its value (1 or 0)
    // and its text. Options 1 to 9 are the typed settings.
    std::string SetCheckOption(int16_t index, bool flag);
    int16_t CheckValue(int16_t index);
    std::string CheckStr(int16_t index);

    // 24 blank slots, the plot settings back to their start; options,
    // texts, geometry and the stored-only fields stay.
    void Clear();
    void ClearHandHeld() override { Clear(); }

    void Show();
    void Hide();
    // After an operator's touch, whatever it did: a display that is still
    // up stays in front of the panel with the menus off; one that went away
    // while the program was in hand-held mode gives the panel and the menus
    // back, so the program is never left without a way out.
    void KeepInPlace();
    // Needs an earlier Show; without a window it does nothing.
    void ShowNewData(int16_t nodeNumber);
    void Reset();
    bool Visible();

    // For the window: shown means the window exists and is visible.
    bool IsShown();
    void RecordPosition();
    void ResetSlots();
    const std::string& Key() const { return key_; }

    // HandHeldHooks: the panel and the model reach the window through these.
    bool HandHeldVisible() override { return Visible(); }
    void HandHeldUpdateStatus(int16_t nodeIndex) override;
    void HandHeldShowMe() override;
    void HandHeldLoadRunDescriptions() override;
    void HandHeldShowNewData(int16_t nodeIndex) override { ShowNewData(nodeIndex); }
    void HandHeldSetLED(int index, bool enabled, bool lit) override;
    bool ShowHandHeld() override;
    void RecordHandHeldPosition() override { RecordPosition(); }

  private:
    bool* optionField(int16_t index);
    void refreshGeometry();
    // The program's panel and menus, or nothing around it (a test's own).
    HandHeldSurroundings& surroundings();

    testcontrol::HandHeldSettings settings_;
    std::array<std::string, kOptionCount> optionTexts_;
    std::array<bool, kOptionCount> otherOptions_{}; // those without a setting
    std::string key_;
    HandHeldDisplay* window_ = nullptr;
    // From Show to Hide: the panel is aside and the menus are off.
    bool handHeldMode_ = false;
    HandHeldSurroundings noSurroundings_;
};

// HHDPlot's class in the type library (hhd_plot_registration.cpp).
void registerHHDPlot(automation::TypeLibrary& library);

} // namespace handheld
