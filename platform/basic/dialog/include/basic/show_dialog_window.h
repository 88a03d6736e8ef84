// What a host needs to show a dialog of the dialog language in its window,
// without Qt in its own headers.
#pragma once

#include <cstdint>

#include "basic/user_dialog.h"

namespace basic {

// Shows the dialog modally over the window `owner` (a native window id, 0
// for none) and returns once it closed.
void showDialogWindow(UserDialog& dialog, std::uintptr_t owner);

} // namespace basic
