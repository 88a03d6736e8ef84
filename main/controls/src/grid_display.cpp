/*
 * Serves a grid of texts to Qt views as a table model and works out a background colour for each
 * cell. Views pull content through data(), which asks text() and cellColor() afresh each time.
 * show() swaps the whole grid inside a model reset; the other setters change one piece of state
 * and emit dataChanged for the cells it touches.
 */
#include "controls/grid_display.h"

#include <QBrush>

namespace controls {

void GridDisplay::show(const TextGrid& texts) {
    beginResetModel();
    texts_ = texts;
    // Row colours and the mark belong to the old texts, so they go with them; the fixed counts
    // stay. A mark of -1, -1 matches no cell.
    rowColours_.clear();
    markRow_ = markCol_ = -1;
    endResetModel();
}

QString GridDisplay::text(int32_t row, int32_t col) const {
    return texts_.contains(row, col) ? QString::fromStdString(texts_.at(row, col)) : QString();
}

void GridDisplay::setText(int32_t row, int32_t col, const std::string& text) {
    if (!texts_.contains(row, col))
        return;
    texts_.at(row, col) = text;
    cellChanged(row, col);
}

void GridDisplay::setFixed(int32_t rows, int32_t cols) {
    fixedRows_ = rows;
    fixedCols_ = cols;
    if (!texts_.empty())
        emit dataChanged(index(0, 0), index(texts_.rows() - 1, texts_.cols() - 1));
}

void GridDisplay::setRowColor(int32_t row, QColor colour) {
    rowColours_[row] = colour;
    if (row >= 0 && row < texts_.rows())
        emit dataChanged(index(row, 0), index(row, texts_.cols() - 1));
}

// Both mark fields change before either signal, so a view that repaints the old cell at once
// already gets its unmarked colour.
void GridDisplay::markCurrent(int32_t row, int32_t col) {
    int32_t oldRow = markRow_, oldCol = markCol_;
    markRow_ = row;
    markCol_ = col;
    cellChanged(oldRow, oldCol);
    cellChanged(row, col);
}

// The first match wins: mark, then row colour, then fixed area, then white. With one fixed row, a
// colour set for row 0 replaces its grey.
QColor GridDisplay::cellColor(int32_t row, int32_t col) const {
    if (row == markRow_ && col == markCol_)
        return QColor(255, 255, 0);
    auto found = rowColours_.find(row);
    if (found != rowColours_.end())
        return found->second;
    if (row < fixedRows_ || col < fixedCols_)
        return QColor(224, 224, 224);
    return QColor(255, 255, 255);
}

void GridDisplay::cellChanged(int32_t row, int32_t col) {
    if (texts_.contains(row, col))
        emit dataChanged(index(row, col), index(row, col));
}

int GridDisplay::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : texts_.rows();
}

int GridDisplay::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : texts_.cols();
}

QVariant GridDisplay::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::BackgroundRole:
        return QBrush(cellColor(index.row(), index.column()));
    case Qt::ForegroundRole:
        return QBrush(QColor(0, 0, 0));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags GridDisplay::flags(const QModelIndex&) const {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace controls
