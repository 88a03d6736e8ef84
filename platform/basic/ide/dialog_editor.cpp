/*
 * Turns the text of one dialog block into editable values and back, with no widgets. openAt splits
 * the script into lines, finds the block around the caret and reads its header and control lines;
 * what cannot be read ends in an error text. The block's line range and indent are kept in the
 * object, so apply and caretAfter need the same script text openAt was given. In between, add,
 * remove and move change the items, check tells whether the names can be written, and block and
 * preview build their results from the current values.
 */
#include "dialog_editor.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace basic::ide {

namespace {

// A new item's size in dialog units.
std::pair<int, int> newItemSize(EditorItemKind kind) {
    switch (kind) {
    case EditorItemKind::CheckBox:
    case EditorItemKind::OptionButton:
    case EditorItemKind::Text:
        return {90, 14};
    case EditorItemKind::ComboBox:
    case EditorItemKind::DropListBox:
    case EditorItemKind::ListBox:
        return {90, 70};
    case EditorItemKind::GroupBox:
        return {180, 70};
    case EditorItemKind::OptionGroup:
        return {0, 0};
    case EditorItemKind::Picture:
        return {90, 42};
    default: // buttons and text boxes
        return {90, 21};
    }
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return std::string(text.substr(b, e - b));
}

// The match ignores case and outer blanks and must stop at a word's end: "End Dialog 'x" matches
// "end dialog", "End Dialogs" does not. The words must be given in lower case, as only the line is
// lowered.
bool startsWithWords(std::string_view line, std::string_view words) {
    const std::string t = lower(trim(line));
    return t.compare(0, words.size(), words) == 0 &&
           (t.size() == words.size() || !std::isalnum(static_cast<unsigned char>(t[words.size()])));
}

// The text split at CR LF (a lone LF ends a line too); a text that ends with
// a line break has an empty last piece.
std::vector<std::string> splitLines(std::string_view code) {
    // Starting with one empty piece gives even an empty text a line, so openAt can index the
    // caret's line without a test.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\r' && i + 1 < code.size() && code[i + 1] == '\n')
            continue;
        if (code[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += code[i];
    }
    return lines;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// One argument of a dialog statement.
struct Argument {
    enum Kind { Number, String, Field, Other } kind = Other;
    std::string text; // as written; a string's value, a field's name without the dot
    int number = 0;
};

// A line cut into its statement and its comment (from an apostrophe
// outside a string).
std::pair<std::string, std::string> cutComment(const std::string& line) {
    // A doubled quote inside a string flips the flag twice, so it needs no case of its own. In
    // CheckBox 1,1,9,9,"Don't" 'old the first apostrophe is text and the comment is 'old.
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            inString = !inString;
        else if (line[i] == '\'' && !inString)
            return {trim(line.substr(0, i)), line.substr(i)};
    }
    return {trim(line), std::string()};
}

// Cuts at commas outside strings and parentheses, then sorts each piece into a kind. False means
// an open string, parentheses that do not add up or an empty piece; out may already hold some
// arguments then. Empty text gives no arguments and true.
bool parseArguments(std::string_view text, std::vector<Argument>& out) {
    std::string piece;
    std::vector<std::string> pieces;
    bool inString = false;
    int depth = 0;
    for (char c : text) {
        if (c == '"')
            inString = !inString;
        if (!inString && c == '(')
            ++depth;
        if (!inString && c == ')')
            --depth;
        if (!inString && depth == 0 && c == ',') {
            pieces.push_back(trim(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (inString || depth != 0)
        return false;
    // The last piece has no comma after it. With earlier pieces it is added even when empty, so
    // "1,2," fails in the loop below, while blank text alone adds nothing.
    if (!trim(piece).empty() || !pieces.empty())
        pieces.push_back(trim(piece));
    for (const std::string& p : pieces) {
        Argument a;
        a.text = p;
        // The sign is left out of the digit test: for "-15" the test starts at the 1, while a lone
        // "-" is no longer than its sign and stays Other.
        const bool negative = !p.empty() && p[0] == '-';
        // At most nine characters get through, so stoi cannot overflow a 32-bit int; a longer
        // number stays Other, which parseItem refuses as a place or size.
        if (p.size() > std::size_t(negative) && p.size() < 10 &&
            std::all_of(p.begin() + negative, p.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            a.kind = Argument::Number;
            a.number = std::stoi(p);
        } else if (p.size() >= 2 && p.front() == '"' && p.back() == '"') {
            a.kind = Argument::String;
            a.text.clear();
            for (std::size_t i = 1; i + 1 < p.size(); ++i) {
                a.text += p[i];
                if (p[i] == '"')
                    ++i; // "" stands for one quote
            }
        } else if (p.size() >= 2 && p[0] == '.' &&
                   (std::isalpha(static_cast<unsigned char>(p[1])) || p[1] == '_')) {
            a.kind = Argument::Field;
            a.text = p.substr(1);
        } else if (p.empty()) {
            return false;
        }
        out.push_back(std::move(a));
    }
    return true;
}

bool validName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// Reads one control line into `item`; the reason when it cannot.
std::string parseItem(const std::string& statement, EditorItem& item) {
    std::size_t space = 0;
    while (space < statement.size() && !std::isspace(static_cast<unsigned char>(statement[space])))
        ++space;
    const auto kind = dialogControlKindOf(statement.substr(0, space));
    if (!kind)
        return "\"" + statement + "\" is no dialog control";
    item.kind = *kind;
    std::vector<Argument> args;
    if (!parseArguments(statement.substr(space), args))
        return "\"" + statement + "\" cannot be read";
    // Fields are set apart from the other arguments, so a field may stand before or after the
    // option: statement() writes a picture's field last, but a text box's option after its field.
    // The values left are then read by position.
    std::vector<Argument> values;
    for (Argument& a : args) {
        if (a.kind == Argument::Field) {
            if (!item.field.empty())
                return "\"" + statement + "\" names two fields";
            item.field = a.text;
        } else {
            values.push_back(a);
        }
    }
    if (item.kind == EditorItemKind::OptionGroup)
        return values.empty() && !item.field.empty() ? ""
                                                     : "\"" + statement + "\" needs just its name";
    if (values.size() < 4 || std::any_of(values.begin(), values.begin() + 4, [](const Argument& a) {
            return a.kind != Argument::Number;
        }))
        return "\"" + statement + "\" gives its place or size as an expression";
    item.x = values[0].number;
    item.y = values[1].number;
    item.width = values[2].number;
    item.height = values[3].number;
    // From here the order depends on the kind. CheckBox 10,10,90,14,"Scaled",.Scaled,1 gives the
    // place and size from values 0 to 3, the caption from 4 and the option from 5.
    std::size_t next = 4;
    if (item.hasCaption()) {
        if (next < values.size()) {
            if (values[next].kind != Argument::String)
                return "\"" + statement + "\" gives its caption as an expression";
            item.caption = values[next++].text;
        }
    } else if (item.hasList() && next < values.size()) {
        item.list = values[next++].text;
    }
    if (next < values.size())
        item.option = values[next++].text;
    // Anything left over has no member to hold it and would be missing from statement(), so the
    // line is refused.
    if (next < values.size())
        return "\"" + statement + "\" has more arguments than its kind takes";
    return "";
}

} // namespace

const std::vector<EditorItemKind>& editorItemKinds() {
    static const std::vector<EditorItemKind> kinds = [] {
        std::vector<EditorItemKind> all;
        // The loop needs the enumerators to run from 0 without gaps, and a kind placed after
        // Picture would not be offered.
        for (int k = 0; k <= int(EditorItemKind::Picture); ++k) // Picture is the last
            all.push_back(EditorItemKind(k));
        return all;
    }();
    return kinds;
}

bool EditorItem::hasCaption() const {
    switch (kind) {
    case EditorItemKind::PushButton:
    case EditorItemKind::CheckBox:
    case EditorItemKind::GroupBox:
    case EditorItemKind::OptionButton:
    case EditorItemKind::Text:
    case EditorItemKind::Picture:
        return true;
    default:
        return false;
    }
}

bool EditorItem::hasList() const {
    return kind == EditorItemKind::ComboBox || kind == EditorItemKind::DropListBox ||
           kind == EditorItemKind::ListBox;
}

// Writes the arguments in the order parseItem reads them. The caption is written even when empty,
// which keeps an option from standing in the caption's place.
std::string EditorItem::statement() const {
    std::string s = dialogControlKindName(kind);
    if (!hasPlace())
        return s + " ." + field;
    s += " " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
         std::to_string(height);
    if (hasCaption())
        s += "," + quoted(caption);
    if (hasList())
        s += "," + (list.empty() ? std::string("ListArray()") : list);
    // A picture's type comes before its field; other options after it.
    if (kind == EditorItemKind::Picture && !option.empty())
        s += "," + option;
    if (!field.empty())
        s += ",." + field;
    if (kind != EditorItemKind::Picture && !option.empty())
        s += "," + option;
    return s;
}

// There are three outcomes: a block read into items, with existing set; a block with error set,
// where items may hold the lines read before the failing one; or, with no block at the caret, a
// new dialog with the default values.
DialogEditor DialogEditor::openAt(std::string_view code, int caret) {
    DialogEditor e;
    const std::vector<std::string> lines = splitLines(code);
    int caretLine = 0;
    for (int offset = 0, i = 0; i < int(lines.size()); ++i) {
        // The line's break is two characters (CR LF) as the IDE counts.
        offset += int(lines[std::size_t(i)].size()) + 2;
        caretLine = i;
        if (caret < offset)
            break;
    }
    // The block holding the caret's line: the last Begin Dialog at or before
    // it with no End Dialog between, and the first End Dialog from there.
    int begin = -1, end = -1;
    for (int i = caretLine; i >= 0; --i) {
        const std::string& line = lines[std::size_t(i)];
        if (startsWithWords(line, "begin dialog")) {
            begin = i;
            break;
        }
        // An End Dialog on the caret's own line does not stop the search, as the caret may stand
        // on the block's last line.
        if (i < caretLine && startsWithWords(line, "end dialog"))
            break;
    }
    if (begin >= 0)
        for (int i = begin + 1; i < int(lines.size()); ++i)
            if (startsWithWords(lines[std::size_t(i)], "end dialog")) {
                end = i;
                break;
            }
    auto indentOf = [](const std::string& line) {
        std::size_t n = 0;
        while (n < line.size() && (line[n] == ' ' || line[n] == '\t'))
            ++n;
        return line.substr(0, n);
    };
    if (begin < 0 || end < caretLine) {
        e.firstLine_ = caretLine;
        e.lastLine_ = caretLine - 1;
        e.indent_ = indentOf(lines[std::size_t(caretLine)]);
        return e;
    }
    e.existing = true;
    e.firstLine_ = begin;
    e.lastLine_ = end;
    e.indent_ = indentOf(lines[std::size_t(begin)]);
    auto [header, headerComment] = cutComment(lines[std::size_t(begin)]);
    e.headerComment = headerComment;
    // "Begin Dialog" and the dialog's type name, then its arguments.
    std::size_t at = header.find_first_of(" \t", header.find_first_of(" \t") + 1);
    // In "Begin Dialog UserDialog 400,203" the second blank is at 12, the type name runs from 13
    // to 22 and the arguments start at 23. With nothing after Dialog, at is npos, the name stays
    // empty and validName refuses it.
    at = header.find_first_not_of(" \t", at);
    std::size_t typeEnd = at == std::string::npos ? header.size() : header.find_first_of(" \t", at);
    if (typeEnd == std::string::npos)
        typeEnd = header.size();
    e.typeName = at == std::string::npos ? std::string() : header.substr(at, typeEnd - at);
    std::vector<Argument> args;
    std::vector<Argument> values;
    bool readable = validName(e.typeName) && parseArguments(header.substr(typeEnd), args);
    for (const Argument& a : args) {
        if (a.kind == Argument::Field)
            e.function = a.text;
        else
            values.push_back(a);
    }
    // The place is optional, so the number of values and the third one decide: 10,20,400,203,"T"
    // has a number there and its size starts at 2, while 400,203,"T" has too few values and its
    // size starts at 0.
    const bool placed = values.size() >= 4 && values[2].kind == Argument::Number;
    const std::size_t sizeAt = placed ? 2 : 0;
    readable = readable && values.size() >= sizeAt + 2 && values.size() <= sizeAt + 3 &&
               std::all_of(values.begin(), values.begin() + long(sizeAt + 2),
                           [](const Argument& a) { return a.kind == Argument::Number; }) &&
               (values.size() == sizeAt + 2 || values[sizeAt + 2].kind == Argument::String);
    if (!readable) {
        e.error = "The dialog's first line \"" + trim(header) +
                  "\" cannot be read by the dialog editor: edit it as text.";
        return e;
    }
    if (placed) {
        e.x = values[0].number;
        e.y = values[1].number;
    }
    e.width = values[sizeAt].number;
    e.height = values[sizeAt + 1].number;
    e.title = values.size() > sizeAt + 2 ? values[sizeAt + 2].text : std::string();
    for (int i = begin + 1; i < end; ++i) {
        auto [statement, comment] = cutComment(lines[std::size_t(i)]);
        if (statement.empty()) {
            // Items keep only a comment that ends a control line, so a comment on a line of its
            // own has nowhere to go. Blank lines are skipped, and block() writes none.
            if (!comment.empty()) {
                e.error = "The dialog holds a comment line the dialog editor would lose: edit "
                          "it as text.";
                return e;
            }
            continue;
        }
        EditorItem item;
        item.comment = comment;
        const std::string problem = parseItem(statement, item);
        if (!problem.empty()) {
            e.error = "The dialog cannot be edited here: " + problem + ". Edit it as text.";
            return e;
        }
        e.items.push_back(std::move(item));
    }
    return e;
}

int DialogEditor::add(EditorItemKind kind) {
    EditorItem item;
    item.kind = kind;
    std::tie(item.width, item.height) = newItemSize(kind);
    const std::string kindName = dialogControlKindName(kind);
    if (item.hasCaption() && kind != EditorItemKind::Picture)
        item.caption = kindName;
    if (kind == EditorItemKind::Picture)
        item.option = "0";
    if (kind != EditorItemKind::OKButton && kind != EditorItemKind::CancelButton) {
        // The first free name of the kind ("CheckBox1"), names compared in any case.
        const std::string stem = kind == EditorItemKind::OptionGroup ? "Group" : kindName;
        // The search ends because the items hold only so many names. With CheckBox1 and checkbox2
        // present the new one is CheckBox3.
        for (int n = 1;; ++n) {
            const std::string name = stem + std::to_string(n);
            if (std::none_of(items.begin(), items.end(), [&name](const EditorItem& other) {
                    return lower(other.field) == lower(name);
                })) {
                item.field = name;
                break;
            }
        }
    }
    if (item.hasPlace()) {
        // Below everything so far, 7 units apart; the dialog grows to hold it.
        int bottom = 0;
        for (const EditorItem& other : items)
            if (other.hasPlace())
                bottom = std::max(bottom, other.y + other.height);
        // If the lowest item ends at 201, a check box goes to 20,208 and the dialog becomes at
        // least 229 high (208 + 14 + 7) and 130 wide. A dialog that is already larger keeps its
        // size.
        item.x = 20;
        item.y = bottom + 7;
        width = std::max(width, item.x + item.width + 20);
        height = std::max(height, item.y + item.height + 7);
    }
    items.push_back(std::move(item));
    return int(items.size()) - 1;
}

void DialogEditor::remove(int index) {
    if (index >= 0 && index < int(items.size()))
        items.erase(items.begin() + index);
}

// A move past either end does nothing. The order matters beyond the text: preview() gives an
// option button to the last group above it.
void DialogEditor::move(int index, int delta) {
    const int to = index + delta;
    if (index < 0 || index >= int(items.size()) || to < 0 || to >= int(items.size()))
        return;
    std::swap(items[std::size_t(index)], items[std::size_t(to)]);
}

std::string DialogEditor::block() const {
    std::string header = indent_ + "Begin Dialog " + typeName + " ";
    if (x >= 0 && y >= 0)
        header += std::to_string(x) + "," + std::to_string(y) + ",";
    header += std::to_string(width) + "," + std::to_string(height);
    if (!title.empty())
        header += "," + quoted(title);
    if (!function.empty())
        header += ",." + function;
    if (!headerComment.empty())
        header += " " + headerComment;
    std::string out = header + "\r\n";
    for (const EditorItem& item : items)
        out += indent_ + "\t" + item.statement() + (item.comment.empty() ? "" : " ") +
               item.comment + "\r\n";
    return out + indent_ + "End Dialog\r\n";
}

// The code must be the text openAt was given, as only line numbers were kept. Lines are joined
// again with CR LF and the last gets none; a text ending in a break has an empty last piece, so
// that break comes back.
std::string DialogEditor::apply(std::string_view code) const {
    std::vector<std::string> lines = splitLines(code);
    std::string out;
    for (int i = 0; i < firstLine_ && i < int(lines.size()); ++i)
        out += lines[std::size_t(i)] + "\r\n";
    out += block();
    // Goes on behind the replaced lines. For a new dialog lastLine_ + 1 equals firstLine_, so the
    // caret's line itself follows the block.
    for (int i = std::max(firstLine_, lastLine_ + 1); i < int(lines.size()); ++i)
        out += lines[std::size_t(i)] + (i + 1 < int(lines.size()) ? "\r\n" : "");
    return out;
}

// The lines in front of the block have the same text before and after apply, so the old text
// serves to count them, with two characters for each break as in openAt.
int DialogEditor::caretAfter(std::string_view code) const {
    std::vector<std::string> lines = splitLines(code);
    int offset = 0;
    for (int i = 0; i < firstLine_ && i < int(lines.size()); ++i)
        offset += int(lines[std::size_t(i)].size()) + 2;
    return offset;
}

UserDialog DialogEditor::preview() const {
    UserDialog d;
    d.title = title;
    d.width = width;
    d.height = height;
    for (const EditorItem& item : items) {
        if (item.kind == EditorItemKind::OptionGroup) {
            d.groups.push_back({item.field, 0, {}});
            continue;
        }
        DialogControl c;
        c.kind = item.kind;
        c.x = item.x;
        c.y = item.y;
        c.width = item.width;
        c.height = item.height;
        c.field = item.field;
        c.caption = item.kind == EditorItemKind::OKButton       ? "OK"
                    : item.kind == EditorItemKind::CancelButton ? "Cancel"
                    : item.kind == EditorItemKind::Picture      ? std::string()
                                                                : item.caption;
        if (item.kind == EditorItemKind::TextBox)
            c.options = item.option == "1";
        // The button's number is taken before the push, so it equals the index the control is
        // about to get. An option button with no group above it is put in none.
        if (c.kind == DialogControlKind::OptionButton && !d.groups.empty()) {
            c.group = int(d.groups.size() - 1);
            d.groups.back().buttons.push_back(int(d.controls.size()));
        }
        d.controls.push_back(std::move(c));
    }
    return d;
}

std::string DialogEditor::check() const {
    if (!function.empty() && !validName(function))
        return "\"" + function + "\" cannot name a dialog function.";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& name = items[i].field;
        if (name.empty()) {
            // The language names the others itself; an option group needs one.
            if (items[i].kind == EditorItemKind::OptionGroup)
                return "Option group " + std::to_string(i + 1) + " needs a name.";
            continue;
        }
        if (!validName(name))
            return "\"" + name + "\" cannot name a control: use letters, digits and _.";
        // Only earlier items are compared, so a pair is met once, and a clash is reported in the
        // later item's spelling. Case is ignored: Scale1 and SCALE1 clash.
        for (std::size_t j = 0; j < i; ++j)
            if (lower(items[j].field) == lower(name))
                return "Two controls are named \"" + name + "\": give each its own name.";
    }
    return "";
}

} // namespace basic::ide
