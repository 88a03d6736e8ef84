/*
 * Keeps a strip chart's samples in a plot model and shows them in a widget whose repaints go
 * through the shared redraw pacer. A caller adds a column, then passes the index it got back with
 * each trace value. Setters on the widget change the model first and then either invalidate the
 * kept frames or only ask for the next one. While the plot is updating, added points ask for no
 * frame, and EndUpdate asks for it instead.
 */
#include "displays/strip_chart.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

#include "displays/colour.h"
#include "displays/live_plot.h"
#include "displays/redraw_pacer.h"
#include "plot_frames.h"
#include "plot_renderer.h"

namespace displays {

StripChartModel::StripChartModel() {
    plot_.XAxis().Span = 10;
    for (int t = 0; t < StripChartModel::kTraces; ++t)
        plot_.AddTrace();
    plot_.Trace(0).Colour = colours::kGreen;
}

void StripChartModel::SetValueRange(double minimum, double maximum) {
    plot_.YAxis().Min = minimum;
    plot_.YAxis().Span = maximum - minimum;
    plot_.Touch();
}

// Column numbers start again at 0 with the next AddColumn.
void StripChartModel::ClearAllData() {
    plot_.ClearAllData();
    columns_ = 0;
}

void StripChartModel::setPanMode(int mode) {
    panMode_ = mode;
    plot_.setFollows(mode != 2);
}

int StripChartModel::AddColumn(double x) {
    lastColumnX_ = x;
    // The per-trace counts cover the newest column only; SetTraceColour relies on them to find the
    // points it may recolour.
    pointsInColumn_.fill(0);
    plot_.Touch();
    // Returns the index before counting up: the first column is 0 while columns_ becomes 1, which
    // is what the `columns_ - 1` test in SetTraceValue expects.
    return columns_++;
}

bool StripChartModel::SetTraceValue(int trace, int column, double value) {
    // Values go into the newest column; an older column is gone.
    if (trace < 0 || trace >= StripChartModel::kTraces || column != columns_ - 1)
        return false;
    plot_.AddXY(trace, lastColumnX_, value);
    ++pointsInColumn_[std::size_t(trace)];
    return true;
}

void StripChartModel::SetTraceColour(int trace, uint32_t colour) {
    if (trace < 0 || trace >= StripChartModel::kTraces)
        return;
    PlotTrace& t = plot_.Trace(trace);
    t.Colour = colour;
    // The newest column's points take the colour too.
    TraceBuffer& data = t.Data;
    // The buffer can hold fewer points than were added to the column, so the count is capped. With
    // 100 points held and 3 in the column, points 97 to 99 change colour.
    const std::size_t newest =
        std::min<std::size_t>(data.size(), pointsInColumn_[std::size_t(trace)]);
    for (std::size_t i = data.size() - newest; i < data.size(); ++i)
        data.setColour(i, colour);
    plot_.Touch();
}

StripChart::StripChart(QWidget* parent)
    : QWidget(parent), renderer_(std::make_unique<PlotRenderer>()),
      frames_(std::make_unique<PlotFrames>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defaulted here because unique_ptr needs the complete PlotRenderer and PlotFrames types to delete
// them.
StripChart::~StripChart() = default;

// At most one draw waits at a time. The flag is cleared before drawing, so a change made during
// the draw can ask for another frame. Capturing `this` relies on the pacer skipping a draw whose
// widget is gone.
void StripChart::requestFrame() {
    if (!framePending_) {
        framePending_ = true;
        RequestRedraw(this, [this] {
            framePending_ = false;
            frames_->frame(*this, model_.plot(), *renderer_);
        });
    }
}

void StripChart::changed() {
    frames_->invalidate();
    pointsAdded();
}

void StripChart::pointsAdded() {
    if (!model_.plot().Updating())
        requestFrame();
}

// The caller may change anything through the reference, so the kept frames are dropped in advance.
// Call this again for later changes: a reference kept past the next frame announces nothing.
StripChartModel& StripChart::model() {
    frames_->invalidate();
    requestFrame();
    return model_;
}

void StripChart::ClearAllData() {
    model_.ClearAllData();
    changed();
}

void StripChart::setTimeAxisTitle(const std::string& title, double fontSize) {
    model_.TimeAxis().Title = title;
    model_.TimeAxis().TitleFontSize = fontSize;
    changed();
}

void StripChart::setValueAxisTitle(const std::string& title, double fontSize) {
    model_.ValueAxis().Title = title;
    model_.ValueAxis().TitleFontSize = fontSize;
    changed();
}

void StripChart::SetValueRange(double minimum, double maximum) {
    model_.SetValueRange(minimum, maximum);
    changed();
}

void StripChart::setTitle(const std::string& title) {
    model_.Title() = title;
    changed();
}

void StripChart::setPanMode(int mode) {
    model_.setPanMode(mode);
}

void StripChart::BeginUpdate() {
    model_.BeginUpdate();
}

void StripChart::EndUpdate() {
    model_.EndUpdate();
    pointsAdded();
}

int StripChart::AddColumn(double x) {
    const int column = model_.AddColumn(x);
    pointsAdded();
    return column;
}

bool StripChart::SetTraceValue(int trace, int column, double value) {
    // Told before the point goes in, so adding() sees the trace as it was. The range test guards
    // the Trace() lookup, as the model checks the index only afterwards.
    if (trace >= 0 && trace < StripChartModel::kTraces)
        frames_->adding(std::as_const(model_).plot().Trace(trace).Data, model_.NewestColumnX());
    const bool set = model_.SetTraceValue(trace, column, value);
    pointsAdded();
    return set;
}

void StripChart::SetTraceColour(int trace, uint32_t colour) {
    model_.SetTraceColour(trace, colour);
    // Only the newest column's points take it.
    frames_->touched(model_.NewestColumnX());
    pointsAdded();
}

void StripChart::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    renderer_->paint(painter, rect(), model_.plot(),
                     frames_->viewXMin(rect(), event->region(), model_.plot(), *renderer_));
}

void StripChart::mousePressEvent(QMouseEvent* event) {
    if (const int button = MouseButtonCodeOf(event->button()))
        emit mouseDown(button);
}

void StripChart::wheelEvent(QWheelEvent* event) {
    // In pan mode the wheel moves the view a tenth of the span per notch.
    if (model_.PanMode() != 2) {
        event->ignore();
        return;
    }
    // Qt reports 120 units for a usual wheel notch. With a span of 10, a delta of 120 pans by -1.
    const double notches = event->angleDelta().y() / 120.0;
    model_.plot().PanBy(-notches * model_.TimeAxis().Span / 10);
    model_.plot().Touch();
    changed();
}

} // namespace displays
