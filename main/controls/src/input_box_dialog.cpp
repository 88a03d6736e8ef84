/*
 * Builds a question box row by row at run time and hands back the answers. AddParam stacks a label
 * and a control, AddItem fills the choice list of the row added last, and activate sets the
 * starting values and the final positions, so it has to run after the rows are complete. GetParam
 * then reads the controls by row number. The rows live in rows_, where a row's kind tells which
 * widget class its control pointer may be cast to.
 */
#include "controls/input_box_dialog.h"

#include "displays/plain_text.h"
#include "services/busy_events.h"
#include "vbrt/error.h"

namespace controls {

frmInputBox::frmInputBox(QWidget* parent)
    : ModalForm("frmInputBox", parent), OKButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)) {
    setWindowTitle("Input Box");
    // It only answers: what is typed while a window behind redraws is its.
    setProperty(shell::answersWhileBusyProperty, true);
    resizeTwips(4005, 4155);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // OK is set before accept(), so it already tells a confirmed box from a cancelled one when
        // the box closes.
        OK = true;
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
    OKButton->setGeometry(twipsToPixels(1200), twipsToPixels(1440), twipsToPixels(735),
                          twipsToPixels(375));
    CancelButton->setGeometry(twipsToPixels(2040), twipsToPixels(1440), twipsToPixels(735),
                              twipsToPixels(375));
}

// A kind other than text box, combo box or list box gives a label alone: its control stays null,
// which later code has to allow for.
void frmInputBox::AddParam(int16_t kind, const std::string& label, const std::string& value) {
    if (int32_t(rows_.size()) >= maxInputRows)
        vb::raise(vb::errSubscriptOutOfRange);
    Row row{kind, value, {}, displays::PlainLabel(QString::fromStdString(label), this), nullptr};
    // A first placing at a fixed pitch: the third row starts at 240 + 1400 = 1640 twips, its
    // control at 1895. activate() later places the rows by their real heights.
    int top = 240 + 700 * int(rows_.size());
    row.label->setGeometry(twipsToPixels(360), twipsToPixels(top), twipsToPixels(2775),
                           twipsToPixels(255));
    row.label->show();
    switch (kind) {
    case ctltextbox:
        row.control = new QLineEdit(this);
        row.control->resize(twipsToPixels(3135), twipsToPixels(285));
        break;
    case ctlcombobox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        // Typed text must not become an item of its own, since it would have no entry in row.keys.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->resize(twipsToPixels(3255), twipsToPixels(315));
        row.control = combo;
        break;
    }
    case ctllistbox:
        row.control = new QListWidget(this);
        row.control->resize(twipsToPixels(3255), twipsToPixels(450));
        break;
    default:
        break;
    }
    if (row.control)
        row.control->move(twipsToPixels(360), twipsToPixels(top + 255));
    // rows_ takes a copy, so the control has to be set before this. The new row also counts in the
    // button position: one row puts the buttons at 1000 twips.
    rows_.push_back(row);
    int buttons = 700 * int(rows_.size()) + 300;
    OKButton->move(OKButton->x(), twipsToPixels(buttons));
    CancelButton->move(CancelButton->x(), twipsToPixels(buttons));
    resize(width(), OKButton->height() + OKButton->y() + twipsToPixels(700));
}

// Without rows, or when the last row has no choice list, the call does nothing. An empty display
// text shows the key instead.
void frmInputBox::AddItem(const std::string& key, const std::string& display) {
    if (rows_.empty())
        return;
    Row& row = rows_.back();
    QString shown = QString::fromStdString(display.empty() ? key : display);
    if (row.kind == ctlcombobox) {
        if (int32_t(row.keys.size()) >= maxInputEntries)
            vb::raise(vb::errSubscriptOutOfRange);
        row.keys.push_back(key);
        static_cast<QComboBox*>(row.control)->addItem(shown);
    } else if (row.kind == ctllistbox) {
        if (int32_t(row.keys.size()) >= maxInputEntries)
            vb::raise(vb::errSubscriptOutOfRange);
        // keys runs parallel to the list's items; GetParam uses the chosen item's number as an
        // index into it.
        row.keys.push_back(key);
        auto* list = static_cast<QListWidget*>(row.control);
        list->addItem(shown);
        // The list grows to show its entries without scrolling, 255 twips each, so three entries
        // take 765.
        list->resize(list->width(), twipsToPixels(255 * list->count()));
    }
}

void frmInputBox::activate() {
    int top = 240;
    for (Row& row : rows_) {
        row.label->move(row.label->x(), twipsToPixels(top));
        // The label takes 255 twips and the control its own height plus a gap of 300. After a
        // first row with a control 285 high, the next label starts at 240 + 255 + 285 + 300 =
        // 1080, give or take pixel rounding.
        top += 255;
        if (row.control) {
            row.control->move(row.control->x(), twipsToPixels(top));
            top += pixelsToTwips(row.control->height()) + 300;
            if (row.kind == ctlcombobox)
                static_cast<QComboBox*>(row.control)
                    ->setEditText(QString::fromStdString(row.value));
            else if (row.kind == ctltextbox)
                static_cast<QLineEdit*>(row.control)->setText(QString::fromStdString(row.value));
            else if (row.kind == ctllistbox) {
                auto* list = static_cast<QListWidget*>(row.control);
                if (list->count() > 0)
                    list->setCurrentRow(0);
            }
            row.control->show();
        }
    }
    OKButton->move(OKButton->x(), twipsToPixels(top));
    CancelButton->move(CancelButton->x(), twipsToPixels(top));
    // The rows are placed, not laid out: the box keeps the size they were
    // placed for, and a window manager then gives it no resizing border
    // (a bare band along its bottom edge).
    setFixedSize(width(), twipsToPixels(top + 1000));
}

// Rows count from 1. A combo box answers the text it shows, not the key of the entry, while a list
// box answers the key.
std::string frmInputBox::GetParam(int32_t i) const {
    if (i < 1 || i > int32_t(rows_.size()))
        vb::raise(vb::errSubscriptOutOfRange);
    const Row& row = rows_[i - 1];
    switch (row.kind) {
    case ctltextbox:
        return static_cast<QLineEdit*>(row.control)->text().toStdString();
    case ctlcombobox:
        return static_cast<QComboBox*>(row.control)->currentText().toStdString();
    case ctllistbox: {
        int chosen = static_cast<QListWidget*>(row.control)->currentRow();
        // A list without a chosen entry answers the row's own value.
        return chosen >= 0 && chosen < int(row.keys.size()) ? row.keys[chosen] : row.value;
    }
    default:
        return {};
    }
}

} // namespace controls
