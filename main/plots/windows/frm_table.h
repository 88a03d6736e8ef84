// frmTable: the window of one Table. A sequential or message table shows one
// page of at most 500 lines and pages with its own scroller, which spans the
// whole x range of the data; a histogram table shows its whole grid.
#pragma once

#include <QScrollBar>

#include <memory>

#include "grid_child_window.h"
#include "plots/tables.h"

class QMdiArea;

namespace plots::ui {

class frmTable : public GridChildWindow, private TablePaging::Grid {
    Q_OBJECT
  public:
    frmTable(const std::shared_ptr<Table>& owner, QMdiArea* mdi);

    QScrollBar* Scroller;

    void ShowSequentialTable();
    void ShowHistGrid(const std::string& text);
    void PrintGrid() { egrid->PrintGrid(); }
    std::shared_ptr<Table> owner() const { return owner_.lock(); }
    const TablePaging& paging() const { return paging_; }
    // The scroller's change (the user's, or a value set by a script or test).
    void ScrollerChanged(int value);

    void activated() override;
    void FormResize() override;

  protected:
    void layoutChildren() override;

  private:
    // TablePaging::Grid
    bool loadPage(double x) override;
    int32_t rowCount() const override { return egrid->rows(); }
    int32_t rowsPerPage() const override { return egrid->RowsPerPage; }
    std::string cell(int32_t row, int32_t col) const override {
        return egrid->TextMatrix(row, col);
    }
    void setTopRow(int32_t row) override { egrid->setToprow(row); }

    std::weak_ptr<Table> owner_;
    TablePaging paging_;
    bool FitPending = true;
    int ScrollerWidth = 0; // twips: the scroller's in a paged table, else 0
};

// The window of a table, or none.
frmTable* windowOf(Table& table);

} // namespace plots::ui
