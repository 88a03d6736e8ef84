// What the grid control's table shows: the displayed texts (which may differ
// from the cell model while a list is open or before a rebuild), the header
// cells, row colours and the yellow current cell of an editable grid.
#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <map>

#include "controls/grid_text.h"

namespace controls {

class GridDisplay : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridDisplay(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows the texts; row colours and the current-cell mark are cleared.
    void show(const TextGrid& texts);
    const TextGrid& texts() const { return texts_; }
    QString text(int32_t row, int32_t col) const;
    void setText(int32_t row, int32_t col, const std::string& text);
    void setFixed(int32_t rows, int32_t cols);
    int32_t fixedRows() const { return fixedRows_; }
    int32_t fixedCols() const { return fixedCols_; }
    void setRowColor(int32_t row, QColor colour);
    // The editable current cell drawn yellow; (-1, -1) for none.
    void markCurrent(int32_t row, int32_t col);
    std::pair<int32_t, int32_t> markedCell() const { return {markRow_, markCol_}; }
    QColor cellColor(int32_t row, int32_t col) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void cellChanged(int32_t row, int32_t col);

    TextGrid texts_;
    // One header row and column until the owner's counts fit the table.
    int32_t fixedRows_ = 1, fixedCols_ = 1;
    int32_t markRow_ = -1, markCol_ = -1;
    std::map<int32_t, QColor> rowColours_;
};

} // namespace controls
