/*
 * Wraps a ListView in a widget and acts as the owner that the list driver calls back. The driver
 * gets its view, timer and owner before InitList, which connects only what is already there. Owner
 * calls pass on to events, and without a handler they do nothing.
 */
#include "controls/list_control.h"

namespace controls {

ListControl::ListControl(QWidget* parent)
    : QWidget(parent), lv_(new ListView(this)), tmr_(new QTimer(this)) {
    driver_.lv = lv_;
    driver_.tmr = tmr_;
    driver_.frm = this;
    driver_.sortDatesAsDates = false;
    driver_.groupColours = false;
    lv_->setFont(font());
    driver_.InitList();
    resize(lv_->sizeHint());
}

void ListControl::resizeEvent(QResizeEvent*) {
    lv_->setGeometry(0, 0, width(), height());
}

void ListControl::SetSelectedItems() {
    if (events)
        events->SetSelectedItems();
}

bool ListControl::ListMatches(int32_t sourceRow) {
    // Rows show unless the handler clears ok. sourceRow counts from 1, the grid's rows from 0.
    bool ok = true;
    if (!events)
        return ok;
    const TextGrid& cells = driver_.cells();
    std::vector<std::string> fields;
    fields.reserve(std::size_t(cells.cols()));
    for (int32_t c = 0; c < cells.cols(); ++c)
        fields.push_back(cells.at(sourceRow - 1, c));
    events->IncludeRow(sourceRow, ok, fields);
    return ok;
}

void ListControl::DeleteAction() {
    if (events)
        events->DeleteAction();
}

bool ListControl::MoveRow(int32_t& direction) {
    if (events)
        events->MoveRow(direction);
    return true;
}

void ListControl::ShowPopup() {
    if (events)
        events->ShowPopup();
}

} // namespace controls
