// The label: a caption on a coloured face. LabelFace is its state without a
// widget, and PaintLabel draws one; the controls that are made of several
// labels (the annunciator, the touch button) paint their faces with it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "displays/colour.h"

class QPainter;

namespace displays {

enum class TextAlign { Left, Centre, Right };

struct LabelFace {
    std::string Caption;
    double FontSize = 8; // points
    std::string FontFamily;
    uint32_t TextColour = colours::kBlack;
    uint32_t BackColour = colours::kWhite;
    bool Transparent = false; // no face: only the caption is drawn
    bool Enabled = true;
    bool Visible = true;
    TextAlign Align = TextAlign::Centre;
    // The bought label's layout option: 0 centres the caption, 2 sets it to
    // the right, where columns of values line up.
    int LayoutOption = 0;
    void setLayoutOption(int option);
    bool operator==(const LabelFace&) const = default;
};

// `font`, made smaller where `text` would be wider than `width` pixels on
// `device`, so the text is drawn whole (never below 1 point).
QFont FontToFit(QFont font, const QString& text, double width, QPaintDevice* device);

// Where PaintLabel's picture of `was` in `rect` differs from that of `now`,
// two faces alike but for their captions, on a painter whose font is `base`
// (in pixels of `device`): the characters that changed or moved, so a live
// value is drawn again only where its digits changed.
QRegion LabelCaptionChange(const QRectF& rect, const LabelFace& was, const LabelFace& now,
                           const QFont& base, QPaintDevice* device);

// Draws the face in `rect` (in pixels): its background unless transparent,
// then the caption, vertically centred, smaller where it would not fit.
void PaintLabel(QPainter& painter, const QRectF& rect, const LabelFace& face,
                const QPalette& palette);

class ValueLabel : public QWidget {
    Q_OBJECT
  public:
    explicit ValueLabel(QWidget* parent = nullptr);

    const LabelFace& face() const { return face_; }
    // Writable access schedules a repaint.
    LabelFace& face();

    std::string Caption() const { return face_.Caption; }
    void setCaption(const std::string& caption);
    double FontSize() const { return face_.FontSize; }
    void setFontSize(double points);
    void setTextColour(uint32_t colour);
    void setBackColour(uint32_t colour);
    // A disabled label (QWidget::setEnabled) still shows; it raises no mouse-down.
    void setLayoutOption(int option);

  signals:
    void mouseDown(int button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    LabelFace face_;
};

} // namespace displays
