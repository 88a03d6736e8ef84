// The main window's models without widgets: popup nesting and ids, the
// toolbar rows and their stored tags, recent files, and the enabling rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include "shell/feature_visibility.h"
#include "shell/main_commands.h"
#include "shell/popup_menu.h"
#include "shell/toolbar_layout.h"

namespace {

using namespace shell;

// Checks the plain data rules behind the main window: small hand-written inputs go in and whole
// results are compared, with no session or event loop. Popup captions become a tree with ids, tag
// strings become toolbar rows and strings again, and the active form with the selection count
// becomes a set of enabled entries. Each case builds its own model, but within a case later
// expectations rest on the state the earlier steps left. The helper here makes popup items whose
// keys differ from their captions.
std::vector<PopupItem> items(std::initializer_list<const char*> captions) {
    std::vector<PopupItem> list;
    for (const char* c : captions)
        list.push_back({std::string("key:") + c, c});
    return list;
}

TEST(PopupTree, DashesNestUnderTheItemAboveAndIdsFollowTheListOrder) {
    std::vector<int32_t> ids;
    auto tree = BuildPopupTree(items({"A", "H", "-N", "-S", "B"}), ids);
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].caption, "A");
    EXPECT_EQ(tree[1].caption, "H");
    ASSERT_EQ(tree[1].children.size(), 2u);
    EXPECT_EQ(tree[1].children[1].caption, "S");
    EXPECT_EQ(tree[2].caption, "B");
    // A child's id is 100 times its parent's place plus its own place. H is second, so N and S get
    // 201 and 202; H itself gets 0 but still uses up place 2, which makes B 3.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 0, 201, 202, 3}));

    // Separators at each level; a deeper submenu multiplies again.
    tree = BuildPopupTree(items({"A", "-", "S", "-x", "--", "-y", "--z", "C"}), ids);
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_TRUE(tree[1].separator);
    ASSERT_EQ(tree[2].children.size(), 3u);
    EXPECT_TRUE(tree[2].children[1].separator);
    ASSERT_EQ(tree[2].children[2].children.size(), 1u);
    EXPECT_EQ(tree[2].children[2].children[0].caption, "z");
    // Separators take a number like items. S is third, so x and the inner separator are 301 and
    // 302; y would be 303 but has a child and becomes 0, and z is 303 * 100 + 1 = 30301.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 0, 301, 302, 0, 30301, 4}));
}

TEST(PopupTree, ALongSubmenuDoesNotShiftTheIdsAfterIt) {
    std::vector<PopupItem> list = items({"A", "H"});
    // Sixty children fill list places 2 to 61 with ids 201 to 260, and B still gets 3.
    for (int i = 0; i < 60; ++i)
        list.push_back({"n" + std::to_string(i), "-n" + std::to_string(i)});
    list.push_back({"B", "B"});
    std::vector<int32_t> ids;
    BuildPopupTree(list, ids);
    EXPECT_EQ(ids[2], 201);
    EXPECT_EQ(ids[61], 260);
    EXPECT_EQ(ids.back(), 3);
}

TEST(PopupMenu, TheChosenKeyIsReadBackAndADismissedMenuLeavesItEmpty) {
    ScriptedUi ui;
    PopupMenu popup;
    popup.NewPopupMenu();
    popup.AddPopupItem("a", "A");
    popup.AddPopupItem("d", "Debug", true);
    // Answers are queued before the menu is shown, because ShowPopupMenu takes one while it runs.
    ui.popupAnswers.push_back("d");
    popup.ShowPopupMenu(ui);
    EXPECT_EQ(popup.PopupKey(), "d");
    ASSERT_EQ(ui.popups.size(), 1u);
    EXPECT_TRUE(ui.popups[0][1].checked);
    popup.ShowPopupMenu(ui); // nobody answers: dismissed
    EXPECT_EQ(popup.PopupKey(), "");
    // Far more additions than a menu holds: the count stops at 101 and the surplus is dropped.
    for (int i = 0; i < 120; ++i)
        popup.AddPopupItem("k", "x");
    EXPECT_EQ(popup.items().size(), 101u);
}

TEST(ToolbarLayout, StoredTagsPlaceTheToolbarsInRows) {
    ToolbarLayout layout(420);
    // Hidden on row 1: rows 0 and 2 remain and the third moves up.
    layout.Load({"Visible=True,Row=0,Left=0", "Visible=False,Row=1,Left=600",
                 "Visible=True,Row=2,Left=120"});
    EXPECT_FALSE(layout[1].visible);
    // Only rows in use count: one used row lies above this toolbar, so its top is 420, and two
    // rows make a strip of 840.
    EXPECT_EQ(layout[2].top, 420);
    EXPECT_EQ(layout[2].left, 120);
    EXPECT_EQ(layout.stripHeight(), 840);
    EXPECT_TRUE(layout.stripShown);

    // Two on row 0 share it at their own left edges.
    layout.Load(
        {"Visible=True,Row=0,Left=0", "Visible=True,Row=0,Left=5000", "Visible=True,Row=2,Left=0"});
    EXPECT_EQ(layout[1].top, 0);
    EXPECT_EQ(layout[1].left, 5000);
    EXPECT_EQ(layout.stripHeight(), 840);

    // An impossible row resets everything to a row each at the left edge.
    layout.Load({"Visible=False,Row=1,Left=900", "Visible=True,Row=3,Left=10", ""});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(layout[i].visible);
        // Rows run from 0 to 2, so row 3 is impossible. One bad tag discards the good ones too:
        // the first toolbar loses its hidden state and its left edge of 900.
        EXPECT_EQ(layout[i].tag, i);
        EXPECT_EQ(layout[i].left, 0);
    }
    EXPECT_EQ(layout.stripHeight(), 1260);

    // A toolbar with no button to show takes no row, but stays switched on.
    layout[1].empty = true;
    layout.Arrange();
    EXPECT_FALSE(layout.Shown(1));
    EXPECT_EQ(layout[2].top, 420);
    EXPECT_EQ(layout.stripHeight(), 840);
    layout.SetViewChecks();
    // visible and empty are separate states. Saving writes the user's choice, so the toolbar gets
    // row 1 back once it has buttons.
    EXPECT_EQ(layout.SaveTags()[1], "Visible=True,Row=1,Left=0");
}

TEST(ToolbarLayout, TagsRoundTripAndANeverDraggedToolbarKeepsItsRow) {
    ToolbarLayout layout(420);
    layout.Load({"", "", ""});
    EXPECT_EQ(layout.SaveTags(),
              (std::vector<std::string>{"Visible=True,Row=0,Left=0", "Visible=True,Row=1,Left=0",
                                        "Visible=True,Row=2,Left=0"}));
    // Changes the state before the next Load, which must replace it: the tags come back exactly,
    // with the half in 7000.5 and the row of the hidden toolbar.
    layout.Toggle(2);
    const std::vector<std::string> tags = {"Visible=True,Row=0,Left=1500",
                                           "Visible=True,Row=0,Left=7000.5",
                                           "Visible=False,Row=2,Left=0"};
    layout.Load(tags);
    EXPECT_EQ(layout.SaveTags(), tags);
    ToolbarLayout other(420);
    other.Load(layout.SaveTags());
    EXPECT_EQ(other.SaveTags(), tags);
}

TEST(ToolbarLayout, DraggingStaysInsideTheStripAndItsRows) {
    ToolbarLayout layout(420);
    layout.stripWidth = 10000;
    layout.Load({"", "", ""});
    // With a strip of 10000 and a toolbar of 4000, the left edge lies between 0 and 6000.
    layout[0].width = 4000;
    layout.BeginDrag(0, 100, 100);
    layout.DragTo(0, -5000, 100);
    EXPECT_EQ(layout[0].left, 0);
    layout.DragTo(0, 20000, 100);
    EXPECT_EQ(layout[0].left, 6000);
    layout.DragTo(0, 100, -10); // above row 0
    EXPECT_EQ(layout[0].tag, 0);
    // A y of 500 is past the row height of 420 and moves the toolbar on by one row per call. Row 0
    // is then empty, so two rows remain.
    layout.DragTo(0, 100, 500); // below: row 1, shared with toolbar 1
    EXPECT_EQ(layout[0].tag, 1);
    EXPECT_EQ(layout.stripHeight(), 840);
    layout.DragTo(0, 100, 500);
    layout.DragTo(0, 100, 500); // below row 2 stays in row 2
    EXPECT_EQ(layout[0].tag, 2);
    layout.SetViewChecks();
    EXPECT_EQ(layout.SaveTags()[0], "Visible=True,Row=2,Left=6000");
}

TEST(RecentFiles, MissingFilesDropOutAndNewPathsGoFirst) {
    namespace fs = std::filesystem;
    // The process id keeps simultaneous runs apart. b is never created, which makes it the missing
    // file.
    fs::path dir = fs::temp_directory_path() / ("recent-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string a = (dir / "a.quf").string(), b = (dir / "b.quf").string(),
                      c = (dir / "c.quf").string();
    std::ofstream(a) << "x";
    std::ofstream(c) << "x";
    EXPECT_EQ(CompactRecentFiles({a, b, c, "", ""}), (std::vector<std::string>{a, c, "", "", ""}));
    // The list stays five long, so F falls off. A path already listed moves to the front instead
    // of appearing twice.
    EXPECT_EQ(AddRecentEntry({"B", "C", "D", "E", "F"}, "/A.DAT"),
              (std::vector<std::string>{"/A.DAT", "B", "C", "D", "E"}));
    EXPECT_EQ(AddRecentEntry({"B", "/A.DAT", "C", "", ""}, "/A.DAT"),
              (std::vector<std::string>{"/A.DAT", "B", "C", "", ""}));
    // Paths that differ by case are different files here.
    EXPECT_EQ(AddRecentEntry({"/a.dat", "B", "C", "D", "E"}, "/A.DAT"),
              (std::vector<std::string>{"/A.DAT", "/a.dat", "B", "C", "D"}));
    fs::remove_all(dir);
}

TEST(MenuEnabling, TheActiveWindowAndTheSelectionSetTheEntries) {
    struct Case {
        const char* form;
        const char* editState;
        bool cells;
        int selected;
        std::string append;
        // print exportPlot copy selectAll delete interpolate poke scale append
        // saveAs crossPlot
        std::vector<bool> expected;
    };
    // In these rows the four data edits follow editState, and only for a plot. Save As needs one
    // selected channel, Cross Plot and Append need two, and Append also a state other than None.
    // So the second row has Append off in spite of ScaleOffset.
    const std::vector<Case> cases = {
        {"frmChanList", "All", false, 0, "ScaleOffset", {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"frmPlot", "All", false, 1, "ScaleOffset", {1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0}},
        {"frmPlot", "ScaleOffset", false, 2, "ScaleOffset", {1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"frmPlot", "None", false, 2, "None", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"frmTable", "All", false, 0, "ScaleOffset", {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"frmTextWin", "All", true, 0, "ScaleOffset", {1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"frmAbout", "All", true, 3, "ScaleOffset", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        MenuEnabling m = ComputeMenuEnabling({c.form, c.editState, c.cells}, c.selected, c.append);
        std::vector<bool> got = {m.print,      m.exportPlot,  m.copy,     m.selectAll,
                                 m.deleteData, m.interpolate, m.poke,     m.scaleOffset,
                                 m.appendData, m.saveAs,      m.crossPlot};
        EXPECT_EQ(got, c.expected) << c.form << " " << c.editState << " " << c.selected;
    }
}

TEST(CommandKeys, EveryKeyHasOneKindAndMaterialOpensTheMaterialsList) {
    // 8 plots and 24 analyses leave 5 keys of other kinds; a new key changes these counts.
    EXPECT_EQ(CommandKeys().size(), 37u);
    int plots = 0, analyses = 0;
    for (const std::string& key : CommandKeys()) {
        plots += KindOfCommand(key) == CommandKind::Plot;
        analyses += KindOfCommand(key) == CommandKind::Analysis;
    }
    EXPECT_EQ(plots, 8);
    EXPECT_EQ(analyses, 24);
    EXPECT_EQ(AnalysisTypeOfCommand("Material"), "MaterialsList");
    EXPECT_EQ(KindOfCommand("Space1"), CommandKind::Other);
}

} // namespace

namespace {

// User shortcuts by hot-key code, in collection order.
struct FakeShortcuts : shell::HotKeyShortcuts {
    std::vector<std::pair<int32_t, std::string>> list; // code, description
    std::vector<int32_t> ran;
    bool HotKeyUsed(int32_t code) override { return IndexFromHotKey(code) > 0; }
    // Indexes start at 1, and 0 means not found. The scan runs on after a match, so the last
    // shortcut on a code wins; code 0 matches nothing.
    int32_t IndexFromHotKey(int32_t code) override {
        int32_t found = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (code != 0 && list[i].first == code)
                found = int32_t(i + 1);
        return found;
    }
    std::string Description(int32_t index) override { return list[std::size_t(index - 1)].second; }
    void Run(int32_t code) override { ran.push_back(code); }
};

} // namespace

TEST(ShortcutsMenu, EntriesFollowTheHotKeysInUse) {
    struct Case {
        std::vector<std::pair<int32_t, std::string>> shortcuts;
        bool shown;
        std::vector<int> visible; // entries shown when the menu is
        std::map<int, std::string> captions;
    } cases[] = {
        {{}, false, {}, {}},
        {{{0, "no key"}}, false, {}, {}},
        {{{12, "Ctrl three"}}, true, {11}, {{11, "Ctrl three"}}},
        {{{1, "one"}, {3, "three"}}, true, {0, 2}, {{0, "one"}, {2, "three"}}},
        // Both groups: the separator entry 9 shows; the last of two
        // shortcuts on one key names the entry.
        {{{2, "first"}, {19, "nine"}, {2, "second"}},
         true,
         {1, 9, 18},
         {{1, "second"}, {18, "nine"}}},
    };
    for (const Case& c : cases) {
        FakeShortcuts shortcuts;
        shortcuts.list = c.shortcuts;
        ShortcutsMenuState plan = PlanShortcutsMenu(&shortcuts);
        EXPECT_EQ(plan.shown, c.shown) << c.shortcuts.size();
        if (!c.shown)
            continue;
        // Entry i belongs to hot-key code i + 1, so code 12 shows entry 11. Checking all 19 also
        // catches an entry shown by mistake.
        for (int i = 0; i < 19; ++i) {
            bool on = std::find(c.visible.begin(), c.visible.end(), i) != c.visible.end();
            EXPECT_EQ(plan.visible[std::size_t(i)], on) << "entry " << i;
            auto caption = c.captions.find(i);
            EXPECT_EQ(plan.caption[std::size_t(i)],
                      caption == c.captions.end() ? "" : caption->second)
                << "entry " << i;
        }
    }
    EXPECT_FALSE(PlanShortcutsMenu(nullptr).shown); // no shortcuts at all
}

TEST(FeatureVisibility, CaptionWidthsAndTables) {
    EXPECT_EQ(MainCaption("tester"), "Kavro Tazmero - Version 2.5.0 (tester)");
    // 100 and the visible widths, rounded half to even after each addition.
    EXPECT_EQ(FitToolbarWidth({}), 100);
    EXPECT_EQ(FitToolbarWidth({{345.5, true}, {1000, false}, {0.5, true}}), 446);
    EXPECT_EQ(FitToolbarWidth({{344.5, true}, {0.5, true}}), 444);
    // Every button group names buttons the toolbars have, and no button is
    // in two groups.
    std::set<std::string> seen;
    for (const auto& group : FeatureButtonGroups())
        for (const char* key : group.buttons)
            EXPECT_TRUE(seen.insert(key).second) << key;
    EXPECT_EQ(seen.size(), 22u);
}
