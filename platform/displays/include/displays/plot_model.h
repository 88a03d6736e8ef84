// What a live plot shows, without widgets: two axes, a title and its traces
// with their points. The plot (`LivePlot`), the XY plot (`XYPlot`) and the
// strip chart (`StripChart`) draw from it; tests drive it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "displays/colour.h"
#include "displays/trace_buffer.h"

namespace displays {

struct PlotAxis {
    // The axis covers Min to Min + Span.
    double Min = 0, Span = 100;
    std::string Title;
    bool TitleVisible = true;
    double TitleFontSize = 8; // points
    int ScaleType = 0;        // 0 linear, 1 logarithmic

    // Where a value lies on the axis, 0 at Min and 1 at Min + Span; on a
    // logarithmic axis by decades, with values at or below 0 at the bottom.
    double fraction(double value) const;
};

struct PlotTrace {
    std::string Name;
    bool LinesVisible = true;
    bool MarkersVisible = false;
    uint32_t Colour = 0; // for points appended from now on
    TraceBuffer Data;
};

class PlotModel {
  public:
    // A plot follows its newest point along X (the live strip charts and
    // overlays); an XY plot keeps its X axis where it was set.
    enum class Kind { Plot, XYPlot };
    explicit PlotModel(Kind kind = Kind::Plot);

    Kind kind() const { return kind_; }

    // Only axis 0 exists; another index throws std::out_of_range.
    PlotAxis& XAxis(int index = 0);
    PlotAxis& YAxis(int index = 0);
    const PlotAxis& XAxis(int index = 0) const;
    const PlotAxis& YAxis(int index = 0) const;

    std::string Title;
    double TitleFontSize = 10; // points

    // After removal traces are added again from index 0; an added trace
    // takes the next index, which AddTrace returns.
    void RemoveAllTraces();
    int AddTrace();
    int TraceCount() const { return int(traces_.size()); }
    // Throws std::out_of_range for an index without a trace.
    PlotTrace& Trace(int index);
    const PlotTrace& Trace(int index) const;

    // The point follows the trace's last point, in call order. Throws
    // std::out_of_range for an index without a trace.
    void AddXY(int trace, double x, double y);
    void AddXY(int trace, double x, double y, uint32_t colour);
    void ClearData(int trace);
    // Every trace empty; a plot that scrolled returns to its X axis minimum.
    void ClearAllData();

    // Appends between the two are drawn once, at the end; batches nest.
    void BeginUpdate() { ++batch_; }
    void EndUpdate();
    bool Updating() const { return batch_ > 0; }

    // Whether the view moves on with new points beyond the X span (a plot:
    // yes until told otherwise; the strip chart's pan mode turns it off).
    bool Follows() const { return follows_; }
    void setFollows(bool follows) { follows_ = follows; }
    // The first X in view: the X axis minimum, moved on as far as the newest
    // point needs to stay in view.
    double ViewXMin() const { return xAxis_.Min + scroll_; }
    // Moves the view along X (a user who pans).
    void PanBy(double dx) { scroll_ += dx; }

    // Increases with every change; a widget repaints when it differs from
    // the one it drew.
    uint64_t Revision() const { return revision_; }
    void Touch() { ++revision_; }

  private:
    Kind kind_;
    PlotAxis xAxis_, yAxis_;
    std::vector<PlotTrace> traces_;
    int batch_ = 0;
    bool follows_;
    double scroll_ = 0;
    uint64_t revision_ = 0;
};

// Default trace colours by index, readable on the plots' black face.
uint32_t DefaultTraceColour(int index);

} // namespace displays
