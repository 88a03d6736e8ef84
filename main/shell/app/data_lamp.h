// The data lamp: a small square that flashes green for one 100 ms tick each
// time network data arrives, then returns to white.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace shell::ui {

class DataLamp : public QWidget {
    Q_OBJECT
  public:
    explicit DataLamp(QWidget* parent = nullptr);
    // Green now, white on the timer's first tick.
    void TweakLED();
    QColor colour() const { return colour_; }
    const QTimer& timer() const { return timer_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void paint(QColor colour);
    QColor colour_ = Qt::white;
    QTimer timer_;
};

} // namespace shell::ui
