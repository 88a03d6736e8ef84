// The annunciator: one channel's live value in large digits with its name,
// number and units, coloured by the channel's alarm state. Callers push every
// text, size and colour into it; it lays itself out as a tile ("Annunciator"),
// a one-line table row ("Strip") or a hand-held strip ("HHD").
//
// AnnunciatorModel holds the layouts and colour schemes in twips and points
// without widgets; Annunciator is the thin widget that paints it.
#pragma once

#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "displays/value_label.h"

namespace monitors {

struct PartRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PartRect&) const = default;
};

// A child of the control: its face and its place in twips.
struct AnnunciatorPart {
    displays::LabelFace face;
    PartRect rect;
};

// Paints the parts in the order given, their twips turned into pixels of
// the widget (the annunciator and the touch button are made of such parts).
void PaintParts(QWidget& widget, std::initializer_list<const AnnunciatorPart*> parts);

// Font size in points for a band h twips high: h / 25, halves to even, at
// least 4.
int FontForHeight(double twips);
// The row height in twips that a font of f points takes.
inline double RowForFont(double points) {
    return 25 * points;
}

class AnnunciatorModel {
  public:
    AnnunciatorModel();

    // Widest name, number and units of the caller's set (twips); ValueWidth
    // is accepted and read by no layout. eFontSize: the strip's font size.
    int32_t ChanNameWidth = 0, ChanNumWidth = 0, UnitsWidth = 0, ValueWidth = 0;
    int32_t eFontSize = 8;
    // The screen's factor of ScaleByScreenHeight (screen height in twips /
    // 15750); the hand-held strip sizes its name and units with it.
    double screenScale = 1;

    const std::string& Style() const { return style_; }
    // "Annunciator" applies the placeholder tile; any other text is stored.
    void setStyle(const std::string& style);
    void setChanName(const std::string& name);
    // The value with two decimals, the locale's decimal sign, no grouping.
    void setData(double value);
    // -1 leaves the number empty.
    void setChannum(int32_t number);
    void setStrData(const std::string& text);
    void setFONTSIZE(int32_t points);
    // Three blanks before the units except in the tile and hand-held layouts.
    void setUnits(const std::string& units);
    // A signal colour (Windows colour number) picks the colour scheme.
    void setColor(uint32_t colour);

    void SetSizeAnnunciator(int32_t width, int32_t height);
    void SizeStrip();
    void SizeHHDStrip(float width, float height);

    // The control's own size in twips, and its own font size.
    double width() const { return width_; }
    double height() const { return height_; }
    double fontSize() const { return fontSize_; }

    // The children: `an` the background, then the four labels.
    AnnunciatorPart an, lbChanName, lbChanNum, lbUnits, lbValue;

  private:
    void applyPlaceholderTile();
    void resize(double width, double height);
    std::string style_;
    double width_ = 3975, height_ = 5490;
    double fontSize_ = 8;
};

class Annunciator : public QWidget {
    Q_OBJECT
  public:
    explicit Annunciator(QWidget* parent = nullptr);

    const AnnunciatorModel& model() const { return model_; }

    // The public fields of the control.
    int32_t& ChanNameWidth() { return model_.ChanNameWidth; }
    int32_t& ChanNumWidth() { return model_.ChanNumWidth; }
    int32_t& UnitsWidth() { return model_.UnitsWidth; }
    int32_t& ValueWidth() { return model_.ValueWidth; }
    int32_t eFontSize() const { return model_.eFontSize; }

    std::string Style() const { return model_.Style(); }
    void setStyle(const std::string& style);
    void setChanName(const std::string& name);
    void setData(double value);
    void setChannum(int32_t number);
    void setStrData(const std::string& text);
    void setFONTSIZE(int32_t points);
    void setUnits(const std::string& units);
    void setColor(uint32_t colour);
    // Each layout sizes the widget to the control's size in twips.
    void SetSizeAnnunciator(int32_t width, int32_t height);
    void SizeStrip();
    void SizeHHDStrip(float width, float height);

  signals:
    void RightClick();
    void LeftClick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void relayout();
    // Schedules with the next frame the repaint of what differs from
    // `before`: a live value that changes paints its digits only, and one
    // that stays paints nothing (a remote display gets every pixel painted).
    void changedFrom(const AnnunciatorModel& before);
    AnnunciatorModel model_;
    QRegion dirty_;
};

} // namespace monitors
