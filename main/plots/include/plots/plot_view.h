// The interaction state of one plot window, without widgets: the draw chain
// with its resize settle, the zoom table (in place or a chain of zoom
// windows), the rubber band and highlight, the cross-hairs, panning, the
// MultiPlot pages and the toolbar state. The Qt window forwards its events
// here in pixels and shows the surface; tests drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plots/zoom_mapping.h"

namespace plots {

class Plot;

// What the view asks of its window.
class ViewHost {
  public:
    virtual ~ViewHost() = default;
    // The drawing surface of the window (0 before it has one).
    virtual int32_t dc() = 0;
    // The surface changed: show it again.
    virtual void showSurface() = 0;
    virtual void startSettleTimer() = 0;
    virtual void stopSettleTimer() = 0;
    // The toolbar and the scroller follow the view's state.
    virtual void updateToolbar() = 0;
    // Geometry of the window in twips, for a zoom window opened below it.
    virtual double windowLeft() const = 0;
    virtual double windowTop() const = 0;
    virtual double windowWidth() const = 0;
    virtual double windowHeight() const = 0;
    // The main window's data-edit menu entries.
    virtual void setChannelEditOps(const std::string&) {}
    virtual void showHelpTopic(const std::string&) {}
    // The options dialog, modal; true when closed with OK.
    virtual bool showOptions() { return false; }
    virtual void showExport() {}
};

// The help topic of a plot window: by the plot's type and, for an OverPlot,
// whether it holds one channel; "" for the types whose window opens none.
std::string PlotHelpTopic(const std::string& plotType, int channels);

// Shift masks of key and mouse events.
enum { shiftMask = 1, ctrlMask = 2, altMask = 4 };
// Key codes the view handles.
enum { keyPageUp = 33, keyPageDown = 34, keyLeft = 37, keyUp = 38, keyRight = 39, keyDown = 40 };

class PlotView {
  public:
    PlotView(std::weak_ptr<Plot> plot, ViewHost& host);
    ~PlotView();

    // Load of the window: state cleared, scroller set, level 0's X range.
    void Load();
    // The plot went away; nothing is drawn any more.
    void detach() { plot_.reset(); }

    // Resize of the window; inner size in twips.
    void Resize(double innerWidth, double innerHeight);
    // The 300 ms settle timer.
    void SettleTick(double innerWidth, double innerHeight);
    void PaintIfSettled();
    void PlotFromPerl();
    bool DrawPlot();

    // Toolbar key clicked.
    void ButtonClick(const std::string& key);
    bool ButtonShown(const std::string& key) const;
    bool ButtonEnabled(const std::string& key);
    std::string EditAllowed();
    void MakeMeSelected();
    void SetHighlightedRegion();
    // QueryUnload: true cancels the close.
    bool QueryUnload(int unloadMode);

    // Mouse in pixels of the drawing surface; button 1 left, 2 right.
    void MouseDown(int button, int shift, int32_t x, int32_t y);
    void MouseMove(int button, int shift, int32_t x, int32_t y);
    void MouseUp(int button, int shift, int32_t x, int32_t y);
    void KeyDown(int keyCode, int shift);

    void ZoomIn();
    void ZoomUp();
    void ZoomHome();
    void StepHorizontal(int steps);
    void StepVertical(int steps);
    void ScrollerChanged(int value);

    // State the window and tests read.
    bool hilite = false, crosshair = false, crosshair1 = false, crosshair2 = false,
         drawcrosshair2 = false;
    bool zoomed = false, firstDraw = true, closePending = false, drawing = false;
    int resizePending = 0;
    int zoomLevel = 0;
    bool scrollerShown = false;
    int scrollerValue = 0, scrollerMax = 0, scrollerLargeChange = 1;
    int drawCount = 0;
    PixelRect plotArea, rubberRect, hiliteRect;
    ZoomRecord hiliteData;
    // The millisecond tick; tests set their own clock.
    std::function<uint32_t()> tick;

    // Deepest zoom level kept; a further zoom in place is refused.
    static constexpr int kMaxZoomLevel = 100;
    // One for every plot window: a first draw is under way.
    static bool PlotFirstDrawBusy;

    const ZoomRecord& zoomLimits(int level, int axis) const;
    std::pair<double, double> zoomXRange(int level) const { return xRanges_.at(level); }

  private:
    std::shared_ptr<Plot> plot() const;
    int channelCount() const;
    void DrawAfterResize();
    void UpdateToolbar();
    void ScaleToLimits(bool useData);
    void SetAutoscaleAll(const std::string& mode);
    void ShowPlotHelp();
    void ApplyZoomLevel(Plot& target, int level);
    void SaveZoomLimits(int level);
    void StoreHighlightAsZoom(int level);
    void PropagateXLimits();
    PixelRect ReadPlotArea();
    void DrawHighlight();
    void ClearSelection(bool dropCrosshairs);
    void ReadHighlight();
    void MouseToPixel(int32_t x, int32_t y);
    void InvertBand(PixelRect& r);
    void PageKeys(int keyCode, int step);
    void closeSelf(int exitMode);
    ZoomRecord& entry(int level, int axis);
    void ensureLevel(int level);

    std::weak_ptr<Plot> plot_;
    ViewHost& host_;
    double lastWidth_ = 0, lastHeight_ = 0;
    bool keyBusy_ = false, zoomY_ = false, dragging_ = false, inPlotArea_ = false;
    int32_t anchorX_ = 0, anchorY_ = 0, mouseX_ = 0, mouseY_ = 0;
    uint32_t mouseDownTick_ = 0;
    // Per level: one record per axis (slot 0 unused), grown as needed.
    std::vector<std::vector<ZoomRecord>> limits_;
    std::vector<std::pair<double, double>> xRanges_;
};

} // namespace plots
