// Whether a display can be reached, asked before Qt starts its windowing:
// Qt aborts the program when the platform it picks cannot start (a DISPLAY
// whose server is gone, a WAYLAND_DISPLAY without Qt's Wayland plugin).
#pragma once

namespace shell::ui {

// Chooses the windowless platform (QT_QPA_PLATFORM=offscreen) when no
// display can be reached and the user chose no platform; the program then
// runs as it does without a display. True when it did.
bool chooseWindowlessWithoutDisplay();

} // namespace shell::ui
