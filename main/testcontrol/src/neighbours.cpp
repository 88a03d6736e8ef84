/*
 * Gives plain in-memory versions of the monitor list and the hand-held settings, and a default
 * tick count. PlainLiveMonitors owns its monitors and addresses them from 1; Item does the range
 * check that Remove depends on.
 */
#include "testcontrol/neighbours.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "vbrt/error.h"

namespace testcontrol {

uint32_t TestControlHost::TickCount() {
    using namespace std::chrono;
    // The cut to 32 bits makes the count wrap about every 49.7 days, so callers should use
    // differences, as TimeSinceBase does.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsMonitorKind(const std::string& kind) {
    static const std::array<const char*, 11> kinds = {
        "StripChart", "QuvStripChart", "Overlay",     "QuvOverlay", "XYPlot",  "QuvXYPlot",
        "QuvFFT",     "AngularGauge",  "Annunciator", "Table",      "TableAll"};
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// An unknown kind gives nullptr. The list keeps ownership, and since each monitor is allocated on
// its own, the returned pointer survives later additions and moves, until Remove.
MonitorSettings* PlainLiveMonitors::Add(const std::string& kind) {
    if (!IsMonitorKind(kind))
        return nullptr;
    auto m = std::make_unique<MonitorSettings>();
    m->PlotMode = kind;
    m->Caption = "Monitor #" + std::to_string(monitors_.size() + 1);
    if (kind == "StripChart" || kind == "QuvStripChart")
        m->ChansPerTab = 6;
    else if (kind == "Overlay" || kind == "QuvOverlay")
        m->ChansPerTab = 4;
    else if (kind == "Table" || kind == "TableAll")
        m->ChansPerTab = 50;
    monitors_.push_back(std::move(m));
    return monitors_.back().get();
}

MonitorSettings& PlainLiveMonitors::Item(int32_t index) {
    if (index < 1 || index > Count())
        vb::raise(vb::errSubscriptOutOfRange);
    return *monitors_[std::size_t(index - 1)];
}

void PlainLiveMonitors::Remove(int32_t index) {
    // Called only for its range check, which raises before erase sees a bad index.
    Item(index);
    monitors_.erase(monitors_.begin() + (index - 1));
}

void PlainLiveMonitors::Move(int32_t index, int32_t direction) {
    int32_t target = index + direction;
    // A step past either end does nothing, where Item would raise.
    if ((direction != -1 && direction != 1) || index < 1 || index > Count() || target < 1 ||
        target > Count())
        return;
    std::swap(monitors_[std::size_t(index - 1)], monitors_[std::size_t(target - 1)]);
}

void HandHeldSettings::ClearSlots() {
    if (!RTChans)
        RTChans = std::make_shared<FCChansCollection>();
    RTChans->Clear();
    for (int i = 0; i < kHandHeldSlots; ++i) {
        auto slot = RTChans->Add();
        slot->ChanName.clear();
        slot->FSMin = 0;
        slot->FSMax = 1;
    }
    PlotMode = "None";
    WidthInSeconds = 30;
    ShowMaxMin = true;
}

void PlainHandHeld::ClearHandHeld() {
    settings_.ClearSlots();
}

} // namespace testcontrol
