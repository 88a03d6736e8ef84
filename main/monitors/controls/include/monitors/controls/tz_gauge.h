// The hand-held display's gauge: an angular gauge of one channel inside a
// margin of a tenth of the control on every side. Every member reads or
// writes the gauge; a press on the gauge or the margin raises LeftClick or
// RightClick.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "displays/angular_gauge.h"

namespace monitors {

class TzGauge : public QWidget {
    Q_OBJECT
  public:
    explicit TzGauge(QWidget* parent = nullptr);

    displays::AngularGauge& gauge() { return *gauge_; }
    const displays::AngularGauge& gauge() const { return *gauge_; }

    std::string ChanName() const { return gauge_->Label1(); }
    void setChanName(const std::string& name);
    std::string Units() const { return gauge_->Label2(); }
    void setUnits(const std::string& units);
    double FSMax() const { return gauge_->ScaleMax(); }
    void setFSMax(double value);
    double FSMin() const { return gauge_->ScaleMin(); }
    void setFSMin(double value);
    double Position() const { return gauge_->Position(); }
    void setPosition(double value);
    int32_t TickMajorCount() const { return gauge_->TickMajorCount(); }
    void setTickMajorCount(int32_t count);
    // The same colour to the gauge's four part colours.
    void setColor(uint32_t colour);
    // The three font sizes; then the two text offsets -10 and 20.
    void setFONTSIZE(int32_t points);

  signals:
    void RightClick();
    void LeftClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void pressed(int button);
    displays::AngularGauge* gauge_;
};

} // namespace monitors
