// The rows of a report list: a check column, then typed columns. Each row
// keeps its source row number (its line in the list text) whatever sorting
// does, its colour, check mark and selection; the cells stay where the text
// put them and rows only point at them, so a sort moves small records.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/grid_text.h"
#include "controls/sort_keys.h"
#include "displays/colour.h"

namespace controls {

// The colour of the rows of every second group (blue) on a list of this
// background colour; the other rows take the palette's text colour.
QColor GroupBlue(const QColor& background);
using displays::ContrastRatio;

class ListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    struct Row {
        int32_t source = 0;  // 1-based line of the list text
        int32_t cellRow = 0; // row of the cell store
        bool blue = false, checked = false, selected = false;
    };

    explicit ListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Control column 0 is the check column; typed column k is column k.
    void setColumns(std::vector<QString> captions);
    // Takes the cells of every source row; rows are added with addRow.
    void beginRebuild(const TextGrid& cells);
    void addRow(int32_t source, int32_t cellRow, bool blue);
    void endRebuild();
    void clearRows();

    int32_t count() const { return int32_t(rows_.size()); }
    const Row& row(int32_t position) const { return rows_[position - 1]; }
    // Text of control column `column` (0 = the source row number) at a
    // 1-based position.
    QString text(int32_t position, int32_t column) const;
    void setText(int32_t position, int32_t column, const QString& text);
    bool checked(int32_t position) const { return row(position).checked; }
    void setChecked(int32_t position, bool on);
    bool selected(int32_t position) const { return row(position).selected; }
    void setSelected(int32_t position, bool on);
    void setAllSelected(bool on);
    void setCheckboxes(bool on);
    bool checkboxes() const { return checkboxes_; }
    const std::vector<QString>& captions() const { return captions_; }

    // Sorts the rows by a control column; equal keys keep their order.
    void sortByColumn(int32_t column, SortKind kind, bool descending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    void itemChecked(int position);

  private:
    void rowChanged(int32_t position);

    struct Cell {
        uint32_t start = 0, length = 0; // bytes of text_
    };
    // The cells as UTF-8 in one buffer (cellRows_ x cellCols_), made into
    // QStrings only when shown or sorted: a list of 100,000 rows fills
    // without a QString per cell. Cells set through setText live in edited_.
    QString cellText(std::size_t cell) const;

    std::vector<QString> captions_{QString()};
    std::string text_;
    std::vector<Cell> cells_;
    std::unordered_map<std::size_t, QString> edited_;
    int32_t cellCols_ = 0;
    std::vector<Row> rows_;
    bool checkboxes_ = false;
};

} // namespace controls
