/*
 * Tests the grid with real key, mouse and clipboard events and compares three things: the stored
 * text, the displayed text and what the owner was told. The fixture fills the grid from tab
 * separated text; a test then moves to a cell and types or presses keys, and the grid asks the
 * owner for the cell's kind and reports each new value, which the owner may refuse. The printing
 * tests check how rows and columns are divided into pages and the size of the paper in the PDF.
 * Kinds are set before the cell is entered, since they decide which editor opens.
 */
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <map>

#include <unistd.h>

#include "controls/grid_control.h"
#include "controls/print_page.h"
#include "controls_test.h"
#include "keloapi.h"
#include "objects/object_context.h"
#include "pdf_page.h"

namespace controls_test {

// An owner that names each column's kind and may refuse values.
struct GridOwner : controls::GridEvents {
    // A column without an entry leaves choices as the grid passed it, so the grid's own default
    // applies.
    void CellChoices(int32_t row, int32_t col, std::string& choices) override {
        auto found = kinds.find(col);
        if (found != kinds.end())
            choices = found->second;
    }
    void CellChanged(std::string& errmsg, int32_t row, int32_t col,
                     const std::string& newvalue) override {
        // Recorded before the refusal is decided, so changes also lists the values that were
        // refused. Filling errmsg is what refuses one.
        changes.push_back(std::to_string(row) + "," + std::to_string(col) + "=" + newvalue);
        if (newvalue == refuse)
            errmsg = "Not allowed: " + newvalue;
    }
    void FormResize() override { ++resized; }
    std::map<int32_t, std::string> kinds;
    std::vector<std::string> changes;
    // A text that no test enters, so nothing is refused until a test says so. The empty text would
    // not do, since pasting an empty clipboard has to be accepted.
    std::string refuse = "\x01";
    int resized = 0;
};

class GridControlTest : public ControlsTest {
  protected:
    // Loads the text with row 0 and column 0 as headings and shows the grid. It may be called
    // again within a test to start from other text.
    void fill(const std::string& text, bool editable = true, QSize size = QSize(600, 400)) {
        grid.events = &owner;
        grid.EditAllowed = editable;
        grid.resize(size);
        grid.InitGrid();
        grid.FixedRows = 1;
        grid.FixedCols = 1;
        grid.GetGridFromString(text);
        grid.FillGridSheet();
        grid.show();
        // Lets the grid finish its layout, since the tests read widths and positions and send
        // events to visible widgets.
        QApplication::processEvents();
        // Whatever was reported while filling is dropped, so changes holds only the test's own
        // edits.
        owner.changes.clear();
    }
    // Moves the current cell as a click or an arrow key would, with all that leaving one cell and
    // entering another sets off, such as showing a list.
    void go(int32_t row, int32_t col) {
        grid.ctl()->setCurrentIndex(grid.ctl()->model()->index(row, col));
    }
    // Keys go where the user's keys would: to the text box once it shows.
    void type(const std::string& keys) {
        // The target is chosen anew for each character: of "1.5E3" the 1 goes to the table and
        // opens the text box, and the other four go to the box.
        for (char c : keys)
            QTest::keyClick(
                grid.EditBox->isVisible() ? static_cast<QWidget*>(grid.EditBox) : grid.ctl(), c);
    }
    // Does not look for an open editor as type does: while the text box or the list is up, the
    // test has to name it as the target.
    void key(Qt::Key k, QWidget* target = nullptr) {
        QTest::keyClick(target ? target : grid.ctl(), k);
    }
    // The stored text. TextMatrix gives the displayed one, and the two can differ, as after
    // Restore.
    std::string cell(int32_t row, int32_t col) { return grid.gridArray().at(row, col); }

    controls::GridControl grid;
    GridOwner owner;
    // Ends in CR LF, which GetGridString leaves off its last row; comparisons have to allow for
    // that.
    const std::string table = "Name\tA\tB\r\nr1\t1\tx\r\nr2\t2\ty\r\nr3\t3\tz\r\n";
};

TEST_F(GridControlTest, TypedKeysOpenTheTextBoxByKind) {
    owner.kinds = {{1, "LONG"}, {2, "STRING"}};
    fill(table);
    go(1, 2);
    type("a");
    ASSERT_TRUE(grid.EditBox->isVisible());
    // The typed character replaces the old x instead of joining it, and the cursor stands behind
    // it, ready for the next one.
    EXPECT_EQ(grid.EditBox->text(), "a");
    EXPECT_EQ(grid.EditBox->cursorPosition(), 1);
    key(Qt::Key_Escape, grid.EditBox);
    EXPECT_FALSE(grid.EditBox->isVisible());
    EXPECT_EQ(cell(1, 2), "x");

    go(1, 1);
    type("x");
    EXPECT_FALSE(grid.EditBox->isVisible()) << "x is no key of a LONG cell";
    // A minus may begin a number, so it opens the box; whether the text is a number is decided
    // only when it is committed.
    type("-");
    ASSERT_TRUE(grid.EditBox->isVisible());
    key(Qt::Key_Return, grid.EditBox);
    EXPECT_EQ(cell(1, 1), "1") << "a lone minus is no number: the old value stays";
    EXPECT_TRUE(owner.changes.empty());
    EXPECT_EQ(grid.SelectedRow(), 2) << "Enter moves down";
}

TEST_F(GridControlTest, DoubleKeepsTheTextAsTypedAndReportsIt) {
    owner.kinds = {{1, "DOUBLE"}};
    fill(table);
    go(2, 1);
    type("1.5E3");
    key(Qt::Key_Tab, grid.EditBox);
    // The text is stored as typed and not rewritten as 1500. The owner hears of it once, at the
    // commit, not once a key.
    EXPECT_EQ(cell(2, 1), "1.5E3");
    EXPECT_EQ(grid.TextMatrix(2, 1), "1.5E3");
    EXPECT_EQ(owner.changes, std::vector<std::string>{"2,1=1.5E3"});
    EXPECT_EQ(grid.SelectedCol(), 2) << "Tab moves right";
}

TEST_F(GridControlTest, ARefusedValueKeepsTheOldOneInModelAndDisplay) {
    owner.kinds = {{2, "STRING"}};
    owner.refuse = "bad";
    fill(table);
    go(1, 2);
    type("bad");
    key(Qt::Key_Return, grid.EditBox);
    // The refusal must undo nothing visibly half done: the stored and the displayed text both stay
    // x, and the owner's errmsg is shown as the message.
    EXPECT_EQ(cell(1, 2), "x");
    EXPECT_EQ(grid.TextMatrix(1, 2), "x");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Not allowed: bad");
}

TEST_F(GridControlTest, BoolFlipsAreReportedAndMayBeRefused) {
    owner.kinds = {{2, "BOOL"}};
    // Column 2 starts empty in row 1 and as True in row 2.
    fill("h\th\th\r\nr\tx\t\r\nr\tx\tTrue\r\n");
    go(1, 1);
    go(1, 2);
    // Insert flips the cell; an empty one counts as not set and becomes True.
    key(Qt::Key_Insert);
    EXPECT_EQ(cell(1, 2), "True");
    type("a");
    EXPECT_EQ(cell(1, 2), "True") << "a typed key does nothing on a BOOL cell";
    go(2, 2);
    owner.refuse = "False";
    key(Qt::Key_Insert);
    EXPECT_EQ(cell(2, 2), "True");
    EXPECT_EQ(grid.TextMatrix(2, 2), "True");
    // The refused flip of row 2 is in the record too, because the owner notes a value before it
    // refuses.
    EXPECT_EQ(owner.changes, (std::vector<std::string>{"1,2=True", "2,2=False"}));
}

TEST_F(GridControlTest, ListCellsCommitEachChoiceAndEscapeTakesItBack) {
    // After the word LIST come the choices, one to a line.
    owner.kinds = {{2, "LIST\r\nx\r\ny\r\nz"}};
    fill(table);
    // Starting from the neighbour makes the next line a real move into the LIST cell, which is
    // what brings up the list.
    go(1, 1);
    go(1, 2);
    ASSERT_TRUE(grid.Pulldown->isVisible()) << "entering a LIST cell shows its list";
    EXPECT_EQ(grid.Pulldown->currentText(), "x");
    EXPECT_TRUE(owner.changes.empty()) << "showing the list stores nothing";
    // Sent to the table while the list is showing, Space still advances the choice, from x to y.
    key(Qt::Key_Space);
    EXPECT_EQ(cell(1, 2), "y");
    key(Qt::Key_Space, grid.Pulldown);
    key(Qt::Key_Space, grid.Pulldown);
    EXPECT_EQ(cell(1, 2), "x") << "Space after the last entry goes to the first";
    key(Qt::Key_Space, grid.Pulldown);
    // The cell stands at y when Escape takes it back to x. Taking back is itself a stored change,
    // so the owner gets a fifth report, "1,2=x".
    key(Qt::Key_Escape, grid.Pulldown);
    EXPECT_EQ(cell(1, 2), "x");
    EXPECT_EQ(grid.TextMatrix(1, 2), "x");
    EXPECT_EQ(owner.changes,
              (std::vector<std::string>{"1,2=y", "1,2=z", "1,2=x", "1,2=y", "1,2=x"}));

    // In row 2 the cell holds y, so the next choice is z, which is now refused.
    owner.refuse = "z";
    go(2, 2); // "y"
    key(Qt::Key_Space);
    EXPECT_EQ(cell(2, 2), "y");
    EXPECT_EQ(grid.TextMatrix(2, 2), "y") << "a refused choice leaves the display alone too";
    key(Qt::Key_Escape, grid.Pulldown);
    EXPECT_EQ(grid.TextMatrix(2, 2), "y");
}

TEST_F(GridControlTest, PasteTilesTheBlockAndDropsWhatFallsOutside) {
    owner.kinds = {{1, "STRING"}, {2, "STRING"}};
    fill("h\th\th\r\nr\t1\t2\r\nr\t3\t4\r\nr\t5\t6\r\n");
    // A one-by-two block over a three-by-two selection: six cells.
    grid.ctl()->setCurrentIndex(grid.ctl()->model()->index(1, 1));
    grid.ctl()->selectionModel()->select(
        QItemSelection(grid.ctl()->model()->index(1, 1), grid.ctl()->model()->index(3, 2)),
        QItemSelectionModel::ClearAndSelect);
    QApplication::clipboard()->setText("a\tb");
    ASSERT_TRUE(grid.PasteCells());
    EXPECT_EQ(grid.GetGridString(false), "h\th\th\r\nr\ta\tb\r\nr\ta\tb\r\nr\ta\tb");
    // One report for each stored cell: the one row of two cells is laid down three times.
    EXPECT_EQ(owner.changes.size(), 6u);

    // A block reaching past the table: only the cells inside are stored.
    go(3, 2);
    QApplication::clipboard()->setText("p\tq\r\ns\tt\r\n");
    ASSERT_TRUE(grid.PasteCells());
    EXPECT_EQ(grid.GetGridString(false), "h\th\th\r\nr\ta\tb\r\nr\ta\tb\r\nr\ta\tp");
    EXPECT_EQ(grid.rows(), 4);

    // An empty clipboard stores the empty text.
    go(2, 1);
    QApplication::clipboard()->setText("");
    grid.PasteCells();
    EXPECT_EQ(cell(2, 1), "");

    // A grid that may not be edited answers False and stores nothing.
    grid.EditAllowed = false;
    EXPECT_FALSE(grid.PasteCells());
}

TEST_F(GridControlTest, CopyWritesTheSelectedBlockAndSelectAllTakesTheHeaders) {
    // Filled as not editable: copying has to work there as well.
    fill(table, false);
    go(2, 1);
    ASSERT_TRUE(grid.CopyCells());
    EXPECT_EQ(QApplication::clipboard()->text(), "2");
    // A lone current cell is copied but does not count as a selection.
    EXPECT_FALSE(grid.Selected());
    grid.SelectAll();
    EXPECT_TRUE(grid.Selected());
    grid.CopyCells();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Name\tA\tB\r\nr1\t1\tx\r\nr2\t2\ty\r\nr3\t3\tz");
    // A copied block pastes back whole, its last row included.
    grid.EditAllowed = true;
    grid.ctl()->setCurrentIndex(grid.ctl()->model()->index(2, 1));
    grid.ctl()->selectionModel()->select(
        QItemSelection(grid.ctl()->model()->index(2, 1), grid.ctl()->model()->index(3, 2)),
        QItemSelectionModel::ClearAndSelect);
    grid.CopyCells();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2\ty\r\n3\tz");
    go(1, 1);
    // The two-by-two block goes in from the single current cell, so rows r1 and r2 take the values
    // of r2 and r3. Its second row has no line end after it and must not be lost for that.
    grid.PasteCells();
    EXPECT_EQ(grid.GetGridString(false), "Name\tA\tB\r\nr1\t2\ty\r\nr2\t3\tz\r\nr3\t3\tz");
}

TEST_F(GridControlTest, GridTextRoundTripsAndRestoreLeavesTheHeaders) {
    owner.kinds = {{1, "STRING"}, {2, "STRING"}};
    fill(table);
    EXPECT_EQ(grid.GetGridString(false) + "\r\n", table);
    // setTextMatrix changes the stored and the displayed text together.
    grid.setTextMatrix(0, 1, "A2");
    grid.setTextMatrix(1, 0, "R1");
    grid.setTextMatrix(1, 1, "edited");
    // Puts back only the stored text of the cells below and beside the headings: the edited cell
    // is 1 again, while the two changed headings stay.
    grid.Restore();
    EXPECT_EQ(cell(1, 1), "1");
    EXPECT_EQ(cell(0, 1), "A2");
    EXPECT_EQ(cell(1, 0), "R1");
    EXPECT_EQ(grid.TextMatrix(1, 1), "edited") << "the display waits for the next rebuild";
    // F8 rebuilds the display from the stored text, which is when the restored 1 appears.
    key(Qt::Key_F8);
    EXPECT_EQ(grid.TextMatrix(1, 1), "1");
    // The grid has four rows, so row 9 raises an error instead of giving the empty text.
    EXPECT_THROW(grid.TextMatrix(9, 0), vb::Error);
}

TEST_F(GridControlTest, KeepsItsOwnKeysAndLetsTheWindowsCommandsHaveTheOthers) {
    fill(table, false);
    // The window's commands on every key of the table: the grid's own keys
    // must not run them, every other key must.
    const struct {
        QKeySequence key;
        bool grids;
    } cases[] = {
        {Qt::Key_F3, true},
        {Qt::Key_F8, true},
        {Qt::CTRL | Qt::Key_C, true},
        {Qt::CTRL | Qt::Key_V, true},
        {Qt::CTRL | Qt::Key_A, true},
        {Qt::Key_Tab, true},
        {Qt::Key_Delete, true},
        {Qt::Key_Insert, true},
        {Qt::Key_X, true},
        {Qt::Key_F1, false},
        {Qt::Key_F2, false},
        {Qt::Key_F5, false},
        {Qt::Key_F6, false},
        {Qt::Key_F7, false},
        {Qt::Key_F9, false},
        {Qt::SHIFT | Qt::Key_F8, false},
        {Qt::CTRL | Qt::Key_F3, false},
        {Qt::CTRL | Qt::Key_O, false},
        {Qt::ALT | Qt::Key_X, false},
    };
    std::vector<std::string> ran;
    for (const auto& c : cases) {
        // The grid owns the action, and adding it to the grid is what makes its shortcut live in
        // the grid's window.
        auto* command = new QAction(&grid);
        command->setShortcut(c.key);
        QObject::connect(command, &QAction::triggered,
                         [&ran, c] { ran.push_back(c.key.toString().toStdString()); });
        grid.addAction(command);
    }
    // Shortcuts fire only in the active window, and offscreen there is no user to activate it.
    QApplication::setActiveWindow(&grid);
    for (const auto& c : cases) {
        // Tab and the other grid keys may move the cell or open an editor, so each case starts
        // from the same cell with the focus on the table.
        go(1, 1);
        grid.ctl()->setFocus();
        ran.clear();
        const QKeyCombination pressed = c.key[0];
        QTest::keyClick(grid.ctl(), pressed.key(), pressed.keyboardModifiers());
        // Exactly one side gets the key: nothing ran if it is the grid's own, and the command ran
        // if it is not.
        EXPECT_EQ(ran.empty(), c.grids) << c.key.toString().toStdString();
    }
}

TEST_F(GridControlTest, AutoResizingReportsTheTableWidth) {
    fill(table, false);
    // GridWidth is the sum of the column widths plus 100 twips.
    int32_t expected = 100;
    for (int32_t c = 0; c < 3; ++c)
        expected += grid.ColWidth(c);
    // Three columns at 15 twips a pixel, for 96 dots per inch, make the 45.
    EXPECT_NEAR(grid.GridWidth, expected, 45) << "one pixel of rounding a column";
    EXPECT_GE(owner.resized, 1);
    grid.MinimumWidth = 20000;
    grid.FillGridSheet();
    // The minimum takes over because it is larger than the table's own width.
    EXPECT_EQ(grid.GridWidth, 20000);
    // A committed text only widens its column.
    grid.EditAllowed = true;
    // Set after filling and still in time, since the kind matters only once the cell is edited.
    owner.kinds = {{2, "STRING"}};
    int32_t before = grid.ColWidth(2);
    go(1, 2);
    type(std::string(60, 'W'));
    key(Qt::Key_Return, grid.EditBox);
    EXPECT_GT(grid.ColWidth(2), before);
    int32_t wide = grid.ColWidth(2);
    go(1, 2);
    // The much shorter text replaces the sixty letters, but the column keeps its width.
    type("i");
    key(Qt::Key_Return, grid.EditBox);
    EXPECT_EQ(grid.ColWidth(2), wide);
}

// A report line longer than forty characters is not cut: its column is as
// wide as its whole text, ASCII or not.
TEST_F(GridControlTest, AColumnIsAsWideAsItsLongestWholeText) {
    const std::string line = "INFINITE - Maximum Data Amplitude of 125.57 is larger than the "
                             "Stress Life Intercept of 804.96";
    // In the second text the micro sign takes two bytes but is one character, so the width has to
    // be measured on decoded text, not counted in bytes.
    for (const std::string& text : {line, line + " \xc2\xb5m/m"}) {
        SCOPED_TRACE(text);
        fill("Report\tValue\r\nBlocks To Failure\t" + text + "\r\n", false);
        // Measured in the table's own font, since that is the one the cell is drawn in.
        const int needed =
            grid.ctl()->fontMetrics().horizontalAdvance(QString::fromStdString(text));
        EXPECT_GE(grid.ctl()->columnWidth(1), needed);
    }
}

// Enter wraps around the table; Tab moves along the rows and, from the last
// cell, leaves the grid for the next control, as Shift+Tab does from any.
TEST_F(GridControlTest, EnterWrapsAroundTheTableAndTabLeavesItAtTheEnd) {
    owner.kinds = {{1, "STRING"}, {2, "STRING"}};
    fill(table);
    // Enter goes down and, from the bottom of column 1, to the top of column 2; from the very last
    // cell it returns to 1,1. Tab from the end of row 1 goes to 2,1. Row 0 and column 0 are
    // headings and are passed over.
    struct Case {
        int32_t row, col;
        Qt::Key key;
        int32_t toRow, toCol;
    } cases[] = {
        {1, 1, Qt::Key_Return, 2, 1}, {3, 1, Qt::Key_Return, 1, 2}, {3, 2, Qt::Key_Return, 1, 1},
        {1, 1, Qt::Key_Tab, 1, 2},    {1, 2, Qt::Key_Tab, 2, 1},
    };
    for (const Case& c : cases) {
        go(c.row, c.col);
        key(c.key);
        EXPECT_EQ(grid.SelectedRow(), c.toRow) << c.row << "," << c.col;
        EXPECT_EQ(grid.SelectedCol(), c.toCol) << c.row << "," << c.col;
    }

    // The focus needs somewhere to go, so the grid gets a neighbour on each side in the tab order.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* after = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(&grid);
    layout->addWidget(after);
    // The grid is the fixture's: it leaves the window before the window goes.
    struct GiveBack {
        QWidget& grid;
        // giveBack is declared after window and so is destroyed before it. Were the grid still a
        // child then, the window would delete an object that belongs to the fixture.
        ~GiveBack() { grid.setParent(nullptr); }
    } giveBack{grid};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // The pass before moved the focus out of the grid, so it is brought back each time.
        grid.ctl()->setFocus();
        go(3, 2);
        key(k);
        EXPECT_EQ(QApplication::focusWidget(), k == Qt::Key_Tab ? after : before) << k;
    }
    // Typed into the last cell, the value is kept and Tab goes on out.
    grid.ctl()->setFocus();
    go(3, 2);
    type("w");
    ASSERT_TRUE(grid.EditBox->isVisible());
    key(Qt::Key_Tab, grid.EditBox);
    // The value has to be committed before the focus leaves, or Tab from the last cell would lose
    // it.
    EXPECT_EQ(cell(3, 2), "w");
    EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST_F(GridControlTest, PrintsToPdfAndNamesAMissingPrinter) {
    fill(table, false);
    // The process id keeps test programs that run at the same time from writing the same file.
    QString file = QDir::tempPath() + "/grid-print-" + QString::number(::getpid()) + ".pdf";
    {
        // The printer lives only in this block: once it is destroyed the PDF is finished and can
        // be read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        const double margins[4] = {0.5, 0.5, 0.5, 0.5};
        grid.PrintGridTo(printer, margins);
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 500);
    pdf.remove();

    // The workspace holds the printer's name, and PrintGrid looks it up there. This name is no
    // printer, so the message has to give it back to the user.
    keloObjectSetCString(objects::context().workspace, "PrinterDeviceName", nullptr, -1,
                         "No Such Printer");
    grid.PrintGrid();
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "Can't find printer No Such Printer");

    // Without a printer of that name, a PDF file named by the workspace, on
    // the paper and in the orientation of Print Setup (Windows paper codes).
    const KeloHandle ws = objects::context().workspace;
    keloObjectSetCString(ws, "PrinterDeviceName", nullptr, -1, file.toStdString().c_str());
    // Sizes are as the PDF shows them, 72 points to the inch. Code 1 is Letter, 8.5 by 11 inches
    // or 612 by 792 points. Code 9 is A4, 595 by 842 upright, which orientation 2 turns to 842 by
    // 595. Code 11 is A5.
    const struct {
        int paper, orientation;
        double width, height; // points
    } cases[] = {{1, 1, 612, 792}, {9, 2, 842, 595}, {11, 1, 420, 595}};
    for (const auto& c : cases) {
        keloObjectSetLong(ws, "PaperSize", nullptr, -1, c.paper);
        keloObjectSetLong(ws, "PrintOrientation", nullptr, -1, c.orientation);
        grid.PrintGrid();
        // Only the beginning of the message is fixed here; the figures after it depend on the
        // page.
        EXPECT_EQ(ui.shown.back().text.substr(0, 7), "Left = ");
        const QSizeF paper = pdf_page::paper(file);
        EXPECT_NEAR(paper.width(), c.width, 1) << c.paper;
        EXPECT_NEAR(paper.height(), c.height, 1) << c.paper;
        // Removed so that the next case cannot read the paper of the one before.
        QFile::remove(file);
    }
}

// Each run is a pair of first and last index, both inclusive. Items are taken while their sum is
// no more than the room: two of size 3 fill a room of 6, but with 5.9 each stands alone.
TEST(WholeRuns, CutItemsIntoRunsOfWholeItemsThatFit) {
    using Runs = std::vector<std::pair<int32_t, int32_t>>;
    const struct Case {
        std::vector<double> sizes;
        // Where the cutting starts; the items before it belong to no run, and a start past the
        // last item gives no runs.
        int32_t first;
        double room;
        Runs runs;
    } cases[] = {
        {{3, 3, 3}, 0, 6, {{0, 1}, {2, 2}}},
        {{3, 3, 3}, 0, 5.9, {{0, 0}, {1, 1}, {2, 2}}},
        {{3, 3, 3}, 0, 9, {{0, 2}}},
        {{3, 3, 3}, 1, 6, {{1, 2}}},
        {{2, 8, 2, 2}, 0, 5, {{0, 0}, {1, 1}, {2, 3}}}, // too wide: a run of its own
        {{3, 3}, 2, 6, {}},
        {{}, 0, 6, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controls::WholeRuns(c.sizes, c.first, c.room), c.runs)
            << c.sizes.size() << " items from " << c.first << " in " << c.room;
}

TEST_F(GridControlTest, PrintedPagesHoldEveryCellOnceDownTheRowsThenAcross) {
    // A heading row and column around 40 rows of 8 columns, so the table has to be cut both ways.
    std::string text = "Name";
    for (int c = 1; c <= 8; ++c)
        text += "\tColumn " + std::to_string(c);
    text += "\r\n";
    for (int r = 1; r <= 40; ++r) {
        text += "row " + std::to_string(r);
        for (int c = 1; c <= 8; ++c)
            text += "\t" + std::to_string(r * 1000 + c) + ".125";
        text += "\r\n";
    }
    fill(text, false);
    double all = 0;
    for (int32_t c = 0; c < grid.cols(); ++c)
        all += grid.ColWidth(c);
    // A room a little over half the table wide and twenty rows high.
    const double rowTwips =
        1440.0 * grid.ctl()->verticalHeader()->defaultSectionSize() / grid.logicalDpiX();
    // PrintedPages takes its room in twips, so the row height in pixels is converted first. The
    // extra half row keeps rounding from costing the twentieth row without letting a twenty-first
    // in.
    const double width = all * 0.6, height = rowTwips * 20.5;
    const auto pages = grid.PrintedPages(width, height);
    // Row 0 and column 0 head every page: 19 more rows fit below the one,
    // so 40 rows take three pages down, for each of two across.
    ASSERT_EQ(pages.size(), 6u);
    // Counts how often each cell is printed.
    std::map<std::pair<int32_t, int32_t>, int> printed;
    // In the loop, i / 3 * 3 is the first page of each group of three, as whole numbers are
    // divided: for i = 4 it is 3.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto& p = pages[i];
        EXPECT_EQ(p.headingRows, 1);
        EXPECT_EQ(p.headingCols, 1);
        // Down first: the three pages of one run of columns come together.
        EXPECT_EQ(p.firstCol, pages[i / 3 * 3].firstCol) << "page " << i + 1;
        // Column 0 is repeated on every page, so its width is spent before the page's own columns.
        double used = grid.ColWidth(0);
        for (int32_t c = p.firstCol; c <= p.lastCol; ++c)
            used += grid.ColWidth(c);
        EXPECT_LE(used, width) << "page " << i + 1;
        // One is added because lastRow is inclusive and one for the heading row: rows 1 to 19 take
        // the height of 20.
        EXPECT_LE((p.lastRow - p.firstRow + 2) * rowTwips, height) << "page " << i + 1;
        for (int32_t r = p.firstRow; r <= p.lastRow; ++r)
            for (int32_t c = p.firstCol; c <= p.lastCol; ++c)
                ++printed[{r, c}];
    }
    // All 320 cells turn up, and below each turns up once, so none is lost at a page break or
    // printed twice.
    EXPECT_EQ(printed.size(), std::size_t(40 * 8));
    for (const auto& [cell, times] : printed)
        EXPECT_EQ(times, 1) << cell.first << "," << cell.second;
}

// A table shown with only its heading row or only its heading column fixed
// (the statistics tables by columns and by rows) still prints both headings
// on every page, so each page's rows and columns can be told apart; a grid
// with neither has no headings to repeat.
TEST_F(GridControlTest, EveryPageOfATableRepeatsItsRowAndColumnHeadings) {
    // With its headings the table has 31 rows and 13 columns.
    std::string text = "Channel Name";
    for (int c = 1; c <= 12; ++c)
        text += "\tStatistic " + std::to_string(c);
    text += "\r\n";
    for (int r = 1; r <= 30; ++r) {
        text += "channel " + std::to_string(r);
        for (int c = 1; c <= 12; ++c)
            text += "\t" + std::to_string(r * 1000 + c) + ".125";
        text += "\r\n";
    }
    // One fixed row or one fixed column is enough to bring both headings; only with neither are
    // there none.
    const struct {
        int32_t fixedRows, fixedCols;
        int32_t headingRows, headingCols;
    } cases[] = {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fixedRows) + " fixed rows, " + std::to_string(c.fixedCols) +
                     " fixed columns");
        fill(text, false);
        // fill sets one fixed row and one fixed column, so the case's own numbers go in afterwards
        // and the sheet is built again.
        grid.FixedRows = c.fixedRows;
        grid.FixedCols = c.fixedCols;
        grid.FillGridSheet();
        double all = 0;
        for (int32_t col = 0; col < grid.cols(); ++col)
            all += grid.ColWidth(col);
        const double rowTwips =
            1440.0 * grid.ctl()->verticalHeader()->defaultSectionSize() / grid.logicalDpiX();
        // The room is small in both directions, so the pages break across and down and the
        // headings are also checked past the first page.
        const auto pages = grid.PrintedPages(all * 0.4, rowTwips * 12.5);
        ASSERT_GT(pages.size(), 4u);
        std::map<std::pair<int32_t, int32_t>, int> printed;
        for (const auto& p : pages) {
            EXPECT_EQ(p.headingRows, c.headingRows);
            EXPECT_EQ(p.headingCols, c.headingCols);
            for (int32_t r = p.firstRow; r <= p.lastRow; ++r)
                for (int32_t col = p.firstCol; col <= p.lastCol; ++col)
                    ++printed[{r, col}];
        }
        // Headings that repeat are printed beside each page's cells, not among them.
        const std::size_t cells = std::size_t((31 - c.headingRows) * (13 - c.headingCols));
        // With both headings 30 by 12 cells remain, 360 in all; without headings row 0 and column
        // 0 are ordinary cells, which makes 403.
        EXPECT_EQ(printed.size(), cells);
    }
}

// Headings asked for that the grid does not have (a fresh grid, which holds
// no cells, or a single column) are not read: the grid prints what it has, or
// says why nothing.
TEST_F(GridControlTest, PrintsOnlyTheHeadingsItHasAndSaysWhenItIsEmpty) {
    {
        controls::GridControl fresh;
        fresh.resize(300, 200);
        // A first row after the last one marks a page that holds no cells. Having no pages at all
        // would be just as good here.
        for (const auto& page : fresh.PrintedPages(10000, 10000))
            EXPECT_GT(page.firstRow, page.lastRow) << "no cells";
        fresh.PrintGrid();
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_EQ(ui.shown.back().text, "Nothing was printed: the table is empty.");
        // Something asked for was not done: a warning, not a note.
        EXPECT_EQ(ui.shown.back().title, "Tazmero Warning");
    }
    fill("Name\r\na\r\nb\r\n", false);
    grid.FixedRows = 1;
    grid.FixedCols = 0;
    grid.FillGridSheet();
    // The room is far larger than the table, so everything goes on one page.
    const auto pages = grid.PrintedPages(10000, 10000);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].headingRows, 1);
    // One fixed row would otherwise bring the column heading too. Here column 0 is the only one,
    // so it stays among the printed cells, with rows 1 and 2 below the heading.
    EXPECT_EQ(pages[0].headingCols, 0) << "the one column is no heading of itself";
    EXPECT_EQ(pages[0].firstRow, 1);
    EXPECT_EQ(pages[0].lastRow, 2);
    EXPECT_EQ(pages[0].lastCol, 0);
}

TEST_F(GridControlTest, ContextMenuOffersPasteOnlyWhenEditable) {
    fill(table, false);
    // The menu opens and is answered within the click itself, so the answer has to be waiting.
    ui.popupAnswers.push_back("SelectAll");
    // Sent to the viewport, since that is the widget of a Qt table that receives mouse events.
    QTest::mouseClick(grid.ctl()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(ui.popups.size(), 1u);
    std::vector<std::string> keys;
    for (auto& item : ui.popups[0])
        keys.push_back(item.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Copy", "SelectAll", "Restore"}));
    // The chosen entry was also carried out, not just offered.
    EXPECT_TRUE(grid.Selected());
}

} // namespace controls_test

namespace controls_test {

TEST_F(GridControlTest, HeaderRowsAndColumnsStayWhileTheTableScrolls) {
    std::string text = "T\tA\tB\r\n";
    for (int r = 1; r <= 300; ++r)
        text += std::to_string(r) + "\t" + std::to_string(r * 2) + "\t" + std::to_string(r * 3) +
                "\r\n";
    fill(text, false);
    QTableView* table = grid.ctl();
    // Brings row 200 to the top, so that row 0 is far out of the table's own view.
    table->scrollTo(table->model()->index(200, 2), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // The headings are table views of their own laid over the table. The hidden ones are left out,
    // as they show nothing.
    std::vector<QTableView*> frozen;
    for (QObject* child : table->children())
        if (auto* view = qobject_cast<QTableView*>(child); view && view->isVisible())
            frozen.push_back(view);
    ASSERT_EQ(frozen.size(), 3u) << "top rows, left columns and their corner";
    // The views one row high show row 0, the views one column wide column 0,
    // however far the table scrolled.
    int rowViews = 0, columnViews = 0;
    for (QTableView* view : frozen) {
        if (view->height() <= table->rowHeight(0)) {
            ++rowViews;
            EXPECT_EQ(view->rowAt(1), 0);
        }
        if (view->width() <= table->columnWidth(0)) {
            ++columnViews;
            EXPECT_EQ(view->columnAt(1), 0);
        }
    }
    // The corner is both one row high and one column wide, so it counts with the top rows and
    // again with the left columns: two of each from three views.
    EXPECT_EQ(rowViews, 2);
    EXPECT_EQ(columnViews, 2);
    // Moving up onto a row under the frozen header scrolls it out from under.
    int32_t top = table->rowAt(table->rowHeight(0) + 2);
    // top is the first row seen whole or in part just below the frozen header, so the row above it
    // lies underneath.
    table->setCurrentIndex(table->model()->index(top, 1));
    QTest::keyClick(table, Qt::Key_Up);
    QRect cell = table->visualRect(table->currentIndex());
    EXPECT_EQ(grid.SelectedRow(), top - 1);
    // The table itself takes the area under the frozen header for visible and would not scroll, so
    // the cell's position is checked against the header's height.
    EXPECT_GE(cell.top(), table->rowHeight(0) - 1);
}

} // namespace controls_test

namespace controls_test {

// A grid built while hidden, its first free column wider than the room
// beside the frozen one (Copy As Data's grid): shown, it starts at its left
// edge, with no part of that column under the frozen one.
TEST_F(GridControlTest, AGridShownAfterItWasBuiltStartsAtItsLeftEdge) {
    std::string text = "\tStrainGaugeRecording.quf and a long file name\r\n";
    for (int r = 0; r < 40; ++r)
        text += std::to_string(r * 0.002) + "\t" + std::to_string(185.2911 + r) + "\r\n";
    // The size is narrow on purpose, and fill shows the grid only after building it.
    fill(text, false, QSize(260, 300));
    QTableView* table = grid.ctl();
    // Makes sure the case is the intended one: if both columns fitted, nothing could scroll and
    // the test would prove nothing.
    ASSERT_GT(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
    EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
    // In the table's coordinates the frozen column covers everything left of its width, so the
    // next column has to begin there or further right.
    EXPECT_GE(table->visualRect(table->model()->index(2, 1)).left(), table->columnWidth(0));
}

TEST_F(GridControlTest, ColumnsAreResizedByDraggingTheirEdgeInTheHeaderRow) {
    fill(table, false);
    // The header row is found by its shape: no higher than row 0 but wider than column 0, which
    // rules out the corner.
    QTableView* top = nullptr;
    for (QObject* child : grid.ctl()->children())
        if (auto* view = qobject_cast<QTableView*>(child);
            view && view->isVisible() && view->width() > grid.ctl()->columnWidth(0) &&
            view->height() <= grid.ctl()->rowHeight(0))
            top = view;
    ASSERT_NE(top, nullptr);
    int before = grid.ctl()->columnWidth(1);
    // The last pixel of column 1, close enough to its edge to take hold of it.
    QPoint edge(top->columnViewportPosition(1) + before - 1, 5);
    auto drag = [&] {
        QTest::mousePress(top->viewport(), Qt::LeftButton, {}, edge);
        // The move carries the left button as held down; without that it would be a mere hover and
        // not a drag.
        QMouseEvent move(QEvent::MouseMove, edge + QPoint(40, 0),
                         top->viewport()->mapToGlobal(edge + QPoint(40, 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(top->viewport(), &move);
        QTest::mouseRelease(top->viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    };
    // The first drag must change nothing, so the second one starts from the same edge.
    drag();
    EXPECT_EQ(grid.ctl()->columnWidth(1), before) << "resizing is off by default";
    grid.setAllowUserResizing(1);
    drag();
    // The column follows the mouse by its 40 pixels, in the table and in the header view alike, or
    // the headings would no longer stand over their cells.
    EXPECT_EQ(grid.ctl()->columnWidth(1), before + 40);
    EXPECT_EQ(top->columnWidth(1), before + 40) << "the header row follows";
}

} // namespace controls_test

namespace controls_test {

TEST_F(GridControlTest, RowColoursPagesAndTheTopRow) {
    std::string text = "T\tA\r\n";
    for (int r = 1; r <= 100; ++r)
        text += std::to_string(r) + "\tx\r\n";
    fill(text, false);
    // Red is in the lowest byte, the reverse of the usual web notation, where 0000FF would be
    // blue.
    grid.SetRowColor(3, 0x0000FF); // red, as RGB(255, 0, 0) is stored
    auto* model = grid.ctl()->model();
    EXPECT_EQ(model->index(3, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    // Colouring a row also moves the current cell there, so a caller that cares about the
    // selection has to set it again.
    EXPECT_EQ(grid.SelectedRow(), 3);
    EXPECT_EQ(grid.SelectedCol(), 1) << "the current cell ends in the row's last column";
    // Stores its result in RowsPerPage. The bounds are loose because the number depends on the
    // height of the font.
    grid.FindRowsPerPage();
    EXPECT_GT(grid.RowsPerPage, 5);
    EXPECT_LT(grid.RowsPerPage, 100);
    // The top row is counted below the frozen header, not from the edge of the table, where the
    // header would cover it.
    grid.setToprow(50);
    QApplication::processEvents();
    EXPECT_EQ(grid.toprow(), 50) << "row 50 is the first one seen below the header row";
}

} // namespace controls_test
