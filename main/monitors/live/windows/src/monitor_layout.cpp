/*
 * Works out captions and rectangles for tabs, strip charts, annunciators, gauges and table cells
 * by arithmetic alone, with no widgets and no shared state. The form passes sizes in twips and
 * applies the rectangles it gets back. Places come in channel order, channel 1 first, and a count
 * below 1 gives an empty result.
 */
#include "monitorwindows/monitor_layout.h"

#include <algorithm>
#include <cmath>

namespace monitors {

int32_t RoundTwips(double value) {
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    // The result has to fit 32 bits.
    return int32_t(std::nearbyint(value));
}

std::vector<std::string> TabCaptions(int32_t n, int32_t perTab) {
    std::vector<std::string> captions;
    if (n < 1 || perTab < 1)
        return captions;
    for (int32_t i = 1; i <= n; i += perTab) {
        // With n = 9 and 4 per tab the captions are "1-4", "5-8" and "9".
        const int32_t last = std::min(i + perTab - 1, n);
        captions.push_back(last == i ? std::to_string(i)
                                     : std::to_string(i) + "-" + std::to_string(last));
    }
    return captions;
}

std::vector<DisplayRect> StripChartPlaces(int32_t n, int32_t perTab, int32_t width,
                                          int32_t height) {
    std::vector<DisplayRect> places;
    if (n < 1 || perTab < 1)
        return places;
    const int32_t h = RoundTwips(double(height) / perTab);
    for (int32_t i = 1; i <= n; ++i)
        places.push_back({0, h * PlaceInTab(i, perTab), width, h});
    return places;
}

AnnunciatorGrid AnnunciatorPlaces(int32_t n, int32_t columns, int32_t scaleWidth,
                                  int32_t scaleHeight, bool stripStyle) {
    AnnunciatorGrid grid;
    if (n < 1)
        return grid;
    const int32_t vgap = stripStyle ? 0 : 20;
    grid.columns = std::max(columns, int32_t(1));
    // Division rounded up: 10 cells in 4 columns need 2 + 1 = 3 rows.
    grid.rows = n / grid.columns + (grid.columns * (n / grid.columns) < n ? 1 : 0);
    grid.width = std::max(RoundTwips(double(scaleWidth) / grid.columns - 20), int32_t(0));
    grid.height = std::max(RoundTwips(double(scaleHeight) / grid.rows - vgap), int32_t(0));
    int32_t left = 0, k = 0;
    // Fills each column downwards before the next, so with 3 rows cell 4 heads the second column.
    for (int32_t c = 0; c < grid.columns; ++c) {
        int32_t top = 0;
        for (int32_t r = 0; r < grid.rows; ++r) {
            if (++k <= n)
                grid.places.push_back({left, top, grid.width, grid.height});
            top += grid.height + vgap;
        }
        left += grid.width + 20;
    }
    return grid;
}

GaugeGrid GaugePlaces(int32_t n, int32_t outerWidth, int32_t gaugeWidth, int32_t gaugeHeight,
                      bool normalState) {
    GaugeGrid grid;
    if (n < 1 || gaugeWidth <= 0)
        return grid;
    // The clamp needs n to be at least 1, which the test above ensures. A width of 7000 with
    // gauges of 3000 gives 2 columns, and 5 gauges then take 3 rows.
    grid.columns = std::clamp(RoundTwips(double(outerWidth) / gaugeWidth), int32_t(1), n);
    grid.rows = (n + grid.columns - 1) / grid.columns;
    if (normalState) {
        grid.resizeWindow = true;
        grid.windowWidth = gaugeWidth * grid.columns + 120;
        grid.windowHeight = gaugeHeight * grid.rows + 400;
    }
    int32_t k = 0;
    for (int32_t r = 0; r < grid.rows; ++r)
        for (int32_t c = 0; c < grid.columns; ++c)
            if (++k <= n)
                grid.places.push_back({gaugeWidth * c, gaugeHeight * r, gaugeWidth, gaugeHeight});
    return grid;
}

TableCellPlace TableCell(int32_t i, int32_t rows, int32_t cols, int32_t cellWidth,
                         int32_t cellHeight) {
    rows = std::max(rows, int32_t(1));
    const int32_t perTab = rows * std::max(cols, int32_t(1));
    const int32_t p = PlaceInTab(i, perTab);
    TableCellPlace cell;
    cell.tab = TabOfChannel(i, perTab);
    // Counts down the rows first: with 3 rows and 2 columns, channel 5 has place 4, which is row 1
    // of column 1.
    cell.row = p % rows;
    cell.column = p / rows;
    cell.rect = {(cellWidth + 100) * cell.column, cellHeight * cell.row, cellWidth, cellHeight};
    return cell;
}

} // namespace monitors
