/*
 * Supplies the version texts and the fixed tables of menu entries and toolbar buttons, and works
 * out the toolbar width and the shortcuts menu. The tables are built on first use and handed out
 * by reference, so callers share one copy. The two planning functions only compute a result from
 * their arguments; applying it to a window is left to the caller.
 */
#include "shell/feature_visibility.h"

#include "vbrt/conversions.h"

namespace shell {

const char* VersionNumber() {
    return TAZMERO_VERSION;
}

std::string ProgramVersion() {
    return std::string("Version ") + VersionNumber();
}

std::string MainCaption(const std::string& userName) {
    return "Kavro Tazmero - " + ProgramVersion() + " (" + userName + ")";
}

const std::vector<FeatureEntry>& FeatureEntries() {
    // An entry is identified by menu and caption together, since "Test Control" stands under both
    // &View and &Tools. Rows marked true carry an mnu name in place of a caption.
    static const std::vector<FeatureEntry> entries = {
        {"&File", "Export Plot..."},
        {"&Edit", "mnuEditspace1", true},
        {"&Edit", "mnuEditspace2", true},
        {"&Edit", "&Copy &As"},
        {"&Edit", "mnuEditspace3", true},
        {"&Edit", "&Delete Data"},
        {"&Edit", "I&nterpolate"},
        {"&Edit", "Po&ke"},
        {"&Edit", "&Scale And Offset"},
        {"&Edit", "&Append Data"},
        {"", "P&rocedures"},
        {"&View", "Test Control"},
        {"&Tools", "Test Control Dialog..."},
        {"&Tools", "Test Control"},
        {"&Tools", "mnuToolsspace0", true},
        {"&Tools", "Script Player..."},
        {"&Tools", "&Statistics..."},
        {"&Tools", "&Signal Calculator..."},
        {"&Tools", "Time &History..."},
        {"&Tools", "&Burst History..."},
        {"&Tools", "Peak Valley..."},
        {"&Tools", "PV &Matrix..."},
        {"&Tools", "&Rainflow..."},
        {"&Tools", "Time-At-Le&vel..."},
        {"&Tools", "Data&Modes"},
        {"&Tools", "Strain Life Fatigue"},
        {"&Tools", "Stress Life Fatigue"},
        {"&Tools", "Load Life Fatigue"},
        {"&Tools", "Weld Life Fatigue"},
        {"&Tools", "Crack Growth Fatigue"},
        {"&Tools", "Fati&gue Damage..."},
        {"&Tools", "Material Properties"},
        {"&Tools", "AutoPower..."},
        {"&Tools", "FFT..."},
        {"&Tools", "Inverse FFT..."},
        {"&Tools", "FRF..."},
        {"&Tools", "Fre&quency Analysis"},
        {"&Tools", "Digital Filter Design..."},
        {"&Tools", "Upsampling..."},
        {"&Tools", "Resampling..."},
        {"&Tools", "Filtering"},
        {"&Tools", "Rosette Analysis..."},
        {"&Tools", "Relative Damage Comparator..."},
        {"&Tools", "mnuToolsSpace2", true},
        {"&Window", "Show Script Player"},
    };
    return entries;
}

const std::vector<FeatureEntry>& AlwaysOfferedEntries() {
    static const std::vector<FeatureEntry> entries = {
        {"&File", "Save &As..."},
        {"&File", "mnuFilespace3", true},
        {"&Tools", "&Options..."},
    };
    return entries;
}

const std::vector<FeatureButtonGroup>& FeatureButtonGroups() {
    // The last field is null in the first and last groups, so it must be tested before it is read
    // as text.
    static const std::vector<FeatureButtonGroup> groups = {
        {0, {"Playback"}, nullptr},
        {0, {"Statistics", "Calculator"}, "Space2"},
        {0,
         {"TimeHistory", "BurstHistory", "PeakValley", "PVMatrix", "Rainflow", "TimeAtLevel"},
         "Space3"},
        {0, {"AutoPower", "Filter"}, "Space4"},
        {1,
         {"TestControl", "FFT", "IFFT", "Resample", "FRF", "Rosette", "StrainLife", "StressLife",
          "LoadLife", "WeldLife", "CrackGrowth"},
         nullptr},
    };
    return groups;
}

// Starts from 100 and adds visible buttons only: widths 24 and 30 with a hidden 50 give 154. The
// sum returns to a whole number after each button, so fractions don't build up.
int32_t FitToolbarWidth(const std::vector<ToolbarButtonWidth>& buttons) {
    int32_t width = 100;
    for (const ToolbarButtonWidth& b : buttons)
        if (b.visible)
            width = vb::CLng(double(width) + b.width);
    return width;
}

ShortcutsMenuState PlanShortcutsMenu(HotKeyShortcuts* shortcuts) {
    ShortcutsMenuState menu;
    // Everything starts visible, and the early returns below hand the menu back that way when
    // there is no shortcut object or no code in use.
    menu.visible.fill(true);
    if (!shortcuts)
        return menu;
    int used = 0;
    // Code 10 has no shortcut: its entry, index 9, divides codes 1 to 9 from 11 to 19.
    for (int32_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        if (shortcuts->IndexFromHotKey(code) > 0)
            ++used;
    if (used == 0)
        return menu;
    menu.shown = true;
    int shiftCount = 0, ctrlCount = 0;
    for (int32_t code = 1; code <= 19; ++code) {
        if (code == 10)
            continue;
        // Codes count from 1 and entries from 0, so code 12 fills entry 11. An unused code hides
        // its entry and gets no caption.
        const std::size_t entry = std::size_t(code - 1);
        const bool on = shortcuts->HotKeyUsed(code);
        menu.visible[entry] = on;
        if (!on)
            continue;
        menu.caption[entry] = shortcuts->Description(shortcuts->IndexFromHotKey(code));
        ++(code < 10 ? shiftCount : ctrlCount);
    }
    // The divider shows only with entries on both sides: codes 2 and 12 in use show it, code 2
    // alone hides it.
    menu.visible[9] = shiftCount > 0 && ctrlCount > 0;
    return menu;
}

} // namespace shell
