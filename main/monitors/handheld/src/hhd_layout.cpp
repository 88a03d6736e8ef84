/*
 * Turns a window's inner size into rectangles for the button rows, the pages and what lies on
 * them, by plain arithmetic with one constant table as the only stored data. ArrangeRowsAndPages
 * comes first, because the page size it returns is what the functions for the single pages take as
 * their input. A button is placed relative to its row, and a button or list inside a frame
 * relative to that frame, so these rectangles can't be compared without adding the parent's
 * offset.
 */
#include "handheld/hhd_layout.h"

namespace handheld {

namespace {
// Every page keeps this margin on each side.
constexpr float kMargin = 100;
// Thickness of the highlight bars around a touched display.
constexpr float kBar = 200;
} // namespace

// The result is relative to the area whose size is passed in; that area's own left and top are not
// added. With a row 1000 wide, left 36 and width 12 give 360 and 120.
RectF MoveByPercent(float scaleWidth, float scaleHeight, float left, float top, float width,
                    float height) {
    return {left * 0.01f * scaleWidth, top * 0.01f * scaleHeight, width * 0.01f * scaleWidth,
            height * 0.01f * scaleHeight};
}

// The order of the entries is the button numbering: entry 0 is button 1, up to kButtonCount.
// Within each row every left is the previous left plus width, and the widths add up to 100, so
// widening one button means moving those after it.
const std::array<ButtonSpec, kButtonCount>& ButtonTable() {
    static const std::array<ButtonSpec, kButtonCount> table = {{
        {ButtonRow::Bottom, "DIGI 1", 0, 12, ""},
        {ButtonRow::Bottom, "DIGI 2", 12, 12, ""},
        {ButtonRow::Bottom, "TRACE", 24, 12, ""},
        {ButtonRow::Bottom, "GAUGE", 36, 12, ""},
        {ButtonRow::Bottom, "CONFIG", 48, 13, ""},
        {ButtonRow::Bottom, "UPLOAD", 61, 24, ""},
        {ButtonRow::Bottom, "EXIT", 85, 15, ""},
        {ButtonRow::Top, "PREVIEW", 0, 25, ""},
        {ButtonRow::Top, "RECORD", 25, 25, ""},
        // The status fields: their captions are values set by the status.
        {ButtonRow::Top, "", 50, 15, "Memory%"},
        {ButtonRow::Top, "", 65, 10, "Run #"},
        {ButtonRow::Top, "", 75, 25, "Elapsed Time"},
    }};
    return table;
}

// The heights 15, 70 and 15 percent fill the window without a gap, so changing one means changing
// the others and the tops 15 and 85.
WindowLayout ArrangeRowsAndPages(float innerWidth, float innerHeight) {
    WindowLayout layout;
    layout.topRow = MoveByPercent(innerWidth, innerHeight, 0, 0, 100, 15);
    layout.bottomRow = MoveByPercent(innerWidth, innerHeight, 0, 85, 100, 15);
    // Buttons are numbered from 1, so layout.buttons[0] is never set here.
    for (int i = 1; i <= kButtonCount; ++i) {
        const ButtonSpec& b = ButtonTable()[std::size_t(i - 1)];
        const RectF& row = b.row == ButtonRow::Top ? layout.topRow : layout.bottomRow;
        layout.buttons[std::size_t(i)] =
            MoveByPercent(row.width, row.height, b.left, 0, b.width, 100);
    }
    layout.page = MoveByPercent(innerWidth, innerHeight, 0, 15, 100, 70);
    return layout;
}

// Place k is element k - 1 of the result. A page other than 1 or 2 gives an empty vector, so a
// caller must not index it without knowing the page.
std::vector<RectF> AnnunciatorPlaces(int page, float pageWidth, float pageHeight) {
    const float w = pageWidth - 2 * kMargin, h = pageHeight - 2 * kMargin;
    std::vector<RectF> places;
    if (page == 1) {
        // 1 to 5 down the left column, 6 to 10 down the right one.
        const float width = w / 2, height = h / 5;
        // On a page of 2200 by 1200 a cell is 1000 by 200. Then k = 7 gives column 1 and row 1, so
        // its place starts at left 1100 and top 300.
        for (int k = 1; k <= 10; ++k) {
            const int column = (k - 1) / 5, row = (k - 1) % 5;
            places.push_back(
                {kMargin + width * float(column), kMargin + height * float(row), width, height});
        }
    } else if (page == 2) {
        const float height = h / 3;
        for (int k = 1; k <= 3; ++k)
            places.push_back({kMargin, kMargin + height * float(k - 1), w, height});
    }
    return places;
}

RectF TracePlace(float pageWidth, float pageHeight) {
    return {kMargin, kMargin, pageWidth - 2 * kMargin, pageHeight - 2 * kMargin};
}

// The first four gauges form a two by two block in the left half, row by row, and the fifth takes
// the whole right half. GaugeLeftClick relies on this split to choose the free side for the pick
// frame.
std::array<RectF, 5> GaugePlaces(float pageWidth, float pageHeight) {
    const float w = pageWidth - 2 * kMargin, h = pageHeight - 2 * kMargin;
    return {{
        {kMargin, kMargin, w / 4, h / 2},
        {kMargin + w / 4, kMargin, w / 4, h / 2},
        {kMargin, kMargin + h / 2, w / 4, h / 2},
        {kMargin + w / 4, kMargin + h / 2, w / 4, h / 2},
        {kMargin + w / 2, kMargin, w / 2, h},
    }};
}

namespace {
// A frame's button centred near its bottom and its list above it.
void placeInFrame(const RectF& frame, float buttonHeight, float listLeft, float listTop,
                  RectF& button, RectF& list) {
    button.width = 0.75f * frame.width;
    button.height = buttonHeight;
    button.left = (frame.width - button.width) / 2;
    // Half a button height stays free below the button. For a frame 4000 high and a button 400
    // high the top is 3400 and the bottom edge 3800.
    button.top = frame.height - 1.5f * buttonHeight;
    list.left = listLeft;
    list.top = listTop;
    list.width = frame.width - 2 * listLeft;
    // The list stops 100 above the button. With the button at 3400 and listTop 300 the height is
    // 3000, which ends at 3300.
    list.height = button.top - 100 - listTop;
}
} // namespace

ConfigLayout ArrangeConfigPage(float pageWidth, float pageHeight, float buttonHeight,
                               float listLeft, float listTop) {
    ConfigLayout c;
    c.checks = {0.015f * pageWidth, 0.03f * pageHeight, 0.48f * pageWidth, 0.94f * pageHeight};
    // The second frame takes over top, width and height, so both stay equal. The frames span 0.015
    // to 0.495 and 0.505 to 0.985 of the page width.
    c.runDesc = c.checks;
    c.runDesc.left = 0.505f * pageWidth;
    placeInFrame(c.checks, buttonHeight, listLeft, listTop, c.editAlarms, c.options);
    placeInFrame(c.runDesc, buttonHeight, listLeft, listTop, c.editRuns, c.runList);
    return c;
}

PickFrameLayout PlacePickFrame(float pageWidth, float pageHeight, int side, float cancelHeight,
                               float pickLeft, float pickTop, RectF touched) {
    PickFrameLayout p;
    // Side 0 puts the frame at 0.05 to 0.45 of the page width and side 1 at 0.55 to 0.95, so it
    // covers only one half.
    p.frame = {pageWidth * (0.5f * float(side) + 0.05f), 0.1f * pageHeight, 0.4f * pageWidth,
               0.8f * pageHeight};
    p.cancel.width = 0.75f * p.frame.width;
    p.cancel.height = cancelHeight;
    p.cancel.left = (p.frame.width - p.cancel.width) / 2;
    p.cancel.top = p.frame.height - 1.5f * cancelHeight;
    p.pick = {pickLeft, pickTop, p.frame.width - 2 * pickLeft, p.cancel.top - 100 - pickTop};
    const RectF& t = touched;
    // The four bars lie inside the touched rectangle and overlap at its corners; the right and
    // bottom ones are set back by their own thickness.
    p.barTop = {t.left, t.top, t.width, kBar};
    p.barLeft = {t.left, t.top, kBar, t.height};
    p.barRight = {t.left + t.width - kBar, t.top, kBar, t.height};
    p.barBottom = {t.left, t.top + t.height - kBar, t.width, kBar};
    return p;
}

// These ranges must agree with the loops that load, place and draw the slots in hhd_live.cpp. A
// slot outside 1 to 24 belongs to no page and gives 0.
int PageOfSlot(int slot) {
    if (slot >= 1 && slot <= 10)
        return 1;
    if (slot >= 11 && slot <= 13)
        return 2;
    if (slot >= 14 && slot <= 19)
        return 3;
    if (slot >= 20 && slot <= 24)
        return 4;
    return 0;
}

} // namespace handheld
