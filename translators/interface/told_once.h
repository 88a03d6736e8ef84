// Messages about a damaged file that the user has been given already. The
// kernel opens a file again for each copy of its channels (a plot, an
// analysis): a file that opens with a caveat says it at the first open of
// the run, not at every one.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace datamode {

// True the first time text is given in this library's life. A few thousand
// are remembered; a program that meets more damaged files starts again.
inline bool firstTelling(const std::string& text) {
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    if (told.size() >= 4096)
        told.clear();
    return told.insert(text).second;
}

} // namespace datamode
