// The hand-held display's touch button: a coloured rim, a big caption, an
// optional small second line. It clicks as soon as the left button goes
// down, shows a running state (green rim, black text) and a disabled state
// (grey). TzButtonModel keeps the colour states and the layout without
// widgets; TzButton paints it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "displays/value_label.h"
#include "monitors/controls/annunciator.h"

namespace monitors {

class TzButtonModel {
  public:
    TzButtonModel();

    int32_t eFontSize = 8;
    std::string eName;
    double screenScale = 1; // as AnnunciatorModel::screenScale

    void setBackColor(uint32_t colour);
    void setFontColor(uint32_t colour);
    void setEnabled(bool enabled);
    void setRunning(bool running);
    bool Enabled() const { return enabled_; }
    bool Running() const { return running_; }
    uint32_t backColour() const { return backColour_; }
    uint32_t fontColour() const { return fontColour_; }

    // What is shown: the rim's border (8 pixels, inside the shape) and fill.
    uint32_t RimBorder = displays::colours::kWindowBackground;
    uint32_t RimFill = displays::colours::kBlack;
    // The caption (`btnName`) and the second line (`label1`).
    AnnunciatorPart btnName, label1;

    // Lays the children out for a control of width x height twips.
    void Layout(double width, double height);
    // Whether a press of `button` (1 left, 2 right, 4 middle) at x, y twips
    // raises Click: the left button on the face or the caption while
    // enabled; the second line takes its presses and raises nothing.
    bool PressClicks(int button, double x, double y) const;

  private:
    uint32_t rimColour() const;
    uint32_t textColour() const;
    uint32_t backColour_ = 0, fontColour_ = 0;
    bool enabled_ = true, running_ = false;
};

class TzButton : public QWidget {
    Q_OBJECT
  public:
    explicit TzButton(QWidget* parent = nullptr);

    const TzButtonModel& model() const { return model_; }

    std::string Caption() const { return model_.btnName.face.Caption; }
    void setCaption(const std::string& caption);
    std::string name() const { return model_.eName; }
    void setName(const std::string& name);
    std::string XLabel() const { return model_.label1.face.Caption; }
    // An empty text hides the second line.
    void setXLabel(const std::string& text);
    void setBackColor(uint32_t colour);
    void setFontColor(uint32_t colour);
    // The button's own enabled state: the look and the click. The widget
    // itself stays enabled (QWidget::setEnabled is not this).
    bool Enabled() const { return model_.Enabled(); }
    void setEnabled(bool enabled);
    void setRunning(bool running);
    void setFONTSIZE(int32_t points);

  signals:
    void Click();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout();
    TzButtonModel model_;
};

} // namespace monitors
