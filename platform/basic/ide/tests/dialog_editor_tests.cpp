// The dialog editor's model: the block around the caret read and written
// back, a new block at the caret, items added, moved and removed, blocks it
// must refuse, and the written block run by the real engine.
#include <gtest/gtest.h>

#include "basic/engine.h"
#include "dialog_editor.h"

namespace {

using basic::ide::DialogEditor;
using basic::ide::EditorItemKind;

// Every kind of statement, as the editor writes it.
const std::string everyKindBlock =
    "\tBegin Dialog UserDialog 10,20,300,140,\"Channel \"\"A\"\"\",.DialogFunc ' %GRID:10,7\r\n"
    "\t\tText 10,10,80,14,\"Name:\",.NameLabel\r\n"
    "\t\tTextBox 90,10,120,14,.Name,1\r\n"
    "\t\tCheckBox 10,30,120,14,\"Scaled\",.Scaled\r\n"
    "\t\tComboBox 10,50,100,60,units(),.Unit\r\n"
    "\t\tDropListBox 120,50,100,60,units(),.Rate\r\n"
    "\t\tListBox 230,50,60,60,ListArray(),.Pick,2\r\n"
    "\t\tGroupBox 150,25,140,20,\"Filter\"\r\n"
    "\t\tOptionGroup .Filter\r\n"
    "\t\tOptionButton 160,30,60,14,\"None\" ' the default\r\n"
    "\t\tOptionButton 220,30,60,14,\"Low pass\",.Low\r\n"
    "\t\tPicture 10,112,20,20,\"logo.png\",0,.Logo\r\n"
    "\t\tOKButton 40,115,60,20\r\n"
    "\t\tCancelButton 110,115,60,20,.Quit\r\n"
    "\t\tPushButton 180,115,60,20,\"Apply\",.Apply\r\n"
    "\tEnd Dialog\r\n";

// The round trip is strict: one constant serves as input and expected output, so whatever the
// model fails to keep shows up as a difference. That covers the doubled quotes in the title, the
// trailing comments on the header and on an option button, and the text on both sides of the
// block.
TEST(DialogEditor, ABlockIsReadAndWrittenBackAsItStandsWhereverTheCaretIsInIt) {
    const std::string before = "Sub Main()\r\n";
    const std::string after = "\tDim dlg As UserDialog\r\nEnd Sub";
    const std::string code = before + everyKindBlock + after;
    // On the Begin Dialog line, on a control, on the End Dialog line.
    for (const char* at : {"Begin Dialog", "OptionGroup", "End Dialog"}) {
        // The offset of 2 puts the caret inside the word rather than at its edge. The search takes
        // the first match, so each round tests one known line of the block.
        DialogEditor e = DialogEditor::openAt(code, int(code.find(at)) + 2);
        ASSERT_EQ(e.error, "") << at;
        EXPECT_TRUE(e.existing);
        EXPECT_EQ(e.title, "Channel \"A\"");
        EXPECT_EQ(e.function, "DialogFunc");
        EXPECT_EQ(e.x, 10);
        EXPECT_EQ(e.width, 300);
        // One item for each statement between the Begin Dialog and End Dialog lines. The option
        // group counts as an item of its own, which puts its first button at index 8 and the
        // picture at index 10.
        ASSERT_EQ(e.items.size(), 14u);
        EXPECT_EQ(e.items[1].option, "1");
        // A list is kept as the text of its expression, parentheses included, because the editor
        // has no values to put in its place.
        EXPECT_EQ(e.items[3].list, "units()");
        EXPECT_EQ(e.items[8].caption, "None");
        // The same member holds an argument that stands in different places: after the name in a
        // TextBox (1 above), but between caption and name in a Picture (0 here).
        EXPECT_EQ(e.items[10].option, "0");
        EXPECT_EQ(e.items[10].field, "Logo");
        EXPECT_EQ(e.apply(code), code) << at;
        EXPECT_EQ(e.caretAfter(code), int(before.size()));
    }
    // A block written in another case and spacing comes back in the
    // editor's form, with the same meaning.
    const std::string loose = "begin dialog UserDialog 200, 80\r\n"
                              "  checkbox 10, 10, 90, 14, \"On\", .On\r\n"
                              "\r\n"
                              "    OKBUTTON 10, 50, 60, 20\r\n"
                              "end dialog";
    // Offset 40 falls in the word "checkbox": the header takes 31 characters and its line end 2,
    // so the second line starts at 33.
    DialogEditor e = DialogEditor::openAt(loose, 40);
    ASSERT_EQ(e.error, "");
    // The blank line goes, and the last line gains a line end that the source did not have.
    EXPECT_EQ(e.apply(loose), "Begin Dialog UserDialog 200,80\r\n"
                              "\tCheckBox 10,10,90,14,\"On\",.On\r\n"
                              "\tOKButton 10,50,60,20\r\n"
                              "End Dialog\r\n");
}

TEST(DialogEditor, OutsideABlockANewDialogGoesInFrontOfTheCaretsLine) {
    const std::string code = "Sub Main()\r\n"
                             "\tBegin Dialog UserDialog 100,40\r\n"
                             "\tEnd Dialog\r\n"
                             "\tx = 1\r\n"
                             "End Sub";
    DialogEditor e = DialogEditor::openAt(code, int(code.find("x = 1")));
    ASSERT_EQ(e.error, "");
    EXPECT_FALSE(e.existing);
    EXPECT_TRUE(e.items.empty());
    EXPECT_EQ(e.add(EditorItemKind::OKButton), 0);
    e.add(EditorItemKind::CheckBox);
    e.add(EditorItemKind::CheckBox);
    e.add(EditorItemKind::OptionGroup);
    e.add(EditorItemKind::OptionButton);
    // Names no other item has, in any case; each item below the last.
    e.items[1].field = "checkbox2";
    // Fields now read "checkbox2" and "CheckBox2", so number 1 is free again and the new item
    // takes it.
    e.add(EditorItemKind::CheckBox);
    EXPECT_EQ(e.items.back().field, "CheckBox1");
    // Takes out the check box just added, at index 5, so that "CheckBox1" can go back to the first
    // one without a clash.
    e.remove(5);
    e.items[1].field = "CheckBox1";
    EXPECT_EQ(e.items[2].field, "CheckBox2");
    EXPECT_EQ(e.items[3].statement(), "OptionGroup .Group1");
    // The option group between these two has no place of its own, so the button is set below the
    // check box before it: 56 + 14 + 7 = 77.
    EXPECT_EQ(e.items[4].y, e.items[2].y + e.items[2].height + 7);
    // The dialog grew to hold them.
    EXPECT_GE(e.height, e.items[4].y + e.items[4].height);
    e.move(0, 1); // OK after the first check box
    e.move(4, 1); // the last stays last
    e.title = "New";
    // Moving changes the order of the statements, not the places: OK keeps y 7 though it is now
    // written second, and the first check box keeps 7 + 21 + 7 = 35.
    const std::string written = e.apply(code);
    EXPECT_EQ(written, "Sub Main()\r\n"
                       "\tBegin Dialog UserDialog 100,40\r\n"
                       "\tEnd Dialog\r\n"
                       "\tBegin Dialog UserDialog 400,203,\"New\"\r\n"
                       "\t\tCheckBox 20,35,90,14,\"CheckBox\",.CheckBox1\r\n"
                       "\t\tOKButton 20,7,90,21\r\n"
                       "\t\tCheckBox 20,56,90,14,\"CheckBox\",.CheckBox2\r\n"
                       "\t\tOptionGroup .Group1\r\n"
                       "\t\tOptionButton 20,77,90,14,\"OptionButton\",.OptionButton1\r\n"
                       "\tEnd Dialog\r\n"
                       "\tx = 1\r\n"
                       "End Sub");
    // An offset into the old text also fits the new one here, since nothing in front of the
    // inserted block changes. It is the start of the caret's line, one tab before the caret given
    // above.
    EXPECT_EQ(e.caretAfter(code), int(code.find("\tx = 1")));

    // In an empty window too.
    DialogEditor empty = DialogEditor::openAt("", 0);
    empty.add(EditorItemKind::OKButton);
    // With no line to take an indent from, the block starts at the margin and its controls stand
    // one tab in.
    EXPECT_EQ(empty.apply(""),
              "Begin Dialog UserDialog 400,203\r\n\tOKButton 20,7,90,21\r\nEnd Dialog\r\n");
}

TEST(DialogEditor, BlocksItCouldNotWriteBackAreRefusedWithTheReason) {
    // Each line is the only one in an otherwise valid block, so the reason can come from nothing
    // else.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"\tText x + 10,10,80,14,\"Name\"", "place or size as an expression"},
        {"\tText 10,10,80,14,label$", "caption as an expression"},
        {"\tCheckBox 10,10,80,14,\"a\",.A,1,2", "more arguments"},
        {"\tFrame 10,10,80,14", "is no dialog control"},
        {"\tText 10,10,80,14,\"open", "cannot be read"},
        {"\t' a note", "comment line"},
        {"\tOptionGroup", "needs just its name"},
    };
    for (const auto& c : cases) {
        const std::string code =
            std::string("Begin Dialog UserDialog 100,40\r\n") + c.line + "\r\nEnd Dialog\r\n";
        // The caret is on the header, yet the fault is on the next line: opening reads the whole
        // block, not just the caret's line.
        DialogEditor e = DialogEditor::openAt(code, 3);
        EXPECT_NE(e.error.find(c.reason), std::string::npos) << c.line << ": " << e.error;
    }
    // A width given as a name, a missing height and a title given as an expression are all
    // reported against the header.
    for (const char* header : {"Begin Dialog UserDialog w,40", "Begin Dialog UserDialog 100",
                               "Begin Dialog UserDialog 100,40,title$"}) {
        DialogEditor e = DialogEditor::openAt(std::string(header) + "\r\nEnd Dialog", 0);
        EXPECT_NE(e.error.find("first line"), std::string::npos) << header;
    }
    // What OK checks before it writes.
    DialogEditor e = DialogEditor::openAt("", 0);
    e.add(EditorItemKind::TextBox);
    e.add(EditorItemKind::TextBox);
    EXPECT_EQ(e.check(), "");
    e.items[1].field = "textbox1";
    // Names clash without regard to case, and the message quotes the later control's spelling.
    EXPECT_EQ(e.check(), "Two controls are named \"textbox1\": give each its own name.");
    e.items[1].field = "1st";
    EXPECT_NE(e.check().find("cannot name a control"), std::string::npos);
    e.items[1].field = "";
    EXPECT_EQ(e.check(), ""); // the language names it itself
    e.add(EditorItemKind::OptionGroup);
    e.items[2].field = "";
    // The number is the item's position among all controls, counted from 1: index 2 gives 3,
    // though it is the only group.
    EXPECT_EQ(e.check(), "Option group 3 needs a name.");
}

TEST(DialogEditor, TheWrittenBlockRunsAndItsDialogHoldsTheEditedControls) {
    const std::string code = "Sub Main()\r\n"
                             "\tDim units(1) As String\r\n"
                             "\tDim dlg As UserDialog\r\n"
                             "\tDebug.Print Dialog(dlg); dlg.Speed; dlg.Units\r\n"
                             "End Sub\r\n";
    // The block must land between the two Dim lines: its list uses units, declared above, and the
    // line below needs the UserDialog type that it defines.
    DialogEditor e = DialogEditor::openAt(code, int(code.find("\tDim dlg")));
    e.title = "Run";
    e.add(EditorItemKind::Text);
    e.add(EditorItemKind::TextBox);
    e.items.back().field = "Speed";
    e.add(EditorItemKind::DropListBox);
    e.items.back().field = "Units";
    e.items.back().list = "units()";
    e.add(EditorItemKind::OKButton);
    e.add(EditorItemKind::CancelButton);
    ASSERT_EQ(e.check(), "");
    basic::Engine engine;
    std::string output;
    engine.setOutput([&output](const std::string& text) { output += text; });
    // With nobody to show it to, the dialog answers OK at once.
    ASSERT_TRUE(engine.runSource(e.apply(code))) << e.apply(code);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // dialog's answer, -1 for OK, and leaves the field values after it open.
    EXPECT_EQ(output.rfind("-1", 0), 0u) << output;

    // The preview is built from the editor's items, apart from the script run above.
    const basic::UserDialog shown = e.preview();
    EXPECT_EQ(shown.title, "Run");
    ASSERT_EQ(shown.controls.size(), 5u);
    EXPECT_EQ(shown.controls[1].field, "Speed");
    // The caption is supplied by the preview, as an OKButton statement carries none.
    EXPECT_EQ(shown.controls[3].caption, "OK");
}

} // namespace
