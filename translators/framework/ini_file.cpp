/*
 * Joins folder and name, writes the defaults only when that path does not open for reading, and
 * leaves a file that opens untouched.
 */
#include "ini_file.h"

#include "tzwin32/replacing_file.h"

#include <fstream>

namespace framework {

std::filesystem::path iniFileWithDefaults(const std::string& folder, const char* name,
                                          std::string_view defaults) {
    if (folder.empty())
        return {};
    std::filesystem::path path = std::filesystem::path(folder) / name;
    if (!std::ifstream(path, std::ios::binary))
        tzwin32::replaceFileSafely(path, defaults);
    return path;
}

} // namespace framework
