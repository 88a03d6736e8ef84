#ifndef TZWIN32_REPLACE_FILE_H
#define TZWIN32_REPLACE_FILE_H

#include <filesystem>
#include <string_view>

namespace tzwin32 {

// Writes bytes to a temporary file in the target's folder and renames it over
// the target, so a failure at any step leaves the old file whole. A symbolic
// link is followed, and an existing file keeps its permissions. True on success.
bool replaceFileSafely(const std::filesystem::path& target, std::string_view bytes);

} // namespace tzwin32

#endif
