// Room for a window the program opens while live monitors show (the plot of
// a post-run task): beside or below them, or, where they leave too little,
// in front of them.
#pragma once

#include <QRect>

#include <optional>
#include <vector>

class QMdiSubWindow;

namespace monitors {

// Where `window` goes in `area` so that none of the monitors covers it:
// unchanged when it overlaps none; otherwise moved (and cut to the room when
// larger) as little as it takes into the largest strip of the area to the
// left, right, above or below all monitors that holds at least `least`.
// Nothing when no strip does.
std::optional<QRect> RoomClearOfMonitors(const QRect& area, const std::vector<QRect>& monitors,
                                         const QRect& window, const QSize& least);

// Moves a window of the work area clear of the monitors that show there,
// or, with no room for it, brings it to the front over them.
void KeepClearOfMonitors(QMdiSubWindow& window);

} // namespace monitors
