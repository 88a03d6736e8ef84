// Starts the object API and the kernel the way the program needs them: the
// root object "KELO" with its folders, its execution history and the
// progress object; and ends them in reverse order.
#pragma once

#include <string>

#include "services/shell_state.h"

namespace shell {

// false (with `error` set) when the interpreter, the kernel or the root's
// history cannot be had; everything started is ended again.
bool StartKernel(ShellState& state, std::string& error);
// Deletes the progress and root objects and ends the interpreter. No kernel
// call may follow.
void StopKernel(ShellState& state);

} // namespace shell
