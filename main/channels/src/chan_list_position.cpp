// The channel list window's place and its column widths, kept in the
// workspace: "ChanListPosition" (left, width, top, height in twips, then 1
// when maximised) and each tab's "ColumnWidths".
#include <QMdiSubWindow>

#include <algorithm>

#include "channels/chan_list_window.h"
#include "vbrt/conversions.h"

namespace channels {

namespace {

// A twip is 1/1440 inch, so at 96 dots per inch a pixel is 15 twips and 10 pixels give 150.
double toTwips(const QWidget& w, double pixels) {
    return pixels * 1440.0 / w.logicalDpiX();
}
int toPixels(const QWidget& w, double twips) {
    // Adding 0.5 before the cut rounds values from zero up to the nearest pixel: 100 twips at 96
    // dots per inch are 6.67 and give 7.
    return int(twips * w.logicalDpiX() / 1440.0 + 0.5);
}

} // namespace

void frmChanList::StoreColumnWidths(int tab) {
    auto collection = TabCollection(tab);
    // Without a collection or its object there is nowhere to keep the widths, and the call does
    // nothing.
    auto obj = collection ? collection->obj() : nullptr;
    if (!obj)
        return;
    controls::ListView& view = *views_[tab];
    const int columns = view.list().columnCount();
    // The number column (0) is the list's own and is not stored.
    for (int c = 1; c < columns; ++c)
        obj->setValue("ColumnWidths", c - 1, vb::Variant(float(view.columnWidthTwips(c))));
}

void frmChanList::RecordPosition(const QMdiSubWindow& window) {
    auto workspace = app_.workspace;
    if (!workspace || !workspace->Handle())
        return;
    // A maximised window fills its area, so the geometry it would return to is recorded instead.
    const QRect r = window.isMaximized() ? window.normalGeometry() : window.geometry();
    const double values[4] = {toTwips(window, r.x()), toTwips(window, r.width()),
                              toTwips(window, r.y()), toTwips(window, r.height())};
    for (int i = 0; i < 4; ++i)
        workspace->setValue("ChanListPosition", i, vb::Variant(float(values[i])));
    workspace->setValue("ChanListPosition", 4, vb::Variant(int16_t(window.isMaximized() ? 1 : 0)));
    StoreColumnWidths(0);
    StoreColumnWidths(1);
}

void frmChanList::RestorePosition(QMdiSubWindow& window, QSize mainSize) {
    auto workspace = app_.workspace;
    if (!workspace || !workspace->Handle())
        return;
    auto element = [&](int i) { return vb::CDbl(workspace->value("ChanListPosition", i)); };
    double left = element(0), top = element(2);
    // For a maximised window only the corner is restored before it is maximised again; the stored
    // width and height are not used.
    if (element(4) != 0) {
        window.move(toPixels(window, std::max(left, 0.0)), toPixels(window, std::max(top, 0.0)));
        window.showMaximized();
        return;
    }
    // The width is rounded to whole twips and held to at least 6500, so a missing or tiny stored
    // value still gives a usable window.
    double width = std::max<double>(vb::CLng(vb::Variant(element(1))), 6500);
    // Without a positive stored height the window keeps the one it has now.
    double height = element(3) > 0 ? element(3) : toTwips(window, window.height());
    // A negative corner is moved to the edge, so the window does not start off the left or top
    // side.
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    const double mainWidth = toTwips(window, mainSize.width());
    const double mainHeight = toTwips(window, mainSize.height());
    if (left + width > 0.8 * mainWidth)
        width = 0.8 * mainWidth;
    if (top + height > 0.8 * mainHeight)
        height = 0.8 * mainHeight;
    window.setGeometry(toPixels(window, left), toPixels(window, top), toPixels(window, width),
                       toPixels(window, height));
}

} // namespace channels
