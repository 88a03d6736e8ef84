// The angular gauge: a scale on an arc of 270 degrees, a pointer at the live
// value and two texts on the face (the channel name and the units). The
// geometry is computed by GaugeModel without widgets.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "displays/colour.h"

namespace displays {

struct GaugeModel {
    double ScaleMin = 0, ScaleMax = 100;
    double Position = 0;
    std::string Label1; // the channel name
    std::string Label2; // the units
    int TickMajorCount = 11;
    // The four part colours: pointer, scale arc, ticks and tick labels.
    uint32_t PointerColour = colours::kRed;
    uint32_t ArcColour = colours::kWhite;
    uint32_t TickColour = colours::kWhite;
    uint32_t TickLabelColour = colours::kWhite;
    double TickLabelFontSize = 8, Label1FontSize = 10, Label2FontSize = 8; // points
    // Where the two texts sit: percent of the radius below the centre, on
    // top of a base place in the open lower part of the face.
    double Label1Offset = 0, Label2Offset = 0;

    void SetPartColours(uint32_t colour);

    // Angles in degrees, anticlockwise from three o'clock: the scale runs
    // from 225 (ScaleMin, lower left) down to -45 (ScaleMax, lower right).
    static constexpr double kStartAngle = 225, kSweep = 270;
    // The angle of a value; values beyond the scale stop at its ends, a
    // scale without span and a value that is not a number at its start.
    double AngleOf(double value) const;
    double PointerAngle() const { return AngleOf(Position); }
    // The values of the major ticks, ScaleMin to ScaleMax (at least two).
    std::vector<double> MajorTickValues() const;
};

class AngularGauge : public QWidget {
    Q_OBJECT
  public:
    explicit AngularGauge(QWidget* parent = nullptr);

    const GaugeModel& model() const { return model_; }
    // Writable access schedules a repaint.
    GaugeModel& model();

    double ScaleMin() const { return model_.ScaleMin; }
    double ScaleMax() const { return model_.ScaleMax; }
    void setScaleMin(double value);
    void setScaleMax(double value);
    double Position() const { return model_.Position; }
    // Repaints only when the pointer moves by a pixel or more.
    void setPosition(double value);
    std::string Label1() const { return model_.Label1; }
    std::string Label2() const { return model_.Label2; }
    void setLabel1(const std::string& text);
    void setLabel2(const std::string& text);
    int TickMajorCount() const { return model_.TickMajorCount; }
    void setTickMajorCount(int count);
    void setPartColours(uint32_t colour);
    void setFontSizes(double tickLabels, double label1, double label2);
    void setLabelOffsets(double label1, double label2);

    QSize sizeHint() const override { return {220, 220}; }

  signals:
    void mouseDown(int button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void requestFrame();
    void frame();
    GaugeModel model_;
    bool whole_ = true;
    bool framePending_ = false;
    std::optional<double> shownAngle_; // the needle's angle on screen
};

} // namespace displays
