/*
 * Holds the hand-held display's settings and switches between its full-screen window and the
 * normal panel. Show gets a window from OpenWindow if there is none yet, makes this object its
 * owner, loads it and puts the panel away; Hide brings the panel back, and KeepInPlace restores
 * whichever state should hold. Other calls are passed on to the window and do nothing while there
 * is none. The window's position comes from the window itself while it is visible and from the
 * stored settings otherwise.
 */
#include <algorithm>
#include <cmath>

#include "handheld/hhd_display.h"
#include "handheld/hhd_plot.h"
#include "vbrt/error.h"

namespace handheld {

namespace {

// A window's place in whole twips, halves to even. The fields are 32-bit:
// a maximised window on a wide screen passes 32767 twips, and the setup file
// keeps what it is given.
int32_t wholeTwips(double value) {
    // The limits are applied before the cast, because converting a double outside the int32_t
    // range is undefined. Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return int32_t(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

} // namespace

HHDPlot::HHDPlot() {
    Clear();
    static const char* const texts[] = {
        "Use Selected Run Description", "Maintain Alarm Conditions",  "Audible Alarms",
        "Stripchart Pan Mode",          "Upload on Test Stop",        "Warning - Memory Below 5%",
        "Warning - Memory Below 10%",   "Warning - Memory Below 25%", "Warning - Memory Below 50%"};
    // Options count from 1 and the texts from 0. The order must match the cases in optionField, or
    // a check box would carry the caption of another option.
    for (int i = 1; i <= 9; ++i)
        optionTexts_[std::size_t(i)] = texts[i - 1];
}

// Creates the collection on first use, so callers can use the reference without a null test.
testcontrol::FCChansCollection& HHDPlot::RTChans() {
    if (!settings_.RTChans)
        settings_.RTChans = std::make_shared<testcontrol::FCChansCollection>();
    return *settings_.RTChans;
}

void HHDPlot::Clear() {
    settings_.ClearSlots();
    TraceVisible = true;
}

// The one place that maps an option number to its storage, shared by reading and writing. The
// pointer refers to a member of this object and must not outlive it. An index outside 0 to
// kOptionCount - 1 raises the subscript error.
bool* HHDPlot::optionField(int16_t index) {
    if (index < 0 || index >= kOptionCount)
        vb::raise(vb::errSubscriptOutOfRange);
    testcontrol::HandHeldSettings& s = settings_;
    switch (index) {
    case 1:
        return &s.UseRunDescriptions;
    case 2:
        return &s.MaintainAlarmConditions;
    case 3:
        return &s.AudibleAlarm;
    case 4:
        return &s.PanMode;
    case 5:
        return &s.UploadOnTestStop;
    case 6:
        return &s.WarnMemBelow5Percent;
    case 7:
        return &s.WarnMemBelow10Percent;
    case 8:
        return &s.WarnMemBelow25Percent;
    case 9:
        return &s.WarnMemBelow50Percent;
    default:
        // Index 0 and those above 9 have no field in the settings and are kept in this object
        // instead.
        return &otherOptions_[std::size_t(index)];
    }
}

std::string HHDPlot::SetCheckOption(int16_t index, bool flag) {
    *optionField(index) = flag;
    return "";
}

int16_t HHDPlot::CheckValue(int16_t index) {
    return *optionField(index) ? 1 : 0;
}

std::string HHDPlot::CheckStr(int16_t index) {
    optionField(index); // the same range check
    return optionTexts_[std::size_t(index)];
}

// Falls back to a member object when none is connected, so callers need no null test.
HandHeldSurroundings& HHDPlot::surroundings() {
    return Surroundings ? *Surroundings : noSurroundings_;
}

// While the window is visible, the getters first overwrite the stored values with its real
// geometry.
void HHDPlot::refreshGeometry() {
    if (IsShown())
        RecordPosition();
}

int32_t HHDPlot::Left() {
    refreshGeometry();
    return settings_.Left;
}
int32_t HHDPlot::Top() {
    refreshGeometry();
    return settings_.Top;
}
int32_t HHDPlot::Width() {
    refreshGeometry();
    return settings_.Width;
}
int32_t HHDPlot::Height() {
    refreshGeometry();
    return settings_.Height;
}
// The setters change the stored value only and don't move the window. If it is visible, the next
// getter call replaces the value with the window's own.
void HHDPlot::setLeft(int32_t value) {
    settings_.Left = value;
}
void HHDPlot::setTop(int32_t value) {
    settings_.Top = value;
}
void HHDPlot::setWidth(int32_t value) {
    settings_.Width = value;
}
void HHDPlot::setHeight(int32_t value) {
    settings_.Height = value;
}

void HHDPlot::Show() {
    if (!window_ && OpenWindow)
        window_ = OpenWindow();
    // Left before anything is switched, so without a window the panel stays as it is.
    if (!window_)
        return;
    // Has to be set before LoadControls, which loads nothing without an owner.
    window_->Owner = this;
    window_->LoadControls();
    window_->HHDEntry();
    HandHeldSurroundings& around = surroundings();
    handHeldMode_ = true;
    // Must be read before SetPanelNormal changes the state, because Hide depends on it.
    PanelWasMaximized = around.PanelMaximized();
    around.SetPanelNormal();
    around.SetPanelVisible(false);
    around.SetMainFrmState(false);
    if (window_->View)
        window_->View->ShowMaximized();
}

// Brings back the panel and leaves hand-held mode, but does not close or hide the window itself.
void HHDPlot::Hide() {
    HandHeldSurroundings& around = surroundings();
    handHeldMode_ = false;
    around.SetPanelVisible(true);
    // A panel that was maximised comes back maximised by itself: it is shown
    // while the maximised display is still the active child.
    if (!PanelWasMaximized)
        around.SetPanelNormal();
    around.SetMainFrmState(true);
}

void HHDPlot::KeepInPlace() {
    if (!handHeldMode_)
        return;
    // The display has gone while the mode is still on, so the panel is given back. Hide ends the
    // mode, and further calls return at once. Past this test window_ can't be null.
    if (!Visible()) {
        Hide();
        return;
    }
    HandHeldSurroundings& around = surroundings();
    if (around.PanelVisible()) {
        around.SetPanelVisible(false);
        around.SetMainFrmState(false);
    }
    // In front of whatever the touch brought up (an upload's channel list).
    window_->ShowMe();
}

void HHDPlot::ShowNewData(int16_t nodeNumber) {
    if (window_)
        window_->ShowNewData(nodeNumber);
}

void HHDPlot::Reset() {
    if (window_)
        window_->Reset();
}

bool HHDPlot::Visible() {
    return window_ && window_->View && window_->View->Visible();
}

bool HHDPlot::IsShown() {
    return Visible();
}

// Without a visible window the last recorded geometry is kept.
void HHDPlot::RecordPosition() {
    if (!IsShown())
        return;
    const WindowGeometry g = window_->View->Geometry();
    settings_.Top = wholeTwips(g.top);
    settings_.Left = wholeTwips(g.left);
    settings_.Width = wholeTwips(g.width);
    settings_.Height = wholeTwips(g.height);
}

void HHDPlot::ResetSlots() {
    for (const auto& slot : RTChans().items())
        slot->ResetLiveData();
}

void HHDPlot::HandHeldUpdateStatus(int16_t nodeIndex) {
    if (window_)
        window_->updateStatus(nodeIndex);
}

void HHDPlot::HandHeldShowMe() {
    if (window_)
        window_->ShowMe();
}

void HHDPlot::HandHeldLoadRunDescriptions() {
    if (window_)
        window_->LoadRunDescriptions();
}

void HHDPlot::HandHeldSetLED(int index, bool enabled, bool lit) {
    if (window_)
        window_->SetLEDButton(index, enabled, lit);
}

// True means that a window existed or could be asked for, not that one is now showing: OpenWindow
// may still return none.
bool HHDPlot::ShowHandHeld() {
    if (!window_ && !OpenWindow)
        return false;
    Show();
    return true;
}

} // namespace handheld
