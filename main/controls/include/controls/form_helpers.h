// Small helpers the windows share: placing, restoring, showing and hiding a
// window, the screen-relative scale, and the font dialog over a FontDescription.
#pragma once

#include <cstdint>

#include "services/utilities.h"

class QPushButton;
class QWidget;

namespace controls {

// Above other windows (topmost) or not, without taking the focus, and
// centred on the screen; an MDI child keeps its z-order.
void PlaceFormCentred(QWidget& form, bool topmost);
// False when the widget lies in an MDI child while another child is the
// current one: focus given there would make that child active and bring it
// in front of the window the user is in.
bool InCurrentChild(const QWidget& widget);
// False while the window is minimised.
bool IsNotMinimized(const QWidget& form);
// Puts a minimised window back to normal; nothing for none.
void RestoreIfMinimized(QWidget* form);
// Shows or hides only when that changes anything; a hidden maximised
// window stays hidden.
void SetFormVisible(QWidget& form, bool visible);
// value x the screen height in twips / 15750: sizes drawn for a 1050-pixel
// screen follow the screen the window is on.
double ScaleByScreenHeight(double value, const QWidget* on = nullptr);
inline bool LongToBoolean(int32_t value) {
    return value != 0;
}
// The font dialog preset from the font description; OK writes the name, the size (halves to
// even), the four styles back; Cancel leaves it as it was. True on OK.
bool ChooseFont(shell::FontDescription& font, QWidget* parent);
// Gives a window frame the one icon every frame of the program shares. A
// frame left to find its own gets a new picture from the style each time,
// and Qt's picture cache keeps a scaled copy of each one it paints until the
// cache is full, some 10 MB later: a script that opens and closes windows in
// a loop grows by that much.
void SetSharedFrameIcon(QWidget& frame);
// Enter and Escape that no control of `form` took press `ok` and `cancel`
// (either may be null). A default button works only in a dialog window of
// its own; forms in MDI sub-windows press theirs this way. OK answers Enter
// only where it is the default button; a disabled or hidden button waits, as
// a click would.
void PressOkAndCancelByKeys(QWidget& form, QPushButton* ok, QPushButton* cancel);

} // namespace controls
