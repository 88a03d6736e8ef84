// What a host needs to show a dialog of the dialog language in its window,
// without Qt in its own headers.
#pragma once

#include <cstdint>

#include "basic/user_dialog.h"

namespace basic {

// Shows the dialog modally over the window `owner` (a native window id, 0
// for none) and returns once it closed. `inFront`: modal to no window, in
// front of the owner (the host holds back other input itself, so that a
// script's stop controls still take theirs).
void showDialogWindow(UserDialog& dialog, std::uintptr_t owner, bool inFront = false);

} // namespace basic
