/*
 * Draws a touch button with a coloured rim, a main caption and an optional second line, and turns
 * left presses on it into Click. TzButtonModel holds colours, texts and rectangles in twips and
 * needs no widget. TzButton forwards its setters to that model and, where the look changes, asks
 * for a repaint. Resizing and pressing both run relayout, since the press test reads the
 * rectangles that Layout computes.
 */
#include "monitors/controls/tz_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/form_helpers.h"
#include "displays/live_plot.h"
#include "displays/twips.h"
#include "vbrt/conversions.h"

namespace monitors {

namespace colours = displays::colours;

TzButtonModel::TzButtonModel() {
    btnName.face.setLayoutOption(0);
    btnName.face.TextColour = colours::kWhite;
    btnName.face.BackColour = colours::kBlack;
    label1.face.Caption = "Label1";
    label1.face.Transparent = true;
    label1.face.TextColour = colours::kHighlightText;
}

uint32_t TzButtonModel::rimColour() const {
    return running_ ? colours::kGreen : backColour_;
}

uint32_t TzButtonModel::textColour() const {
    return running_ ? colours::kBlack : colours::kWhite;
}

void TzButtonModel::setBackColor(uint32_t colour) {
    backColour_ = colour;
    RimBorder = RimFill = btnName.face.BackColour = colour;
}

// Lasts until the next setEnabled or setRunning, which both put the state's own text colour back.
void TzButtonModel::setFontColor(uint32_t colour) {
    fontColour_ = colour;
    btnName.face.TextColour = colour;
}

// Disabling leaves running_ and backColour_ alone, so enabling again restores green for a running
// button and the set colour for a stopped one. Unlike setRunning, this recolours the fill too.
void TzButtonModel::setEnabled(bool enabled) {
    enabled_ = enabled;
    btnName.face.Enabled = enabled;
    if (enabled) {
        RimBorder = RimFill = btnName.face.BackColour = rimColour();
        btnName.face.TextColour = textColour();
    } else {
        btnName.face.TextColour = colours::kWhite;
        RimBorder = RimFill = btnName.face.BackColour = colours::kButtonFace;
    }
}

void TzButtonModel::setRunning(bool running) {
    // Rim and caption only: a disabled button keeps its grey fill.
    running_ = running;
    RimBorder = btnName.face.BackColour = rimColour();
    btnName.face.TextColour = textColour();
}

void TzButtonModel::Layout(double width, double height) {
    const double caption = screenScale * 24, line = 20 * caption;
    // Only the centre is rounded, half to even; the edges follow from it. For 3000 by 1500 at
    // scale 1 the caption box is 2400 by 480 around (1500, 750), so it starts at (300, 510).
    const auto centreOn = [](AnnunciatorPart& part, double x, double y, double w, double h) {
        part.rect = {vb::roundHalfEven(x) - w / 2, vb::roundHalfEven(y) - h / 2, w, h};
    };
    btnName.face.FontSize = caption;
    centreOn(btnName, width / 2, height / 2, 0.8 * width, line);
    label1.face.FontSize = screenScale * 16;
    centreOn(label1, width / 2, 3 * height / 4, 0.8 * width, line);
}

bool TzButtonModel::PressClicks(int button, double x, double y) const {
    if (button != displays::kLeftButton)
        return false;
    // A visible second line swallows the press. Left and top edges belong to it, right and bottom
    // edges don't. Anywhere else counts, even outside the caption's own box.
    const TwipsRect& r = label1.rect;
    if (label1.face.Visible && x >= r.left && x < r.left + r.width && y >= r.top &&
        y < r.top + r.height)
        return false;
    return btnName.face.Enabled;
}

TzButton::TzButton(QWidget* parent) : QWidget(parent) {
    model_.screenScale = controls::ScaleByScreenHeight(1.0, this);
}

void TzButton::setCaption(const std::string& caption) {
    model_.btnName.face.Caption = caption;
    update();
}

void TzButton::setName(const std::string& name) {
    model_.eName = name;
}

void TzButton::setXLabel(const std::string& text) {
    model_.label1.face.Caption = text;
    // Hiding the empty line also gives its area back to PressClicks.
    model_.label1.face.Visible = !text.empty();
    update();
}

void TzButton::setBackColor(uint32_t colour) {
    model_.setBackColor(colour);
    update();
}

void TzButton::setFontColor(uint32_t colour) {
    model_.setFontColor(colour);
    update();
}

void TzButton::setEnabled(bool enabled) {
    model_.setEnabled(enabled);
    update();
}

void TzButton::setRunning(bool running) {
    model_.setRunning(running);
    update();
}

void TzButton::setFONTSIZE(int32_t points) {
    model_.eFontSize = points;
}

void TzButton::relayout() {
    model_.screenScale = controls::ScaleByScreenHeight(1.0, this);
    model_.Layout(displays::PixelsToTwips(width(), this), displays::PixelsToTwips(height(), this));
}

void TzButton::resizeEvent(QResizeEvent*) {
    relayout();
}

void TzButton::paintEvent(QPaintEvent*) {
    {
        // The rim: its fill, then a border of 8 pixels inside the shape.
        QPainter painter(this);
        painter.fillRect(rect(), displays::WindowsColour(model_.RimFill, palette()));
        const QColor border = displays::WindowsColour(model_.RimBorder, palette());
        // Capped at half the smaller side so opposite strips never cross: a height of 10 pixels
        // gives a border of 5.
        const int b = std::min({8, width() / 2, height() / 2});
        painter.fillRect(0, 0, width(), b, border);
        painter.fillRect(0, height() - b, width(), b, border);
        painter.fillRect(0, 0, b, height(), border);
        painter.fillRect(width() - b, 0, b, height(), border);
    }
    // The block above has ended its QPainter, so none is still active on the widget here.
    PaintParts(*this, {&model_.btnName, &model_.label1});
}

void TzButton::mousePressEvent(QMouseEvent* event) {
    // A widget sized while hidden has had no resize event yet.
    relayout();
    const QPointF at = event->position();
    // Qt reports pixels, while the model's rectangles are in twips.
    if (model_.PressClicks(displays::MouseButtonCodeOf(event->button()),
                           at.x() * displays::TwipsPerPixel(this),
                           at.y() * displays::TwipsPerPixel(this)))
        emit Click();
}

} // namespace monitors
