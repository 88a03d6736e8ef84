// What the main window offers in the viewer interface and what it offers
// otherwise: the command entries of the menus, the command buttons of the
// toolbars by group, the caption, the toolbar widths, and the Shortcuts
// menu built from the user shortcuts that carry a hot key. Pure tables and
// rules; the main window applies them to its menus and toolbars.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The build's version number (the project's VERSION), "2.5.0"; the title
// bar, the About box and the splash all show it.
const char* VersionNumber();
// "Version 2.5.0".
std::string ProgramVersion();

// "Kavro Tazmero - Version 2.5.0 (<user>)", in both interfaces.
std::string MainCaption(const std::string& userName);

// A command entry: a caption found anywhere below a top-level menu (the
// analysis entries sit in submenus of Tools), or a separator by its name.
struct FeatureEntry {
    const char* menu;    // top-level caption, "" for a top-level menu itself
    const char* caption; // entry caption, or the separator's name
    bool separator = false;
};
const std::vector<FeatureEntry>& FeatureEntries();
// Shown and enabled in both interfaces.
const std::vector<FeatureEntry>& AlwaysOfferedEntries();

struct FeatureButtonGroup {
    int toolbar;
    std::vector<const char*> buttons;
    const char* separator; // nullptr: the group has none
};
const std::vector<FeatureButtonGroup>& FeatureButtonGroups();

// One toolbar's width in twips: 100 and the width of each visible button,
// rounded after each addition.
struct ToolbarButtonWidth {
    double width;
    bool visible;
};
int32_t FitToolbarWidth(const std::vector<ToolbarButtonWidth>& buttons);

// The user shortcuts as the Shortcuts menu sees them. Hot-key codes: 1 to 9
// Shift+F1..F9, 11 to 19 Ctrl+F1..F9.
class HotKeyShortcuts {
  public:
    virtual ~HotKeyShortcuts() = default;
    virtual bool HotKeyUsed(int32_t code) = 0;
    // The 1-based position of the last shortcut with that code, 0 when none.
    virtual int32_t IndexFromHotKey(int32_t code) = 0;
    virtual std::string Description(int32_t index) = 0;
    // Runs every shortcut with that hot key.
    virtual void Run(int32_t code) = 0;
};

// The 19 entries of Tools > Shortcuts (entry 9 is the separator between
// the Shift and the Ctrl group) and the menu itself with its separator.
struct ShortcutsMenuState {
    bool shown = false;
    std::array<bool, 19> visible{};
    // A new caption for an entry; "" keeps the one it has.
    std::array<std::string, 19> caption;
};
// Without shortcuts (none built, or none with a hot key) the menu is hidden.
ShortcutsMenuState PlanShortcutsMenu(HotKeyShortcuts* shortcuts);

} // namespace shell
