#include "shell/popup_menu.h"

namespace shell {

namespace {

bool startsWithDashes(const std::string& text, std::size_t depth) {
    return text.size() > depth && text.find_first_not_of('-') >= depth;
}

// One level of the list from `pos`; returns when an item leaves the level.
struct Nester {
    const std::vector<PopupItem>& items;
    std::size_t pos = 0;

    std::vector<PopupEntry> level(std::size_t depth) {
        std::vector<PopupEntry> entries;
        while (pos < items.size()) {
            const std::string& text = items[pos].caption;
            if (depth > 0 && !startsWithDashes(text, depth))
                break;
            PopupEntry entry;
            if (text.size() > depth && text.substr(depth) == "-") {
                entry.separator = true;
                entry.caption = "-";
            } else if (text.size() > depth && text[depth] == '-') {
                // The entry above becomes the title of the deeper items.
                if (!entries.empty()) {
                    entry = std::move(entries.back());
                    entries.pop_back();
                } else {
                    entry.caption = "x";
                }
                entry.children = level(depth + 1);
                entries.push_back(std::move(entry));
                continue;
            } else {
                entry.caption = text.substr(depth);
                entry.checked = items[pos].checked;
            }
            entries.push_back(std::move(entry));
            ++pos;
        }
        return entries;
    }
};

// Gives ids in list order: +1 per entry, x100 into a submenu, /100 out of it.
void assignIds(std::vector<PopupEntry>& entries, int32_t& counter, std::size_t& item,
               std::vector<int32_t>& ids) {
    for (PopupEntry& entry : entries) {
        ++counter;
        ++item;
        if (!entry.children.empty()) {
            counter *= 100;
            assignIds(entry.children, counter, item, ids);
            // Whole division: a submenu of 50 or more entries must not move
            // the ids of the entries after it.
            counter /= 100;
            continue;
        }
        entry.id = counter;
        if (item - 1 < ids.size())
            ids[item - 1] = counter;
    }
}

} // namespace

std::vector<PopupEntry> BuildPopupTree(const std::vector<PopupItem>& items,
                                       std::vector<int32_t>& ids) {
    Nester nester{items};
    std::vector<PopupEntry> tree = nester.level(0);
    ids.assign(items.size(), 0);
    int32_t counter = 0;
    std::size_t item = 0;
    assignIds(tree, counter, item, ids);
    return tree;
}

void PopupMenu::NewPopupMenu() {
    items_.clear();
    key_.clear();
}

void PopupMenu::AddPopupItem(const std::string& key, const std::string& caption, bool checked) {
    if (items_.size() < 101)
        items_.push_back({key, caption, checked});
}

void PopupMenu::ShowPopupMenu(UiServices& ui) {
    key_ = ui.ShowPopupMenu(items_);
}

} // namespace shell
