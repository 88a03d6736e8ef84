// The hand-held display's pages: loading the displays from the slots, the
// layout, the live data path and the channel pick frame.
#include <algorithm>
#include <exception>

#include "handheld/hhd_display.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/workflow_services.h"
#include "vbrt/conversions.h"

namespace handheld {

using testcontrol::FCChan;

namespace {

// An empty name is the only mark of an unused slot, which is why choose clears the name when
// "None" is picked.
bool inUse(const FCChan& slot) {
    return !slot.ChanName.empty();
}

} // namespace

// Reads every display's names, units and scales from the owner's slots again, so it also serves
// after a pick has changed one slot. Owner must be set beforehand: without it only the flag is
// set, since the page loaders use Owner unchecked.
void HandHeldDisplay::LoadControls() {
    ControlsLoaded = true;
    if (!Owner)
        return;
    loadAnnunciatorPage(1);
    loadAnnunciatorPage(2);
    loadTracePage();
    loadGaugePage();
    changed(HandHeldView::Displays);
    Resize();
}

// Works in two passes, because the widest text on the page must be known before any state can be
// filled in. Every annunciator of a page then gets the same three widths, so their columns line
// up. A page number other than 1 is taken as slots 11 to 13.
void HandHeldDisplay::loadAnnunciatorPage(int page) {
    const int first = page == 1 ? 1 : 11, last = page == 1 ? 10 : 13;
    testcontrol::FCChansCollection& slots = Owner->RTChans();
    int32_t nameWidth = 0, numberWidth = 0, unitsWidth = 0;
    auto widen = [this](int32_t& width, const std::string& text) {
        // Without a view nothing can be measured and the widths stay 0.
        width = std::max(width, View ? View->TextWidth(text) : 0);
    };
    for (int s = first; s <= last; ++s) {
        const auto slot = slots.Item(s);
        widen(nameWidth, slot->ChanName);
        widen(numberWidth, std::to_string(s));
        widen(unitsWidth, slot->Units);
    }
    for (int s = first; s <= last; ++s) {
        const auto slot = slots.Item(s);
        AnnunciatorState& a = Annunciators[std::size_t(s)];
        a.Visible = true;
        a.FontSize = 24;
        // The three spaces are added after measuring, so the shared widths do not include them.
        a.ChanName = slot->ChanName + "   ";
        a.Units = slot->Units + "   ";
        // Drops the last reading and its colour, so that a slot given another channel does not go
        // on showing the value of the earlier one.
        a.Data.reset();
        a.Color.reset();
        a.ChanNameWidth = nameWidth;
        a.ChanNumWidth = numberWidth;
        a.UnitsWidth = unitsWidth;
    }
}

// Slot 14 alone gives the chart its title, units and scale, although slots 14 to 19 all draw on
// it. Whatever was drawn is cleared first.
void HandHeldDisplay::loadTracePage() {
    const auto slot = Owner->RTChans().Item(14);
    StripSetUp = {slot->ChanName, slot->Units, double(slot->FSMin), double(slot->FSMax)};
    StripChartSink& strip = Strip ? *Strip : noStrip_;
    strip.Clear();
    strip.SetUp(StripSetUp.title, StripSetUp.units, StripSetUp.min, StripSetUp.max);
}

void HandHeldDisplay::loadGaugePage() {
    for (int g = 1; g <= 5; ++g) {
        // Gauge 1 shows slot 20 and gauge 5 slot 24. GaugeLeftClick makes the same step with its
        // base of 20.
        const auto slot = Owner->RTChans().Item(g + 19);
        GaugeState& gauge = Gauges[std::size_t(g)];
        gauge.Visible = true;
        gauge.TickMajorCount = 11;
        gauge.FontSize = View ? View->ScaleByScreenHeight(10) : 10;
        gauge.FSMin = slot->FSMin;
        gauge.FSMax = slot->FSMax;
        gauge.ChanName = slot->ChanName;
        gauge.Units = slot->Units;
    }
}

// Recomputes every place from the current window size, which counts as 0 by 0 without a view. It
// touches no readings, so it can run at any time; LoadControls ends with it.
void HandHeldDisplay::Resize() {
    const auto [width, height] = View ? View->InnerSize() : std::pair<float, float>{0, 0};
    Layout = ArrangeRowsAndPages(width, height);
    const float pw = Layout.page.width, ph = Layout.page.height;
    const std::vector<RectF> first = AnnunciatorPlaces(1, pw, ph);
    const std::vector<RectF> second = AnnunciatorPlaces(2, pw, ph);
    for (int s = 1; s <= 10; ++s)
        Annunciators[std::size_t(s)].Place = first[std::size_t(s - 1)];
    // The places count from 0 on each page, so slot 11 takes second[0] and slot 13 second[2].
    for (int s = 11; s <= 13; ++s)
        Annunciators[std::size_t(s)].Place = second[std::size_t(s - 11)];
    StripPlace = TracePlace(pw, ph);
    const std::array<RectF, 5> gauges = GaugePlaces(pw, ph);
    for (int g = 1; g <= 5; ++g)
        Gauges[std::size_t(g)].Place = gauges[std::size_t(g - 1)];
    Config = ArrangeConfigPage(pw, ph, kFrameButtonHeight, kFrameListLeft, kFrameListTop);
    for (int i = 1; i <= kButtonCount; ++i)
        Buttons[std::size_t(i)].XLabel = ButtonTable()[std::size_t(i - 1)].label;
    changed(HandHeldView::Layout);
}

// ---- live data ----

void HandHeldDisplay::drawTraceSample(int slot, FCChan& chan, int32_t index, bool maxMin) {
    double x = 0, y = 0, ymin = 0, ymax = 0;
    int16_t state = 0;
    // A sample that can't be read leaves both the chart and the slot's last time as they were.
    if (!chan.GetXYPair(0, index, x, y, ymin, ymax, state))
        return;
    StripChartSink& strip = Strip ? *Strip : noStrip_;
    // Traces count from 0: slot 14 is trace 0 and slot 19 trace 5.
    const int trace = slot - 14;
    strip.SetPanMode(Owner->HandHeld().PanMode ? 2 : 0);
    strip.BeginBatch();
    // The time ran back by more than a second: a new time base.
    if (x + 1 < chan.Quv_XMax)
        strip.Clear();
    // Holds the time of the last sample drawn, even when that is lower than before. After 50, a
    // sample at 49.5 keeps the chart (50.5 is not below 50) and becomes the new reference, while
    // one at 48.5 would clear it.
    chan.Quv_XMax = x;
    const int32_t column = strip.AddTimeColumn(x);
    strip.SetTraceValue(trace, column, y);
    // Only states 0 to 3 have a colour. With another state the trace keeps its colour, but the
    // state is still passed on below.
    if (state >= 0 && state <= 3)
        strip.SetTraceColour(trace, AlarmColors[std::size_t(state)]);
    noteAlarmState(state);
    if (maxMin) {
        // A vertical stroke from the sample's minimum to its maximum.
        strip.SetTraceValue(trace, column, ymin);
        strip.SetTraceValue(trace, column, ymax);
        // Ends on the reading itself, so that the last value set for this column is y and not the
        // maximum.
        strip.SetTraceValue(trace, column, y);
    }
    strip.EndBatch();
}

// Passes on each used slot's samples since the previous call: to the chart for slots 14 to 19, to
// the gauges for 20 to 24 and to the annunciators for 1 to 13. The counts are read once at the
// start, so the reading loops and the stored indexes agree on where this pass ends, even if
// samples arrive meanwhile.
void HandHeldDisplay::drawNewData() {
    if (!View || !View->Visible() || !Owner) {
        // Samples that come in while the display is hidden are not caught up on: the next visible
        // pass starts afresh at each slot's newest one.
        SampleIndexesValid = false;
        return;
    }
    testcontrol::FCChansCollection& slots = Owner->RTChans();
    // The index arrays have room for slots 1 to kSlotCount, so a longer collection is cut off
    // here.
    const int n = std::min(slots.Count(), kSlotCount);
    std::array<int32_t, kSlotCount + 1> counts{};
    // Where each slot starts: after the last sample handled, but never
    // further back than the live buffer reaches (an older index would read
    // a newer sample in its place).
    std::array<int32_t, kSlotCount + 1> from{};
    for (int i = 1; i <= n; ++i) {
        const auto slot = slots.Item(i);
        if (!inUse(*slot))
            continue;
        counts[std::size_t(i)] = slot->CurrentCount(0);
        // On a fresh start only the newest sample counts as new: a count of 57 sets the last index
        // to 56, and reading starts and ends at 57.
        if (!SampleIndexesValid)
            LastSampleIndex[std::size_t(i)] = counts[std::size_t(i)] - 1;
        // With last index 40, count 100 and a buffer of 50 this is max(41, 51), so samples 51 to
        // 100 are read. If the count has dropped below the last index, the range is empty, and the
        // next call goes on from the lower count.
        from[std::size_t(i)] = std::max(LastSampleIndex[std::size_t(i)] + 1,
                                        counts[std::size_t(i)] - slot->BufSize() + 1);
    }
    SampleIndexesValid = true;
    const bool maxMin = Owner->HandHeld().ShowMaxMin && ui_.WorkspaceOption("MaxMinStream");

    // Each slot's reading is one step: a failing channel leaves the others.
    for (int i = 14; i <= std::min(19, n); ++i) {
        try {
            const auto slot = slots.Item(i);
            if (inUse(*slot))
                for (int32_t k = from[std::size_t(i)]; k <= counts[std::size_t(i)]; ++k)
                    drawTraceSample(i, *slot, k, maxMin);
        } catch (const std::exception&) {
        }
    }
    // Set only by gauges and annunciators, whose new state the view has to be told about. Trace
    // samples go straight to the chart.
    bool values = false;
    for (int i = 20; i <= std::min(24, n); ++i) {
        try {
            const auto slot = slots.Item(i);
            if (!inUse(*slot))
                continue;
            GaugeState& gauge = Gauges[std::size_t(i - 19)];
            for (int32_t k = from[std::size_t(i)]; k <= counts[std::size_t(i)]; ++k) {
                double x, y, ymin, ymax;
                int16_t state = 0;
                if (!slot->GetXYPair(0, k, x, y, ymin, ymax, state))
                    continue;
                // Each sample overwrites the one before, so after the loop the gauge stands at the
                // newest readable one; the view is notified once, at the end.
                gauge.Position = y;
                if (state >= 0 && state <= 3)
                    gauge.Color = AlarmColors[std::size_t(state)];
                noteAlarmState(state);
                values = true;
                ui_.DebugStatus("Angular=" + vb::CStr(vb::Variant(y)));
            }
        } catch (const std::exception&) {
        }
    }
    // Annunciators show their newest value at most twice a second, but every
    // sample in between is still checked for an alarm.
    for (int i = 1; i <= std::min(13, n); ++i) {
        try {
            const auto slot = slots.Item(i);
            if (!inUse(*slot))
                continue;
            AnnunciatorState& a = Annunciators[std::size_t(i)];
            for (int32_t k = from[std::size_t(i)]; k <= counts[std::size_t(i)]; ++k) {
                double x, y, ymin, ymax;
                int16_t state = 0;
                if (!slot->GetXYPair(0, k, x, y, ymin, ymax, state))
                    continue;
                noteAlarmState(state);
                // A sample skipped here is not shown later, because the last index moves past it
                // all the same. The annunciator keeps its old value until a sample arrives in a
                // pass with FullRefresh set.
                if (!FullRefresh)
                    continue;
                a.Data = y;
                if (state >= 0 && state <= 3)
                    a.Color = AlarmColors[std::size_t(state)];
                values = true;
            }
        } catch (const std::exception&) {
        }
    }
    // Done after all the loops and for every slot, including one whose reading threw, so its
    // remaining samples are not tried again on the next call.
    for (int i = 1; i <= n; ++i)
        LastSampleIndex[std::size_t(i)] = counts[std::size_t(i)];
    if (values)
        changed(HandHeldView::Values);
}

// ---- the channel pick frame ----

void HandHeldDisplay::fillPickLists() {
    // Both lists start with an entry for "None", whose channel is null, and grow in step. List
    // index j therefore stands for the network's channel j - 1, which choose and pickListsCurrent
    // rely on.
    PickEntries = {"None"};
    pickChannels_ = {nullptr};
    for (const auto& chan : net_.TotalChans->items()) {
        PickEntries.push_back(chan->ChanName);
        pickChannels_.push_back(chan);
    }
    changed(HandHeldView::PickFrame);
}

// Compares the channels by identity, name and order, so a renamed, replaced or moved channel
// counts as a change too.
bool HandHeldDisplay::pickListsCurrent() const {
    const auto& chans = net_.TotalChans->items();
    // The lists hold one entry more for "None": three channels need four entries. Testing the size
    // first also keeps j + 1 within pickChannels_ below.
    if (chans.size() + 1 != pickChannels_.size())
        return false;
    for (std::size_t j = 0; j < chans.size(); ++j)
        if (chans[j] != pickChannels_[j + 1] || chans[j]->ChanName != PickEntries[j + 1])
            return false;
    return true;
}

void HandHeldDisplay::AnnunciatorLeftClick(int index) {
    if (CurrentPage < 1 || CurrentPage > 4 || index < 1 || index > 13)
        return;
    const RectF& r = Annunciators[std::size_t(index)].Place;
    // The frame goes opposite the touched display: annunciators 1 to 5 fill the left column of
    // page 1, so it opens on the right, and for 6 to 10 on the left. Those from 11 on span the
    // full width and get the left side.
    showPickFrame(index, 1, r, index < 6 && CurrentPage == 1 ? 1 : 0);
}

void HandHeldDisplay::GaugeLeftClick(int index) {
    if (CurrentPage != 4 || index < 1 || index > 5)
        return;
    // Gauges 1 to 4 lie in the left half, so the frame opens on the right; gauge 5 fills the right
    // half and gets it on the left.
    showPickFrame(index, 20, Gauges[std::size_t(index)].Place, index <= 4 ? 1 : 0);
}

void HandHeldDisplay::StripMouseDown(int button) {
    if (button != 1 || CurrentPage != 3)
        return;
    // A click on the chart edits slot 14 (1 + 14 - 1), whichever trace was touched.
    showPickFrame(1, 14, {0, 0, StripPlace.width, StripPlace.height}, 1);
}

// Opens the pick frame for one slot with its present channel selected. The base is the slot of the
// page's first display, and side is 0 for the left half and 1 for the right. The choice itself is
// made later by PickClick or SetClick, which find the slot in EditSlot.
void HandHeldDisplay::showPickFrame(int index, int base, RectF touched, int side) {
    if (!Owner)
        return;
    // The network's channels may have changed since the lists were filled.
    if (!pickListsCurrent())
        fillPickLists();
    // The third gauge with base 20 gives slot 22.
    EditSlot = int16_t(index + base - 1);
    PickPage = PageOfSlot(EditSlot);
    const std::string& name = Owner->RTChans().Item(EditSlot)->ChanName;
    // Stays 0, the "None" entry, if the slot is unused or no channel has its name. If several
    // channels share the name, the last one is selected.
    int32_t m = 0;
    for (std::size_t j = 1; j < PickEntries.size(); ++j)
        if (PickEntries[j] == name)
            m = int32_t(j);
    PickSelected = m;
    // Whole twips of the touched display, as the original passes them.
    touched = {float(vb::CLng(vb::Variant(double(touched.left)))),
               float(vb::CLng(vb::Variant(double(touched.top)))),
               float(vb::CLng(vb::Variant(double(touched.width)))),
               float(vb::CLng(vb::Variant(double(touched.height))))};
    PickPlace = PlacePickFrame(Layout.page.width, Layout.page.height, side, kCancelHeight,
                               kPickLeft, kPickTop, touched);
    HighlightVisible = true;
    PickFrameVisible = true;
    changed(HandHeldView::PickFrame);
}

void HandHeldDisplay::hidePickFrame() {
    // Returning early spares the view a notification when nothing is open.
    if (!HighlightVisible && !PickFrameVisible)
        return;
    HighlightVisible = false;
    PickFrameVisible = false;
    changed(HandHeldView::PickFrame);
}

// Applies a list entry to the slot in EditSlot. True means that the caller may close the frame,
// which includes an index or slot out of range, where nothing is changed. False means that the
// lists were out of date and the user has to pick again.
bool HandHeldDisplay::choose(int32_t listIndex) {
    PickIndex = listIndex;
    if (listIndex < 0 || !Owner || EditSlot < 1 || EditSlot > kSlotCount)
        return true;
    if (!pickListsCurrent()) {
        // The entry no longer stands for the channel it showed: the frame
        // stays open with the network's channels as they are now.
        fillPickLists();
        // The old index could now point at another channel, so no entry stays selected.
        PickSelected = -1;
        return false;
    }
    // Tested only after the lists are known to be current, since their length may have changed
    // with the refill.
    if (listIndex >= int32_t(pickChannels_.size()))
        return true;
    const auto slot = Owner->RTChans().Item(EditSlot);
    // Entry 0 holds a null channel, so it must not reach the branch that dereferences the source.
    if (listIndex > 0) {
        const auto& source = pickChannels_[std::size_t(listIndex)];
        slot->setSourceChan(source);
        source->Copy(*slot);
    } else {
        // The empty name takes the slot out of use; its source stays.
        slot->ChanName.clear();
        slot->FSMin = 0;
        slot->FSMax = 1;
        slot->Units.clear();
    }
    // The displays hold copies of the slot's name, units and scale, so they have to be loaded
    // again to show the change.
    LoadControls();
    return true;
}

void HandHeldDisplay::PickClick(int32_t listIndex) {
    // Must come before choose, which resets the selection to -1 when the lists are out of date.
    PickSelected = listIndex;
    if (choose(listIndex))
        hidePickFrame();
}

void HandHeldDisplay::SetClick() {
    if (!choose(PickSelected))
        return;
    // Only the frame is closed here; HighlightVisible stays set until hidePickFrame clears it.
    PickFrameVisible = false;
    changed(HandHeldView::PickFrame);
}

void HandHeldDisplay::CancelClick() {
    hidePickFrame();
}

} // namespace handheld
