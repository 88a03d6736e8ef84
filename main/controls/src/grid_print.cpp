// Printing the grid: the workspace's printer and margins, and the table laid
// out on as many pages as it takes in whole rows and columns.
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "controls/control_host.h"
#include "controls/grid_control.h"
#include "controls/print_page.h"
#include "services/twips.h"
#include "vbrt/conversions.h"

namespace controls {

namespace {

std::string singleText(double value) {
    return vb::CStr(vb::Variant(float(value)));
}

// Headings repeat on every page while they take at most this share of the
// room; wider ones would leave too little beside them, so they print once,
// as the first rows or columns.
constexpr double kHeadingShare = 0.5;

struct Axis {
    int32_t headings = 0;
    std::vector<std::pair<int32_t, int32_t>> runs;
};

Axis splitAxis(const std::vector<double>& sizes, int32_t fixed, double room) {
    Axis axis;
    // A grid with fewer rows or columns than headings asked for (an empty
    // one, or a single column) has only those it has.
    fixed = std::clamp(fixed, 0, int32_t(sizes.size()));
    double headings = 0;
    for (int32_t i = 0; i < fixed; ++i)
        headings += sizes[std::size_t(i)];
    if (fixed > 0 && fixed < int32_t(sizes.size()) && headings <= room * kHeadingShare)
        axis.headings = fixed;
    else
        headings = 0;
    axis.runs = WholeRuns(sizes, axis.headings, room - headings);
    // A table of headings only still prints them.
    if (axis.runs.empty())
        axis.runs.push_back({axis.headings, axis.headings - 1});
    return axis;
}

} // namespace

void GridControl::PrintGrid() {
    if (rows() == 0 || cols() == 0) {
        ui().MessageBox("Nothing was printed: the table is empty.", shell::Buttons::Ok,
                        shell::titleWarning);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    PrintPage page;
    if (!SetUpPrinter(printer, page)) {
        ui().MessageBox("Can't find printer " + page.device, shell::Buttons::Ok, "");
        return;
    }
    if (const std::string refusal = NoRoomMessage(page); !refusal.empty()) {
        ui().MessageBox(refusal, shell::Buttons::Ok, shell::titleWarning);
        return;
    }
    PrintOutput output(printer, page);
    if (!output.ready()) {
        ui().MessageBox(output.why(), shell::Buttons::Ok, shell::titleWarning);
        return;
    }
    ui().MessageBox("Left = " + singleText(page.unprintable[0]) + "\r\n" +
                        "Right = " + singleText(page.unprintable[1]) + "\r\n" +
                        "Top = " + singleText(page.unprintable[2]) + "\r\n" +
                        "Bottom = " + singleText(page.unprintable[3]) + "\r\n",
                    shell::Buttons::Ok, "");
    if (!output.finish(PrintGridTo(printer, page.margins)))
        ui().MessageBox(output.why(), shell::Buttons::Ok, shell::titleWarning);
}

std::vector<GridControl::PrintedPage> GridControl::PrintedPages(double widthTwips,
                                                                double heightTwips) const {
    std::vector<double> widths, heights;
    for (int32_t c = 0; c < cols(); ++c)
        widths.push_back(ColWidth(c));
    const double rowHeight =
        shell::ui::pixelsToTwips(this, table_->verticalHeader()->defaultSectionSize());
    heights.assign(std::size_t(rows()), rowHeight);
    // A table shown with a heading row or a heading column prints both on
    // every page: a statistics table keeps only one of them in view on
    // screen, yet a later page without its channel names could not be read.
    int32_t headingRows = display_.fixedRows(), headingCols = display_.fixedCols();
    if (headingRows > 0 || headingCols > 0) {
        headingRows = std::max(headingRows, 1);
        headingCols = std::max(headingCols, 1);
    }
    const Axis across = splitAxis(widths, headingCols, widthTwips);
    const Axis down = splitAxis(heights, headingRows, heightTwips);
    // Down the rows first, then across: a wide table's columns go on in the
    // same order as its rows do.
    std::vector<PrintedPage> pages;
    for (const auto& [firstCol, lastCol] : across.runs)
        for (const auto& [firstRow, lastRow] : down.runs)
            pages.push_back({down.headings, across.headings, firstRow, lastRow, firstCol, lastCol});
    return pages;
}

bool GridControl::PrintGridTo(QPrinter& printer, const double margins[4]) {
    printer.setFullPage(true);
    const double dpi = printer.resolution();
    const QRectF paper = printer.pageLayout().fullRectPixels(int(dpi));
    const QRectF room(margins[0] * dpi, margins[2] * dpi,
                      paper.width() - (margins[0] + margins[1]) * dpi,
                      paper.height() - (margins[2] + margins[3]) * dpi);
    const std::vector<PrintedPage> pages =
        PrintedPages(room.width() * 1440.0 / dpi, room.height() * 1440.0 / dpi);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage())
            break;
        PaintPage(painter, dpi, pages[i], room);
    }
    painter.end();
    return true;
}

void GridControl::PaintPage(QPainter& painter, double dpi, const PrintedPage& page,
                            const QRectF& room) {
    // Twips of the screen layout to the page's dots.
    const double scale = dpi / 1440.0;
    QFont font = table_->font();
    font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * dpi / 72.0))));
    painter.save();
    painter.setFont(font);
    // Only a row or column wider than the whole room reaches past the
    // margins; it is cut there.
    painter.setClipRect(room);
    const double rowHeight =
        shell::ui::pixelsToTwips(this, table_->verticalHeader()->defaultSectionSize()) * scale;
    std::vector<int32_t> pageRows, pageCols;
    for (int32_t r = 0; r < page.headingRows; ++r)
        pageRows.push_back(r);
    for (int32_t r = page.firstRow; r <= page.lastRow; ++r)
        pageRows.push_back(r);
    for (int32_t c = 0; c < page.headingCols; ++c)
        pageCols.push_back(c);
    for (int32_t c = page.firstCol; c <= page.lastCol; ++c)
        pageCols.push_back(c);
    double y = room.top();
    for (int32_t r : pageRows) {
        double x = room.left();
        for (int32_t c : pageCols) {
            const double w = ColWidth(c) * scale;
            QRectF cell(x, y, w, rowHeight);
            QColor fill = display_.cellColor(r, c);
            painter.fillRect(cell, fill == QColor(255, 255, 0) ? QColor(255, 255, 255) : fill);
            painter.setPen(QColor(160, 160, 160));
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            painter.drawText(cell.adjusted(45 * scale, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             display_.text(r, c));
            x += w;
        }
        y += rowHeight;
    }
    painter.restore();
}

} // namespace controls
