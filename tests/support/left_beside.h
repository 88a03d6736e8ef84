// What writes left in a folder: their holds (".<name>.hold", "-2" ...) and
// temporaries (".<name>.writing-XXXXXX", a file or a folder a run wrote in),
// which a write that ended, well or not, leaves none of.
#ifndef TZ_TESTS_LEFT_BESIDE_H
#define TZ_TESTS_LEFT_BESIDE_H

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> leftBeside(const std::filesystem::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (const std::string name = entry.path().filename().string();
            name.starts_with('.') &&
            (name.find(".hold") != std::string::npos || name.find(".writing-") != std::string::npos))
            hidden.push_back(name);
    std::sort(hidden.begin(), hidden.end());
    return hidden;
}

#endif
