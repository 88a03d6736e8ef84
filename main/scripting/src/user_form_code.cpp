/*
 * Turns a Basic dialog block in a script's text into code that builds the dialog as a user form.
 * FindDialogBlock splits the text and finds the block round the caret; its line indexes then steer
 * GenerateUserFormCode, which needs a block with Found set. The dialog's own lines are written
 * again after the new code, so the result can be converted anew.
 */
#include "scripting/user_form_code.h"

namespace scripting {

namespace {

bool contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One dialog statement as a call of the form's adder.
std::string convertLine(const std::string& line) {
    // Leading blanks go first, because CleanDialogLine strips tabs only at the very start of its
    // text.
    const std::size_t lead = line.find_first_not_of(' ');
    std::string s = CleanDialogLine(lead == std::string::npos ? "" : line.substr(lead));
    if (contains(s, "Begin Dialog"))
        s = s.size() > 13 ? s.substr(13) : "";
    // OptionGroup .Name: the name quoted, without its dot.
    if (const std::size_t p = s.find("OptionGroup ."); p != std::string::npos)
        s = s.substr(0, p + 12) + "\"" + s.substr(p + 13) + "\"";
    // A field name ",.Name": quoted, without its dot; what follows it stays.
    if (const std::size_t q = s.find(",."); q != std::string::npos) {
        std::string tail;
        // "TextBox 5,5,80,12,.Name,1" becomes TextBox 5,5,80,12,"Name",1, with ",1" held in tail
        // meanwhile.
        if (const std::size_t comma = s.find(',', q + 1); comma != std::string::npos) {
            tail = s.substr(comma);
            s.resize(comma);
        }
        s = s.substr(0, q + 1) + "\"" + s.substr(q + 2) + "\"" + tail;
    }
    return s;
}

} // namespace

DialogBlock FindDialogBlock(const std::string& windowCode, int caret) {
    DialogBlock block;
    // The added line end gives the last line its terminator as well, so a caret at the very end of
    // the text still falls within a line.
    const std::string text = windowCode + "\r\n";
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            block.Lines.push_back(text.substr(from));
            break;
        }
        block.Lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    int previousBegin = -1;
    long offset = 0;
    for (int i = 0; i < int(block.Lines.size()); ++i) {
        const std::string& line = block.Lines[i];
        // A line's range includes its two line-end characters: in "ab\r\ncd" the first line covers
        // offsets 0 to 3 and the second starts at 4.
        const long start = offset, next = start + long(line.size()) + 2;
        // Begins count until the caret's line is known, that line included, so the last one at or
        // above the caret wins. The end is the first one from the caret's line on.
        if (block.CaretLine == -1 && contains(line, "Begin Dialog")) {
            previousBegin = block.BeginLine;
            block.BeginLine = i;
        }
        if (block.CaretLine == -1 && contains(line, "Dim BeginUserForm"))
            block.FirstLine = i;
        if (start <= caret && caret < next)
            block.CaretLine = i;
        if (block.EndLine == -1 && block.CaretLine != -1 && contains(line, "End Dialog"))
            block.EndLine = i;
        offset = next;
    }
    block.Found = block.EndLine != -1 && block.BeginLine != -1;
    // Generated code of an earlier dialog is not this block's.
    if (block.FirstLine == -1 || block.FirstLine < previousBegin)
        block.FirstLine = block.BeginLine;
    return block;
}

std::string CleanDialogLine(std::string text) {
    const std::size_t tabs = text.find_first_not_of('\t');
    // The order matters: the tabs, then everything from the first apostrophe, then the blanks that
    // cutting the remark left behind.
    text.erase(0, tabs == std::string::npos ? text.size() : tabs);
    if (const std::size_t quote = text.find('\''); quote != std::string::npos)
        text.resize(quote);
    return trimmed(text);
}

std::string GenerateUserFormCode(const DialogBlock& block) {
    std::string out;
    auto line = [&out](int tabs, const std::string& text) {
        out += std::string(std::size_t(tabs), '\t') + text + "\r\n";
    };
    // Lines before FirstLine stay. Those from FirstLine up to BeginLine are earlier generated code
    // and are replaced by the new one.
    for (int i = 0; i < block.FirstLine; ++i)
        out += block.Lines[i] + "\r\n";
    // FindDialogBlock recognizes earlier generated code by "Dim BeginUserForm", so the two texts
    // have to change together.
    line(1, "Dim BeginUserForm as Boolean");
    line(1, "Dim ListArray() as String");
    line(1, "BeginUserForm = True");
    line(1, "If BeginUserForm Then");
    line(2, "Set uf = UserForms.Add");
    line(2, "With uf");
    for (int i = block.BeginLine; i < block.EndLine; ++i) {
        const std::string s = convertLine(block.Lines[i]);
        if (s.empty())
            out += "\r\n";
        else
            line(3, "." + s);
        // The first line has just become the UserDialog call, so the timer is added after the form
        // has been set up.
        if (i == block.BeginLine)
            line(3, ".Timer \"MyTimer\"");
    }
    line(3, ".Show");
    // Leaves the sub once the form is shown, so that the original dialog statements written below
    // do not run as well.
    line(3, "Exit Sub");
    line(2, "End With");
    line(1, "End If");
    out += "\r\n";
    for (int i = block.BeginLine; i < int(block.Lines.size()); ++i)
        out += block.Lines[i] + "\r\n";
    return out;
}

} // namespace scripting
