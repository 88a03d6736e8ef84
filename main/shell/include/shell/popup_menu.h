// Popup menus built from a flat list: leading dashes nest an item under the
// nearest item above with one dash fewer, a caption that is a single dash
// after its level's dashes is a separator. Every item gets the command id
// its position gives it (1, 2, ... at the top; 100 k + 1, ... inside the
// submenu of the k-th top-level entry), and the chosen id names its key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/ui_services.h"

namespace shell {

struct PopupEntry {
    std::string caption; // without the level's dashes
    int32_t id = 0;      // 0 for a submenu title
    bool separator = false, checked = false;
    std::vector<PopupEntry> children; // a submenu when not empty
};

// The menu tree of `items`; each item's id is written to ids[i] (0 for the
// titles of submenus, which cannot be chosen).
std::vector<PopupEntry> BuildPopupTree(const std::vector<PopupItem>& items,
                                       std::vector<int32_t>& ids);

// modPopup: one popup at a time, built, shown and read back.
class PopupMenu {
  public:
    void NewPopupMenu();
    void AddPopupItem(const std::string& key, const std::string& caption, bool checked = false);
    // Shows the list through the UI services and records the chosen key
    // ("" when dismissed). At most 101 items are kept.
    void ShowPopupMenu(UiServices& ui);
    const std::string& PopupKey() const { return key_; }
    const std::vector<PopupItem>& items() const { return items_; }

  private:
    std::vector<PopupItem> items_;
    std::string key_;
};

} // namespace shell
