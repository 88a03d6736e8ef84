/*
 * Shows a text table and edits its cells in place through one line edit and one combo box laid
 * over the table. Text is parsed into gridArray_, and rebuild copies it to the display_ model,
 * sizes the columns and enters a cell. Entering or editing a cell asks the owner for its choices,
 * whose first line names the kind of cell. Edits from both editors go through CommitCell, which
 * lets the owner refuse and otherwise stores the text in both tables. editRow_ and editCol_ name
 * the cell an editor stands on, -1 for none.
 */
#include "controls/grid_control.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include <algorithm>

#include "controls/control_host.h"
#include "services/twips.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace controls {

namespace {

// Whether a key pressed on the grid is the grid's own, so that no shortcut
// of the window takes it.
bool keepsKey(const QKeyEvent& event) {
    // Typing, Tab and the clipboard keys belong to the grid, and so do F3
    // (the list) and F8 (rebuild); the other function keys and the Ctrl and
    // Alt combinations are the program's commands.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    // The comparison is with Ctrl alone: Ctrl+Shift+C falls through to the next test and stays
    // with the window.
    if (modifiers == Qt::ControlModifier)
        return key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_A;
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Only the bare keys count, so Shift+F3 is left to the window too.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return modifiers == Qt::NoModifier && (key == Qt::Key_F3 || key == Qt::Key_F8);
    return true;
}

} // namespace

using shell::ui::pixelsToTwips;
using shell::ui::twips;

namespace {

// A single current cell is drawn in its own colour (yellow while editable);
// only a selection of several cells shows the selection colours.
class GridDelegate : public QStyledItemDelegate {
  public:
    GridDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        QItemSelection selection = view_->selectionModel()->selection();
        // The selection is a list of rectangles. Two cells dragged over form one rectangle of
        // height or width 2, so its size has to be tested as well as the number of rectangles.
        bool single =
            selection.isEmpty() || (selection.size() == 1 && selection.first().width() == 1 &&
                                    selection.first().height() == 1);
        if (single)
            option->state &= ~QStyle::State_Selected;
    }

  private:
    QTableView* view_;
};

std::string firstLine(const std::string& text) {
    std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// The entries follow the kind line, and empty lines are dropped: LIST, A, an empty line and B give
// A and B. A carriage return with its line feed counts as one line end.
std::vector<std::string> entriesOf(const std::string& choices) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    bool first = true;
    while (start <= choices.size()) {
        std::size_t end = choices.find_first_of("\r\n", start);
        std::string line =
            choices.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!first && !line.empty())
            entries.push_back(line);
        first = false;
        if (end == std::string::npos)
            break;
        start = end + (choices.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return entries;
}

bool readsAsNumber(const std::string& text) {
    return vb::parseNumber(text).has_value();
}

} // namespace

GridControl::GridControl(QWidget* parent)
    : QWidget(parent), EditBox(nullptr), Pulldown(nullptr), table_(new QTableView(this)) {
    QFont cellFont = font();
    cellFont.setPointSizeF(8.25);
    cellFont.setBold(true);
    table_->setFont(cellFont);
    table_->setModel(&display_);
    table_->setItemDelegate(new GridDelegate(table_));
    table_->horizontalHeader()->hide();
    // Columns as narrow as their texts: no minimum of the header's own.
    table_->horizontalHeader()->setMinimumSectionSize(2);
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The table's own editing stays off, because BeginEdit opens the editors and CommitCell stores
    // what they hold.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    QPalette p = table_->palette();
    p.setColor(QPalette::Highlight, QColor(0, 0, 255));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    table_->setPalette(p);
    // Both are watched, since the table receives the keys and the focus while its viewport
    // receives the mouse and the resizing.
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);

    // The editors are children of the viewport, so a cell's visual rectangle can be used as their
    // geometry without conversion.
    EditBox = new QLineEdit(table_->viewport());
    EditBox->setFont(font());
    EditBox->hide();
    EditBox->installEventFilter(this);
    Pulldown = new QComboBox(table_->viewport());
    Pulldown->hide();
    Pulldown->installEventFilter(this);
    // This signal also comes when code fills the list or sets its index; suppressClick_ tells
    // listChosen to ignore those.
    connect(Pulldown, &QComboBox::currentIndexChanged, this, [this](int i) { listChosen(i); });

    frozen_ = new FrozenHeaders(table_);
    for (QTableView* view : frozen_->views()) {
        view->viewport()->installEventFilter(this);
        view->viewport()->setMouseTracking(true);
    }
    // The selection model comes with setModel, so this connection has to follow it and would be
    // lost if another model were set.
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                frozen_->keepVisible(current);
                // The old cell is left before the new one is entered: leaving may still commit the
                // text box, which needs cellKind_ as it was for the old cell, and enterCell
                // overwrites it.
                if (previous.isValid())
                    leaveCell(previous.row(), previous.column());
                if (current.isValid())
                    enterCell(current.row(), current.column());
            });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        if (EditAllowed)
            BeginEdit(0);
    });
    resize(twips(this, 5685), twips(this, 3780));
}

void GridControl::resizeEvent(QResizeEvent*) {
    table_->setGeometry(0, 0, width(), height());
    if (frozen_)
        frozen_->relayout();
}

// With both counts at 0, editableCell and CommitCell turn every cell away until the next rebuild
// sets them again. The text in gridArray_ is kept.
void GridControl::InitGrid() {
    suppressClick_ = false;
    lastRow_ = colCount_ = 0;
    display_.markCurrent(-1, -1);
    SetBackColor(0xFFFFFF);
}

// Only parses into gridArray_; the table on the screen does not change until FillGridSheet runs.
void GridControl::GetGridFromString(const std::string& text, bool invert) {
    GridTextOptions options;
    options.transpose = invert;
    gridArray_ = ParseGridText(text, options);
}

// A newly filled table starts at its first cell outside the fixed rows and columns, whereas a
// plain rebuild returns to the cell that was current. savedArray_ keeps a copy of the table as it
// was before any edit.
void GridControl::FillGridSheet() {
    placementHome_ = true;
    savedArray_ = gridArray_;
    rebuild();
    table_->show();
}

int32_t GridControl::textWidthTwips(const std::string& text) const {
    // Plain ASCII texts, the tables' usual contents, are summed from a table
    // of character advances, since a rebuild measures every cell. The sum
    // leaves out kerning, so it is never narrower than the text drawn.
    if (!advancesReady_ || table_->font() != advancesFont_) {
        // The advances, the margins and the twips per pixel are measured together and renewed only
        // when the table's font differs from the one they were taken with.
        advancesReady_ = true;
        advancesFont_ = table_->font();
        QFontMetrics metrics = table_->fontMetrics();
        for (int c = 0; c < 128; ++c)
            advances_[c] = int16_t(metrics.horizontalAdvance(QChar(c)));
        // The cell's own margins, so the text is not cut at the column's edge.
        cellMargins_ =
            2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1);
        twipsPerPixel_ = pixelsToTwips(this, 1.0);
    }
    // The whole text (a cell holds at most 256 characters): a column sized to
    // a part of its longest text would cut the rest off, even in a window as
    // wide as the screen.
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The byte is made unsigned first, since a negative char would slip past the test and
        // index before the table. One byte from 128 up gives up the sum and measures the whole
        // text as UTF-8.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 128) {
            width = table_->fontMetrics().horizontalAdvance(QString::fromStdString(text));
            break;
        }
        width += advances_[c];
    }
    // Adding 0.5 rounds to the nearest twip. A text of 40 pixels with margins of 6 at 15 twips per
    // pixel gives 690.
    return int32_t((width + cellMargins_) * twipsPerPixel_ + 0.5);
}

// Brings the view in line with gridArray_: it measures the texts, closes the editors, resets the
// model, sets the fixed parts and the widths, and only then chooses the current cell. The old
// position is read at the start because the reset loses it.
void GridControl::rebuild() {
    QModelIndex before = table_->currentIndex();
    int32_t r0 = before.isValid() ? before.row() : 0, c0 = before.isValid() ? before.column() : 0;
    int rowHeight = table_->fontMetrics().height() + 6;
    // The pull-down is laid over a cell at its own height, so rows of an editable grid are made at
    // least that tall.
    if (EditAllowed)
        rowHeight = std::max(rowHeight, Pulldown->sizeHint().height());
    table_->verticalHeader()->setMinimumSectionSize(rowHeight);
    table_->verticalHeader()->setDefaultSectionSize(rowHeight);

    // This is the index of the last row, 4 for five rows. A single row gives 0 just as an empty
    // table does, and the editing methods take 0 to mean that there is nothing to edit.
    lastRow_ = gridArray_.rows() - 1;
    colCount_ = gridArray_.cols();
    if (lastRow_ < 0)
        lastRow_ = 0;
    std::vector<int32_t> widths(std::size_t(colCount_), 0);
    for (int32_t r = 0; r < gridArray_.rows(); ++r)
        for (int32_t c = 0; c < colCount_; ++c)
            if (!gridArray_.at(r, c).empty())
                widths[c] = std::max(widths[c], textWidthTwips(gridArray_.at(r, c)));

    EditBox->hide();
    Pulldown->hide();
    // The marks are cleared before the new table is shown, so that no later commit goes to a cell
    // of the old one.
    editRow_ = editCol_ = -1;
    {
        // The model reset moves the current cell; that is no user's move.
        QSignalBlocker block(table_->selectionModel());
        display_.show(gridArray_);
    }
    // The model's own counts hold unless FixedCols or FixedRows is smaller than the table. With
    // FixedRows at 1, a table of one row keeps the model's count and a table of five rows gets 1.
    int32_t fixedRows = display_.fixedRows(), fixedCols = display_.fixedCols();
    if (FixedCols < display_.columnCount())
        fixedCols = FixedCols;
    if (FixedRows < display_.rowCount())
        fixedRows = FixedRows;
    display_.setFixed(fixedRows, fixedCols);

    // Ten rows of 20 pixels at 15 twips per pixel make 3000 twips, and the margin brings the
    // height to 3100.
    GridHeight = int32_t(pixelsToTwips(this, rowHeight) * display_.rowCount() + 100 + 0.5);
    table_->setHorizontalScrollBarPolicy(ScrollBars & 1 ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(ScrollBars & 2 ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    if (AutoResizing) {
        // Each column gets 100 twips beyond its widest text, and the whole another 100. Texts of
        // 600 and 900 give columns of 700 and 1000 and a GridWidth of 1800, or MinimumWidth if
        // that is larger.
        GridWidth = 100;
        for (int32_t c = 0; c < colCount_; ++c) {
            setColWidth(c, widths[c] + 100);
            GridWidth += widths[c] + 100;
        }
        GridWidth = std::max(GridWidth, MinimumWidth);
    }
    frozen_->setFixed(fixedRows, fixedCols);
    if (display_.rowCount() > 0 && display_.columnCount() > 0) {
        int32_t row = placementHome_ ? fixedRows : r0, col = placementHome_ ? fixedCols : c0;
        // The remembered cell may lie outside a table that has shrunk: row 9 becomes row 4 when
        // five rows are left. A table made up of fixed rows alone gets its last row.
        row = std::clamp(row, 0, display_.rowCount() - 1);
        col = std::clamp(col, 0, display_.columnCount() - 1);
        setCurrent(row, col);
        // The same cell again raises no change; it is entered all the same.
        if (table_->currentIndex() == display_.index(row, col))
            enterCell(row, col);
    }
    placementHome_ = false;
    if (AutoResizing && events) {
        // The owner is told last, when GridWidth and GridHeight are final. A standard exception
        // from its handler is dropped, so it does not reach whoever asked for the rebuild.
        try {
            events->FormResize();
        } catch (const std::exception&) {
        }
    }
}

void GridControl::setCurrent(int32_t row, int32_t col) {
    table_->setCurrentIndex(display_.index(row, col));
}

// Writes the committed table. Text still being typed in the edit box is not in it until EndEdit or
// AcceptValues has run.
std::string GridControl::GetGridString(bool byRows) const {
    return FormatGridText(gridArray_, byRows);
}

// Commits the open text box and moves on as Enter would. A pull-down needs no such step, because
// listChosen commits each choice when it is made.
void GridControl::AcceptValues() {
    if (!textEditing())
        return;
    EndEdit();
    MoveAfterEdit(true);
}

std::string GridControl::TextMatrix(int32_t row, int32_t col) const {
    if (!display_.texts().contains(row, col))
        vb::raise(vb::errSubscriptOutOfRange);
    return display_.texts().at(row, col);
}

// Writes both tables, so that a later rebuild or GetGridString agrees with the screen. The owner
// is not asked, and the column keeps its width.
void GridControl::setTextMatrix(int32_t row, int32_t col, const std::string& text) {
    if (!display_.texts().contains(row, col))
        vb::raise(vb::errSubscriptOutOfRange);
    display_.setText(row, col, text);
    if (gridArray_.contains(row, col))
        gridArray_.at(row, col) = text;
}

int32_t GridControl::toprow() const {
    // The first scrolling row seen below the frozen header rows.
    int headers = 0;
    for (int32_t r = 0; r < display_.fixedRows() && r < rows(); ++r)
        headers += table_->rowHeight(r);
    // One pixel below the frozen rows lies inside the first row that scrolls: with two frozen rows
    // of 20 pixels the point is 41. A point below the last row gives -1, which becomes 0.
    int row = table_->rowAt(headers + 1);
    return row < 0 ? 0 : row;
}

void GridControl::setToprow(int32_t row) {
    if (row < 0 || row >= rows())
        return;
    // The index takes the current column, because scrolling to an index also brings its column
    // into view.
    QModelIndex index = display_.index(row, std::max(SelectedCol(), 0));
    table_->scrollTo(index, QAbstractItemView::PositionAtTop);
    frozen_->keepVisible(index);
}

int32_t GridControl::ColWidth(int32_t col) const {
    // The table keeps whole pixels, so a width set in twips can read back slightly different.
    return int32_t(pixelsToTwips(this, table_->columnWidth(col)) + 0.5);
}

void GridControl::setColWidth(int32_t col, int32_t value) {
    table_->setColumnWidth(col, twips(this, value));
}

int32_t GridControl::SelectedRow() const {
    QModelIndex i = table_->currentIndex();
    return i.isValid() ? i.row() : 0;
}

int32_t GridControl::SelectedCol() const {
    QModelIndex i = table_->currentIndex();
    return i.isValid() ? i.column() : 0;
}

// The lowest byte of the colour is red and the third is blue, so 0x0000FF is red. The call also
// makes the row's last cell current, which leaves the cell that was current and commits a text box
// open there.
void GridControl::SetRowColor(int32_t row, int32_t colour) {
    display_.setRowColor(row, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    if (row >= 0 && row < rows() && cols() > 0)
        setCurrent(row, cols() - 1);
}

void GridControl::SetBackColor(int32_t colour) {
    QPalette p = table_->palette();
    p.setColor(QPalette::Base, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    table_->setPalette(p);
}

void GridControl::FindRowsPerPage() {
    int top = toprow();
    int bottom = table_->rowAt(table_->viewport()->height() - 1);
    // When the rows end above the viewport's lower edge no row is found there, and the last one
    // counts as the bottom. Rows 3 to 12 give 10; a row seen only in part is counted.
    if (bottom < 0)
        bottom = rows() - 1;
    RowsPerPage = top < 0 ? 0 : bottom - top + 1;
}

void GridControl::setAllowUserResizing(int32_t mode) {
    // Bit 1 stands for columns and bit 2 for rows, so 3 allows both. The mode is kept because
    // resizeColumnByMouse tests it: the table's headers are hidden and cannot be dragged.
    allowUserResizing_ = mode;
    table_->horizontalHeader()->setSectionResizeMode(mode & 1 ? QHeaderView::Interactive
                                                              : QHeaderView::Fixed);
    table_->verticalHeader()->setSectionResizeMode(mode & 2 ? QHeaderView::Interactive
                                                            : QHeaderView::Fixed);
}

// ---- editing ----

std::string GridControl::askChoices(int32_t row, int32_t col) {
    std::string choices;
    // Without an owner the answer stays empty, which the callers take as a cell that cannot be
    // edited.
    if (events)
        events->CellChoices(row, col, choices);
    return choices;
}

bool GridControl::editableCell(int32_t row, int32_t col) const {
    return lastRow_ > 0 && colCount_ > 0 && row >= display_.fixedRows() &&
           col >= display_.fixedCols() && gridArray_.contains(row, col);
}

// Returns an empty text when the value was stored, or when the cell does not exist, and otherwise
// the owner's message, in which case neither table has changed. Callers show the message and bring
// their editor back to the stored value.
std::string GridControl::CommitCell(int32_t row, int32_t col, const std::string& text) {
    if (lastRow_ == 0 || colCount_ == 0)
        return {};
    // A cell outside the table has no place in the cell model.
    if (!gridArray_.contains(row, col) || !display_.texts().contains(row, col))
        return {};
    // The owner hears only of real changes; text equal to the stored one is written again without
    // asking.
    if (gridArray_.at(row, col) != text) {
        std::string errmsg;
        if (events)
            events->CellChanged(errmsg, row, col, text);
        if (!errmsg.empty())
            return errmsg;
    }
    gridArray_.at(row, col) = text;
    display_.setText(row, col, text);
    widenFor(col, text);
    // Widening the column changes the cell under an open list, so the list is placed again.
    if (listShowing() && editRow_ >= 0)
        placeEditor(Pulldown, editRow_, editCol_, true);
    return {};
}

void GridControl::widenFor(int32_t col, const std::string& text) {
    int32_t width = textWidthTwips(text);
    // Columns only grow here, with the same 100 twips of room as in rebuild. A text of 900 in a
    // column of 950 exceeds 850 and widens it to 1000.
    if (width > ColWidth(col) - 100)
        setColWidth(col, width + 100);
}

void GridControl::showRefusal(const std::string& message) {
    ui().MessageBox(message, shell::Buttons::Ok, "");
}

// Tests one typed character, not the text it leads to: a LONG cell accepts a minus sign anywhere.
// EndEdit checks whether the finished text is a number.
bool GridControl::keyAccepted(int key, const QString& text) const {
    if (key == Qt::Key_Backspace)
        return true;
    if (text.size() != 1)
        return false;
    char16_t c = text.at(0).unicode();
    bool digit = c >= '0' && c <= '9';
    if (cellKind_ == "STRING")
        return c >= 32 && c <= 127;
    if (cellKind_ == "DOUBLE")
        return digit || c == '-' || c == '.' || c == 'E' || c == 'e';
    if (cellKind_ == "LONG")
        return digit || c == '-';
    return false;
}

void GridControl::placeEditor(QWidget* editor, int32_t row, int32_t col, bool listWidth) {
    QRect cell = table_->visualRect(display_.index(row, col));
    int width = cell.width();
    if (listWidth) {
        // The list may be wider than its cell, so that its longest entry can be read. In a cell of
        // 60 pixels, an entry of 100 at 15 twips per pixel asks for about 113.
        int widest = 0;
        for (int i = 0; i < Pulldown->count(); ++i)
            widest =
                std::max(widest, Pulldown->fontMetrics().horizontalAdvance(Pulldown->itemText(i)));
        if (widest > width)
            width = widest + twips(this, 200);
        // Room for the list's own button beside its text.
        width = std::max(width, Pulldown->minimumSizeHint().width());
        editor->setGeometry(cell.left(), cell.top(), width, Pulldown->sizeHint().height());
    } else {
        editor->setGeometry(cell.left(), cell.top(), width, cell.height());
    }
}

void GridControl::openList(int32_t row, int32_t col, const std::string& choices, bool takeFocus) {
    // Clearing, filling and setting the index each raise the index signal, which would otherwise
    // commit an entry nobody chose.
    suppressClick_ = true;
    Pulldown->setFont(table_->font());
    Pulldown->clear();
    std::string shown = display_.texts().at(row, col);
    int selected = -1;
    for (const std::string& entry : entriesOf(choices)) {
        Pulldown->addItem(QString::fromStdString(entry));
        // A list that takes the focus starts with no entry selected, so picking the value the cell
        // already has still counts as a choice. A list that merely appears with its cell shows the
        // cell's value.
        if (!takeFocus && entry == shown)
            selected = Pulldown->count() - 1;
    }
    Pulldown->setCurrentIndex(selected);
    suppressClick_ = false;
    editRow_ = row;
    editCol_ = col;
    placeEditor(Pulldown, row, col, true);
    Pulldown->show();
    Pulldown->raise();
    if (takeFocus)
        Pulldown->setFocus();
}

void GridControl::hideList() {
    Pulldown->hide();
    // The cell marks are shared by both editors, so they stay when the text box is the one in use.
    if (!textEditing())
        editRow_ = editCol_ = -1;
}

// keyCode says how the edit starts: 0 opens the cell with its present text, 9 and 13 only move on
// as Tab and Enter, and any other code is a typed character that replaces the text.
void GridControl::BeginEdit(int keyCode) {
    if (keyCode == 9 || keyCode == 13) {
        MoveAfterEdit(keyCode == 13);
        return;
    }
    QModelIndex current = table_->currentIndex();
    if (!current.isValid() || !editableCell(current.row(), current.column()))
        return;
    int32_t row = current.row(), col = current.column();
    std::string choices = askChoices(row, col);
    if (choices.empty())
        return;
    // The owner is asked again at each edit, so the kind can depend on what other cells hold at
    // that moment.
    cellKind_ = firstLine(choices);
    pulldownMode_ = 0;
    if (cellKind_ == "LIST" || cellKind_ == "COL_LIST") {
        pulldownMode_ = cellKind_ == "LIST" ? 1 : 3;
        openingText_ = display_.texts().at(row, col);
        if (!openingText_.empty())
            openList(row, col, choices, true);
        return;
    }
    if (cellKind_ == "BOOL") {
        // Only code 0, from a double click or Insert, flips the value; a typed character does
        // nothing. Any text other than True becomes True.
        if (keyCode != 0)
            return;
        // The flip is a change like any other: the owner hears of it.
        std::string flipped = gridArray_.at(row, col) == "True" ? "False" : "True";
        std::string refusal = CommitCell(row, col, flipped);
        if (!refusal.empty())
            showRefusal(refusal);
        return;
    }
    if (cellKind_ != "STRING" && cellKind_ != "DOUBLE" && cellKind_ != "LONG")
        return;
    EditBox->setFont(table_->font());
    if (keyCode == 0) {
        EditBox->setText(display_.text(row, col));
        EditBox->setCursorPosition(0);
    } else {
        QString typed = QString(QChar(char16_t(keyCode)));
        // A character the kind does not accept opens no editor, so typing x on a LONG cell leaves
        // it as it was.
        if (!keyAccepted(0, typed))
            return;
        EditBox->setText(typed);
        EditBox->setCursorPosition(1);
    }
    editRow_ = row;
    editCol_ = col;
    placeEditor(EditBox, row, col, false);
    EditBox->show();
    EditBox->raise();
    EditBox->setFocus();
}

// Commits the text box and gives the focus back to the table. Without an open text box it does
// nothing, so callers need not check first.
void GridControl::EndEdit() {
    if (!textEditing() || editRow_ < 0)
        return;
    int32_t row = editRow_, col = editCol_;
    // The marks are cleared first, because hiding the box or showing a message can bring the focus
    // to the table, whose focus event calls EndEdit again; the test above then stops it.
    editRow_ = editCol_ = -1;
    std::string text = EditBox->text().toStdString();
    // Text that is no number is replaced by the stored value, which CommitCell finds unchanged, so
    // the owner is not asked about it.
    if ((cellKind_ == "DOUBLE" || cellKind_ == "LONG") && !readsAsNumber(text))
        text = gridArray_.contains(row, col) ? gridArray_.at(row, col) : std::string();
    EditBox->hide();
    std::string refusal = CommitCell(row, col, text);
    if (!refusal.empty())
        showRefusal(refusal);
    table_->setFocus();
}

// Enter goes down a column and on to the top of the next; Tab goes along a row and on to the next
// row. With five rows, three columns and one fixed row, Enter takes (4, 0) to (1, 1) and (4, 2) to
// (1, 0), while Tab takes (2, 2) to (3, 0).
void GridControl::MoveAfterEdit(bool enter) {
    int32_t rowCount = rows(), colCount = cols();
    int32_t row = SelectedRow(), col = SelectedCol();
    int32_t lastRow = rowCount - 1, lastCol = colCount - 1;
    // Tab from the last cell leaves the grid for the window's next control:
    // wrapping back to the top would hold a keyboard user in the grid.
    if (!enter && (rowCount <= 1 || (row == lastRow && col == lastCol))) {
        table_->setFocus();
        focusNextPrevChild(true);
        return;
    }
    if (rowCount <= 1 || colCount == 0)
        return;
    table_->setFocus();
    // In a table made up of fixed rows or columns alone, the first free one would lie past the
    // end, so it is held to the last.
    int32_t firstRow = std::min(display_.fixedRows(), lastRow);
    int32_t firstCol = std::min(display_.fixedCols(), lastCol);
    if (enter) {
        if (row == lastRow) {
            row = firstRow;
            col = col == lastCol ? firstCol : col + 1;
        } else {
            ++row;
        }
    } else if (col != lastCol) {
        ++col;
    } else {
        col = firstCol;
        row = row == lastRow ? firstRow : row + 1;
    }
    setCurrent(row, col);
}

// Marks the cell and shows its list straight away for the two list kinds, without taking the
// focus: keys still go to the table, and gridKey passes Space and Enter on to the list.
void GridControl::enterCell(int32_t row, int32_t col) {
    if (!EditAllowed || !editableCell(row, col))
        return;
    display_.markCurrent(row, col);
    std::string choices = askChoices(row, col);
    if (choices.empty())
        return;
    cellKind_ = firstLine(choices);
    pulldownMode_ = cellKind_ == "LIST" ? 1 : cellKind_ == "COL_LIST" ? 3 : 0;
    // This is the value Escape in the list goes back to, so it is taken before any choice can
    // change the cell.
    openingText_ = display_.texts().contains(row, col) ? display_.texts().at(row, col) : "";
    if (openingText_.empty() || pulldownMode_ == 0)
        return;
    openList(row, col, choices, false);
}

void GridControl::leaveCell(int32_t row, int32_t col) {
    if (lastRow_ == 0 || colCount_ == 0)
        return;
    if (listShowing())
        hideList();
    // EndEdit works on the marked edit cell and not on the arguments, so the text goes to the cell
    // it was typed in even though the current cell has already moved.
    if (textEditing())
        EndEdit();
    // The mark is removed only if it still stands on the cell being left, so a mark set elsewhere
    // in the meantime survives.
    if (EditAllowed && display_.markedCell() == std::make_pair(row, col))
        display_.markCurrent(-1, -1);
}

// Each choice is committed at once while the list stays open, so stepping through the entries
// stores every one passed.
void GridControl::listChosen(int index) {
    if (suppressClick_ || index < 0 || editRow_ < 0 || !listShowing())
        return;
    int32_t row = editRow_, col = editCol_;
    std::string refusal = CommitCell(row, col, Pulldown->itemText(index).toStdString());
    if (refusal.empty())
        return;
    // Refused: the list and the cell show the value the model kept.
    suppressClick_ = true;
    // A stored value that is not among the entries gives -1, and the list then shows none.
    Pulldown->setCurrentIndex(Pulldown->findText(QString::fromStdString(gridArray_.at(row, col))));
    suppressClick_ = false;
    display_.setText(row, col, gridArray_.at(row, col));
    showRefusal(refusal);
}

bool GridControl::listKey(QKeyEvent* event) {
    int key = event->key();
    bool list = pulldownMode_ == 1;
    if (key == Qt::Key_Space) {
        // Steps to the next entry and wraps round: with three entries, 2 goes to 0, and no
        // selection (-1) also goes to 0. Setting the index raises the signal that commits the
        // entry.
        if (list && Pulldown->count() > 0)
            Pulldown->setCurrentIndex((Pulldown->currentIndex() + 1) % Pulldown->count());
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (list) {
            hideList();
            table_->setFocus();
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Escape takes back what the list stored, and the owner hears of it.
        int32_t row = editRow_, col = editCol_;
        hideList();
        if (row >= 0) {
            std::string refusal = CommitCell(row, col, openingText_);
            // The cell is set from the stored table, so the screen is right even when the owner
            // refuses to go back to the old value.
            display_.setText(row, col, gridArray_.at(row, col));
            if (!refusal.empty())
                showRefusal(refusal);
        }
        table_->setFocus();
        return true;
    }
    if (key == Qt::Key_Tab) {
        hideList();
        table_->setFocus();
        MoveAfterEdit(false);
        return true;
    }
    // Delete is swallowed; the remaining keys, such as the arrows, go on to the combo box.
    return key == Qt::Key_Delete;
}

// True swallows the key and false lets the line edit handle it.
bool GridControl::editBoxKey(QKeyEvent* event) {
    int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        EndEdit();
        MoveAfterEdit(key != Qt::Key_Tab);
        return true;
    case Qt::Key_Escape:
        // Clearing the marks before hiding makes this a cancel: if the focus then returns to the
        // table, EndEdit finds no cell and stores nothing.
        editRow_ = editCol_ = -1;
        EditBox->hide();
        table_->setFocus();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        EndEdit();
        QApplication::processEvents();
        // The position is read after the pending events have run, since they may have moved the
        // current cell. Down stops at the last row, and Up does not enter the fixed rows.
        int32_t row = SelectedRow(), col = SelectedCol();
        if (key == Qt::Key_Down && row < rows() - 1)
            setCurrent(row + 1, col);
        else if (key == Qt::Key_Up && row > display_.fixedRows())
            setCurrent(row - 1, col);
        return true;
    }
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        return false;
    default:
        // Ctrl and Alt combinations reach the line edit, so pasted text is not tested character by
        // character; for the number kinds EndEdit still checks the result.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (event->text().isEmpty())
            return false;
        return !keyAccepted(key, event->text());
    }
}

bool GridControl::gridKey(QKeyEvent* event) {
    int key = event->key();
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_C) {
        CopyCells();
        return true;
    }
    if (ctrl && key == Qt::Key_V) {
        PasteCells();
        return true;
    }
    if (ctrl && key == Qt::Key_A) {
        SelectAll();
        return true;
    }
    switch (key) {
    case Qt::Key_F3: {
        QModelIndex current = table_->currentIndex();
        if (!current.isValid() || !editableCell(current.row(), current.column()))
            return true;
        // F3 opens the list with the focus in it. For the other kinds of cell, and for an empty
        // cell, the key is taken without effect.
        std::string choices = askChoices(current.row(), current.column());
        std::string kind = firstLine(choices);
        if (kind == "LIST" || kind == "COL_LIST") {
            cellKind_ = kind;
            pulldownMode_ = kind == "LIST" ? 1 : 3;
            openingText_ = display_.texts().at(current.row(), current.column());
            if (!openingText_.empty())
                openList(current.row(), current.column(), choices, true);
        }
        return true;
    }
    case Qt::Key_Insert:
        BeginEdit(0);
        return true;
    case Qt::Key_F8:
        QApplication::beep();
        // Draws the table anew from gridArray_, so committed edits stay and the current cell is
        // kept.
        rebuild();
        return true;
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (!EditAllowed || ctrl || (event->modifiers() & Qt::AltModifier))
        return false;
    // Turns the key into the code BeginEdit expects: 13, 9, or the character itself, so A gives
    // 65. Keys without a printable character keep 0 and go on to the table, which is how the
    // arrows move the current cell.
    int code = 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        code = 13;
    else if (key == Qt::Key_Tab)
        code = 9;
    else if (event->text().size() == 1 && event->text().at(0).unicode() >= 32)
        code = event->text().at(0).unicode();
    if (code == 0)
        return false;
    // The list shows without the focus here. Space steps it and is finished; Enter closes a LIST
    // and then goes on to BeginEdit, which moves to the next cell.
    if (listShowing() && (code == 13 || code == ' ')) {
        listKey(event);
        if (code == ' ')
            return true;
    }
    BeginEdit(code);
    return true;
}

// With user resizing on, a column's right edge in the header rows is dragged
// to change its width.
bool GridControl::resizeColumnByMouse(QObject* viewport, QEvent* event) {
    auto* widget = static_cast<QWidget*>(viewport);
    auto type = event->type();
    if (!(allowUserResizing_ & 1) ||
        (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
         type != QEvent::MouseButtonRelease))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    int x = mouse->position().toPoint().x();
    // During a drag, moves, presses and releases are all swallowed until the release ends it. A
    // column 80 wide, grabbed at 100 and dragged to 130, becomes 110 wide; it does not go below 2
    // pixels.
    if (resizingColumn_ >= 0) {
        if (type == QEvent::MouseMove)
            table_->setColumnWidth(resizingColumn_,
                                   std::max(2, resizeStartWidth_ + x - resizeStartX_));
        else if (type == QEvent::MouseButtonRelease)
            resizingColumn_ = -1;
        return true;
    }
    auto* view = qobject_cast<QTableView*>(widget->parentWidget());
    int edgeColumn = -1;
    // The pointer may be up to 3 pixels to either side of an edge, so the column before the one
    // under it is tried too. If both edges are that near, the column under the pointer wins, so a
    // very narrow one can still be grabbed. Beyond the last column no edge is found.
    for (int c = std::max(view->columnAt(x) - 1, 0); c <= view->columnAt(x) && c >= 0; ++c)
        if (std::abs(view->columnViewportPosition(c) + view->columnWidth(c) - x) <= 3)
            edgeColumn = c;
    // Moves without a button arrive because mouse tracking is on for these viewports. They only
    // change the cursor and are passed on.
    if (type == QEvent::MouseMove && !mouse->buttons()) {
        if (edgeColumn >= 0)
            widget->setCursor(Qt::SplitHCursor);
        else
            widget->unsetCursor();
        return false;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edgeColumn >= 0) {
        resizingColumn_ = edgeColumn;
        resizeStartX_ = x;
        // The width is taken from the main table, and the drag sets it there, whichever view the
        // pointer is over.
        resizeStartWidth_ = table_->columnWidth(edgeColumn);
        return true;
    }
    return false;
}

bool GridControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == table_)
            return gridKey(key);
        if (watched == EditBox)
            return editBoxKey(key);
        if (watched == Pulldown)
            return listKey(key);
    }
    // Accepting this event makes Qt deliver the key to the grid as an ordinary key press instead
    // of running the window's shortcut.
    if (event->type() == QEvent::ShortcutOverride && watched == table_) {
        if (keepsKey(*static_cast<QKeyEvent*>(event)))
            event->accept();
        return false;
    }
    // Clicking back into the table while the text box is open commits what was typed.
    if (watched == table_ && event->type() == QEvent::FocusIn && textEditing())
        EndEdit();
    if (watched == table_->viewport() && event->type() == QEvent::Resize && frozen_)
        frozen_->relayout();
    // The drag is tried before the rest, so a press that grabs an edge does not select a cell.
    if (frozen_ && frozen_->showsHeaderRows(watched) && resizeColumnByMouse(watched, event))
        return true;
    // The frozen parts are separate views, so their viewports have to be counted as grid for the
    // right button as well.
    bool gridArea = watched == table_->viewport();
    if (frozen_)
        for (QTableView* view : frozen_->views())
            gridArea = gridArea || watched == view->viewport();
    if (gridArea && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        showContextMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
