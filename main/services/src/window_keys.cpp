/*
 * Keeps a list of distinct window keys in which the last one counts as active, and reports each
 * key's active state through the markWindow callback when one is set.
 */
#include "services/window_keys.h"

#include <algorithm>

namespace shell {

WindowKeys& windowKeys() {
    static WindowKeys keys;
    return keys;
}

void WindowKeys::AddWindowKey(const std::string& key) {
    if (std::find(keys_.begin(), keys_.end(), key) == keys_.end())
        keys_.push_back(key);
}

void WindowKeys::RemoveWindowKey(const std::string& key) {
    keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end());
}

void WindowKeys::MoveWindowKeyToEnd(const std::string& key) {
    // Removing first keeps the key single: A, B, C becomes B, C, A for A. An unlisted key is
    // simply added.
    RemoveWindowKey(key);
    keys_.push_back(key);
}

void WindowKeys::SetWindowActiveMark(const std::string& key, bool active) {
    if (markWindow)
        markWindow(key, active);
}

void WindowKeys::RefreshActiveMarks() {
    // A copy: marking a window may reach code that changes the list.
    const std::vector<std::string> keys = keys_;
    // Three keys get false, false, true.
    for (std::size_t i = 0; i < keys.size(); ++i)
        SetWindowActiveMark(keys[i], i + 1 == keys.size());
}

std::string WindowKeys::KeysText() const {
    std::string text;
    for (const std::string& key : keys_)
        text += key + "\r\n";
    return text;
}

} // namespace shell
