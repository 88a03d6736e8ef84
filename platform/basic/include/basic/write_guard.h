// A check the program around the interpreter makes before a script's own
// file statements write or remove a file.
#pragma once

#include <functional>
#include <string>

namespace basic {

// Why the program refuses a write to `path` (a data file it is still
// writing), in words that follow "Cannot write <path>: "; empty when the
// file may be written. Open For Output, Append, Binary and Random, FileCopy
// and Kill ask it; without a guard every write may go on.
using WriteGuard = std::function<std::string(const std::string& path)>;
void setWriteGuard(WriteGuard guard);

} // namespace basic
