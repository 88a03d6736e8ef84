// Text inside is UTF-8; the system code page of files and byte conversions is
// Windows-1252. Characters that it lacks become "?".
#pragma once

#include <string>
#include <string_view>

namespace vb {

std::string toSystemCodePage(std::string_view utf8);
std::string fromSystemCodePage(std::string_view bytes);

} // namespace vb
