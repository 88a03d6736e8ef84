// Whether a display can be reached, asked before Qt starts its windowing:
// Qt aborts the program when the platform it picks cannot start (a DISPLAY
// whose server is gone, a WAYLAND_DISPLAY without Qt's Wayland plugin).
#pragma once

namespace shell::ui {

// Chooses the windowless platform (QT_QPA_PLATFORM=offscreen) when no
// display can be reached and the user chose no platform; the program then
// runs as it does without a display. True when it did.
bool chooseWindowlessWithoutDisplay();

// With no session bus address given, points the program at the bus the
// system's user manager keeps (which may not exist) instead of letting
// D-Bus start one through the X display: such a bus and its helpers outlive
// the program and keep a forwarded display (ssh -X) open after it ends.
void startNoSessionBus();

} // namespace shell::ui
