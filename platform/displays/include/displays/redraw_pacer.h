// Live displays redraw at a rate a display can take. A unit's samples arrive
// every few milliseconds; drawing each would send a whole picture of the
// chart to the X server each time, tens of MB a second, which a remote
// display (ssh -X) cannot take: its queue grows and the answers to keys wait
// behind it. So a live widget asks for its repaint here instead of calling
// update(): the repaints wanted are made together, at most one frame every
// kFrameInterval, and on an X server not before it has taken the frame before
// last, so a slow link sets the rate rather than queueing pictures.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace displays {

inline constexpr std::chrono::milliseconds kFrameInterval{40};

// Schedules `widget`'s repaint with the next frame: `draw` then, where given
// (a widget that repaints only what changed), else the whole widget.
void RequestRedraw(QWidget* widget, std::function<void()> draw = {});

} // namespace displays
