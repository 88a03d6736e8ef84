// What a Plot asks of its window. The Qt window implements it; the Plot owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plots {

class PlotWindow {
  public:
    virtual ~PlotWindow() = default;
    // The window's drawing surface and its size in pixels; the surface is
    // made again (white) when the size changed since the last call.
    virtual int32_t surface(int& widthPixels, int& heightPixels) = 0;
    // The surface was drawn into: show it.
    virtual void surfaceChanged() = 0;
    virtual bool hilite() const = 0;
    virtual bool crosshair() const = 0;
    virtual bool drawcrosshair2() const = 0;
    virtual void SetHighlightedRegion() = 0;
    virtual void MakeMeSelected() = 0;
    virtual std::string EditAllowed() = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Geometry in twips.
    virtual double left() const = 0;
    virtual double top() const = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual void setGeometry(double left, double top, double width, double height) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setFocus() = 0;
    virtual void zOrder(int position) = 0;
    // Shows the window as an MDI child (modeless).
    virtual void show() = 0;
    // Prints one page on the printer of the workspace's print settings:
    // draw gets the picture's width and height in inches (the page that
    // Print Setup chose, less the margins) and answers the picture file
    // ("" ends the print); false when there is no such printer. Margins
    // that leave no room on the paper print nothing, and the user is told.
    virtual bool printPage(const std::function<std::string(double width, double height)>& draw) = 0;
    // Closes the window for good; the Plot forgets it right after.
    virtual void unload() = 0;
};

} // namespace plots

namespace plots {

class Plot;
// The program's plot windows register how to make one; without a factory
// (quiet runs, library tests) plots have no window.
using WindowFactory = std::function<std::unique_ptr<PlotWindow>(const std::shared_ptr<Plot>&)>;
void setWindowFactory(WindowFactory factory);
std::unique_ptr<PlotWindow> makeWindow(const std::shared_ptr<Plot>& plot);

} // namespace plots
