// The strip chart: a plot whose points come in time columns. A column is
// added at a time x, then each trace gets its values in that column in the
// order they are set, so value, minimum, maximum, value draw the sample's
// vertical min/max stroke. The trace colour set applies from the newest
// column on. Pan mode 0 scrolls with new columns, 2 stays where it is (the
// mouse wheel then pans along the time axis).
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "displays/plot_model.h"

namespace displays {

class PlotFrames;
class PlotRenderer;

class StripChartModel {
  public:
    static constexpr int kTraces = 16;
    StripChartModel();

    // The time axis: title "Seconds" and its font from the caller; the span
    // is the chart's own (10 seconds).
    PlotAxis& TimeAxis() { return plot_.XAxis(); }
    const PlotAxis& TimeAxis() const { return plot_.XAxis(); }
    PlotAxis& ValueAxis() { return plot_.YAxis(); }
    const PlotAxis& ValueAxis() const { return plot_.YAxis(); }
    void SetValueRange(double minimum, double maximum);
    std::string& Title() { return plot_.Title; }

    void ClearAllData();
    int PanMode() const { return panMode_; }
    void setPanMode(int mode);
    void BeginUpdate() { plot_.BeginUpdate(); }
    void EndUpdate() { plot_.EndUpdate(); }

    // Returns the new column's index (0 for the first after a clear).
    int AddColumn(double x);
    // False for a trace index outside 0..15 or a column no longer kept.
    bool SetTraceValue(int trace, int column, double value);
    // The colour of the trace's points in the newest column and after it.
    void SetTraceColour(int trace, uint32_t colour);

    // The time of the newest column.
    double NewestColumnX() const { return lastColumnX_; }

    const PlotModel& plot() const { return plot_; }
    PlotModel& plot() { return plot_; }

  private:
    PlotModel plot_;
    int panMode_ = 0;
    int columns_ = 0;
    double lastColumnX_ = 0;
    std::array<std::size_t, kTraces> pointsInColumn_{};
};

class StripChart : public QWidget {
    Q_OBJECT
  public:
    explicit StripChart(QWidget* parent = nullptr);
    ~StripChart() override;

    const StripChartModel& model() const { return model_; }
    // Writable access schedules a repaint.
    StripChartModel& model();

    void ClearAllData();
    void setTimeAxisTitle(const std::string& title, double fontSize);
    void setValueAxisTitle(const std::string& title, double fontSize);
    void SetValueRange(double minimum, double maximum);
    void setTitle(const std::string& title);
    void setPanMode(int mode);
    void BeginUpdate();
    void EndUpdate();
    int AddColumn(double x);
    bool SetTraceValue(int trace, int column, double value);
    void SetTraceColour(int trace, uint32_t colour);

    QSize sizeHint() const override { return {480, 300}; }

  signals:
    void mouseDown(int button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // A setting changed: the next frame draws the whole chart.
    void changed();
    void pointsAdded();
    void requestFrame();
    StripChartModel model_;
    std::unique_ptr<PlotRenderer> renderer_;
    std::unique_ptr<PlotFrames> frames_;
    bool framePending_ = false;
};

} // namespace displays
