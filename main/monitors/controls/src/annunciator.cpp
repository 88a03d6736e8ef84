/*
 * Turns pushed texts, sizes and colours into five placed label parts and paints them. The model's
 * setters write straight into those parts; the layout functions give them places, fonts and base
 * colours in twips. Most widget setters copy the model, change it and pass the copy to
 * changedFrom, which repaints only the difference, while style and layout calls go through
 * relayout and repaint the whole widget. Order matters: the layouts reset label colours, so
 * setColor belongs after them, and setUnits and setColor act on the style in force when they are
 * called.
 */
#include "monitors/controls/annunciator.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/form_helpers.h"
#include "displays/live_plot.h"
#include "displays/redraw_pacer.h"
#include "displays/twips.h"
#include "vbrt/conversions.h"
#include "vbrt/format.h"

namespace monitors {

using displays::TextAlign;
namespace colours = displays::colours;

namespace {

const char* const kFont = "Verdana";

void place(AnnunciatorPart& part, double left, double top, double width, double height) {
    part.rect = {left, top, width, height};
}

void whiteOnBlack(AnnunciatorPart& part) {
    part.face.TextColour = colours::kWhite;
    part.face.BackColour = colours::kBlack;
}

} // namespace

// A band of 262 twips gives 10.48 and so 10 points; one of 60 gives 2.4, which the floor lifts to
// 4.
int FontForHeight(double twips) {
    return std::max(4, int(vb::roundHalfEven(twips / 25)));
}

AnnunciatorModel::AnnunciatorModel() {
    // A black face with white texts until the callers colour it.
    for (AnnunciatorPart* part : {&lbChanName, &lbChanNum, &lbUnits, &lbValue}) {
        part->face.FontFamily = kFont;
        whiteOnBlack(*part);
    }
    an.face.BackColour = colours::kBlack;
    place(an, 0, 0, 3375, 3735);
}

void AnnunciatorModel::resize(double width, double height) {
    width_ = width;
    height_ = height;
}

// Only "Annunciator" changes the parts here. Another style just alters how later setUnits and
// setColor calls behave, until a layout function is called.
void AnnunciatorModel::setStyle(const std::string& style) {
    style_ = style;
    if (style == "Annunciator")
        applyPlaceholderTile();
}

void AnnunciatorModel::applyPlaceholderTile() {
    resize(2000, 1050);
    an.face.BackColour = colours::kBlack;
    place(an, 0, 0, 2000, 1050);

    // The hidden number shares the top left corner with the name, which spans the full width. The
    // visible bands stack at 0, 255 and 755 and end at 1010, leaving 40 twips of background below.
    lbChanNum.face.Visible = false;
    lbChanNum.face.Caption = "1";
    whiteOnBlack(lbChanNum);
    place(lbChanNum, 0, 0, 300, 255);
    lbChanNum.face.Align = TextAlign::Left;

    lbChanName.face.Caption = "LongBeam";
    whiteOnBlack(lbChanName);
    place(lbChanName, 0, 0, 2000, 255);
    lbChanName.face.Align = TextAlign::Right;

    lbValue.face.Caption = "0.00";
    whiteOnBlack(lbValue);
    place(lbValue, 0, 255, 2000, 500);
    lbValue.face.setLayoutOption(0);
    lbValue.face.FontSize = 18;

    lbUnits.face.Caption = "ue";
    whiteOnBlack(lbUnits);
    place(lbUnits, 0, 755, 2000, 255);
    lbUnits.face.Align = TextAlign::Centre;
}

void AnnunciatorModel::setChanName(const std::string& name) {
    lbChanName.face.Caption = name;
}

void AnnunciatorModel::setData(double value) {
    // NaN and infinities have no two-decimal form, so they get Qt's own text for them.
    if (!std::isfinite(value)) {
        lbValue.face.Caption = QString::number(value).toStdString();
        return;
    }
    // The run time's "0.00" with the decimal sign of the user's locale.
    QString text = QString::fromStdString(vb::Format(value, "0.00"));
    // The format gives no grouping marks, so the only full stop is the decimal one: 1.5 becomes
    // "1.50", and "1,50" where the locale uses a comma.
    text.replace('.', QLocale().decimalPoint());
    lbValue.face.Caption = text.toStdString();
}

void AnnunciatorModel::setChannum(int32_t number) {
    lbChanNum.face.Caption = number == -1 ? std::string() : std::to_string(number);
}

void AnnunciatorModel::setStrData(const std::string& text) {
    lbValue.face.Caption = text;
}

// Only stores the size. The faces keep their fonts until SizeStrip reads eFontSize; the other two
// layouts derive or fix their own.
void AnnunciatorModel::setFONTSIZE(int32_t points) {
    eFontSize = points;
    fontSize_ = points;
}

// The blanks are decided now and stored in the caption, so a later change of style neither adds
// nor removes them.
void AnnunciatorModel::setUnits(const std::string& units) {
    lbUnits.face.Caption = style_ == "Annunciator" || style_ == "HHD" ? units : "   " + units;
}

void AnnunciatorModel::setColor(uint32_t colour) {
    // The hand-held strip stays black: only the digits take the signal colour, and white, the
    // colour of a plain value, shows as green.
    if (style_ == "HHD") {
        lbValue.face.TextColour = colour == colours::kWhite ? colours::kGreen : colour;
        return;
    }
    // A colour without a case below becomes the background itself, under black text.
    uint32_t back = colour, text = colours::kBlack, value = colours::kBlack;
    switch (colour) {
    case colours::kRed:
        text = value = colours::kWhite;
        break;
    case colours::kYellow:
    // Blue shares the yellow scheme, so it is never shown as blue.
    case colours::kBlue:
        back = colours::kYellow;
        break;
    case colours::kWhite:
        back = colours::kBlack;
        text = colours::kWhite;
        value = colours::kGreen;
        break;
    default:
        break;
    }
    for (AnnunciatorPart* part : {&lbChanName, &lbUnits, &lbChanNum, &lbValue})
        part->face.BackColour = back;
    for (AnnunciatorPart* part : {&lbChanName, &lbUnits, &lbChanNum})
        part->face.TextColour = text;
    lbValue.face.TextColour = value;
}

void AnnunciatorModel::SetSizeAnnunciator(int32_t width, int32_t height) {
    const double w = std::max(width, 0), h = std::max(height, 0);
    // The value takes what the two rounded bands leave, so the three always add up to h. For 1050
    // twips, 262.5 rounds to the even 262 and the value gets 526, giving fonts of 10 and 21
    // points.
    const double band = vb::roundHalfEven(h / 4), value = h - 2 * band;
    resize(w, h);
    place(an, 0, 0, w, h);
    an.face.BackColour = colours::kWhite;

    // The number label is left alone in this layout; it is setStyle("Annunciator") that hides it.
    whiteOnBlack(lbChanName);
    place(lbChanName, 0, 0, w, band);
    lbChanName.face.Align = TextAlign::Centre;
    lbChanName.face.FontSize = FontForHeight(band);

    whiteOnBlack(lbValue);
    place(lbValue, 0, band, w, value);
    lbValue.face.setLayoutOption(0);
    lbValue.face.FontSize = FontForHeight(value);

    whiteOnBlack(lbUnits);
    place(lbUnits, 0, band + value, w, band);
    lbUnits.face.Align = TextAlign::Centre;
    lbUnits.face.FontSize = FontForHeight(band);
}

void AnnunciatorModel::SizeStrip() {
    const double row = RowForFont(eFontSize);
    for (AnnunciatorPart* part : {&lbChanNum, &lbChanName, &lbValue, &lbUnits}) {
        part->face.FontSize = eFontSize;
        whiteOnBlack(*part);
    }
    double left = 10;
    // Places one column and moves `left` past it, so the order of the calls is the order of the
    // columns.
    const auto next = [&left, row](AnnunciatorPart& part, double width, TextAlign align) {
        place(part, left, 0, width, row);
        part.face.Align = align;
        left += width;
    };
    next(lbChanNum, ChanNumWidth + 100, TextAlign::Right);
    next(lbChanName, ChanNameWidth + 300, TextAlign::Right);
    lbValue.face.setLayoutOption(2);
    next(lbValue, 1500, TextAlign::Right);
    next(lbUnits, UnitsWidth + 600, TextAlign::Left);
    // With 8 points and zero caller widths the columns start at 10, 110, 410 and 1910 and end at
    // 2510, so the strip is 2550 by 240 twips. This must precede placing the background, which
    // reads the new size.
    resize(left + 40, row + 40);
    place(an, 0, 0, width_, height_);
}

void AnnunciatorModel::SizeHHDStrip(float width, float height) {
    // Set directly, so that later setUnits and setColor calls follow the hand-held rules without a
    // setStyle call.
    style_ = "HHD";
    const double w = width, h = height, margin = 0.1 * h;
    resize(w, h);
    place(an, 0, 0, w, h);
    an.face.BackColour = colours::kBlack;

    lbChanNum.face.FontSize = 16;
    whiteOnBlack(lbChanNum);
    place(lbChanNum, 20, 0, ChanNumWidth + 100, h);
    lbChanNum.face.Align = TextAlign::Right;

    lbValue.face.FontSize = FontForHeight(vb::roundHalfEven(0.8 * h));
    lbValue.face.TextColour = colours::kWhite;
    place(lbValue, margin, margin, 0.7 * w, h - 2 * margin);
    lbValue.face.setLayoutOption(2);

    const double small = screenScale * 16, smallRow = RowForFont(small);
    for (AnnunciatorPart* part : {&lbUnits, &lbChanName}) {
        part->face.FontSize = small;
        whiteOnBlack(*part);
        part->face.Align = TextAlign::Left;
    }
    // The units hang below mid-height and the name stands on it, both in the right quarter. With h
    // 1000 and a screen scale of 1, the row is 400 twips: name from 100 to 500, units from 500 to
    // 900.
    place(lbUnits, 0.75 * w, 0.5 * h, w / 4 - 20, smallRow);
    place(lbChanName, 0.75 * w, 0.5 * h - smallRow, w / 4 - 20, smallRow);
}

Annunciator::Annunciator(QWidget* parent) : QWidget(parent) {
    model_.screenScale = controls::ScaleByScreenHeight(1.0, this);
    relayout();
}

void Annunciator::relayout() {
    resize(displays::TwipsToPixels(model_.width(), this),
           displays::TwipsToPixels(model_.height(), this));
    // A resize to the same size paints nothing by itself, yet fonts, colours or places may have
    // changed.
    update();
}

void Annunciator::changedFrom(const AnnunciatorModel& before) {
    // A new control size shifts the whole picture, so comparing parts would gain nothing.
    if (model_.width() != before.width() || model_.height() != before.height()) {
        relayout();
        return;
    }
    const double perPixel = displays::TwipsPerPixel(this);
    const auto pixels = [perPixel](const PartRect& r) {
        return QRectF(r.left / perPixel, r.top / perPixel, r.width / perPixel, r.height / perPixel);
    };
    QRegion dirty;
    const AnnunciatorPart AnnunciatorModel::*parts[] = {
        &AnnunciatorModel::an, &AnnunciatorModel::lbChanNum, &AnnunciatorModel::lbChanName,
        &AnnunciatorModel::lbUnits, &AnnunciatorModel::lbValue};
    for (const auto part : parts) {
        const AnnunciatorPart &was = before.*part, &now = model_.*part;
        if (was.rect == now.rect && was.face == now.face)
            continue;
        // The old face with the new caption: if it equals the new face, the caption is the sole
        // difference and the repaint can be limited to what LabelCaptionChange returns.
        displays::LabelFace captionOnly = was.face;
        captionOnly.Caption = now.face.Caption;
        const QRectF place = pixels(now.rect);
        if (was.rect == now.rect && captionOnly == now.face) {
            dirty += displays::LabelCaptionChange(place, was.face, now.face, font(), this);
        } else {
            // Both the old and the new place are needed, or a moved part would leave its former
            // image behind. Aligned rectangles grow outwards to whole pixels, so partly covered
            // edges are included.
            dirty += pixels(was.rect).toAlignedRect();
            dirty += place.toAlignedRect();
        }
    }
    if (dirty.isEmpty())
        return;
    // Changes gather here until the callback runs, which takes the sum and empties the region for
    // the next round.
    dirty_ += dirty;
    // Paced with the live plots, so a slow link takes the values as it can.
    displays::RequestRedraw(this, [this] { update(std::exchange(dirty_, QRegion())); });
}

void Annunciator::setStyle(const std::string& style) {
    model_.setStyle(style);
    relayout();
}

void Annunciator::setChanName(const std::string& name) {
    const AnnunciatorModel before = model_;
    model_.setChanName(name);
    changedFrom(before);
}

void Annunciator::setData(double value) {
    const AnnunciatorModel before = model_;
    model_.setData(value);
    changedFrom(before);
}

void Annunciator::setChannum(int32_t number) {
    const AnnunciatorModel before = model_;
    model_.setChannum(number);
    changedFrom(before);
}

void Annunciator::setStrData(const std::string& text) {
    const AnnunciatorModel before = model_;
    model_.setStrData(text);
    changedFrom(before);
}

void Annunciator::setFONTSIZE(int32_t points) {
    // No repaint, since no face changes until the next SizeStrip.
    model_.setFONTSIZE(points);
}

void Annunciator::setUnits(const std::string& units) {
    const AnnunciatorModel before = model_;
    model_.setUnits(units);
    changedFrom(before);
}

void Annunciator::setColor(uint32_t colour) {
    const AnnunciatorModel before = model_;
    model_.setColor(colour);
    changedFrom(before);
}

void Annunciator::SetSizeAnnunciator(int32_t width, int32_t height) {
    model_.SetSizeAnnunciator(width, height);
    relayout();
}

void Annunciator::SizeStrip() {
    model_.SizeStrip();
    relayout();
}

void Annunciator::SizeHHDStrip(float width, float height) {
    // Must be set before the model's layout, which multiplies the small font size by it.
    model_.screenScale = controls::ScaleByScreenHeight(1.0, this);
    model_.SizeHHDStrip(width, height);
    relayout();
}

// Opens its own painter on the widget, so it has to be called from within that widget's
// paintEvent. Later parts cover earlier ones.
void PaintParts(QWidget& widget, std::initializer_list<const AnnunciatorPart*> parts) {
    QPainter painter(&widget);
    const double perPixel = displays::TwipsPerPixel(&widget);
    for (const AnnunciatorPart* part : parts) {
        const PartRect& r = part->rect;
        displays::PaintLabel(
            painter,
            QRectF(r.left / perPixel, r.top / perPixel, r.width / perPixel, r.height / perPixel),
            part->face, widget.palette());
    }
}

void Annunciator::paintEvent(QPaintEvent*) {
    // The value last, above the hand-held strip's empty number band.
    PaintParts(*this, {&model_.an, &model_.lbChanNum, &model_.lbChanName, &model_.lbUnits,
                       &model_.lbValue});
}

// Other buttons raise nothing. The base handler is not called, so the press stays accepted and
// does not travel on to the parent widget.
void Annunciator::mousePressEvent(QMouseEvent* event) {
    const int button = displays::MouseButtonCodeOf(event->button());
    if (button == displays::kLeftButton)
        emit LeftClick();
    else if (button == displays::kRightButton)
        emit RightClick();
}

} // namespace monitors
