// Where the displays of a live-monitor window go: tabs of channel groups,
// stacked strip charts, the annunciator and gauge grids and the table
// cells. Pure functions over twips; every computed size is rounded to the
// nearest whole twip, halves to even.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace monitors {

// Tabbed windows are never laid out lower than this.
inline constexpr int32_t kMinTabbedHeight = 1500;

struct DisplayRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const DisplayRect&) const = default;
};

// Nearest whole number, halves to even.
int32_t RoundTwips(double value);

// Captions of the tabs of n channels in groups of perTab ("1-6", "7-8"; a
// group of one is its number alone). None for n < 1 or perTab < 1.
std::vector<std::string> TabCaptions(int32_t n, int32_t perTab);
// Tab (1-based) and place in its tab (0-based) of channel i (1-based).
inline int32_t TabOfChannel(int32_t i, int32_t perTab) {
    return (i - 1) / perTab + 1;
}
inline int32_t PlaceInTab(int32_t i, int32_t perTab) {
    return (i - 1) % perTab;
}

// Strip chart i of n in a container of that size: full width, one
// container height / perTab each, stacked in its tab.
std::vector<DisplayRect> StripChartPlaces(int32_t n, int32_t perTab, int32_t width, int32_t height);

// The annunciator tiles: `columns` columns filled top to bottom, 20 twips
// apart across and `vgap` down (0 for strip-style tiles). Negative sizes
// become 0.
struct AnnunciatorGrid {
    int32_t columns = 0, rows = 0, width = 0, height = 0;
    std::vector<DisplayRect> places; // one per channel
};
AnnunciatorGrid AnnunciatorPlaces(int32_t n, int32_t columns, int32_t scaleWidth,
                                  int32_t scaleHeight, bool stripStyle);

// The gauges, each of the first gauge's size, row by row: as many columns
// as fit the window's outer width (rounded), 1..n. In the normal window
// state the window takes the grid's size (width + 120, height + 400).
struct GaugeGrid {
    int32_t columns = 0, rows = 0;
    bool resizeWindow = false;
    int32_t windowWidth = 0, windowHeight = 0;
    std::vector<DisplayRect> places;
};
GaugeGrid GaugePlaces(int32_t n, int32_t outerWidth, int32_t gaugeWidth, int32_t gaugeHeight,
                      bool normalState);

// Table cell of channel i: cells fill a tab column by column, `rows` a
// column, columns 100 twips apart, rows touching.
struct TableCellPlace {
    int32_t tab = 0; // 1-based
    int32_t row = 0, column = 0;
    DisplayRect rect;
};
TableCellPlace TableCell(int32_t i, int32_t rows, int32_t cols, int32_t cellWidth,
                         int32_t cellHeight);

} // namespace monitors
