// An LED switch: its caption on the left, an indicator lamp on the right, a
// body colour that says whether the command behind it is usable. Setting
// the lit state never raises `pressed`; only the user's click does.
#pragma once

#include <QWidget>

#include <cstdint>

#include "displays/colour.h"

namespace displays {

class LedSwitch : public QWidget {
    Q_OBJECT
  public:
    explicit LedSwitch(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // A Windows colour number 0x00BBGGRR, or a system colour (high bit set:
    // 0x8000000F is the button face).
    uint32_t bodyColour() const { return bodyColour_; }
    void setBodyColour(uint32_t colour);
    bool lit() const { return lit_; }
    void setLit(bool lit);
    // The lamp's size in pixels; 1 x 1 for an LED without an indicator.
    void setIndicatorSize(int width, int height);
    QSize indicatorSize() const { return indicator_; }

    QSize sizeHint() const override;

  signals:
    void pressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString caption_;
    uint32_t bodyColour_ = 0x8000000F;
    bool lit_ = false, down_ = false;
    QSize indicator_{10, 10};
};

} // namespace displays
