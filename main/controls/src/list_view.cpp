/*
 * Shows a ListModel as a flat list and translates between Qt's terms and those of the code that
 * drives it: one-based row positions with 0 for none, twips for geometry, and vb-style key, button
 * and shift codes. Mouse and key events arrive from Qt, usually run through QTreeView first, and
 * are then converted and passed to optional callbacks such as onMouseDown and onKeyUp. The view's
 * current index is only the focus; picked rows live in model_, which the navigation keys update
 * directly. Drag and key tracking carry state from a press to the matching move or release.
 */
#include "controls/list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "services/twips.h"

namespace controls {

using shell::ui::pixelsToTwips;
using shell::ui::twips;

ListView::ListView(QWidget* parent) : QTreeView(parent) {
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // The driver keeps the selection itself, in pick order.
    setSelectionMode(QAbstractItemView::NoSelection);
    setAutoScroll(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // Qt numbers header sections from 0, so a click on section 0 is reported as column 1. The
    // callback is tested at each click, so it may be set or cleared after construction.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (onColumnClick)
            onColumnClick(logical + 1);
    });
    connect(&model_, &ListModel::itemChecked, this, [this](int position) {
        if (onItemCheck)
            onItemCheck(position);
    });
}

int32_t ListView::selectedItem() const {
    QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

// Positions outside 1 to count() are ignored, so passing 0 leaves the current row as it is rather
// than clearing it.
void ListView::setSelectedItem(int32_t position) {
    if (position >= 1 && position <= count())
        setCurrentIndex(rowIndex(position));
}

int32_t ListView::firstVisibleRow() const {
    // Probes one pixel inside the viewport's corner. If no row lies there but the list has rows,
    // the answer falls back to 1; 0 is returned only for an empty list.
    QModelIndex i = indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() + 1 : (count() > 0 ? 1 : 0);
}

// Turns a one-based position into a model index without checking its range; setSelectedItem and
// scrollToRow check it before they call.
QModelIndex ListView::rowIndex(int32_t position) const {
    // A hidden check column has no geometry; the first shown column has.
    int column = 0;
    // With three columns and column 0 hidden, this stops at column 1. The bound keeps column valid
    // even if all of them are hidden.
    while (column + 1 < model_.columnCount() && isColumnHidden(column))
        ++column;
    return model_.index(position - 1, column);
}

double ListView::rowTopTwips(int32_t position) const {
    return pixelsToTwips(this, visualRect(rowIndex(position)).top());
}

double ListView::rowHeightTwips(int32_t position) const {
    return pixelsToTwips(this, visualRect(rowIndex(position)).height());
}

double ListView::heightTwips() const {
    return pixelsToTwips(this, viewport()->height());
}

double ListView::widthTwips() const {
    return pixelsToTwips(this, viewport()->width());
}

int32_t ListView::columnWidthTwips(int column) const {
    // Adding 0.5 before the truncating cast rounds to the nearest twip: 1439.6 gives 1440, not
    // 1439.
    return int32_t(pixelsToTwips(this, columnWidth(column)) + 0.5);
}

void ListView::setColumnWidthTwips(int column, int32_t value) {
    setColumnWidth(column, twips(this, value));
}

void ListView::scrollToRow(int32_t position) {
    if (position >= 1 && position <= count())
        scrollTo(rowIndex(position), QAbstractItemView::EnsureVisible);
}

// Maps a Qt key to the numeric code used by the callbacks and by pressedShift_. Keys without a
// mapping give 0.
int vbKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Delete:
        return keyDelete;
    case Qt::Key_Down:
        return keyDown;
    case Qt::Key_PageDown:
        return keyPageDown;
    case Qt::Key_Up:
        return keyUp;
    case Qt::Key_PageUp:
        return keyPageUp;
    case Qt::Key_Home:
        return keyHome;
    case Qt::Key_End:
        return keyEnd;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Insert:
        return 45;
    default:
        // Function keys are consecutive in both numberings, so F1 gives 112 and F5 gives 112 + 4 =
        // 116. Below 128, Qt's codes for letters and digits equal their ASCII values and pass
        // through unchanged.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
            return 112 + (qtKey - Qt::Key_F1);
        return qtKey < 128 ? qtKey : 0;
    }
}

int vbShiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? shiftMask : 0) |
           (modifiers & Qt::ControlModifier ? ctrlMask : 0) |
           (modifiers & Qt::AltModifier ? altMask : 0);
}

namespace {

int vbButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return buttonLeft;
    case Qt::RightButton:
        return buttonRight;
    case Qt::MiddleButton:
        return buttonMiddle;
    default:
        return 0;
    }
}

// Combines all held buttons into one mask for move events, where vbButton names the single button
// that caused a press or release.
int vbButtons(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? buttonLeft : 0) |
           (buttons & Qt::RightButton ? buttonRight : 0) |
           (buttons & Qt::MiddleButton ? buttonMiddle : 0);
}

bool isNavigation(int key) {
    return key == keyDown || key == keyUp || key == keyPageDown || key == keyPageUp ||
           key == keyHome || key == keyEnd;
}

} // namespace

// Tests the whole viewport, so the blank area below the last row counts as inside while the header
// does not.
bool ListView::insideRows(const QPoint& p) const {
    return viewport()->rect().contains(p);
}

void ListView::forwardMouse(const std::function<void(int, int, float, float)>& handler, int button,
                            QMouseEvent* event) {
    if (!handler)
        return;
    // Item views get their mouse events in viewport coordinates.
    QPoint p = event->position().toPoint();
    handler(button, vbShiftState(event->modifiers()), float(pixelsToTwips(this, p.x())),
            float(pixelsToTwips(this, p.y())));
}

void ListView::mousePressEvent(QMouseEvent* event) {
    // The view only moves its focus; the picks are the driver's.
    QTreeView::mousePressEvent(event);
    // The press point is the origin from which mouseMoveEvent measures the drag distance.
    pressPoint_ = event->position().toPoint();
    // Either button may drag.
    dragReported_ = event->button() != Qt::LeftButton && event->button() != Qt::RightButton;
    forwardMouse(onMouseDown, vbButton(event->button()), event);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click is a press for the driver too, so
    // the release that follows keeps the row picked instead of taking it back.
    QTreeView::mouseDoubleClickEvent(event);
    forwardMouse(onMouseDown, vbButton(event->button()), event);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
    // A drag is reported once per press, when the pointer has moved at least Qt's start distance
    // with the left or right button down. The flag is set before the callback runs, so moves
    // handled during that call can't report it again.
    if (!dragReported_ && (event->buttons() & (Qt::LeftButton | Qt::RightButton)) &&
        (event->position().toPoint() - pressPoint_).manhattanLength() >=
            QApplication::startDragDistance()) {
        dragReported_ = true;
        if (onBeginDrag)
            onBeginDrag(float(event->position().x()), float(event->position().y()));
    }
    forwardMouse(onMouseMove, vbButtons(event->buttons()), event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    // Marks the drag as done until the next mousePressEvent rearms it, so the second press of a
    // double-click does not start one.
    dragReported_ = true;
    forwardMouse(onMouseUp, vbButton(event->button()), event);
}

void ListView::keyPressEvent(QKeyEvent* event) {
    int key = vbKeyCode(event->key());
    int shift = vbShiftState(event->modifiers());
    // Remembers the modifiers held at the press, for keyReleaseEvent to report. Auto-repeated
    // presses overwrite the entry with the latest state.
    pressedShift_[key] = shift;
    if (isNavigation(key)) {
        // Alt with a navigation key asks the owner to move rows; the focus stays.
        if (shift & altMask)
            return;
        QTreeView::keyPressEvent(event);
        // Read after the base class has moved the focus, so this is the new row. A plain key then
        // picks that row alone, Shift adds it to the existing picks, and Ctrl moves the focus
        // without touching them.
        int32_t current = selectedItem();
        if (!(shift & (shiftMask | ctrlMask)))
            model_.setAllSelected(false);
        if (current > 0 && !(shift & ctrlMask))
            model_.setSelected(current, true);
        return;
    }
    // Space belongs to the driver's picks: the view's own handling would
    // search the rows for a name and move the cursor under the user.
    if (key == keySpace) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ListView::keyReleaseEvent(QKeyEvent* event) {
    QTreeView::keyReleaseEvent(event);
    // A held key produces repeated releases; only the final one reaches onKeyUp, and the stored
    // modifiers stay until then.
    if (event->isAutoRepeat())
        return;
    const int key = vbKeyCode(event->key());
    int shift = vbShiftState(event->modifiers());
    // Uses the modifiers from the press: if Shift is let go before Down, Down is still reported
    // with shiftMask. A release with no recorded press falls back to the current modifiers.
    if (auto pressed = pressedShift_.find(key); pressed != pressedShift_.end()) {
        shift = pressed->second;
        pressedShift_.erase(pressed);
    }
    if (onKeyUp)
        onKeyUp(key, shift);
}

} // namespace controls
