// Messages about a damaged file that the user has been given already. The
// kernel opens a file again for each copy of its channels (a plot, an
// analysis): a file that opens with a caveat says it at the first open of
// the run, not at every one. A file is known by what it is on the disk, not
// by its name alone: another file under a name told of before (a file
// replaced, or one named through a handle, "/proc/self/fd/<n>/<name>", as
// each write's file is) is told of again.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>

namespace datamode {

// True the first time `text` is given of the file at `file` (as it is now)
// in this library's life. A few thousand are remembered; a program that
// meets more damaged files starts again.
inline bool firstTelling(const std::string& text, const std::string& file) {
    static std::mutex lock;
    static std::set<std::string> told;
    struct stat status {};
    std::string key = text;
    if (::stat(file.c_str(), &status) == 0)
        key += '\0' + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
               std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
               std::to_string(status.st_mtim.tv_nsec);
    std::lock_guard<std::mutex> guard(lock);
    if (told.size() >= 4096)
        told.clear();
    return told.insert(key).second;
}

} // namespace datamode
