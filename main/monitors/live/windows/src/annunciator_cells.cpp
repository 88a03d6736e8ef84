/*
 * Makes, fills, sizes and reads annunciator widgets for callers that hold them as plain QWidget
 * pointers. A cell starts hidden in MakeCell and gets its look from SetUpTile or SetUpRow. After
 * that SetValue changes its text and colour, and the getters read them back from the control's
 * model.
 */
#include "monitorwindows/annunciator_cells.h"

#include "monitors/controls/annunciator.h"

namespace monitors::cells {

namespace {

// The cast is unchecked, so each widget passed in has to be one that MakeCell returned.
Annunciator& cellOf(QWidget* cell) {
    return *static_cast<Annunciator*>(cell);
}
const Annunciator& cellOf(const QWidget* cell) {
    return *static_cast<const Annunciator*>(cell);
}

} // namespace

QWidget* MakeCell(QWidget* parent, std::function<void()> rightClick) {
    auto* cell = new Annunciator(parent);
    cell->hide();
    // The cell is also the context object, so the connection ends with it and rightClick is not
    // called afterwards.
    QObject::connect(cell, &Annunciator::RightClick, cell, std::move(rightClick));
    return cell;
}

void SetUpTile(QWidget* cell, int16_t channum, const std::string& name, const std::string& units) {
    Annunciator& an = cellOf(cell);
    an.setStyle("Annunciator");
    an.setChannum(channum);
    an.setChanName(name);
    an.setUnits(units);
}

void SetUpRow(QWidget* cell, int16_t channum, const std::string& name, const std::string& units,
              int32_t nameWidth, int32_t numberWidth, int32_t unitsWidth) {
    Annunciator& an = cellOf(cell);
    an.setFONTSIZE(8);
    an.setStyle("Strip");
    an.setChannum(channum);
    an.setChanName(name);
    an.setUnits(units);
    an.setStrData("---");
    // buildTableRows passes the same three widths for every row, which keeps a table's columns in
    // line.
    an.ChanNameWidth() = nameWidth;
    an.ChanNumWidth() = numberWidth;
    an.UnitsWidth() = unitsWidth;
    an.ValueWidth() = 0;
    an.SizeStrip();
}

void SizeTile(QWidget* cell, int32_t& width, int32_t& height) {
    // Negative sizes become 0 in the caller's variables too, which layoutAnnunciators goes on to
    // use.
    width = std::max(width, int32_t(0));
    height = std::max(height, int32_t(0));
    cellOf(cell).SetSizeAnnunciator(width, height);
}

void SetValue(QWidget* cell, const std::string& text, uint32_t colour) {
    Annunciator& an = cellOf(cell);
    an.setStrData(text);
    an.setColor(colour);
}

std::string Text(const QWidget* cell) {
    return cellOf(cell).model().lbValue.face.Caption;
}

uint32_t BackColour(const QWidget* cell) {
    return cellOf(cell).model().an.face.BackColour;
}

std::string Style(const QWidget* cell) {
    return cellOf(cell).Style();
}

double WidthTwips(const QWidget* cell) {
    return cellOf(cell).model().width();
}

double HeightTwips(const QWidget* cell) {
    return cellOf(cell).model().height();
}

} // namespace monitors::cells
