/*
 * Tests the list object together with its view and model: building rows from text, picking by
 * mouse and keyboard, sorting, filtering, drawing, column widths and copying. Most tests fill a
 * ListWindow, act on its view or call the list directly, and then compare the picks, the rows
 * shown selected and the calls its owner received. Picks keep the order in which they were made
 * and may repeat, while selected rows come in list order, so the two are checked separately.
 * Progress and cancelling go through the shared shell object.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>

#include "controls/list_model.h"
#include "controls_test.h"
#include "list_test_support.h"

namespace controls_test {

using Picks = std::vector<int32_t>;

// Each line has a name and ten times its number, so rows(2) gives r1 with 10 and r2 with 20. Tests
// that declare one header still pass both cells.
std::string rows(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "r" + std::to_string(i) + "\t" + std::to_string(i * 10) + "\r\n";
    return text;
}

class ListObjectTest : public ControlsTest {};

// The list keeps its cells as UTF-8 and makes QStrings only when asked;
// cells set later, also beyond the widest line, read back beside them.
TEST(ListModelStore, CellsKeepTheirTextThroughEditsAndWidening) {
    controls::ListModel m;
    controls::TextGrid g(2, 2);
    // Multi-byte UTF-8, so a conversion that took each byte for a character would fail the
    // comparison below.
    g.at(0, 0) = "\xC2\xB5\xCE\xB5";
    g.at(0, 1) = "x";
    g.at(1, 0) = "b";
    m.beginRebuild(g);
    // Rows are added between beginRebuild and endRebuild. The second argument counts grid rows
    // from 0, while text() counts rows from 1 and keeps column 0 for the row number, so grid cell
    // (0, 0) is read as text(1, 1).
    m.addRow(1, 0, false);
    m.addRow(2, 1, false);
    m.endRebuild();
    EXPECT_EQ(m.text(1, 1), QString::fromUtf8("\xC2\xB5\xCE\xB5"));
    EXPECT_EQ(m.text(2, 2), "");
    m.setText(2, 2, "edited");
    // The grid has only columns 1 and 2. Writing column 4 must widen the store without moving
    // other cells, and the places never written, such as column 3, read as empty.
    m.setText(1, 4, "wide");
    EXPECT_EQ(m.text(1, 1), QString::fromUtf8("\xC2\xB5\xCE\xB5"));
    EXPECT_EQ(m.text(1, 2), "x");
    EXPECT_EQ(m.text(2, 2), "edited");
    EXPECT_EQ(m.text(1, 4), "wide");
    EXPECT_EQ(m.text(2, 4), "");
    EXPECT_EQ(m.text(1, 3), "");
    // The new grid is blank, so any text still found at (1, 1) could only come from before the
    // rebuild.
    m.beginRebuild(controls::TextGrid(1, 1));
    m.addRow(1, 0, false);
    m.endRebuild();
    EXPECT_EQ(m.text(1, 1), "") << "a rebuild forgets the edits";
}

TEST_F(ListObjectTest, BuildsRowsWithKeysTextsAndCells) {
    ListWindow w;
    w.fill("a\tb\r\nc\td\r\n", {{"One", "STRING"}, {"Two", "STRING"}});
    ASSERT_EQ(w.list.Count(), 2);
    EXPECT_EQ(w.view->list().text(1, 0), "1");
    EXPECT_EQ(w.view->list().text(2, 0), "2");
    EXPECT_EQ(w.column(1), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(w.column(2), (std::vector<std::string>{"b", "d"}));
    // A rebuilt list picks its first row.
    EXPECT_EQ(w.picks(), Picks{1});
    // Reading outside rows 1 to 2 gives an empty text rather than an error; writing to row 9 and
    // asking for the check of row 5 are just as harmless.
    EXPECT_EQ(w.list.TextMatrix(3, 1), "");
    EXPECT_EQ(w.list.TextMatrix(0, 1), "");
    w.list.setTextMatrix(2, 1, "changed");
    w.list.setTextMatrix(9, 1, "ignored");
    EXPECT_EQ(w.list.TextMatrix(2, 1), "changed");
    w.list.setChecked(1, true);
    EXPECT_TRUE(w.list.checked(1));
    EXPECT_FALSE(w.list.checked(5));

    // Emptying the list also takes away the pick on row 1, and does so without notifying the
    // owner.
    w.list.ListString = "";
    w.list.UpdateList();
    EXPECT_EQ(w.list.Count(), 0);
    EXPECT_EQ(w.list.NumPicked(), 0);
    EXPECT_TRUE(w.owner.calls.empty()) << "an empty rebuild calls the owner";
}

TEST_F(ListObjectTest, MousePicksFollowCtrlShiftAndSweep) {
    struct Step {
        int32_t row;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* name;
        // Made in order on a fresh list, which starts with row 1 picked; a plain first click
        // therefore has to replace that pick.
        std::vector<Step> clicks;
        // In pick order, not row order. In the last case row 1 and then row 4 are picked; the
        // shift click on 6 runs from 4, the latest pick, and drops row 1.
        Picks picks;
    } cases[] = {
        {"plain click", {{3, {}}}, {3}},
        {"ctrl toggles", {{3, {}}, {5, Qt::ControlModifier}, {3, Qt::ControlModifier}}, {5}},
        {"ctrl adds in order",
         {{4, {}}, {2, Qt::ControlModifier}, {6, Qt::ControlModifier}},
         {4, 2, 6}},
        {"shift runs down", {{2, {}}, {5, Qt::ShiftModifier}}, {2, 3, 4, 5}},
        {"shift runs up", {{5, {}}, {2, Qt::ShiftModifier}}, {5, 4, 3, 2}},
        {"shift from the last pick",
         {{1, {}}, {4, Qt::ControlModifier}, {6, Qt::ShiftModifier}},
         {4, 5, 6}},
    };
    for (const Case& c : cases) {
        ListWindow w;
        w.fill(rows(8), {{"Name", "STRING"}, {"Value", "LONG"}});
        for (const Step& s : c.clicks)
            w.click(s.row, s.modifiers);
        EXPECT_EQ(w.picks(), c.picks) << c.name;
        // The view reports selected rows from top to bottom, so the expected picks are sorted
        // first: 4, 2, 6 is compared as 2, 4, 6.
        EXPECT_EQ(w.selectedRows(), [&] {
            Picks sorted = c.picks;
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        }()) << c.name;
        EXPECT_EQ(w.owner.calls.back(), "SetSelectedItems") << c.name;
    }
}

TEST_F(ListObjectTest, SweepPicksTheRunInDragOrder) {
    for (auto [from, to, expected] :
         {std::tuple{2, 5, Picks{2, 3, 4, 5}}, std::tuple{6, 3, Picks{6, 5, 4, 3}}}) {
        ListWindow w;
        w.fill(rows(8), {{"Name", "STRING"}});
        QTest::mousePress(w.view->viewport(), Qt::LeftButton, {}, w.rowPoint(from));
        int step = from < to ? 1 : -1;
        // Visits every row after the pressed one up to and including the target: from 6 to 3 the
        // moves go to 5, 4 and 3.
        for (int r = from + step; r != to + step; r += step) {
            // A move is not caused by a button, hence NoButton; the button held down is given by
            // the argument after it.
            QMouseEvent move(QEvent::MouseMove, w.rowPoint(r),
                             w.view->viewport()->mapToGlobal(w.rowPoint(r)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w.view->viewport(), &move);
        }
        EXPECT_TRUE(w.list.dragging());
        // Read before the release, while the drag is still going on; the picks themselves are
        // compared after it.
        Picks shown = w.selectedRows();
        EXPECT_EQ(shown.size(), expected.size()) << "the sweep shows its rows as it goes";
        QTest::mouseRelease(w.view->viewport(), Qt::LeftButton, {}, w.rowPoint(to));
        EXPECT_EQ(w.picks(), expected);
        EXPECT_FALSE(w.list.dragging());
    }
}

TEST_F(ListObjectTest, ADragOfEitherButtonBeginsADrag) {
    // Only the drag state is compared here. Both buttons have to set it on a move from row 2 to
    // row 4 and clear it on release.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        ListWindow w;
        w.fill(rows(8), {{"Name", "STRING"}});
        QTest::mousePress(w.view->viewport(), button, {}, w.rowPoint(2));
        QMouseEvent move(QEvent::MouseMove, w.rowPoint(4),
                         w.view->viewport()->mapToGlobal(w.rowPoint(4)), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(w.view->viewport(), &move);
        EXPECT_TRUE(w.list.dragging()) << button;
        QTest::mouseRelease(w.view->viewport(), button, {}, w.rowPoint(4));
        EXPECT_FALSE(w.list.dragging()) << button;
    }
}

TEST_F(ListObjectTest, SweepBelowTheListScrollsOnTheTimer) {
    ListWindow w;
    w.fill(rows(200), {{"Name", "STRING"}});
    QTest::mousePress(w.view->viewport(), Qt::LeftButton, {}, w.rowPoint(2));
    QPoint below(20, w.view->viewport()->height() + 30);
    // The sweep first starts inside the list, and only the second move leaves it through the
    // bottom edge.
    QMouseEvent start(QEvent::MouseMove, w.rowPoint(4),
                      w.view->viewport()->mapToGlobal(w.rowPoint(4)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w.view->viewport(), &start);
    QMouseEvent leave(QEvent::MouseMove, below, w.view->viewport()->mapToGlobal(below),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.view->viewport(), &leave);
    ASSERT_TRUE(w.timer->isActive());
    int32_t firstBefore = w.view->firstVisibleRow();
    // Calls the timer's handler directly, so five ticks happen at once without waiting for real
    // time.
    for (int i = 0; i < 5; ++i)
        w.list.tmr_Timer();
    EXPECT_GT(w.view->firstVisibleRow(), firstBefore) << "the list scrolled down";
    // Taken before the release, so it shows how far the selection reached through scrolling alone.
    int32_t lastSelected = w.selectedRows().back();
    QTest::mouseRelease(w.view->viewport(), Qt::LeftButton, {}, below);
    EXPECT_FALSE(w.timer->isActive());
    EXPECT_GE(lastSelected, 10);
    // The sweep still begins at the pressed row, although that row may have scrolled out of view.
    EXPECT_EQ(w.picks().front(), 2);
}

TEST_F(ListObjectTest, KeysPickAndCallTheOwner) {
    ListWindow w;
    w.fill(rows(6), {{"Name", "STRING"}});
    w.view->setFocus();
    // The rebuilt list starts on row 1, so two steps down and one up append 2, 3 and 2 to it. The
    // plain Down that follows moves on from row 2 and replaces all four picks with row 3.
    QTest::keyClick(w.view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w.view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w.view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w.picks(), (Picks{1, 2, 3, 2})) << "rows passed again are picked again";
    QTest::keyClick(w.view, Qt::Key_Down);
    EXPECT_EQ(w.picks(), Picks{3});
    // From here on only Alt keys and Delete are pressed. The direction is 1 for down, -1 for up
    // and 0 for End.
    w.owner.calls.clear();
    QTest::keyClick(w.view, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(w.view, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(w.view, Qt::Key_End, Qt::AltModifier);
    QTest::keyClick(w.view, Qt::Key_Delete);
    EXPECT_EQ(w.owner.calls,
              (std::vector<std::string>{"MoveRow 1", "MoveRow -1", "MoveRow 0", "DeleteAction"}));
    EXPECT_EQ(w.picks(), Picks{3}) << "Alt keys leave the picks";
}

TEST_F(ListObjectTest, RightClickOnSeveralPicksKeepsThemAndAsksForThePopup) {
    ListWindow w;
    w.fill(rows(6), {{"Name", "STRING"}});
    w.click(2);
    w.click(4, Qt::ControlModifier);
    w.click(5, Qt::ControlModifier);
    w.owner.calls.clear();
    // Row 1 is not among the picks, yet with several rows picked a right click leaves them alone.
    // The owner is told of the selection before the popup is asked for.
    w.click(1, {}, Qt::RightButton);
    EXPECT_EQ(w.picks(), (Picks{2, 4, 5}));
    EXPECT_EQ(w.owner.calls, (std::vector<std::string>{"SetSelectedItems", "ShowPopup"}));
}

// The owner without the optional members: the list goes on without them.
struct BareOwner : controls::ListOwner {
    void SetSelectedItems() override { ++notified; }
    int notified = 0;
};

TEST_F(ListObjectTest, MissingOptionalMembersAreIgnoredAndAMissingFilterIsAnError) {
    ListWindow w;
    BareOwner bare;
    // Set before filling, so the list works with this owner from its first rebuild on.
    w.list.frm = &bare;
    w.fill(rows(3), {{"Name", "STRING"}});
    QTest::keyClick(w.view, Qt::Key_Delete);
    QTest::keyClick(w.view, Qt::Key_Down, Qt::AltModifier);
    // With only one row picked, a right click does move the pick to the row under the mouse.
    w.click(2, {}, Qt::RightButton);
    EXPECT_EQ(w.picks(), Picks{2});
    // A filter cannot be skipped quietly, since the list would then show rows that should be
    // hidden; the rebuild throws instead.
    w.list.AllowListFilter = true;
    EXPECT_THROW(w.list.UpdateList(), vb::Error);
    EXPECT_TRUE(w.view->isEnabled()) << "a failed rebuild leaves the list enabled";
}

TEST_F(ListObjectTest, SortsByTheColumnTypeAndKeepsEachRowsNumber) {
    struct Case {
        const char* type;
        // In text order, so cells[n - 1] belongs to the row whose source is n. Cells that cannot
        // be read as the column's type rank below all others: they come last descending and first
        // ascending.
        std::vector<std::string> cells;
        std::vector<std::string> descending, ascending;
    } cases[] = {
        {"LONG",
         {"-5", "12", "", "-12", "3"},
         {"12", "3", "-5", "-12", ""},
         {"", "-12", "-5", "3", "12"}},
        {"DOUBLE",
         {"-5", "10", "x", "2", "1.5E1"},
         {"1.5E1", "10", "2", "-5", "x"},
         {"x", "-5", "2", "10", "1.5E1"}},
        {"DATE",
         {"2000-01-02", "1999-03-01", "no date", "2000-01-02 10:00"},
         {"2000-01-02 10:00", "2000-01-02", "1999-03-01", "no date"},
         {"no date", "1999-03-01", "2000-01-02", "2000-01-02 10:00"}},
        {"STRING",
         {"beta", "Alpha", "gamma", ""},
         {"gamma", "beta", "Alpha", ""},
         {"", "Alpha", "beta", "gamma"}},
    };
    for (const Case& c : cases) {
        ListWindow w;
        std::string text;
        for (const std::string& cell : c.cells)
            text += "k\t" + cell + "\r\n";
        w.fill(text, {{"Key", ""}, {"Value", c.type}});
        // The row number is column 1 for clicks and Key is column 2, so Value is 3, although
        // TextMatrix knows it as 2.
        w.list.lv_ColumnClick(3);
        EXPECT_EQ(w.column(2), c.descending) << c.type << ": the first click sorts descending";
        for (int32_t r = 1; r <= w.list.Count(); ++r)
            EXPECT_EQ(w.list.TextMatrix(r, 2), c.cells[w.view->list().row(r).source - 1])
                << "each row keeps its own number";
        // The pick stays on its row (source 1), wherever the sort put it.
        int32_t first = 0;
        for (int32_t r = 1; r <= w.list.Count(); ++r)
            if (w.view->list().row(r).source == 1)
                first = r;
        EXPECT_EQ(w.picks(), Picks{first});
        EXPECT_EQ(w.owner.calls.back(), "SetSelectedItems");
        w.list.lv_ColumnClick(3);
        EXPECT_EQ(w.column(2), c.ascending) << c.type;
    }
}

TEST_F(ListObjectTest, PickOrderSurvivesSortingThroughTheSourceNumber) {
    ListWindow w;
    w.fill("a\t3\r\nb\t1\r\nc\t2\r\n", {{"Name", "STRING"}, {"N", "LONG"}});
    w.list.lv_ColumnClick(3); // descending: a(3), c(2), b(1)
    w.click(3);
    w.click(1, Qt::ControlModifier);
    EXPECT_EQ(w.picks(), (Picks{3, 1}));
    EXPECT_EQ(w.list.OriginalPickIndex(1), 2) << "b is line 2 of the text";
    EXPECT_EQ(w.list.OriginalPickIndex(2), 1);
    // Only two picks exist, and asking for a third raises an error instead of returning a number.
    EXPECT_THROW(w.list.PickIndex(3), vb::Error);
}

TEST_F(ListObjectTest, ColumnsThatDoNotSortChangeNothing) {
    ListWindow w;
    w.fill("b\t2\r\na\t1\r\n", {{"Key", ""}, {"N", "LONG"}});
    w.click(2);
    // Column 1 is the row number, 2 is Key with its empty type, and 9 lies beyond the headers. Row
    // 2 is picked beforehand to show that the pick stays put as well.
    for (int column : {1, 2, 9}) {
        w.list.lv_ColumnClick(column);
        EXPECT_EQ(w.column(1), (std::vector<std::string>{"b", "a"}));
        EXPECT_EQ(w.picks(), Picks{2}) << column;
    }
}

TEST_F(ListObjectTest, FilterLeavesRowsOutAndGroupsColourTheRest) {
    ListWindow w;
    w.owner.hidden = {2};
    w.owner.groups = {1, 0, 2, 0, 3};
    w.list.AllowListFilter = true;
    w.fill(rows(5), {{"Name", "STRING"}});
    ASSERT_EQ(w.list.Count(), 4);
    std::vector<bool> blue, expected{false, true, true, false};
    for (int32_t r = 1; r <= 4; ++r)
        blue.push_back(w.view->list().row(r).blue);
    EXPECT_EQ(blue, expected) << "group 2 of the hidden row's successor and group 0 carry on";
    EXPECT_EQ(w.view->list().text(2, 0), "3");
}

// The rows of both group colours as drawn under a light and a dark palette:
// the text stands out from the row's background by 4.5:1 at least, and on
// the light palette the rows are black and blue.
TEST_F(ListObjectTest, RowsOfEitherGroupColourAreLegibleOnLightAndDarkPalettes) {
    // The colours of a common dark scheme (qt6ct's "darker").
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x42, 0x42, 0x45));
    dark.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    dark.setColor(QPalette::AlternateBase, QColor(0x3f, 0x3f, 0x36));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    const QPalette light = QApplication::palette();
    // The palette belongs to the whole application. A destructor puts it back even when the ASSERT
    // below leaves the test early, so later tests do not run under the dark one.
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{light};
    for (const QPalette& palette : {light, dark}) {
        const bool isDark = palette.color(QPalette::Base).lightness() < 128;
        SCOPED_TRACE(isDark ? "dark" : "light");
        // Set before the window is made, so the list is built and drawn under this palette.
        QApplication::setPalette(palette);
        ListWindow w;
        w.owner.groups = {1, 2, 3};
        w.list.AllowListFilter = true;
        // Row 1 is the current row, drawn picked: rows 2 and 3 are plain.
        w.fill("current row\t1\r\nblue row text\t2\r\nplain row text\t3\r\n",
               {{"Name", "STRING"}});
        const QImage picture = w.view->viewport()->grab().toImage();
        for (int32_t r = 2; r <= 3; ++r) {
            ASSERT_FALSE(w.view->list().row(r).selected) << r;
            // Clipped to the picture, because a column may reach past the viewport and there are
            // no pixels to read there.
            const QRect cell =
                w.view->visualRect(w.view->list().index(r - 1, 1)).intersected(picture.rect());
            // Sampled just inside the right edge at mid height, beyond the end of these short
            // texts.
            QColor background = picture.pixelColor(cell.right() - 2, cell.center().y());
            // Starts as the background and moves to whichever pixel contrasts most with it.
            // Smoothed glyph edges blend both colours, so the strongest pixel is the best measure
            // of the text colour.
            QColor ink = background;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (controls::ContrastRatio(picture.pixelColor(x, y), background) >
                        controls::ContrastRatio(ink, background))
                        ink = picture.pixelColor(x, y);
            EXPECT_GE(controls::ContrastRatio(ink, background), 4.5)
                << "row " << r << " " << ink.name().toStdString() << " on "
                << background.name().toStdString();
            if (!isDark) {
                EXPECT_EQ(ink, r == 2 ? QColor(0, 0, 255) : QColor(Qt::black)) << "row " << r;
            }
        }
    }
}

TEST_F(ListObjectTest, ColumnWidthsTheUserSetSurviveARebuild) {
    ListWindow w;
    w.list.ClearColumnHeaders();
    w.list.AddColumnHeader("A", "STRING", 1500);
    w.list.AddColumnHeader("B", "STRING", 1500);
    w.list.ListString = "x\ty\r\n";
    w.list.UpdateList();
    // A twip is 1/1440 inch, so 15 of them make one pixel at 96 dpi; the tolerance allows for
    // rounding to whole pixels.
    EXPECT_NEAR(w.view->columnWidthTwips(2), 1500, 15);
    w.view->setColumnWidthTwips(2, 3000); // the user widens column B
    w.list.ClearColumnHeaders();
    w.list.AddColumnHeader("A", "STRING", 1500);
    // Column B now asks for 900, but the 3000 set by the user has to win over the header's width.
    w.list.AddColumnHeader("B", "STRING", 900);
    w.list.UpdateList();
    EXPECT_NEAR(w.view->columnWidthTwips(2), 3000, 15);
    w.list.ResizeColumns();
    // Columns A and B together should come to the view's width less 100 twips, give or take two
    // pixels at 96 dpi.
    EXPECT_NEAR(w.view->columnWidthTwips(0) * 0 + w.view->columnWidthTwips(1) +
                    w.view->columnWidthTwips(2),
                w.view->widthTwips() - 100, 30)
        << "the last column fills the list";
}

TEST_F(ListObjectTest, CopiesTheListAndKeepsWhatWasFormedWhenCancelled) {
    ListWindow w;
    w.fill("x\ty\r\n", {{"A", "STRING"}, {"B", "STRING"}});
    // The clipboard outlives a single list, so it is emptied first and the text found later must
    // come from this copy.
    QGuiApplication::clipboard()->clear();
    w.list.ListToClipboard();
    // The number column has no caption, so the header line starts with a tab.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "\tA\tB\r\n1\tx\ty\r\n");
    EXPECT_EQ(shell.lastTask, "Forming ChanList string...");

    w.fill(rows(4), {{"A", "STRING"}, {"B", "STRING"}});
    shell.reports = 0;
    // Header cells do not count: the four are 1, r1, 10 and 2. The copy then stops, and the
    // unfinished text, ending in a tab, still reaches the clipboard.
    shell.cancelAfter = 4; // after the fourth cell: row 2, first cell
    w.list.ListToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "\tA\tB\r\n1\tr1\t10\r\n2\t");
}

TEST_F(ListObjectTest, SelectAllPicksEveryRowInOrder) {
    ListWindow w;
    w.fill(rows(4), {{"A", "STRING"}});
    w.list.SelectAllItems();
    EXPECT_EQ(w.picks(), (Picks{1, 2, 3, 4}));
    EXPECT_EQ(w.selectedRows(), (Picks{1, 2, 3, 4}));
    w.list.DeSelectList();
    EXPECT_EQ(w.list.NumPicked(), 0);
    EXPECT_TRUE(w.selectedRows().empty());
    // Rows 0 and 5 lie outside the four rows and are ignored, so only row 2 becomes a pick.
    w.list.AddPick(0);
    w.list.AddPick(5);
    w.list.AddPick(2);
    EXPECT_EQ(w.picks(), Picks{2});
}

TEST_F(ListObjectTest, LongTextsReportProgressWhileSplit) {
    ListWindow w;
    w.fill(rows(150), {{"A", "STRING"}});
    EXPECT_EQ(w.list.Count(), 150);
    // The whole text is split under a single progress task, however many lines it has.
    EXPECT_EQ(shell.begun, 1);
    EXPECT_EQ(shell.lastTask, "Filling Grid Array");
}

} // namespace controls_test
