// GridControl: the program's table widget. It shows a table of texts and,
// when its owner allows, edits single cells in place. The owner names each
// cell's kind on demand (CellChoices) and may refuse a value before it is
// stored (CellChanged). The control keeps its own cell model, from which it
// rebuilds the display, and exchanges the whole table as grid text.
//
// Kinds: "STRING", "DOUBLE", "LONG" (text box with a key filter), "BOOL"
// (Insert or double click flips it), "LIST" and "COL_LIST" (a drop-down list
// of the entries that follow the kind, one a line).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/grid_display.h"
#include "controls/grid_frozen.h"
#include "controls/grid_text.h"
#include "vbrt/variant.h"

class QPainter;
class QPrinter;

namespace controls {

// The events of a grid; a host overrides those it answers.
class GridEvents {
  public:
    virtual ~GridEvents() = default;
    // Fills choices with the cell's kind (and list entries, CR LF between
    // lines); leaving it empty makes the cell read-only.
    virtual void CellChoices(int32_t row, int32_t col, std::string& choices) {}
    // A text in errmsg refuses newvalue; the cell keeps its old value.
    virtual void CellChanged(std::string& errmsg, int32_t row, int32_t col,
                             const std::string& newvalue) {}
    virtual void FormResize() {}
};

class GridControl : public QWidget, public vb::Object {
    Q_OBJECT
  public:
    explicit GridControl(QWidget* parent = nullptr);
    std::string className() const override { return "GridControl"; }

    GridEvents* events = nullptr;

    // Settings the owner makes before filling, and the sizes a rebuild reports.
    int32_t FixedRows = 0, FixedCols = 0;
    int32_t ScrollBars = 3; // 0 none, 1 horizontal, 2 vertical, 3 both
    bool EditAllowed = false;
    bool AutoResizing = true;
    int32_t MinimumWidth = 0;              // twips
    int32_t GridWidth = 0, GridHeight = 0; // twips
    int32_t RowsPerPage = 0;

    void InitGrid();
    void GetGridFromString(const std::string& text, bool invert = false);
    void FillGridSheet();
    std::string GetGridString(bool byRows) const;
    void AcceptValues();
    std::string TextMatrix(int32_t row, int32_t col) const;
    void setTextMatrix(int32_t row, int32_t col, const std::string& text);
    int32_t rows() const { return display_.rowCount(); }
    int32_t cols() const { return display_.columnCount(); }
    int32_t toprow() const;
    void setToprow(int32_t row);
    int32_t ColWidth(int32_t col) const;
    void setColWidth(int32_t col, int32_t twips);
    int32_t SelectedRow() const;
    int32_t SelectedCol() const;
    int32_t CurrentRow() const { return SelectedRow(); }
    void SetRowColor(int32_t row, int32_t colour);
    void SetBackColor(int32_t colour);
    void FindRowsPerPage();
    int32_t AllowUserResizing() const { return allowUserResizing_; }
    void setAllowUserResizing(int32_t mode);
    QTableView* ctl() const { return table_; }
    void InsertItem(int32_t) {}

    bool Selected() const;
    void SelectAll();
    bool CopyCells();
    bool PasteCells();
    void Restore();
    void SetGridArray(const TextGrid& cells) { gridArray_ = cells; }
    const TextGrid& gridArray() const { return gridArray_; }
    // Prints on the workspace's printer; a message names a missing one, or
    // margins that leave no room on the paper.
    void PrintGrid();
    // One printed page of the table: the heading (fixed) rows and columns,
    // repeated on every page, and the rows and columns from first to last
    // beside them.
    struct PrintedPage {
        int32_t headingRows = 0, headingCols = 0;
        int32_t firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;
    };
    // The pages that print the whole table within a room of this size
    // (twips), each in whole rows and columns: down the rows first, then
    // across.
    std::vector<PrintedPage> PrintedPages(double widthTwips, double heightTwips) const;
    // Prints the table on as many pages of the printer as it takes, inside
    // the margins in inches (left, right, top, bottom); false when nothing
    // could be painted on the printer.
    bool PrintGridTo(QPrinter& printer, const double margins[4]);
    // Draws one printed page on any device with dpi dots an inch, in the
    // room inside the margins (dots).
    void PaintPage(QPainter& painter, double dpi, const PrintedPage& page, const QRectF& room);

    // The cell editors, laid over the current cell while an edit runs.
    QLineEdit* EditBox;
    QComboBox* Pulldown;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Block {
        int32_t top, left, bottom, right;
    };
    Block selectedBlock() const;
    void rebuild();
    std::string CommitCell(int32_t row, int32_t col, const std::string& text);
    void BeginEdit(int keyCode);
    void EndEdit();
    void MoveAfterEdit(bool enter);
    void enterCell(int32_t row, int32_t col);
    void leaveCell(int32_t row, int32_t col);
    void openList(int32_t row, int32_t col, const std::string& choices, bool takeFocus);
    void placeEditor(QWidget* editor, int32_t row, int32_t col, bool listWidth);
    void hideList();
    bool listShowing() const { return Pulldown->isVisible(); }
    bool textEditing() const { return EditBox->isVisible(); }
    std::string askChoices(int32_t row, int32_t col);
    bool keyAccepted(int key, const QString& text) const;
    bool editableCell(int32_t row, int32_t col) const;
    bool gridKey(QKeyEvent* event);
    bool resizeColumnByMouse(QObject* viewport, QEvent* event);
    bool editBoxKey(QKeyEvent* event);
    bool listKey(QKeyEvent* event);
    void listChosen(int index);
    void showRefusal(const std::string& message);
    void showContextMenu();
    void setCurrent(int32_t row, int32_t col);
    int32_t textWidthTwips(const std::string& text) const;
    void widenFor(int32_t col, const std::string& text);

    QTableView* table_;
    FrozenHeaders* frozen_ = nullptr;
    GridDisplay display_;
    TextGrid gridArray_, savedArray_;
    int32_t lastRow_ = 0, colCount_ = 0;
    std::string cellKind_;
    int pulldownMode_ = 0; // 1 LIST, 3 COL_LIST
    std::string openingText_;
    bool placementHome_ = true;
    bool suppressClick_ = false;
    int32_t editRow_ = -1, editCol_ = -1; // the cell the open editor belongs to
    int32_t allowUserResizing_ = 0;
    int resizingColumn_ = -1, resizeStartX_ = 0, resizeStartWidth_ = 0;
    mutable QFont advancesFont_;
    mutable bool advancesReady_ = false;
    mutable std::array<int16_t, 128> advances_{};
    mutable int cellMargins_ = 0;
    mutable double twipsPerPixel_ = 15;
};

} // namespace controls
