// The windows that take part in the activation order ("ChanList" for the
// channel list, a plot's key for each plot window), the most recently
// activated last: exactly that one carries the "[Active]" mark. One list for
// the program, as there is one main window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace shell {

class WindowKeys {
  public:
    // Each call keeps the list free of doubles and of keys it does not hold.
    void AddWindowKey(const std::string& key);
    void RemoveWindowKey(const std::string& key);
    void MoveWindowKeyToEnd(const std::string& key);
    // Marks the window of `key` active or not, through `markWindow`.
    void SetWindowActiveMark(const std::string& key, bool active);
    // The last key's window marked active, every other one not.
    void RefreshActiveMarks();
    // Every key followed by CR LF, in list order (the text ShowWindowKeys shows).
    std::string KeysText() const;
    const std::vector<std::string>& keys() const { return keys_; }
    void clear() { keys_.clear(); }
    // Set by the main window: marks a channel-list or plot window.
    std::function<void(const std::string& key, bool active)> markWindow;

  private:
    std::vector<std::string> keys_;
};

WindowKeys& windowKeys();

} // namespace shell
