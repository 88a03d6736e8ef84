// The grid's block operations: selection, clipboard, restore and the
// context menu.
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include <sstream>

#include "controls/control_host.h"
#include "controls/grid_control.h"

namespace controls {

GridControl::Block GridControl::selectedBlock() const {
    QModelIndex current = table_->currentIndex();
    int32_t row = current.isValid() ? current.row() : 0;
    int32_t col = current.isValid() ? current.column() : 0;
    Block block{row, col, row, col};
    // Of several selected ranges, the one that holds the current cell counts. If none does, the
    // block is the current cell alone, or (0, 0) without a current cell.
    for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
        if (range.contains(current)) {
            block = {range.top(), range.left(), range.bottom(), range.right()};
            break;
        }
    }
    return block;
}

// A single cell does not count as a selection.
bool GridControl::Selected() const {
    Block b = selectedBlock();
    return b.top != b.bottom || b.left != b.right;
}

void GridControl::SelectAll() {
    if (rows() == 0 || cols() == 0)
        return;
    QItemSelectionModel* selection = table_->selectionModel();
    // selectedBlock() looks for the range around the current cell, so that cell has to lie inside
    // the new selection. NoUpdate moves it without touching the selection.
    selection->setCurrentIndex(display_.index(0, 0), QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(display_.index(0, 0), display_.index(rows() - 1, cols() - 1)),
                      QItemSelectionModel::ClearAndSelect);
}

bool GridControl::CopyCells() {
    if (!table_->isVisible() || rows() == 0)
        return false;
    Block b = selectedBlock();
    // The block's bounds are inclusive: rows 2 to 4 make 3 rows.
    TextGrid block(b.bottom - b.top + 1, b.right - b.left + 1);
    for (int32_t r = b.top; r <= b.bottom; ++r)
        for (int32_t c = b.left; c <= b.right; ++c)
            block.at(r - b.top, c - b.left) = display_.texts().at(r, c);
    QGuiApplication::clipboard()->setText(QString::fromStdString(FormatGridText(block)));
    return true;
}

bool GridControl::PasteCells() {
    if (!EditAllowed || !table_->isVisible() || rows() == 0)
        return false;
    std::string text = QGuiApplication::clipboard()->text().toStdString();
    // An empty clipboard is one empty cell.
    TextGrid paste = text.empty() ? TextGrid(1, 1) : ParseGridText(text);
    // Both sizes must be at least 1, or the modulo below would divide by zero.
    if (paste.empty())
        paste = TextGrid(1, 1);
    Block b = selectedBlock();
    int32_t selectedRows = b.bottom - b.top + 1, selectedCols = b.right - b.left + 1;
    // The larger of clipboard and selection is filled, and a smaller clipboard repeats: 1 row of 2
    // cells over a 3 by 3 selection fills every row with its cells 0, 1, 0.
    int32_t height = std::max(paste.rows(), selectedRows);
    int32_t width = std::max(paste.cols(), selectedCols);
    std::string refusals;
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            int32_t row = b.top + i, col = b.left + j;
            // Cells that would fall outside the table are dropped.
            if (!gridArray_.contains(row, col))
                continue;
            // A refused cell does not stop the others; the refusals are collected and shown
            // together after the loop.
            std::string refusal =
                CommitCell(row, col, paste.at(i % paste.rows(), j % paste.cols()));
            if (!refusal.empty())
                refusals += refusal + "\r\n";
        }
    }
    if (!refusals.empty())
        showRefusal(refusals);
    return true;
}

void GridControl::Restore() {
    // Only cells that both the model and the snapshot have are restored.
    int32_t rowsBoth = std::min(gridArray_.rows(), savedArray_.rows());
    int32_t colsBoth = std::min(gridArray_.cols(), savedArray_.cols());
    // Row 0 and column 0 are left as they are. The values go straight into the array, not through
    // CommitCell, so none can be refused here.
    for (int32_t r = 1; r < rowsBoth; ++r)
        for (int32_t c = 1; c < colsBoth; ++c)
            gridArray_.at(r, c) = savedArray_.at(r, c);
}

void GridControl::showContextMenu() {
    std::vector<shell::PopupItem> items{{"Copy", "Copy"}};
    if (EditAllowed)
        items.push_back({"Paste", "Paste"});
    items.push_back({"SelectAll", "Select Visible (Ctrl-A)"});
    items.push_back({"Restore", "Restore"});
    // The keys of the items above select the action; an answer that matches none of them does
    // nothing.
    std::string key = ui().ShowPopupMenu(items);
    if (key == "Copy")
        CopyCells();
    else if (key == "Paste")
        PasteCells();
    else if (key == "SelectAll")
        SelectAll();
    else if (key == "Restore")
        Restore();
}

} // namespace controls
