/*
 * Feeds the list view from a compact store. The cell texts lie end to end in text_, cells_ says
 * where each begins and how long it is, and edited_ holds the texts changed since the rebuild.
 * rows_ is the display order, each row naming its source line and its line in the store, so
 * sorting and filtering leave the store alone. A rebuild runs from beginRebuild through addRow to
 * endRebuild. Methods that take a position count from 1, Qt's indexes from 0.
 */
#include "controls/list_model.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "displays/plain_text.h"

namespace controls {

void ListModel::setColumns(std::vector<QString> captions) {
    beginResetModel();
    captions_ = std::move(captions);
    // Column 0 is the check column, so there is always at least one caption.
    if (captions_.empty())
        captions_.push_back(QString());
    endResetModel();
}

// Opens a model reset that endRebuild closes; code that fills rows in between has to reach
// endRebuild on errors too.
void ListModel::beginRebuild(const TextGrid& cells) {
    beginResetModel();
    rows_.clear();
    cellCols_ = cells.cols();
    text_.clear();
    cells_.clear();
    edited_.clear();
    // Adding up the sizes first lets text_ grow to its full length in one allocation.
    std::size_t bytes = 0;
    for (int32_t r = 0; r < cells.rows(); ++r)
        for (int32_t c = 0; c < cellCols_; ++c)
            bytes += cells.at(r, c).size();
    text_.reserve(bytes);
    cells_.reserve(std::size_t(cells.rows()) * cellCols_);
    for (int32_t r = 0; r < cells.rows(); ++r)
        for (int32_t c = 0; c < cellCols_; ++c) {
            const std::string& cell = cells.at(r, c);
            // Offsets and lengths are in bytes: the cells ab and c become {0, 2} and {2, 1}.
            cells_.push_back(Cell{uint32_t(text_.size()), uint32_t(cell.size())});
            text_ += cell;
        }
    rows_.reserve(cells.rows());
}

QString ListModel::cellText(std::size_t cell) const {
    // An edited text hides the stored one, which stays in text_.
    if (auto it = edited_.find(cell); it != edited_.end())
        return it->second;
    const Cell& c = cells_[cell];
    return QString::fromUtf8(text_.data() + c.start, qsizetype(c.length));
}

// Sends no signal of its own, since it runs inside the reset. source counts lines from 1, cellRow
// from 0.
void ListModel::addRow(int32_t source, int32_t cellRow, bool blue) {
    rows_.push_back(Row{source, cellRow, blue, false, false});
}

void ListModel::endRebuild() {
    endResetModel();
}

void ListModel::clearRows() {
    beginResetModel();
    rows_.clear();
    text_.clear();
    cells_.clear();
    edited_.clear();
    cellCols_ = 0;
    endResetModel();
}

QString ListModel::text(int32_t position, int32_t column) const {
    const Row& r = row(position);
    if (column == 0)
        return QString::number(r.source);
    if (column - 1 >= cellCols_)
        return QString();
    return cellText(std::size_t(r.cellRow) * cellCols_ + column - 1);
}

void ListModel::setText(int32_t position, int32_t column, const QString& text) {
    if (column < 1)
        return;
    if (column > cellCols_) {
        // A sub-item beyond the widest line of the text widens the store.
        const std::size_t stored = cellCols_ > 0 ? cells_.size() / cellCols_ : 0;
        std::vector<Cell> cells(stored * column);
        std::unordered_map<std::size_t, QString> edited;
        for (std::size_t r = 0; r < stored; ++r)
            for (int32_t c = 0; c < cellCols_; ++c) {
                const std::size_t from = r * cellCols_ + c, to = r * column + c;
                cells[to] = cells_[from];
                if (auto it = edited_.find(from); it != edited_.end())
                    edited[to] = std::move(it->second);
            }
        cells_ = std::move(cells);
        edited_ = std::move(edited);
        cellCols_ = column;
    }
    // The new text goes into edited_ alone, so the offsets into text_ stay valid.
    edited_[std::size_t(row(position).cellRow) * cellCols_ + column - 1] = text;
    QModelIndex i = index(position - 1, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void ListModel::rowChanged(int32_t position) {
    emit dataChanged(index(position - 1, 0), index(position - 1, columnCount() - 1));
}

void ListModel::setChecked(int32_t position, bool on) {
    rows_[position - 1].checked = on;
    rowChanged(position);
}

void ListModel::setSelected(int32_t position, bool on) {
    Row& r = rows_[position - 1];
    if (r.selected == on)
        return;
    r.selected = on;
    rowChanged(position);
}

// One signal covers the whole list instead of one for each row.
void ListModel::setAllSelected(bool on) {
    for (Row& r : rows_)
        r.selected = on;
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(count() - 1, columnCount() - 1));
}

void ListModel::setCheckboxes(bool on) {
    checkboxes_ = on;
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(count() - 1, 0));
}

void ListModel::sortByColumn(int32_t column, SortKind kind, bool descending) {
    std::vector<QString> keys(rows_.size());
    // The keys are the texts as shown, edits included, so a sort follows what the user sees.
    for (int32_t p = 1; p <= count(); ++p)
        keys[p - 1] = text(p, column);
    std::vector<int32_t> order = SortedOrder(keys, kind, descending);
    emit layoutAboutToBeChanged();
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    // order lists old row indexes in their new sequence. Check marks and selection are part of Row
    // and travel with it.
    for (int32_t i : order)
        sorted.push_back(rows_[i]);
    rows_ = std::move(sorted);
    emit layoutChanged();
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(captions_.size());
}

QColor GroupBlue(const QColor& background) {
    // Pure blue reads on a light background only: on a dark one it is mixed
    // with white until it stands out as text must (4.5:1).
    const QColor blue(0, 0, 255);
    // White is added in steps of 5 percent and the first mix that reads well is taken; 20 percent
    // gives (51, 51, 255). If none does, pure blue is the answer.
    for (int white = 0; white <= 100; white += 5) {
        const QColor mixed(255 * white / 100, 255 * white / 100, 255);
        if (ContrastRatio(mixed, background) >= 4.5)
            return mixed;
    }
    return blue;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Row& r = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // The check column is too narrow for its row number: the number is
        // the row's identity, read back by OriginalPickIndex, not a sight.
        if (index.column() == 0)
            return {};
        return text(index.row() + 1, index.column());
    case Qt::ToolTipRole:
        return index.column() == 0 ? displays::PlainToolTip(text(index.row() + 1, 0)) : QVariant();
    case Qt::CheckStateRole:
        if (index.column() == 0 && checkboxes_)
            return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        // Selection goes before the group colour, since blue might not stand out on the highlight.
        if (r.selected)
            return QBrush(QGuiApplication::palette().color(QPalette::HighlightedText));
        if (!r.blue)
            return {}; // the palette's text colour, dark or light
        return QBrush(GroupBlue(QGuiApplication::palette().color(QPalette::Base)));
    case Qt::BackgroundRole:
        if (r.selected)
            return QBrush(QGuiApplication::palette().color(QPalette::Highlight));
        return {};
    default:
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0)
        return false;
    setChecked(index.row() + 1, value.toInt() == Qt::Checked);
    // itemChecked reports a check made through the view; setChecked called by program code changes
    // the mark without it.
    emit itemChecked(index.row() + 1);
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return captions_[section];
    return {};
}

// Rows are not marked selectable for Qt, because the selection is kept in Row and painted through
// the colour roles in data().
Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && checkboxes_)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace controls
