/*
 * Finds a window a place where it covers no monitor. RoomClearOfMonitors is plain geometry on
 * rectangles; KeepClearOfMonitors collects the visible monitor windows of the same MDI area, asks
 * it for a place and moves the window there, or brings it to the front when there is no room.
 */
#include "monitorwindows/monitor_room.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include "monitorwindows/frm_rt_plot.h"

namespace monitors {

std::optional<QRect> RoomClearOfMonitors(const QRect& area, const std::vector<QRect>& monitors,
                                         const QRect& window, const QSize& least) {
    QRect covered;
    bool overlaps = false;
    for (const QRect& m : monitors) {
        covered = covered.united(m);
        overlaps = overlaps || m.intersects(window);
    }
    if (!overlaps)
        return window;
    // The strips lie left, right, above and below the rectangle round all monitors, so gaps
    // between monitors are not used. QRect's right() is left() + width() - 1, hence the steps of
    // 1.
    const QRect strips[] = {
        QRect(QPoint(area.left(), area.top()), QPoint(covered.left() - 1, area.bottom())),
        QRect(QPoint(covered.right() + 1, area.top()), QPoint(area.right(), area.bottom())),
        QRect(QPoint(area.left(), area.top()), QPoint(area.right(), covered.top() - 1)),
        QRect(QPoint(area.left(), covered.bottom() + 1), QPoint(area.right(), area.bottom())),
    };
    std::optional<QRect> best;
    auto size = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    auto moved = [&window](const QRect& r) {
        return (r.topLeft() - window.topLeft()).manhattanLength();
    };
    // In a 1024 x 620 area with monitors over 720 x 280 at its top left, a 640 x 420 window at
    // (384, 0) with least size 320 x 210 finds only 304 beside them, so it goes below, cut to 340
    // high, at (384, 280).
    for (const QRect& strip : strips) {
        if (strip.width() < least.width() || strip.height() < least.height())
            continue;
        // Cutting to the strip first keeps clamp's upper bound from falling below its lower one.
        QRect place(QPoint(), window.size().boundedTo(strip.size()));
        place.moveLeft(std::clamp(window.left(), strip.left(), strip.right() + 1 - place.width()));
        place.moveTop(std::clamp(window.top(), strip.top(), strip.bottom() + 1 - place.height()));
        if (!best || size(place) > size(*best) ||
            (size(place) == size(*best) && moved(place) < moved(*best)))
            best = place;
    }
    return best;
}

void KeepClearOfMonitors(QMdiSubWindow& window) {
    QMdiArea* area = window.mdiArea();
    if (!area || !window.isVisible() || window.isMaximized() || window.isMinimized())
        return;
    std::vector<QRect> monitors;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w != &window && w->isVisible() && !w->isMinimized() &&
            dynamic_cast<frmRTPlot*>(w->widget()))
            monitors.push_back(w->geometry());
    // Cut to less than half its size either way, the window would show
    // little more than it does partly covered.
    const QSize least = (window.size() / 2).expandedTo(window.minimumSizeHint());
    const std::optional<QRect> place =
        RoomClearOfMonitors(area->viewport()->rect(), monitors, window.geometry(), least);
    if (!place) {
        area->setActiveSubWindow(&window);
        window.raise();
    } else if (*place != window.geometry()) {
        window.setGeometry(*place);
    }
}

} // namespace monitors
