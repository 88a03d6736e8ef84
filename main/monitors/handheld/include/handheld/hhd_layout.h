// Where the hand-held display puts its rows, buttons, pages, displays, the
// CONFIG page's frames and the channel pick frame. Pure functions of the
// sizes they are given; every length is in twips, kept as a float without
// rounding (the form converts to pixels at the edge).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace handheld {

struct RectF {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const RectF&) const = default;
};

// A control placed by percentages of its container's inner size.
RectF MoveByPercent(float scaleWidth, float scaleHeight, float left, float top, float width,
                    float height);

inline constexpr int kButtonCount = 12;
inline constexpr int kPageCount = 5;

enum class ButtonRow { Bottom, Top };

// One of the twelve big buttons: its row, first caption, place in its row
// (percent of the row's width) and second line.
struct ButtonSpec {
    ButtonRow row;
    const char* caption;
    float left, width;
    const char* label;
};
// Button i (1-based) is entry i - 1.
const std::array<ButtonSpec, kButtonCount>& ButtonTable();

// The two button rows, the buttons inside them (relative to their row) and
// the page area, for the window's inner size.
struct WindowLayout {
    RectF topRow, bottomRow, page;
    std::array<RectF, kButtonCount + 1> buttons{}; // 1..12
};
WindowLayout ArrangeRowsAndPages(float innerWidth, float innerHeight);

// The annunciators of page 1 (ten, two columns of five) or page 2 (three,
// one above the other) for a page of that size; other pages have none.
std::vector<RectF> AnnunciatorPlaces(int page, float pageWidth, float pageHeight);
// The strip chart on page 3.
RectF TracePlace(float pageWidth, float pageHeight);
// Gauges 1 to 4 in a two-by-two grid on the left half, gauge 5 on the right.
std::array<RectF, 5> GaugePlaces(float pageWidth, float pageHeight);

// The CONFIG page: the Options and Run Descriptions frames, each frame's
// button and list (relative to its frame). A list keeps its design left and
// top; a button keeps its design height.
struct ConfigLayout {
    RectF checks, runDesc;
    RectF editAlarms, editRuns;
    RectF options, runList;
};
ConfigLayout ArrangeConfigPage(float pageWidth, float pageHeight, float buttonHeight,
                               float listLeft, float listTop);

// The channel pick frame on a page (side 1 puts it at the right, 0 at the
// left), its Cancel button and list (relative to the frame), and the four
// highlight bars along the inside of the touched display's rectangle.
struct PickFrameLayout {
    RectF frame, cancel, pick;
    RectF barTop, barBottom, barLeft, barRight;
};
PickFrameLayout PlacePickFrame(float pageWidth, float pageHeight, int side, float cancelHeight,
                               float pickLeft, float pickTop, RectF touched);

// The page a slot is shown on: 1 to 10 page 1, 11 to 13 page 2, 14 to 19
// page 3, 20 to 24 page 4; 0 for any other number.
int PageOfSlot(int slot);

} // namespace handheld
