/*
 * Keeps a plot's axes, traces and scroll position, and turns values into places along an axis.
 * Points go into a trace's buffer, and on a plot of kind Plot a point past the right edge also
 * moves the view. Methods here that change traces or data raise revision_, and EndUpdate raises it
 * too.
 */
#include "displays/plot_model.h"

#include <cmath>
#include <stdexcept>

#include "displays/colour.h"

namespace displays {

// The result is not held to 0..1. With Min 0 and Span 10, 5 gives 0.5 and 20 gives 2; a negative
// Span turns the axis round.
double PlotAxis::fraction(double value) const {
    if (ScaleType != 1)
        return Span != 0 ? (value - Min) / Span : 0.5;
    // Six decades below the top when the axis starts at or below zero.
    const double top = Min + Span;
    if (top <= 0)
        return 0;
    // With Min 0 and Span 100 the bottom is 0.0001, so a value of 1 lies at (0 + 4) / (2 + 4),
    // about 0.67.
    const double bottom = Min > 0 ? Min : top * 1e-6;
    if (value <= 0)
        return 0;
    // Reached when Min is above zero and Span is zero or negative; the division below would have
    // no usable range.
    if (top <= bottom)
        return 0.5;
    return (std::log10(value) - std::log10(bottom)) / (std::log10(top) - std::log10(bottom));
}

uint32_t DefaultTraceColour(int index) {
    static constexpr uint32_t kColours[] = {colours::kYellow,          0xFFFF00 /* cyan */,
                                            colours::kGreen,           0xFF00FF /* magenta */,
                                            0x4080FF /* orange */,     colours::kWhite,
                                            0xFF8040 /* light blue */, 0x8080FF /* pink */};
    constexpr int count = int(sizeof kColours / sizeof kColours[0]);
    // Wraps in both directions: with eight colours, index 8 gives the first and -1 the last.
    return kColours[((index % count) + count) % count];
}

PlotModel::PlotModel(Kind kind) : kind_(kind), follows_(kind == Kind::Plot) {
    xAxis_.Span = kind == Kind::Plot ? 10 : 100;
}

PlotAxis& PlotModel::XAxis(int index) {
    if (index != 0)
        throw std::out_of_range("The plot has X axis 0 only");
    return xAxis_;
}

PlotAxis& PlotModel::YAxis(int index) {
    if (index != 0)
        throw std::out_of_range("The plot has Y axis 0 only");
    return yAxis_;
}

const PlotAxis& PlotModel::XAxis(int index) const {
    return const_cast<PlotModel*>(this)->XAxis(index);
}

const PlotAxis& PlotModel::YAxis(int index) const {
    return const_cast<PlotModel*>(this)->YAxis(index);
}

void PlotModel::RemoveAllTraces() {
    traces_.clear();
    ++revision_;
}

int PlotModel::AddTrace() {
    PlotTrace trace;
    trace.Colour = DefaultTraceColour(int(traces_.size()));
    traces_.push_back(std::move(trace));
    ++revision_;
    return int(traces_.size()) - 1;
}

PlotTrace& PlotModel::Trace(int index) {
    if (index < 0 || index >= int(traces_.size()))
        throw std::out_of_range("The plot has no trace " + std::to_string(index));
    return traces_[std::size_t(index)];
}

const PlotTrace& PlotModel::Trace(int index) const {
    return const_cast<PlotModel*>(this)->Trace(index);
}

void PlotModel::AddXY(int trace, double x, double y) {
    PlotTrace& t = Trace(trace);
    AddXY(trace, x, y, t.Colour);
}

void PlotModel::AddXY(int trace, double x, double y, uint32_t colour) {
    // With Min 0 and Span 10, a point at 12 sets the scroll to 2, so the view runs from 2 to 12.
    // Points further left never move it back.
    Trace(trace).Data.append(x, y, colour);
    // The newest point stays at the right edge once it passes the span.
    if (follows_ && x > ViewXMin() + xAxis_.Span)
        scroll_ = x - xAxis_.Span - xAxis_.Min;
    ++revision_;
}

void PlotModel::ClearData(int trace) {
    Trace(trace).Data.clear();
    ++revision_;
}

void PlotModel::ClearAllData() {
    for (PlotTrace& trace : traces_)
        trace.Data.clear();
    scroll_ = 0;
    ++revision_;
}

void PlotModel::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate leaves the count at zero.
    if (batch_ > 0)
        --batch_;
    ++revision_;
}

} // namespace displays
