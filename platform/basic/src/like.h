// The Like operator over characters: ? one character, * any run, # a
// digit, [list] and [!list] with ranges a-z; a pattern with an open or
// reversed bracket raises 93 (Invalid pattern string).
#pragma once

#include <string_view>

namespace basic {

bool like(std::string_view text, std::string_view pattern, bool textCompare);

} // namespace basic
