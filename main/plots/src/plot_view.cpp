/*
 * Runs one plot window: it reaches the real window through ViewHost and the plot through a weak
 * pointer. Load resets the state, the first Resize makes the first draw and fills zoom level 0,
 * and later sizes wait for a settle timer before the redraw. The zoom table keeps axis limits by
 * level and axis, and the mouse, highlight and cross-hairs are mapped through the record of the
 * current level. A failed draw marks the view as closing and queues the window's close, after
 * which DrawPlot refuses to draw.
 */
#include "plots/plot_view.h"

#include <algorithm>
#include <chrono>

#include "gdi/gdi.h"
#include "plots/plot.h"
#include "plots/plot_commands.h"
#include "plots/plot_edits.h"
#include "plots/plot_services.h"
#include "plots/plots_collection.h"
#include "plots/workspace_options.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

#include <QRect>

extern "C" {
#include "keloapi.h"
}

namespace plots {

// Shared by every view: while one window makes its first draw, PlotFromPerl in the others returns
// without drawing.
bool PlotView::PlotFirstDrawBusy = false;

namespace {

// Milliseconds cut to 32 bits, which wrap after about 49.7 days. Unsigned subtraction stays right
// across the wrap: from 4294967290 to 94 is 100.
uint32_t steadyTick() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t nearestTwip(double v) {
    return int32_t(vb::roundHalfEven(v));
}

// Sets a flag for a scope and gives it back its value on every path out: a
// draw run inside another one (the program runs its events while a draw
// reads) leaves the outer draw's flag set.
struct FlagScope {
    bool& flag;
    const bool before;
    explicit FlagScope(bool& f) : flag(f), before(f) { flag = true; }
    ~FlagScope() { flag = before; }
};

} // namespace

PlotView::PlotView(std::weak_ptr<Plot> plot, ViewHost& host)
    : tick(steadyTick), plot_(std::move(plot)), host_(host) {}

PlotView::~PlotView() = default;

// Raises error 91 when the plot is gone. Methods that must still work then, such as DrawPlot and
// QueryUnload, lock plot_ themselves.
std::shared_ptr<Plot> PlotView::plot() const {
    auto p = plot_.lock();
    if (!p)
        vb::raise(91);
    return p;
}

int PlotView::channelCount() const {
    auto p = plot_.lock();
    return p && p->Channels() ? p->Channels()->Count() : 0;
}

// The limits and the X ranges grow together, so a level found in one table can be indexed in the
// other. Levels already there keep their values.
void PlotView::ensureLevel(int level) {
    if (int(limits_.size()) <= level) {
        limits_.resize(std::size_t(level) + 1);
        xRanges_.resize(std::size_t(level) + 1);
    }
}

// Grows the table as needed. The reference holds until the table grows again, so use it before
// asking for another entry.
ZoomRecord& PlotView::entry(int level, int axis) {
    ensureLevel(level);
    auto& row = limits_[std::size_t(level)];
    if (int(row.size()) <= axis)
        row.resize(std::size_t(axis) + 1);
    return row[std::size_t(axis)];
}

// Unlike entry(), this never grows the table: an unknown level or axis gives a shared default
// record.
const ZoomRecord& PlotView::zoomLimits(int level, int axis) const {
    static const ZoomRecord none;
    if (level >= int(limits_.size()) || axis >= int(limits_[std::size_t(level)].size()))
        return none;
    return limits_[std::size_t(level)][std::size_t(axis)];
}

// Prepares the view without drawing; firstDraw leaves that to the next Resize.
void PlotView::Load() {
    auto p = plot();
    closePending = keyBusy_ = zoomed = hilite = crosshair = crosshair1 = crosshair2 =
        drawcrosshair2 = false;
    zoomLevel = 0;
    firstDraw = true;
    rubberRect = {};
    limits_.clear();
    xRanges_.clear();
    ensureLevel(0);
    const int n = channelCount();
    // The scroller serves a MultiPlot with more channels than fit. With 10 channels and 4
    // sub-plots it runs from 0 to 6 and pages by 4.
    scrollerShown = p->PlotType() == "MultiPlot" && p->MaxSubPlots < n;
    scrollerValue = 0;
    scrollerMax = scrollerShown ? n - p->MaxSubPlots : 0;
    scrollerLargeChange = scrollerShown ? p->MaxSubPlots : 1;
    // Limits of 0 and 0 count as not given, and level 0 then keeps its default range.
    if ((p->PlotType() == "OverPlot" || p->PlotType() == "MultiPlot") &&
        (p->Channels()->XLower() != 0 || p->Channels()->XUpper() != 0))
        xRanges_[0] = {p->Channels()->XLower(), p->Channels()->XUpper()};
    UpdateToolbar();
}

// The first size is drawn at once. A later one clears the surface and starts the settle timer, and
// resizePending holds back paints and the highlight until the size rests.
void PlotView::Resize(double innerWidth, double innerHeight) {
    if (firstDraw) {
        DrawAfterResize();
        lastWidth_ = innerWidth;
        lastHeight_ = innerHeight;
        return;
    }
    // Sizes that arrive while one is pending are left to SettleTick, which compares them itself.
    if (resizePending != 0)
        return;
    resizePending = 1;
    if (int32_t surface = host_.dc())
        gdi::clearSurface(surface);
    host_.showSurface();
    host_.startSettleTimer();
    lastWidth_ = innerWidth;
    lastHeight_ = nearestTwip(innerHeight);
}

// Draws when a tick finds the size it last saw. If the window went from 600 to 700 high since
// Resize, the first tick stores 700 and the second one draws. Heights are compared rounded, so a
// fraction does not keep the timer running.
void PlotView::SettleTick(double innerWidth, double innerHeight) {
    if (lastHeight_ == nearestTwip(innerHeight) && lastWidth_ == innerWidth) {
        host_.stopSettleTimer();
        // Cleared before the draw, because DrawHighlight does nothing while a resize is pending.
        resizePending = 0;
        DrawAfterResize();
    }
    lastHeight_ = nearestTwip(innerHeight);
    lastWidth_ = innerWidth;
}

// A paint skipped here is made up for by the draw that SettleTick does once the size rests.
void PlotView::PaintIfSettled() {
    if (resizePending != 1)
        PlotFromPerl();
}

void PlotView::DrawAfterResize() {
    if (!firstDraw) {
        PlotFromPerl();
        return;
    }
    zoomLevel = 0;
    // Cleared before the draw, so a resize that arrives during it takes the settling path instead
    // of starting another first draw.
    firstDraw = false;
    bool ok;
    {
        // Reset even when the draw throws: other windows must go on drawing.
        FlagScope busy(PlotFirstDrawBusy);
        ok = DrawPlot();
        if (ok && plot()->ShowsUnreadable()) {
            // Nothing was scaled: the first draw of the data is still to come.
            firstDraw = true;
        } else if (ok) {
            SaveZoomLimits(0);
            plotArea = ReadPlotArea();
            auto p = plot();
            // The limits of the first draw stay; the divisions are still
            // chosen for them, so the axes keep round numbers on a redraw.
            for (int i = 0; i <= channelCount(); ++i) {
                // Index 0 goes with the X axis, which is why the loop runs up to and including the
                // channel count.
                p->setAutoscale(i, "OFF");
                p->setAutoNumDP(i, true);
            }
        }
    }
    if (!ok) {
        closePending = true;
        requireServices().queueWindowClose(plot()->Key, 0);
    }
}

void PlotView::PlotFromPerl() {
    if (PlotFirstDrawBusy)
        return;
    // A window already closing has queued its close.
    if (closePending)
        return;
    if (!DrawPlot()) {
        closePending = true;
        // QueryUnload refuses while drawing is set, so it is lowered to let the queued close
        // through.
        drawing = false;
        if (auto p = plot_.lock())
            requireServices().queueWindowClose(p->Key, 0);
    }
}

// False tells the callers to close the window, and it is also the answer when the view is closing
// or its plot is gone.
bool PlotView::DrawPlot() {
    auto p = plot_.lock();
    if (closePending || !p)
        return false;
    FlagScope busy(drawing);
    ++drawCount;
    const bool ok = p->Draw();
    if (p->ShowsUnreadable())
        return ok; // no axes for cross-hairs or a highlight
    const int32_t dc = host_.dc();
    if (crosshair && dc) {
        keloPlotDrawCrossHairs(KeloHandle(p->Handle()), 0, 0, 0, dc);
        if (drawcrosshair2)
            keloPlotDrawCrossHairs(KeloHandle(p->Handle()), 1, 0, 0, dc);
    }
    // The highlight inverts pixels of the finished picture, so it comes after the plot and the
    // cross-hairs.
    DrawHighlight();
    host_.showSurface();
    return ok;
}

// Answers "None", "ScaleOffset" or "All". One burst channel is enough to rule out editing, and
// "All" needs a highlight to say which data is meant.
std::string PlotView::EditAllowed() {
    auto p = plot();
    const std::string& type = p->PlotType();
    if (type == "Histogram" || type == "XYXYMultiPlot" || type == "XYXYOverPlot")
        return "None";
    for (const auto& c : p->Channels()->members())
        if (c->IsBurst())
            return "None";
    return hilite ? "All" : "ScaleOffset";
}

bool PlotView::ButtonShown(const std::string& key) const {
    auto p = plot_.lock();
    // A plot with a parent was opened by a zoom, so Home and Up are offered although its own level
    // is 0.
    const bool zoomWindow = p && !p->ParentKey.empty();
    if (key == "Home" || key == "Up")
        return zoomWindow || zoomed;
    if (key == "Crosshair_None" || key == "Crosshair1" || key == "Crosshair2")
        return crosshair;
    if (key == "Down")
        return hilite && !crosshair;
    // Matches StepHorizontal, which moves a cross-hair if there is one and otherwise shifts a
    // zoomed X range.
    if (key == "Left" || key == "Right")
        return (zoomed && !hilite) || crosshair;
    return true;
}

bool PlotView::ButtonEnabled(const std::string& key) {
    if (key == "Delete" || key == "Interpolate" || key == "Poke")
        return EditAllowed() == "All";
    if (key == "ScaleOffset")
        return EditAllowed() != "None";
    return true;
}

void PlotView::UpdateToolbar() {
    host_.updateToolbar();
    // EditAllowed raises an error without a plot, so the edit operations are left alone once it is
    // gone.
    if (plot_.lock())
        host_.setChannelEditOps(EditAllowed());
}

void PlotView::ButtonClick(const std::string& key) {
    auto p = plot();
    if (key == "Setup") {
        const bool ok = host_.showOptions();
        // Limits are saved twice: here as the dialog left them, and after the redraw as the draw
        // settled them. The X range of this level follows only when the dialog was accepted.
        SaveZoomLimits(zoomLevel);
        if (ok) {
            ensureLevel(zoomLevel);
            xRanges_[std::size_t(zoomLevel)] = {p->XLower(0), p->XUpper(0)};
            PropagateXLimits();
        }
        PlotFromPerl();
        SaveZoomLimits(zoomLevel);
    } else if (key == "Help") {
        ShowPlotHelp();
    } else if (key == "Export") {
        host_.showExport();
    } else if (key == "Delete") {
        EditDelete();
    } else if (key == "Interpolate") {
        EditInterpolate();
    } else if (key == "Poke") {
        EditPoke();
    } else if (key == "ScaleOffset") {
        EditScaleOffset();
    } else if (key == "Home") {
        ZoomHome();
    } else if (key == "Up") {
        ZoomUp();
    } else if (key == "Down") {
        ZoomIn();
    } else if (key == "Left") {
        StepHorizontal(-1);
    } else if (key == "Right") {
        StepHorizontal(1);
    } else if (key == "DataLimits") {
        ScaleToLimits(true);
    } else if (key == "TestLimits") {
        ScaleToLimits(false);
    } else if (key == "Crosshair_None") {
        crosshair1 = crosshair2 = drawcrosshair2 = false;
        // Drops the cross-hair flag and the highlight before the redraw, which then shows the bare
        // plot.
        ClearSelection(true);
        PaintIfSettled();
    } else if (key == "Crosshair1") {
        // Chooses which cross-hair the mouse and keys move. drawcrosshair2 is left alone, so a
        // second cross-hair already shown stays in view.
        crosshair1 = true;
        crosshair2 = false;
    } else if (key == "Crosshair2") {
        crosshair1 = false;
        crosshair2 = true;
        drawcrosshair2 = true;
    }
    UpdateToolbar();
}

void PlotView::SetAutoscaleAll(const std::string& mode) {
    plot()->setAutoscaleAll(mode);
}

// Autoscaling is on for this one draw and then off again, so later draws keep the limits it found.
void PlotView::ScaleToLimits(bool useData) {
    SetAutoscaleAll(useData ? "DATA" : "USER");
    PaintIfSettled();
    SetAutoscaleAll("OFF");
}

// An OverPlot of one channel has its own topic. An unlisted type gives an empty string, and
// ShowPlotHelp then shows nothing.
std::string PlotHelpTopic(const std::string& plotType, int channels) {
    if (plotType == "OverPlot")
        return channels == 1 ? "SinglePlot" : "OverPlot";
    if (plotType == "MultiPlot" || plotType == "XYPlot")
        return plotType;
    if (plotType == "Histogram")
        return "SinglePlot";
    return {};
}

void PlotView::ShowPlotHelp() {
    const std::string topic = PlotHelpTopic(plot()->PlotType(), channelCount());
    if (!topic.empty())
        host_.showHelpTopic(topic);
}

// The plot becomes the active one even when the selection is locked; the lock protects just the
// list of channels.
void PlotView::MakeMeSelected() {
    auto p = plot();
    auto& services = requireServices();
    services.plots().Active = p;
    auto selected = services.selectedChannels();
    if (!selected || selected->SelectionLocked)
        return;
    selected->Clear();
    selected->SelectionSource = p->Key;
    for (const auto& c : p->Channels()->members())
        selected->Add(vb::Variant(vb::ObjectRef(c)));
    // Comes after the refill, so the rebuilt selection gets this view's X range.
    PropagateXLimits();
}

// During a draw it answers true at once and queues nothing. With the plot gone it answers false,
// as there is no position to save.
bool PlotView::QueryUnload(int unloadMode) {
    if (drawing)
        return true;
    // Set before the close is queued, so no new draw starts while the close waits.
    closePending = true;
    auto p = plot_.lock();
    if (!p)
        return false;
    p->SavePosition();
    return requireServices().queueWindowClose(p->Key, unloadMode) != 0;
}

void PlotView::ScrollerChanged(int value) {
    scrollerValue = value;
    // Before the first draw just the value is kept.
    if (firstDraw)
        return;
    auto p = plot();
    // Shows a run of channels from the scroller's value: with 4 sub-plots and value 3, places 0 to
    // 3 take 3 to 6.
    for (int i = 0; i < p->MaxSubPlots; ++i)
        p->SubPlotOrder(i, i + value);
    PlotFromPerl();
}

// Zoom table.

void PlotView::SaveZoomLimits(int level) {
    auto p = plot();
    const std::string xt = p->TransformationText(0);
    for (int i = 1; i <= p->lastAxis(); ++i) {
        ZoomRecord& r = entry(level, i);
        r.XLower = p->XLower(i);
        r.YUpper = p->YUpper(i);
        r.XUpper = p->XUpper(i);
        r.YLower = p->YLower(i);
        r.XTransformation = xt;
        r.YTransformation = p->TransformationText(i);
    }
}

// Without zoomY_ each axis keeps its present Y limits and the zoom is in X alone. The
// transformation texts are not written here; SaveZoomLimits fills them after the draw.
void PlotView::StoreHighlightAsZoom(int level) {
    auto p = plot();
    for (int i = 1; i <= p->lastAxis(); ++i) {
        ZoomRecord& r = entry(level, i);
        r.XLower = hiliteData.XLower;
        r.XUpper = hiliteData.XUpper;
        r.YUpper = zoomY_ ? hiliteData.YUpper : p->YUpper(i);
        r.YLower = zoomY_ ? hiliteData.YLower : p->YLower(i);
    }
}

void PlotView::ApplyZoomLevel(Plot& target, int level) {
    target.setAutoNumDivs(0, true);
    target.setAutoNumDP(0, true);
    const int last = target.lastAxis();
    for (int i = 1; i <= last; ++i) {
        if (zoomY_) {
            if (target.PlotType() == "XYXYOverPlot") {
                // In an XYXYOverPlot each axis number stands for two elements: 1 covers 0 and 1, 2
                // covers 2 and 3.
                for (int e : {2 * i - 2, 2 * i - 1}) {
                    target.setAutoNumDivs(e, true);
                    target.setAutoNumDP(e, true);
                }
            } else {
                target.setAutoNumDivs(i, true);
                target.setAutoNumDP(i, true);
            }
        }
        const ZoomRecord r = zoomLimits(level, i);
        target.setYLower(i, r.YLower);
        target.setYUpper(i, r.YUpper);
        target.setXLower(i, r.XLower);
        target.setXUpper(i, r.XUpper);
    }
}

// A highlight's X range goes before that of the zoom level. The plot's channels and the shared
// selection, if there is one, get the same range, so both must be refreshed whenever the zoom or
// the highlight changes.
void PlotView::PropagateXLimits() {
    auto p = plot();
    auto selected = requireServices().selectedChannels();
    if (hilite) {
        p->Channels()->setXLower(p->HLXLower);
        p->Channels()->setXUpper(p->HLXUpper);
        if (selected) {
            selected->setXLower(p->HLXLower);
            selected->setXUpper(p->HLXUpper);
        }
    } else {
        // The level may have no entry yet, and the index below needs one.
        ensureLevel(zoomLevel);
        const auto [lower, upper] = xRanges_[std::size_t(zoomLevel)];
        if (selected) {
            selected->setXLower(lower);
            selected->setXUpper(upper);
        }
        p->Channels()->setXLower(lower);
        p->Channels()->setXUpper(upper);
    }
}

// ZoomUp passes 1 and ZoomHome 2. The mode is stored on the plot before the close is queued, so it
// is in place when the close is handled.
void PlotView::closeSelf(int exitMode) {
    auto p = plot();
    closePending = true;
    p->ZoomExitMode = exitMode;
    requireServices().queueWindowClose(p->Key, 0);
}

// Turns the highlight into the limits of the next level, then either redraws this window or opens
// a child with those limits.
void PlotView::ZoomIn() {
    auto p = plot();
    const bool newWindows = workspaceFlag("NewZoomWindows");
    // The table is dynamic, but a zoom deeper than this is no use to anyone.
    if (!newWindows && zoomLevel >= kMaxZoomLevel)
        return;
    crosshair = crosshair1 = crosshair2 = drawcrosshair2 = false;
    ++zoomLevel;
    StoreHighlightAsZoom(zoomLevel);
    if (!newWindows) {
        // Lowered before the draw, or DrawPlot would lay the old band over the zoomed picture.
        hilite = false;
        ApplyZoomLevel(*p, zoomLevel);
        PlotFromPerl();
        // The draw may settle on other limits than the highlight gave, so the level's record and X
        // range are taken from the plot afterwards.
        SaveZoomLimits(zoomLevel);
        const ZoomRecord& r = zoomLimits(zoomLevel, 1);
        xRanges_[std::size_t(zoomLevel)] = {r.XLower, r.XUpper};
        PropagateXLimits();
        zoomed = true;
    } else {
        auto& services = requireServices();
        auto z = services.plots().AddZoomChild(*p);
        if (z) {
            z->Channels()->Clear();
            if (auto selected = services.selectedChannels()) {
                z->Channels()->AddList(*selected);
                // Follows AddList, so the child's channels get the range of the selection they
                // came from.
                CopyXLimits(*z->Channels(), *selected);
            }
            ApplyZoomLevel(*z, zoomLevel);
            z->SetValue("Position", 0, float(host_.windowLeft()));
            z->SetValue("Position", 1, float(host_.windowWidth()));
            z->SetValue("Position", 2, float(host_.windowTop() + 300));
            z->SetValue("Position", 3, float(host_.windowHeight()));
            z->Show();
        }
        // In this mode the deeper level only carried the limits to the child. This view goes back
        // to its own level, also when no child was made.
        --zoomLevel;
    }
    UpdateToolbar();
}

// With separate zoom windows, going up means closing this one. Otherwise the stored limits of the
// level above are put back; at level 0 there is nothing to restore and the plot is just redrawn.
void PlotView::ZoomUp() {
    if (workspaceFlag("NewZoomWindows")) {
        closeSelf(1);
        return;
    }
    zoomed = false;
    crosshair = crosshair1 = crosshair2 = drawcrosshair2 = false;
    if (zoomLevel > 0) {
        --zoomLevel;
        ApplyZoomLevel(*plot(), zoomLevel);
    }
    zoomed = zoomLevel > 0;
    PlotFromPerl();
    SaveZoomLimits(zoomLevel);
    PropagateXLimits();
    UpdateToolbar();
}

// Jumps from any depth straight to level 0, whose limits were saved by the first draw.
void PlotView::ZoomHome() {
    if (workspaceFlag("NewZoomWindows")) {
        closeSelf(2);
        return;
    }
    zoomed = false;
    crosshair = crosshair1 = crosshair2 = drawcrosshair2 = false;
    if (zoomLevel > 0) {
        zoomLevel = 0;
        ApplyZoomLevel(*plot(), zoomLevel);
    }
    zoomed = false;
    PlotFromPerl();
    SaveZoomLimits(zoomLevel);
    PropagateXLimits();
    UpdateToolbar();
}

// Mouse, highlight and cross-hairs.

PixelRect PlotView::ReadPlotArea() {
    auto p = plot();
    return {p->PlotAreaLeft(), p->PlotAreaTop(), p->PlotAreaRight(), p->PlotAreaBottom()};
}

// The edges count as inside. The test uses the plot area last read, so callers refresh plotArea
// first when the picture may have changed.
void PlotView::MouseToPixel(int32_t x, int32_t y) {
    mouseX_ = x;
    mouseY_ = y;
    inPlotArea_ =
        x >= plotArea.left && x <= plotArea.right && y >= plotArea.top && y <= plotArea.bottom;
}

// Inverts the band; doing it twice over the same rectangle restores the picture. It widens the
// caller's rectangle to at least two pixels, 100 to 100 becoming 99 to 101 and 100 to 101 becoming
// 100 to 102, so the caller must keep the changed one to undo it. QRect counts its bottom right
// corner as inside, hence the minus 1.
void PlotView::InvertBand(PixelRect& r) {
    if (r.right == r.left) {
        r.left -= 1;
        r.right += 1;
    }
    if (r.right - r.left == 1)
        r.right += 1;
    if (const int32_t dc = host_.dc())
        gdi::invertRect(dc, QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

// Works as a toggle: the same call draws the band or removes it. The band is worked out anew from
// data values, so it lands on the same data after a resize or redraw.
void PlotView::DrawHighlight() {
    if (!hilite || resizePending != 0)
        return;
    plotArea = ReadPlotArea();
    const ZoomRecord& reference = zoomLimits(zoomLevel, 1);
    if (!Mappable(plotArea, reference))
        return;
    hiliteRect = DataRectToPixel(hiliteData, plotArea, reference);
    InvertBand(hiliteRect);
    host_.showSurface();
}

void PlotView::ClearSelection(bool dropCrosshairs) {
    if (dropCrosshairs && crosshair)
        crosshair = false;
    if (hilite) {
        // Must run while hilite is still set: DrawHighlight returns at once without it, and the
        // band would stay on the picture.
        DrawHighlight();
        hilite = false;
    }
    PropagateXLimits();
    UpdateToolbar();
}

void PlotView::ReadHighlight() {
    auto p = plot();
    hiliteData.XLower = p->HLXLower;
    hiliteData.XUpper = p->HLXUpper;
    hiliteData.YLower = p->HLYLower;
    hiliteData.YUpper = p->HLYUpper;
    // A scripted highlight is placed by the plot's own axes.
    const ZoomRecord& reference = zoomLimits(zoomLevel, 1);
    hiliteData.XTransformation = reference.XTransformation;
    hiliteData.YTransformation = reference.YTransformation;
}

void PlotView::SetHighlightedRegion() {
    // The old band is removed first, since that needs the old hiliteData, which ReadHighlight
    // overwrites.
    ClearSelection(true);
    ReadHighlight();
    hilite = true;
    DrawHighlight();
    UpdateToolbar();
}

namespace {

// Needs all of these: a Histogram, a display other than 2D, and a first channel with two or more
// dimensions. Without channels it is false. Such a view takes no mouse picks.
bool isThreeDimensionalView(Plot& p) {
    auto first = p.Channels()->Count() > 0 ? p.Channels()->Item(vb::Variant(int32_t(1))) : nullptr;
    return p.HistogramDisplay() != "2D" && first && vb::CLng(first->property("NumDims")) >= 2 &&
           p.PlotType() == "Histogram";
}

} // namespace

// Starts a selection: the old one is cleared and the press becomes the anchor. Inside the plot
// area this may grow into a drag or end as a click for a cross-hair; outside it just clears and
// repaints.
void PlotView::MouseDown(int button, int, int32_t x, int32_t y) {
    if (button == 2)
        return;
    auto p = plot();
    if (isThreeDimensionalView(*p))
        return;
    // Channels that cannot be read have no values to pick: the plot says so.
    if (!p->Channels()->ChangedFiles().empty()) {
        dragging_ = false;
        ClearSelection(true);
        PaintIfSettled();
        return;
    }
    plotArea = ReadPlotArea();
    // A press that maps to no value (no plot area yet, LOG10 of a limit <= 0) is ignored.
    if (!Mappable(plotArea, zoomLimits(zoomLevel, 1)))
        return;
    MouseToPixel(x, y);
    anchorX_ = mouseX_;
    anchorY_ = mouseY_;
    ClearSelection(true);
    dragging_ = false;
    if (inPlotArea_) {
        dragging_ = true;
        // A rectangle of no size, which MouseUp reads as a click if no move replaces it.
        rubberRect = {anchorX_, anchorY_, anchorX_, anchorY_};
        mouseDownTick_ = tick();
    } else {
        PaintIfSettled();
    }
}

void PlotView::MouseMove(int button, int shift, int32_t x, int32_t y) {
    if (button != 1)
        return;
    // Moves within 100 ms of the press are ignored, so a small shake during a click does not
    // become a highlight.
    if (tick() - mouseDownTick_ < 100)
        return;
    MouseToPixel(x, y);
    if (!dragging_)
        return;
    auto p = plot();
    // A drag that leaves the plot area is held at its edge, so the band never covers the axes.
    mouseX_ = std::clamp(mouseX_, plotArea.left, plotArea.right);
    mouseY_ = std::clamp(mouseY_, plotArea.top, plotArea.bottom);
    PixelRect b{std::min(anchorX_, mouseX_), std::min(anchorY_, mouseY_),
                std::max(anchorX_, mouseX_), std::max(anchorY_, mouseY_)};
    const std::string& type = p->PlotType();
    const bool modifier = (shift & (shiftMask | ctrlMask | altMask)) != 0;
    bool fullHeight = false;
    // MultiPlot bands take the full height whatever keys are held. The overlaid and XY types, and
    // a Histogram of two dimensions, do so unless Shift, Ctrl or Alt is held; the remaining cases
    // follow the mouse freely.
    if (type == "MultiPlot")
        fullHeight = true;
    else if (type == "OverPlot" || type == "XYPlot" || type == "XYXYOverPlot")
        fullHeight = !modifier;
    else if (type == "Histogram") {
        auto first =
            p->Channels()->Count() ? p->Channels()->Item(vb::Variant(int32_t(1))) : nullptr;
        fullHeight = first && vb::CLng(first->property("NumDims")) == 2 && !modifier;
    }
    if (fullHeight) {
        b.top = plotArea.top;
        b.bottom = plotArea.bottom;
    }
    // Removes the previous band, then draws the new one. On the first move the old rectangle has
    // no height, so there is nothing to remove.
    InvertBand(rubberRect);
    InvertBand(b);
    rubberRect = b;
    host_.showSurface();
}

void PlotView::MouseUp(int button, int shift, int32_t x, int32_t y) {
    if (button == 2 || !dragging_)
        return;
    dragging_ = false;
    auto p = plot();
    MouseToPixel(x, y);
    // InvertBand has widened the rectangle after any accepted move, so even a drag that went
    // nowhere sideways counts as a highlight.
    if (rubberRect.left != rubberRect.right || rubberRect.top != rubberRect.bottom)
        hilite = true;
    // MouseDown cleared the old highlight, so hilite here stands for this drag alone: a click
    // inside the plot area gives a cross-hair, a drag does not.
    crosshair = inPlotArea_ && !hilite;
    if (isThreeDimensionalView(*p))
        crosshair = false;
    UpdateToolbar();
    // Remembered for the zoom that may follow: with a modifier held at release, ZoomIn takes the Y
    // limits of the highlight too.
    zoomY_ = p->PlotType() != "MultiPlot" && (shift & (shiftMask | ctrlMask | altMask)) != 0;
    const ZoomRecord& reference = zoomLimits(zoomLevel, 1);
    if (crosshair) {
        if (!crosshair1 && !crosshair2) {
            crosshair1 = true;
            crosshair2 = false;
        }
        // The cross-hair goes where the button was pressed, not where it was released.
        const double X = PixelToDataX(anchorX_, plotArea, reference);
        const double Y = PixelToDataY(anchorY_, plotArea, reference);
        p->SetValue(crosshair1 ? "XCrossHair1" : "XCrossHair2", -1, X);
        p->SetValue(crosshair1 ? "YCrossHair1" : "YCrossHair2", -1, Y);
        PlotFromPerl();
        UpdateToolbar();
    }
    if (hilite) {
        hiliteRect = rubberRect;
        hiliteData = PixelRectToData(hiliteRect, plotArea, reference);
        // The plot keeps the range as well, because PropagateXLimits reads it from there.
        p->HLXLower = hiliteData.XLower;
        p->HLXUpper = hiliteData.XUpper;
        p->HLYLower = hiliteData.YLower;
        p->HLYUpper = hiliteData.YUpper;
        PropagateXLimits();
    }
}

// Keys.

void PlotView::KeyDown(int keyCode, int shift) {
    int step = 1;
    // The masks are compared exactly, so a combination with Alt keeps the step of 1.
    if (shift == shiftMask)
        step = 10;
    else if (shift == ctrlMask)
        step = 100;
    else if (shift == (shiftMask | ctrlMask))
        step = 1000;
    // With a scroller, Up and Down page through the sub-plots instead of zooming or moving a
    // cross-hair.
    if (scrollerShown) {
        PageKeys(keyCode, step);
        return;
    }
    if (keyCode == keyLeft)
        StepHorizontal(-step);
    else if (keyCode == keyRight)
        StepHorizontal(step);
    else if (keyCode == keyUp)
        StepVertical(step);
    else if (keyCode == keyDown)
        StepVertical(-step);
}

// The step matters just for Left and Right; Up and Down move by one sub-plot whatever is held.
void PlotView::PageKeys(int keyCode, int step) {
    int value = scrollerValue;
    auto p = plot();
    switch (keyCode) {
    case keyLeft:
        StepHorizontal(-step);
        return;
    case keyRight:
        StepHorizontal(step);
        return;
    case keyUp:
        value -= 1;
        break;
    case keyDown:
        value += 1;
        break;
    case keyPageUp:
        value -= p->MaxSubPlots;
        break;
    case keyPageDown:
        value += p->MaxSubPlots;
        break;
    default:
        return;
    }
    // With 10 channels and 4 sub-plots the end is 6, so Page Down from 4 asks for 8 and gets 6. At
    // either end the value stays the same and nothing is redrawn.
    value = std::clamp(value, 0, scrollerMax);
    if (value != scrollerValue) {
        ScrollerChanged(value);
        host_.updateToolbar();
    }
}

void PlotView::StepHorizontal(int s) {
    // Events can run during a draw, so a key press that arrives inside this step is dropped
    // instead of starting another.
    if (keyBusy_)
        return;
    auto p = plot();
    FlagScope busy(keyBusy_);
    const KeloHandle h = KeloHandle(p->Handle());
    const int32_t dc = host_.dc();
    if (crosshair) {
        if (crosshair1) {
            // The chosen cross-hair moves by s; the other is drawn again with step 0 and stays in
            // place.
            keloPlotDrawCrossHairs(h, 0, s, 0, dc);
            if (drawcrosshair2)
                keloPlotDrawCrossHairs(h, 1, 0, 0, dc);
        } else if (crosshair2) {
            keloPlotDrawCrossHairs(h, 0, 0, 0, dc);
            keloPlotDrawCrossHairs(h, 1, s, 0, dc);
        }
        host_.showSurface();
    } else if (zoomed) {
        // Shifts by whole widths of the visible range: 2 to 5 with s 1 becomes 5 to 8, and with s
        // 10 becomes 32 to 35. The distance is worked out first, since moving the lower limit
        // changes the width.
        const double d = (p->XUpper(0) - p->XLower(0)) * s;
        p->setXLower(0, p->XLower(0) + d);
        p->setXUpper(0, p->XUpper(0) + d);
        ensureLevel(zoomLevel);
        xRanges_[std::size_t(zoomLevel)] = {p->XLower(0), p->XUpper(0)};
        PlotFromPerl();
        SaveZoomLimits(zoomLevel);
        PropagateXLimits();
        zoomed = true;
    }
}

// Moves the cross-hair if there is one. Otherwise a negative step with a highlight zooms in and a
// positive step when zoomed goes up, by one level whatever the size of the step.
void PlotView::StepVertical(int s) {
    auto p = plot();
    const KeloHandle h = KeloHandle(p->Handle());
    const int32_t dc = host_.dc();
    if (crosshair) {
        if (crosshair1) {
            keloPlotDrawCrossHairs(h, 0, 0, s, dc);
            if (drawcrosshair2)
                keloPlotDrawCrossHairs(h, 1, 0, 0, dc);
        } else if (crosshair2) {
            keloPlotDrawCrossHairs(h, 0, 0, 0, dc);
            keloPlotDrawCrossHairs(h, 1, 0, s, dc);
        }
        host_.showSurface();
    } else if (hilite && s < 0) {
        ZoomIn();
    } else if (zoomed && s > 0) {
        ZoomUp();
    }
}

} // namespace plots
