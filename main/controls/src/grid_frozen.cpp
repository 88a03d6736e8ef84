/*
 * Keeps the first rows and columns of a table in view by laying three more table views over it:
 * one for the top rows, one for the left columns and one for the corner where they meet. They
 * share the table's model and selection, so only sizes and scroll positions need copying. Those
 * flow one way, from the table to the overlays, through the signals connected in the constructor
 * and through relayout(). setFixed() sets how much is frozen.
 */
#include "controls/grid_frozen.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace controls {

FrozenHeaders::FrozenHeaders(QTableView* table)
    : QObject(table), table_(table), top_(makeView()), left_(makeView()), corner_(makeView()) {
    // Scrolling by pixels lets rows and columns slide under the frozen part
    // without a sliver of a half-covered cell at its edge.
    for (QTableView* v : {table_, top_, left_, corner_}) {
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    // Changing a column's width can also change the frozen width, so the overlays are laid out
    // again after taking the new size.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                for (QTableView* v : views())
                    v->setColumnWidth(column, size);
                relayout();
            });
    connect(table_->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) {
                for (QTableView* v : views())
                    v->setRowHeight(row, size);
                relayout();
            });
    // Each strip follows the table along one direction only: the top one sideways, the left one up
    // and down. The corner follows neither.
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, top_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(),
            &QScrollBar::setValue);
    table_->installEventFilter(this);
}

bool FrozenHeaders::eventFilter(QObject* watched, QEvent* event) {
    // A table made current while hidden scrolls to its current cell when it
    // shows, after its show event: that cell may end under the frozen part.
    if (watched == table_ && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(
            this, [this] { keepVisible(table_->currentIndex()); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// Reads the model, selection model and delegate from table_ once, so the table must have them
// before this object is built. The view is a child of the table itself, not of its viewport, and
// stays hidden until relayout() finds something to show.
QTableView* FrozenHeaders::makeView() {
    auto* view = new QTableView(table_);
    view->setModel(table_->model());
    view->setSelectionModel(table_->selectionModel());
    view->setItemDelegate(table_->itemDelegate());
    view->setSelectionMode(table_->selectionMode());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    // The shared current cell must not scroll the frozen parts.
    view->setAutoScroll(false);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // Without the table's own minimum, a column narrowed there could stay wider here and the
    // strips would no longer line up.
    view->horizontalHeader()->setMinimumSectionSize(
        table_->horizontalHeader()->minimumSectionSize());
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrap(false);
    view->hide();
    return view;
}

void FrozenHeaders::copySizes() {
    QAbstractItemModel* model = table_->model();
    for (QTableView* v : views()) {
        v->setFont(table_->font());
        v->setPalette(table_->palette());
        v->verticalHeader()->setMinimumSectionSize(table_->verticalHeader()->minimumSectionSize());
        v->verticalHeader()->setDefaultSectionSize(table_->verticalHeader()->defaultSectionSize());
        for (int c = 0; c < model->columnCount(); ++c)
            v->setColumnWidth(c, table_->columnWidth(c));
    }
}

void FrozenHeaders::setFixed(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    copySizes();
    relayout();
}

// Also stops at the model's row count, so asking for 2 frozen rows in a one-row table gives the
// height of that single row.
int FrozenHeaders::frozenHeight() const {
    int height = 0;
    for (int r = 0; r < rows_ && r < table_->model()->rowCount(); ++r)
        height += table_->rowHeight(r);
    return height;
}

int FrozenHeaders::frozenWidth() const {
    int width = 0;
    for (int c = 0; c < cols_ && c < table_->model()->columnCount(); ++c)
        width += table_->columnWidth(c);
    return width;
}

// The viewport's geometry is in the table's coordinates, which the overlays share as its children.
// Sizes are capped at the viewport, so a frozen part larger than the window does not spill over
// its edges.
void FrozenHeaders::relayout() {
    QRect area = table_->viewport()->geometry();
    int height = std::min(frozenHeight(), area.height());
    int width = std::min(frozenWidth(), area.width());
    top_->setGeometry(area.x(), area.y(), area.width(), height);
    left_->setGeometry(area.x(), area.y(), width, area.height());
    corner_->setGeometry(area.x(), area.y(), width, height);
    top_->setVisible(height > 0);
    left_->setVisible(width > 0);
    corner_->setVisible(height > 0 && width > 0);
    // Scroll offsets are set again after the resizing, since a new size can change a scroll bar's
    // range.
    top_->horizontalScrollBar()->setValue(table_->horizontalScrollBar()->value());
    top_->verticalScrollBar()->setValue(0);
    left_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value());
    left_->horizontalScrollBar()->setValue(0);
    corner_->horizontalScrollBar()->setValue(0);
    corner_->verticalScrollBar()->setValue(0);
    // The corner overlaps both strips and must lie on top: once the table is scrolled, the strips
    // have moved on to other cells there.
    corner_->raise();
}

// Scrolls back just far enough to bring a cell out from under the frozen part; frozen cells
// themselves need no scrolling. With a frozen height of 20, a cell top at 5 and the bar at 100,
// the bar goes to 100 - 15 = 85 and the cell starts at 20. This arithmetic relies on the per-pixel
// scroll mode set in the constructor.
void FrozenHeaders::keepVisible(const QModelIndex& index) {
    if (!index.isValid())
        return;
    QRect cell = table_->visualRect(index);
    if (index.row() >= rows_ && cell.top() < frozenHeight())
        table_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value() -
                                              (frozenHeight() - cell.top()));
    if (index.column() >= cols_ && cell.left() < frozenWidth())
        table_->horizontalScrollBar()->setValue(table_->horizontalScrollBar()->value() -
                                                (frozenWidth() - cell.left()));
}

} // namespace controls
