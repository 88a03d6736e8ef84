// How much stack the calling thread has left, so deep recursion in a script
// (or deeply nested source) raises "Out of stack space" instead of crashing
// the host.
#pragma once

#include <cstddef>

namespace basic {

// Below this the interpreter and the parser refuse to go deeper.
inline constexpr std::size_t stackReserve = 256 * 1024;

std::size_t stackRemaining();

} // namespace basic
