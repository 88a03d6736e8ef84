// The live plot and the XY plot: thin widgets over a PlotModel. Every change
// through the widget schedules one repaint with the next frame (see
// redraw_pacer.h), and a repaint reduces each trace to one stroke per pixel
// column, so a plot of many long traces repaints in time proportional to its
// width.
#pragma once

#include <QWidget>

#include <memory>

#include "displays/plot_model.h"

namespace displays {

class PlotFrames;
class PlotRenderer;

// Mouse buttons as the display controls report them.
enum MouseButtonCode { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
int MouseButtonCodeOf(Qt::MouseButton button);

class LivePlot : public QWidget {
    Q_OBJECT
  public:
    explicit LivePlot(QWidget* parent = nullptr);
    ~LivePlot() override;

    const PlotModel& model() const { return model_; }
    // Writable access schedules a repaint, so settings made through it show.
    PlotModel& model();

    // The plot's operations, each scheduling a repaint (except inside a batch).
    PlotAxis& XAxis(int index = 0);
    PlotAxis& YAxis(int index = 0);
    void setTitle(const std::string& title);
    void setTitleFontSize(double points);
    void RemoveAllTraces();
    int AddTrace();
    int TraceCount() const { return model_.TraceCount(); }
    PlotTrace& Trace(int index);
    void setTraceCapacity(int index, std::size_t points);
    void AddXY(int trace, double x, double y);
    void ClearData(int trace);
    void ClearAllData();
    void BeginUpdate();
    void EndUpdate();

    QSize sizeHint() const override { return {480, 300}; }

  signals:
    // A mouse button went down on the plot: kLeftButton, kRightButton or
    // kMiddleButton.
    void mouseDown(int button);

  protected:
    explicit LivePlot(PlotModel::Kind kind, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A setting changed: the next frame draws the whole plot.
    void changed();

  private:
    void pointsAdded();
    void requestFrame();
    PlotModel model_;
    std::unique_ptr<PlotRenderer> renderer_;
    std::unique_ptr<PlotFrames> frames_;
    bool framePending_ = false;
};

// The XY plot: the same operations; X stays where its axis was set.
class XYPlot : public LivePlot {
    Q_OBJECT
  public:
    explicit XYPlot(QWidget* parent = nullptr);
};

} // namespace displays
