// Tables: the scroller arithmetic of a paged table on a small grid of its
// own; and over a real session the Tabular command on the example recording
// (one table for its sequential channels, paged by the kernel's Tabular
// object), a message channel and a histogram of a Quv file read by the real
// translator, and the collection's keys. With TZ_PLOT_SCREENSHOTS set, the
// windows are saved there as PNGs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyleOptionTitleBar>

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "frm_table.h"
#include "plot_fixture.h"
#include "plots/tables.h"
#include "quv/quv_writer.h"
#include "vbrt/conversions.h"

namespace {

using namespace plots_test;
using plots::TablePaging;
using vb::Variant;

// Pages of x values 0, 1, ... maxX around the asked-for x (as the kernel
// places them: the asked-for x in the middle), 20 rows a page, 10 seen.
class PagedNumbers : public TablePaging::Grid {
  public:
    explicit PagedNumbers(int maxX) : maxX_(maxX) {}
    bool loadPage(double x) override {
        ++loads;
        lastX = x;
        first_ = std::clamp(int(x) - 10, 0, std::max(0, maxX_ + 1 - 20));
        last_ = std::min(maxX_, first_ + 19);
        return true;
    }
    int32_t rowCount() const override { return 3 + last_ - first_ + 1; }
    int32_t rowsPerPage() const override { return 10; }
    std::string cell(int32_t row, int32_t) const override {
        return row < 3 ? "heading" : std::to_string(first_ + row - 3);
    }
    void setTopRow(int32_t row) override { top = row; }
    int loads = 0, top = -1;
    double lastX = -1;

  private:
    int maxX_, first_ = 0, last_ = 19;
};

TEST(TablePagingArithmetic, TheScrollerIsAPositionOnTheWholeRange) {
    PagedNumbers grid(100);
    TablePaging paging;
    paging.LoadPage(grid, 0);
    EXPECT_EQ(paging.TopRow, 3);

    // The thumb dragged to 3000 of 0..100: the page at x 30, x 30 on top.
    int shown = paging.ScrollerChange(grid, 3000, 0, 100);
    EXPECT_DOUBLE_EQ(grid.lastX, 30);
    EXPECT_EQ(paging.RowTime(grid, paging.TopRow), 30);
    EXPECT_EQ(grid.top, paging.TopRow);
    EXPECT_EQ(shown, 3001);
    paging.LastScrollValue = shown;

    // A row at x 50 on top shows 5001; x 100 would be 10001, kept at 10000.
    paging.ScrollerChange(grid, 5000, 0, 100);
    EXPECT_EQ(paging.ScrollerChange(grid, 5000, 0, 100), 5001);
    EXPECT_EQ(paging.ScrollerChange(grid, 10000, 0, 100), 10000);

    // The same range with nothing to span shows 0 after any change.
    EXPECT_EQ(paging.ScrollerChange(grid, 1234, 5, 5), 0);
}

TEST(TablePagingArithmetic, ArrowsStepRowsAndLoadAPageOnlyAtItsEnds) {
    PagedNumbers grid(100);
    TablePaging paging;
    paging.LoadPage(grid, 0);
    const int loads = grid.loads;
    // Arrow up on the first data row at the data's first x loads nothing.
    paging.LastScrollValue = 1;
    paging.ScrollerChange(grid, 0, 0, 100);
    EXPECT_EQ(paging.TopRow, 3);
    EXPECT_EQ(grid.loads, loads);

    // Arrow down steps one row; page down a page less one row.
    paging.LastScrollValue = 0;
    paging.ScrollerChange(grid, 1, 0, 100);
    EXPECT_EQ(paging.TopRow, 4);
    paging.LastScrollValue = 1;
    paging.ScrollerChange(grid, 3, 0, 100);
    EXPECT_EQ(paging.TopRow, 13);
    EXPECT_EQ(grid.loads, loads);
    // The last row of the page in view: the page at the top row's x comes,
    // with that x on top.
    paging.LastScrollValue = 3;
    paging.ScrollerChange(grid, 5, 0, 100);
    EXPECT_EQ(grid.loads, loads + 1);
    EXPECT_DOUBLE_EQ(grid.lastX, 19);
    EXPECT_EQ(paging.RowTime(grid, paging.TopRow), 19);

    // Arrow up above the first data row of a later page loads the page at
    // that row's x.
    paging.TopRow = 3;
    paging.LastScrollValue = 5;
    paging.ScrollerChange(grid, 4, 0, 100);
    EXPECT_EQ(grid.loads, loads + 2);
    EXPECT_DOUBLE_EQ(grid.lastX, 9);
    EXPECT_EQ(paging.RowTime(grid, paging.TopRow), 9);
}

class Tables : public PlotSession {
  protected:
    plots::TablesCollection& tables() { return *app().Tables; }
    // A Quv file with a sequential channel of 1 Hz over 0..9 s and a message
    // channel with messages at 2 s and 7 s.
    std::string writeSequenceAndMessages() {
        const std::string path = (home / "log.quv").string();
        quv::Writer w(path);
        const uint32_t test = w.test({{"core:test_count", "1"}});
        std::vector<quv::WriterDimension> two(2), plain(2);
        two[0].tags = {{"core:units", "s"}};
        const uint32_t seq = w.channel("load", test, two,
                                       {{"core:schema", "kavro:sequential"},
                                        {"kavro:datamode_type", "time_history"},
                                        {"core:sample_rate", "1"}});
        w.block(seq, 10,
                {quv::WriterColumn::linear(0, 1),
                 quv::WriterColumn::of(quv::WriterColumn::Float64,
                                       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19})});
        const uint32_t msgs =
            w.channel("events", test, plain,
                      {{"core:schema", "kavro:message"}, {"kavro:datamode_type", "message_log"}});
        w.block(msgs, 2,
                {quv::WriterColumn::of(quv::WriterColumn::Float64, {2, 7}),
                 quv::WriterColumn::bytes({"start\tramp", "stop"})});
        std::string error;
        EXPECT_TRUE(w.finish(&error)) << error;
        return path;
    }
    // A Quv file with a message channel and a one-axis histogram.
    std::string writeQuv() {
        const std::string path = (home / "events.quv").string();
        quv::Writer w(path);
        const uint32_t test = w.test({{"core:test_count", "3"}});
        std::vector<quv::WriterDimension> two(2), three(3);
        const uint32_t msgs =
            w.channel("msgs", test, two,
                      {{"core:schema", "kavro:message"}, {"kavro:datamode_type", "message_log"}});
        w.block(msgs, 3,
                {quv::WriterColumn::of(quv::WriterColumn::Float64, {1, 2.5, 4}),
                 quv::WriterColumn::bytes({"valve open", "pump on", "valve shut"})});
        three[0].tags = {{"core:units", "s"}};
        three[1].tags = {{"core:units", "MPa"}};
        const uint32_t levels = w.channel(
            "levels", test, three,
            {{"core:schema", "kavro:histogram"}, {"kavro:datamode_type", "time_at_level/levels"}});
        quv::WriterAxis axis;
        axis.lower = {-1e300, 0, 10, 20};
        axis.upper = {0, 10, 20, 1e300};
        w.histogram(levels, {axis}, {0, 1.5, 2.5, 0});
        std::string error;
        EXPECT_TRUE(w.finish(&error)) << error;
        return path;
    }
};

// Whether the title bar of `frame`, at its width, has room for its whole
// caption in the title font (bold, the wider of the two).
::testing::AssertionResult CaptionShowsWhole(QMdiSubWindow& frame) {
    QStyleOptionTitleBar option;
    option.initFrom(&frame);
    option.text = frame.windowTitle();
    option.titleBarFlags = frame.windowFlags();
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, frame.width(),
                        frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &frame));
    const int room =
        frame.style()
            ->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &frame)
            .width();
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(frame.windowTitle());
    if (text <= room)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << frame.windowTitle().toStdString() << "\" needs " << text
           << " px, its title bar has " << room << " of " << frame.width();
}

// The histogram's own bins, read one by one through the channel in the mode
// a table shows (every cycle, those its residue closes included), summed onto
// the table's cells: keyed by {row bin, column bin}, a list's column bin 0.
// Rows are the second binned dimension where there are two, columns the first.
std::map<std::pair<int32_t, int32_t>, double> binsAsShown(objects::Channel& channel) {
    const int32_t dims = vb::CLng(channel.property("NumDims")) - 1;
    const std::string mode = channel.HistogramReadMode();
    channel.setHistogramReadMode("ALL_CYCLES");
    std::map<std::pair<int32_t, int32_t>, double> cells;
    vb::Array index = vb::Array::vector(vb::VarType::Long, 0, dims - 1);
    double value = 0;
    while (channel.GetNextBinValue(value, index, dims)) {
        const int32_t first = vb::CLng(index.get(0));
        cells[dims == 1 ? std::pair{first, 0} : std::pair{vb::CLng(index.get(1)), first}] += value;
    }
    channel.setHistogramReadMode(mode);
    return cells;
}

// Display > Tabular of every kind of histogram result of the example: the
// captions form the first row, drawn as headings, so every count is in a data
// cell below them; and the window opens wide enough for its columns and its
// whole caption, or as wide as the work area.
TEST_F(Tables, AHistogramTableHeadsItsColumnsAndOpensWideEnoughForThemAndItsCaption) {
    useGridWindows();
    const struct {
        const char* type;
        std::vector<int> gauges;
        int32_t dims; // the result's NumDims
    } cases[] = {
        {"Rainflow", {1}, 3},
        {"PeakValleyMatrix", {1}, 3},
        {"TimeAtLevel", {1}, 2},
        {"TimeAtLevel", {1, 2}, 3},
    };
    auto& library = automation::typeLibrary();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " of " + std::to_string(c.gauges.size()) +
                     " channel(s)");
        Variant analysis(library.create(c.type));
        Variant channels =
            library.invoke(analysis, "Channels", automation::InvokeKind::PropertyGet, {});
        for (int g : c.gauges) {
            std::vector<Variant> gauge{Variant(vb::ObjectRef(channel(g)))};
            library.invoke(channels, "Add", automation::InvokeKind::Method, gauge);
        }
        Variant output(app().NextAvailableOutputName(std::string("Table") + c.type));
        library.invoke(analysis, "Output", automation::InvokeKind::PropertyLet, {}, &output);
        ASSERT_TRUE(vb::CBool(library.invoke(analysis, "Run", automation::InvokeKind::Method, {})));
        const int32_t result = app().ChannelsList->Count() + 1;
        ASSERT_TRUE(app().ChannelsList->AddFile(vb::CStr(output)));
        ASSERT_EQ(vb::CLng(channel(result)->property("NumDims")), c.dims);

        select({result});
        plots::TableSelected();
        ASSERT_GE(tables().Count(), 1) << (messages().empty() ? "" : messages().back());
        auto table = tables().Item(Variant(tables().Count()));
        plots::ui::frmTable* form = plots::ui::windowOf(*table);
        ASSERT_NE(form, nullptr);
        controls::GridControl& grid = *form->egrid;
        ASSERT_GT(grid.rows(), 2);
        EXPECT_EQ(grid.FixedRows, 1);
        const int32_t firstColumn = c.dims == 2 ? 0 : 1;
        EXPECT_EQ(grid.FixedCols, firstColumn);
        if (c.dims == 2) {
            // A list: the bins' caption over their column, the values' over theirs.
            ASSERT_EQ(grid.cols(), 2);
            for (int32_t col = 0; col < 2; ++col)
                EXPECT_FALSE(vb::IsNumeric(Variant(table->TextMatrix(0, col))))
                    << "\"" << table->TextMatrix(0, col) << "\" heads a column";
        }
        // Every bin's value is in its data cell, below the headings row and
        // right of the bins' headings: none was drawn as a heading, none
        // moved to another bin's cell.
        const auto bins = binsAsShown(*channel(result));
        ASSERT_FALSE(bins.empty());
        double total = 0;
        for (int32_t row = 1; row < grid.rows(); ++row)
            for (int32_t col = 1; col < grid.cols(); ++col) {
                const auto bin = bins.find({row - 1, col - 1});
                const double expected = bin == bins.end() ? 0 : bin->second;
                const double shown = vb::Val(table->TextMatrix(row, col));
                EXPECT_NEAR(shown, expected, 1e-9 * std::abs(expected))
                    << "row " << row << " column " << col;
                total += shown;
            }
        double binned = 0;
        for (const auto& [cell, value] : bins)
            binned += value;
        EXPECT_NEAR(total, binned, 1e-9 * binned) << "every bin has a cell";

        QMdiSubWindow& frame = *form->subWindow();
        const int room = mdi->viewport()->width();
        EXPECT_LE(frame.width(), room);
        const int columns =
            plots::ui::toPixels(form, grid.GridWidth) + (frame.width() - form->width());
        if (frame.width() < room) {
            EXPECT_GE(frame.width(), columns) << "the columns are cut";
            QApplication::processEvents();
            EXPECT_EQ(grid.ctl()->horizontalScrollBar()->maximum(), 0)
                << "the columns are cut by the rows' scroll bar";
            EXPECT_TRUE(CaptionShowsWhole(frame));
        }
        EXPECT_TRUE(mdi->viewport()->rect().contains(frame.geometry()));
        screenshot(
            mdi.get(),
            (std::string("table-") + c.type + std::to_string(c.gauges.size()) + ".png").c_str());
        tables().Clear();
    }
    EXPECT_TRUE(messages().empty()) << messages().front();
}

TEST_F(Tables, KeysAndActive) {
    auto first = tables().Add("SEQUENTIAL");
    auto second = tables().Add("HISTOGRAM");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->key, "Table1");
    EXPECT_EQ(second->key, "Table2");
    EXPECT_EQ(second->Caption(), "Table2");
    EXPECT_EQ(second->ChanType(), "HISTOGRAM");
    EXPECT_EQ(tables().Active, nullptr) << "Add leaves Active alone";
    EXPECT_EQ(first->obj().ObjectType(), "Tabular");
    tables().Active = first;
    tables().Remove(Variant(std::string("table2")));
    EXPECT_EQ(tables().Active, nullptr);
    EXPECT_TRUE(second->Closed);
    EXPECT_EQ(tables().Count(), 1);
}

TEST_F(Tables, TabularGathersSequentialChannelsInOnePagedTable) {
    useGridWindows();
    select({1, 2});
    plots::TableSelected();
    ASSERT_EQ(tables().Count(), 1) << (messages().empty() ? "" : messages().back());
    auto table = tables().Item(Variant(int32_t(1)));
    EXPECT_EQ(table->Channels()->Count(), 2);
    const std::string file = channel(1)->text("filename");
    EXPECT_EQ(table->Caption(), file + "-" + channel(1)->text("ChanName") + " " + file + "-" +
                                    channel(2)->text("ChanName") + " ");
    plots::ui::frmTable* form = plots::ui::windowOf(*table);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->subWindow()->windowTitle().toStdString(), table->Caption());
    EXPECT_TRUE(form->Scroller->isVisibleTo(form));
    EXPECT_EQ(form->egrid->FixedRows, 3);
    // One page of at most 500 lines below the three headings, from the start.
    const int32_t points = vb::CLng(channel(1)->property("NumPoints"));
    ASSERT_GT(points, 600) << "the example is longer than a page";
    EXPECT_EQ(form->egrid->rows(), 503);
    EXPECT_DOUBLE_EQ(vb::Val(table->TextMatrix(3, 0)), table->MinTime);
    EXPECT_GT(table->MaxTime, table->MinTime);
    EXPECT_EQ(table->TextMatrix(1, 1), channel(1)->text("ChanName"));
    screenshot(mdi.get(), "table-sequential.png");

    // The thumb at 3000: the page at 30 % of the x range, that x on top.
    const double x = table->MinTime + 0.3 * (table->MaxTime - table->MinTime);
    form->Scroller->setValue(3000);
    const int32_t top = form->paging().TopRow;
    EXPECT_GE(vb::Val(table->TextMatrix(top, 0)), x);
    EXPECT_LT(vb::Val(table->TextMatrix(top - 1, 0)), x);
    EXPECT_NEAR(form->Scroller->value(), 3001, 2);
    EXPECT_TRUE(messages().empty());

    // Activation makes it Active; the user's close only queues its key.
    mdi->setActiveSubWindow(form->subWindow());
    EXPECT_EQ(tables().Active, table);
    EXPECT_EQ(session->state.activeMDIChildType, "Table");
    form->subWindow()->close();
    EXPECT_EQ(tables().Count(), 1);
    EXPECT_EQ(session->state.pendingCloses.take(), table->key);
}

TEST_F(Tables, AMessageChannelIsATableAndAHistogramHasItsOwn) {
    useGridWindows();
    app().ChannelsList->Clear();
    ASSERT_TRUE(app().ChannelsList->AddFile(writeQuv()));
    ASSERT_EQ(app().ChannelsList->Count(), 2);
    auto message = channel(1);
    ASSERT_EQ(message->text("ChanType"), "MESSAGE");

    // A single plot of a message channel opens a table, not a plot.
    plots::SinglePlot(message);
    EXPECT_EQ(plots().Count(), 0);
    ASSERT_EQ(tables().Count(), 1) << (messages().empty() ? "" : messages().back());
    auto table = tables().Item(Variant(int32_t(1)));
    plots::ui::frmTable* form = plots::ui::windowOf(*table);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(table->ChanType(), "MESSAGE");
    EXPECT_EQ(table->Caption(), "events.quv-msgs ");
    // Three headings, then a row per message: its time and its text.
    ASSERT_EQ(form->egrid->rows(), 6) << form->egrid->GetGridString(false);
    EXPECT_EQ(table->TextMatrix(1, 1), "msgs");
    EXPECT_EQ(vb::Val(table->TextMatrix(4, 0)), 2.5);
    EXPECT_EQ(table->TextMatrix(3, 1), "valve open");
    EXPECT_EQ(table->TextMatrix(4, 1), "pump on");
    EXPECT_EQ(table->TextMatrix(5, 1), "valve shut");
    EXPECT_EQ(table->MinTime, 1);
    EXPECT_EQ(table->MaxTime, 4);
    screenshot(mdi.get(), "table-message.png");

    // Message, histogram: the histogram closes the message table and gets its own.
    tables().Clear();
    select({1, 2});
    plots::TableSelected();
    ASSERT_EQ(tables().Count(), 2) << (messages().empty() ? "" : messages().back());
    auto histogram = tables().Item(Variant(int32_t(2)));
    EXPECT_EQ(histogram->ChanType(), "HISTOGRAM");
    EXPECT_EQ(histogram->Channels()->Count(), 1);
    plots::ui::frmTable* grid = plots::ui::windowOf(*histogram);
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->Scroller->isVisibleTo(grid));
    EXPECT_EQ(histogram->Caption(), "events.quv-levels");
    EXPECT_GT(grid->egrid->rows(), 1);
    screenshot(mdi.get(), "table-histogram.png");
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tables, MessagesStandBesideTheValuesOfTheirTime) {
    useGridWindows();
    app().ChannelsList->Clear();
    ASSERT_TRUE(app().ChannelsList->AddFile(writeSequenceAndMessages()));
    ASSERT_EQ(app().ChannelsList->Count(), 2);
    select({1, 2});
    plots::TableSelected();
    ASSERT_EQ(tables().Count(), 1) << "sequential and message channels share a table";
    auto table = tables().Item(Variant(int32_t(1)));
    plots::ui::frmTable* form = plots::ui::windowOf(*table);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->egrid->rows(), 13) << form->egrid->GetGridString(false);
    EXPECT_EQ(table->TextMatrix(1, 2), "events");
    for (int32_t second = 0; second < 10; ++second) {
        SCOPED_TRACE(second);
        EXPECT_EQ(vb::Val(table->TextMatrix(3 + second, 0)), second);
        EXPECT_EQ(vb::Val(table->TextMatrix(3 + second, 1)), 10 + second);
        // A tab inside a message would split the row: it becomes a blank.
        const char* message = second == 2 ? "start ramp" : second == 7 ? "stop" : "";
        EXPECT_EQ(table->TextMatrix(3 + second, 2), message);
    }
    EXPECT_TRUE(messages().empty());
}

// 10^6 intervals of 0.1 ms: x runs from 0 to 100 and each sample's value is
// its number, so every row tells where the kernel read it.
TEST_F(Tables, AMillionSampleChannelPagesThroughTheKernel) {
    useGridWindows();
    const int32_t n = 1'000'001;
    std::vector<float> values(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        values[std::size_t(i)] = float(i);
    app().ChannelsList->Clear();
    ASSERT_TRUE(app().ChannelsList->AddFile(writeChannelFile("long.quf", "long", values, 1e4)));
    select({1});
    plots::TableSelected();
    ASSERT_EQ(tables().Count(), 1) << (messages().empty() ? "" : messages().back());
    auto table = tables().Item(Variant(int32_t(1)));
    plots::ui::frmTable* form = plots::ui::windowOf(*table);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(table->MinTime, 0);
    EXPECT_DOUBLE_EQ(table->MaxTime, 100);
    ASSERT_EQ(form->egrid->rows(), 503);
    // Each row's value is the sample at its x.
    auto checkRow = [&](int32_t row) {
        const double x = vb::Val(table->TextMatrix(row, 0));
        EXPECT_NEAR(vb::Val(table->TextMatrix(row, 1)), x * 1e4, 0.5) << "row " << row;
        return x;
    };

    // The thumb at 3000: the page around x 30, the first row at or above 30 on top.
    form->Scroller->setValue(3000);
    int32_t top = form->paging().TopRow;
    EXPECT_DOUBLE_EQ(checkRow(top), 30);
    EXPECT_LT(checkRow(top - 1), 30);
    EXPECT_EQ(form->Scroller->value(), 3001);

    // Page down until the page's last row is in view: the next page comes at
    // the new top row's x, which stays on top.
    const double pageStart = table->XLower;
    for (int press = 0; press < 400 && table->XLower == pageStart; ++press) {
        const int32_t next =
            std::min(form->paging().TopRow + form->egrid->RowsPerPage - 1, form->egrid->rows() - 1);
        const double x = checkRow(next);
        form->Scroller->setValue(form->Scroller->value() + 2);
        if (table->XLower != pageStart) {
            EXPECT_DOUBLE_EQ(checkRow(form->paging().TopRow), x);
        }
    }
    EXPECT_GT(table->XLower, pageStart) << "paging down reached the next page";

    // The thumb at the end: the last sample, x 100, is on the page.
    form->Scroller->setValue(10000);
    EXPECT_DOUBLE_EQ(checkRow(form->egrid->rows() - 1), 100);
    EXPECT_EQ(form->Scroller->value(), 10000);
}

TEST_F(Tables, AFailedFirstPageLeavesAnEmptyWindowThatStillResizes) {
    useGridWindows();
    app().ChannelsList->Clear();
    ASSERT_TRUE(app().ChannelsList->AddFile(writeQuv()));
    // A histogram cannot be paged: the kernel refuses the first page.
    auto table = tables().Add("SEQUENTIAL");
    ASSERT_TRUE(table);
    table->Channels()->Add(Variant(vb::ObjectRef(channel(2))));
    ASSERT_EQ(channel(2)->text("ChanType"), "HISTOGRAM");
    EXPECT_TRUE(table->Show());
    plots::ui::frmTable* form = plots::ui::windowOf(*table);
    ASSERT_NE(form, nullptr);
    EXPECT_LE(form->egrid->rows(), 1) << "nothing was filled";
    EXPECT_FALSE(form->Resizing);
    for (const QSize size : {QSize(420, 300), QSize(300, 220)}) {
        form->subWindow()->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(form->egrid->width(), form->width());
        EXPECT_EQ(form->egrid->height(), form->height());
    }
}

} // namespace
