// The user shortcuts without their tiles, in a real session: keys, hot keys,
// the run of a real script with its argument string, the tile menu and what
// each of its entries does, and the refusals a user sees.
#include <gtest/gtest.h>

#include "scripting_fixture.h"

namespace {

using namespace scripting_test;
using scripting::HotKeyText;
using scripting::ParseScriptArguments;

TEST(ScriptArguments, BlanksSeparateAndQuotesGroup) {
    using List = std::vector<std::string>;
    // Each blank outside quotes ends an argument, so two in a row or one at the start give an
    // empty argument, while one at the end adds nothing. Quotes are removed and may open in the
    // middle of an argument: x"y z" becomes the single argument xy z.
    struct Case {
        const char* text;
        List arguments;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a"}},
        {"", {}},
        {"x\"y z\"", {"xy z"}},
        {" a", {"", "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScriptArguments(c.text), c.arguments) << c.text;
}

// In these rows codes 1 to 9 pair Shift with the function key of that number, and the codes above
// 10 pair Cntl with the code less 10, so 12 is F2. Code 0 means no hot key and has an empty text.
TEST(HotKeys, TextsOfTheCodes) {
    EXPECT_EQ(HotKeyText(0), "");
    EXPECT_EQ(HotKeyText(1), "Shift + F1");
    EXPECT_EQ(HotKeyText(9), "Shift + F9");
    EXPECT_EQ(HotKeyText(12), "Cntl + F2");
    EXPECT_EQ(HotKeyText(19), "Cntl + F9");
}

TEST_F(ScriptingTest, KeysGoOnAfterARemovalAndEachShortcutOwnsItsObject) {
    auto one = icons().Add();
    auto two = icons().Add();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->key, "Icon1");
    EXPECT_EQ(two->Caption, "Icon2");
    // The handle is kept as a plain value because the shortcut can no longer be asked for it after
    // the removal.
    const KeloHandle handle = KeloHandle(two->Handle());
    EXPECT_EQ(objects::modKELOapi::GetPropString(handle, "ObjectType", "", -1, ""), "UserIcon");
    icons().Remove(vb::Variant(std::string("Icon2")));
    // The test's own pointer has to go as well as the collection's entry before the object can be
    // expected to be gone.
    two.reset();
    // The removed shortcut's object went with it.
    EXPECT_EQ(objects::modKELOapi::GetPropString(handle, "ObjectType", "", -1, "gone"), "gone");
    // The number of a removed key is not given out again: Icon2 is gone, yet the next shortcut is
    // Icon3, leaving two in the collection.
    EXPECT_EQ(icons().Add()->key, "Icon3");
    EXPECT_EQ(icons().Count(), 2);
    // Looking up a removed key raises a script error instead of returning an empty pointer.
    EXPECT_THROW(icons().Item(vb::Variant(std::string("Icon2"))), vb::Error);
    icons().Clear();
    EXPECT_EQ(icons().Count(), 0);
    // Clear empties the collection but does not restart the numbering.
    EXPECT_EQ(icons().Add()->key, "Icon4");
}

TEST_F(ScriptingTest, AHotKeyRunsEveryShortcutOnItInOrderWithItsArguments) {
    struct Made {
        const char* name;
        int32_t hotKey;
        // The two blanks after the quoted part of the last row enclose an empty argument, which
        // appears in the log below as the gap in "x y||z".
        const char* arguments;
    } made[] = {{"first", 3, "a b"}, {"other", 4, ""}, {"second", 3, "\"x y\"  z"}};
    for (const Made& m : made) {
        auto icon = icons().Add();
        icon->setFullpath(loggingScript(m.name));
        icon->setDescription(m.name);
        icon->setHotKey(m.hotKey);
        icon->setArguments(m.arguments);
    }
    EXPECT_EQ(icons().IndexFromHotKey(3), 3); // the later of the two
    EXPECT_EQ(icons().IndexFromHotKey(4), 2);
    // Positions count from 1, so 0 is free to mean that no shortcut has the hot key.
    EXPECT_EQ(icons().IndexFromHotKey(5), 0);
    EXPECT_EQ(icons().IndexFromHotKey(0), 0);
    EXPECT_TRUE(icons().HotKeyUsed(4));
    // Codes 4 and 14 are separate hot keys, so using one leaves the other free.
    EXPECT_FALSE(icons().HotKeyUsed(14));

    icons().Run(3);
    EXPECT_EQ(played(), (std::vector<std::string>{"first|a|b", "second|x y||z"}));
    // Neither 0 nor an unassigned code runs anything or shows a message, so the log stays at its
    // two lines.
    icons().Run(0);
    icons().Run(7);
    EXPECT_EQ(played().size(), 2u);
    EXPECT_TRUE(ui.shown.empty()) << lastMessage();
}

TEST_F(ScriptingTest, AShortcutThatCannotPlaySaysWhy) {
    auto notes = icons().Add();
    const fs::path text = home / "notes.txt";
    // The file really exists, so the refusal can only come from its extension. The second shortcut
    // is the reverse: an accepted extension on a file that is not there.
    writeBytes(text, "x");
    notes->setFullpath(text.string());
    notes->setDescription("Notes");
    notes->Run();
    EXPECT_EQ(lastMessage(), "The shortcut \"Notes\" cannot play " + text.string() +
                                 ": a shortcut plays .BAS, .ANA, .PLT and .WRK files only.");
    auto gone = icons().Add();
    gone->setFullpath((home / "gone.bas").string());
    gone->setDescription("Gone");
    gone->Run();
    EXPECT_EQ(lastMessage(), "The shortcut \"Gone\" cannot play " + (home / "gone.bas").string() +
                                 ": the file does not exist.");
    // No log file means that neither refused shortcut got as far as running a script.
    EXPECT_FALSE(fs::exists(log()));
}

// The tile menu's entries by document type, and the effect of each choice.
TEST_F(ScriptingTest, TheTileMenuFollowsTheTypeAndActsOnTheChoice) {
    auto script = icons().Add();
    script->setFullpath(loggingScript("menu"));
    script->setDescription("Menu");
    // The script's own hot key must be missing from the choices its menu offers, which the list of
    // expected keys checks.
    script->setHotKey(2);
    auto plot = icons().Add();
    plot->setFullpath((home / "saved.plt").string());
    auto workspace = icons().Add();
    workspace->setFullpath((home / "saved.WRK").string());

    auto keysOf = [](const std::vector<shell::PopupItem>& items) {
        std::vector<std::string> keys;
        for (const auto& item : items)
            keys.push_back(item.key);
        return keys;
    };
    script->ShowPopup();
    ASSERT_EQ(ui.popups.size(), 1u);
    // Code 2 is left out because the script holds it, and 10 is not among the choices.
    std::vector<std::string> hotKeys = {"HotKey", "0",  "1",  "3",  "4",  "5",  "6",
                                        "7",      "8",  "9",  "11", "12", "13", "14",
                                        "15",     "16", "17", "18", "19"};
    std::vector<std::string> common = {"Delete",    "EditShortcut", "Edit", "space",
                                       "BackColor", "ForeColor",    "space"};
    std::vector<std::string> expected = common;
    expected.insert(expected.end(), hotKeys.begin(), hotKeys.end());
    EXPECT_EQ(keysOf(ui.popups[0]), expected) << "a script: no channel modes, hot key 2 taken";
    // The seven common entries take positions 0 to 6 and "HotKey" takes 7, so the codes start at 8
    // with "0". With 2 left out, position 10 holds code 3.
    EXPECT_EQ(ui.popups[0][10].caption, "-Shift + F3");
    EXPECT_EQ(ui.popups[0][8].caption, "-None");

    plot->ShowPopup();
    // This refers into ui.popups, so it is read only before the next ShowPopup adds another menu
    // there.
    const auto& plotMenu = ui.popups[1];
    ASSERT_GE(plotMenu.size(), 4u);
    EXPECT_EQ(plotMenu[0].key, "AsStored");
    EXPECT_TRUE(plotMenu[0].checked);
    EXPECT_EQ(plotMenu[1].key, "ByName");
    EXPECT_EQ(plotMenu[2].key, "Selected");
    EXPECT_FALSE(plotMenu[2].checked);
    EXPECT_EQ(plotMenu[3].caption, "-");

    workspace->ShowPopup();
    EXPECT_EQ(ui.popups[2][0].key, "Save");
    EXPECT_EQ(ui.popups[2][0].caption, "Save Workspace");

    // The choices.
    ui.popupAnswers = {"Selected", "12", "BackColor", "ForeColor", "Delete", "Save", ""};
    // One answer serves each colour choice in turn: BackColor gets a colour, and the empty answer
    // cancels ForeColor.
    ui.colorAnswers = {0x0000FF, std::nullopt};
    // The seven ShowPopup calls from here on use up popupAnswers in order, so adding, dropping or
    // moving one shifts the answers of those after it.
    plot->ShowPopup();
    EXPECT_EQ(plot->ChannelMode(), "Selected");
    script->ShowPopup();
    EXPECT_EQ(script->HotKey(), 12);
    // The label joins the document type and the hot key's text. With hot key 0, as at the end of
    // the test, the separator goes too and only "BAS" is left.
    EXPECT_EQ(script->HotLabelText(), "BAS | Cntl + F2");
    const int32_t fore = script->ForeColor();
    script->ShowPopup();
    EXPECT_EQ(script->BackColor(), 0x0000FF);
    script->ShowPopup(); // the colour dialog cancelled
    EXPECT_EQ(script->ForeColor(), fore);
    // The dialog opened on the current text colour, and cancelling it left that colour in place.
    EXPECT_EQ(ui.colorStarts.back(), fore);
    script->ShowPopup();
    // Choosing Delete queues the shortcut's key in pendingCloses, and the script was added first,
    // so its key is Icon1.
    EXPECT_EQ(session->state.pendingCloses.take(), "Icon1");
    workspace->ShowPopup();
    // Nothing earlier in the test writes this file, so its presence shows that the Save choice
    // did.
    EXPECT_TRUE(fs::exists(home / "saved.WRK"));
    const auto before = script->HotKey();
    script->ShowPopup(); // dismissed
    EXPECT_EQ(script->HotKey(), before);
    script->setHotKey(0);
    EXPECT_EQ(script->HotLabelText(), "BAS");
}

} // namespace
