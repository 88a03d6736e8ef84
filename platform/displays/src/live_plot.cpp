/*
 * Passes each change to the plot model and draws it later in a paced frame. A change of settings
 * or traces first marks the whole plot for repaint, while an added point only reports which part
 * it touches. requestFrame lets one frame wait at a time; when it runs, PlotFrames scrolls what it
 * can and schedules the rest, and paintEvent then draws the model at the view that frame moved to.
 */
#include "displays/live_plot.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

#include "displays/redraw_pacer.h"
#include "plot_frames.h"
#include "plot_renderer.h"

namespace displays {

int MouseButtonCodeOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return kLeftButton;
    case Qt::RightButton:
        return kRightButton;
    case Qt::MiddleButton:
        return kMiddleButton;
    default:
        return 0;
    }
}

LivePlot::LivePlot(QWidget* parent) : LivePlot(PlotModel::Kind::Plot, parent) {}

LivePlot::LivePlot(PlotModel::Kind kind, QWidget* parent)
    : QWidget(parent), model_(kind), renderer_(std::make_unique<PlotRenderer>()),
      frames_(std::make_unique<PlotFrames>()) {
    // The renderer fills the whole rectangle before it draws, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LivePlot::~LivePlot() = default;

void LivePlot::requestFrame() {
    if (!framePending_) {
        framePending_ = true;
        RequestRedraw(this, [this] {
            // Cleared before the frame runs, so a change made from then on can ask for the next
            // one.
            framePending_ = false;
            frames_->frame(*this, model_, *renderer_);
        });
    }
}

void LivePlot::changed() {
    frames_->invalidate();
    pointsAdded();
}

void LivePlot::pointsAdded() {
    // One repaint per frame, however many points arrive; nothing is drawn
    // while a batch is open.
    if (!model_.Updating())
        requestFrame();
}

PlotModel& LivePlot::model() {
    // Writes through the returned reference are not reported back, so a whole repaint is asked for
    // now, even while a batch is open.
    frames_->invalidate();
    requestFrame();
    return model_;
}

PlotAxis& LivePlot::XAxis(int index) {
    PlotAxis& axis = model_.XAxis(index);
    changed();
    return axis;
}

PlotAxis& LivePlot::YAxis(int index) {
    PlotAxis& axis = model_.YAxis(index);
    changed();
    return axis;
}

void LivePlot::setTitle(const std::string& title) {
    model_.Title = title;
    changed();
}

void LivePlot::setTitleFontSize(double points) {
    model_.TitleFontSize = points;
    changed();
}

void LivePlot::RemoveAllTraces() {
    model_.RemoveAllTraces();
    changed();
}

int LivePlot::AddTrace() {
    const int index = model_.AddTrace();
    changed();
    return index;
}

PlotTrace& LivePlot::Trace(int index) {
    PlotTrace& trace = model_.Trace(index);
    changed();
    return trace;
}

void LivePlot::setTraceCapacity(int index, std::size_t points) {
    model_.Trace(index).Data.setCapacity(points);
    changed();
}

void LivePlot::AddXY(int trace, double x, double y) {
    // Looked up before the append: the frames need the trace's last point and, when it is full,
    // the oldest one about to go. An index out of range throws here, before anything is marked.
    const TraceBuffer& data = std::as_const(model_).Trace(trace).Data;
    if (model_.kind() == PlotModel::Kind::XYPlot)
        frames_->addingXY(data, std::as_const(model_).YAxis(), x, y);
    else
        frames_->adding(data, x);
    model_.AddXY(trace, x, y);
    pointsAdded();
}

void LivePlot::ClearData(int trace) {
    model_.ClearData(trace);
    changed();
}

void LivePlot::ClearAllData() {
    model_.ClearAllData();
    changed();
}

void LivePlot::BeginUpdate() {
    model_.BeginUpdate();
}

void LivePlot::EndUpdate() {
    model_.EndUpdate();
    // Settings changed during the batch have already marked the plot for a whole repaint, so the
    // frame asked for here shows them too.
    pointsAdded();
}

void LivePlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    renderer_->paint(painter, rect(), model_,
                     frames_->viewXMin(rect(), event->region(), model_, *renderer_));
}

void LivePlot::mousePressEvent(QMouseEvent* event) {
    if (const int button = MouseButtonCodeOf(event->button()))
        emit mouseDown(button);
}

XYPlot::XYPlot(QWidget* parent) : LivePlot(PlotModel::Kind::XYPlot, parent) {}

} // namespace displays
