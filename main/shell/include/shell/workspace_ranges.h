// The numbers of the workspace the program takes into whole numbers of a
// fixed size (window places and column widths in twips, print settings,
// time-outs). A workspace file edited by hand or damaged may hold one that
// no such number can take, which would stop the program wherever the value
// is used; at a load such a number is damage, and goes back to its default.
#pragma once

#include <string>
#include <vector>

#include "objects/kelo_api.h"

namespace shell {

// Puts every number of the workspace `ws` (and of its channel lists and
// test-control settings) that lies outside the range the program takes it
// in, or is no finite number, back to its default. One line per number so
// changed, naming it and its value, in the words of the kernel's rescue.
std::vector<std::string> ResetNumbersOutOfRange(KeloHandle ws);

} // namespace shell
