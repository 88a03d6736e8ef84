// The UserForm code generator: in front of a dialog block of the dialog
// language ("Begin Dialog" ... "End Dialog") it writes code that builds the
// same dialog as a UserForm, whose adders take the dialog statements'
// arguments. Run again, it replaces the code it wrote before. Searches are
// case-sensitive and find the first occurrence.
#pragma once

#include <string>
#include <vector>

namespace scripting {

struct DialogBlock {
    int BeginLine = -1; // the "Begin Dialog" line
    int FirstLine = -1; // the first line to replace
    int EndLine = -1;   // the "End Dialog" line
    int CaretLine = -1; // the line holding the caret
    bool Found = false;
    std::vector<std::string> Lines; // the window text, split at CR LF
};

// The block around the caret (an offset into the text, CR LF counting two):
// the last "Begin Dialog" at or before the caret's line up to the first
// "End Dialog" at or after it.
DialogBlock FindDialogBlock(const std::string& windowCode, int caret);
// Without leading tabs, a comment or surrounding blanks.
std::string CleanDialogLine(std::string text);
// The window text with the generated code in front of the block (call only
// when the block was found).
std::string GenerateUserFormCode(const DialogBlock& block);

} // namespace scripting
