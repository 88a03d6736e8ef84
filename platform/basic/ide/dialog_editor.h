// The IDE's dialog editor (Edit UserDialog) without widgets: the dialog
// block around the caret read into items, or a new dialog; items added,
// changed, moved and removed; the block written back in the dialog language
// ("Begin Dialog" ... "End Dialog") in place of the old one, or at the
// caret's line. A block the editor cannot write back unchanged (places given
// as expressions, captions that are not plain strings) is refused with the
// reason, so no text of the script is lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basic/user_dialog.h"

namespace basic::ide {

// The editor's items are the statements of a dialog block: the language's
// controls and OptionGroup.
using EditorItemKind = DialogControlKind;
// Every kind in the order the editor offers them.
const std::vector<EditorItemKind>& editorItemKinds();

struct EditorItem {
    EditorItemKind kind = EditorItemKind::Text;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    std::string caption;                     // a label, a button's text, a picture's file
    std::string field;                       // the name without its dot; "" for none
    std::string list;    // list kinds: the array argument as written ("ListArray()")
    std::string option;  // the number after the caption, list or field, as written ("" none)
    std::string comment; // a comment that ended the line, apostrophe included
    bool hasCaption() const;
    bool hasList() const;
    bool hasPlace() const { return kind != EditorItemKind::OptionGroup; }
    // The statement as the block holds it: CheckBox 10,10,90,14,"Scaled",.Scaled
    std::string statement() const;
};

class DialogEditor {
  public:
    // Opens the dialog block that holds the caret's line (from its "Begin
    // Dialog" line to its "End Dialog" line), or a new dialog to go in front
    // of the caret's line. `code` has CR LF line ends.
    static DialogEditor openAt(std::string_view code, int caret);

    // Not empty: the block cannot be edited here, and why.
    std::string error;
    bool existing = false; // editing a block of the text
    std::string typeName = "UserDialog";
    int x = -1, y = -1; // written only when both are set
    int width = 400, height = 203;
    std::string title, function; // function: the dialog function's name, without the dot
    std::string headerComment;
    std::vector<EditorItem> items;

    // Adds an item of the kind below the others with a name no other item
    // has, and returns its index; the dialog grows to hold it.
    int add(EditorItemKind kind);
    void remove(int index);
    // Moves an item one place up (-1) or down (1) in the block's order; the
    // order is the tab order, and option buttons follow their OptionGroup.
    void move(int index, int delta);
    // The block, each line ending in CR LF, indented as the text around it.
    std::string block() const;
    // The whole text with the block written in; and the caret there after:
    // at the start of the block's first line.
    std::string apply(std::string_view code) const;
    int caretAfter(std::string_view code) const;
    // "" when the block can be written; else what to mend first (a name
    // twice, a name that is no name).
    std::string check() const;
    // The dialog as Dialog() would show it, for a preview.
    UserDialog preview() const;

  private:
    int firstLine_ = 0, lastLine_ = -1; // lines (from 0) replaced; none when last < first
    std::string indent_;
};

} // namespace basic::ide
