#include "ini_file.h"

#include <fstream>
#include <system_error>

namespace framework {

std::filesystem::path iniFileWithDefaults(const std::string& folder, const char* name,
                                          std::string_view defaults) {
    if (folder.empty())
        return {};
    std::filesystem::path path = std::filesystem::path(folder) / name;
    if (!std::ifstream(path, std::ios::binary)) {
        std::filesystem::path temporary = path;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary);
            out << defaults;
        }
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error)
            std::filesystem::remove(temporary, error);
    }
    return path;
}

} // namespace framework
