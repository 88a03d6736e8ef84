// The INI file of a translator, made with its defaults when it is missing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace framework {

// The path of name in folder; when no such file is there, it is written with
// defaults first, under a temporary name and renamed, so that no half file
// is left. Empty when folder is empty.
std::filesystem::path iniFileWithDefaults(const std::string& folder, const char* name,
                                          std::string_view defaults);

} // namespace framework
