/*
 * Splits the bytes of an INI file into classified lines and answers lookups over them. parse cuts
 * at each LF and hands the line to classify, which fills kind, name and value, while text and end
 * keep the original bytes. bytes() joins only text and end, so a parsed file comes back unchanged,
 * and a change to name or value alone never reaches the output. findSection gives an index range
 * that findEntry and keyNames then search; inserting or erasing lines makes such a range stale.
 */
#include "profile_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tzwin32 {

namespace {

constexpr std::string_view blanks = " \t\r\n\v\f";

// Folds ASCII letters only, whatever the locale, so bytes of other characters must match exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

ProfileLine classify(std::string_view text) {
    ProfileLine line;
    line.text = std::string(text);
    std::string_view body = trimBlanks(text);
    if (body.empty() || body.front() == ';')
        return line;
    if (body.front() == '[') {
        // A header without its closing bracket is no header; Windows then
        // reads the line as an entry line.
        size_t close = body.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = ProfileLine::Kind::Section;
            // The last bracket closes the name, so "[a]b] x" is section "a]b" and the rest is
            // ignored. close is at least 1 here, since the body starts with "[".
            line.name = std::string(trimBlanks(body.substr(1, close - 1)));
            return line;
        }
    }
    size_t equals = body.find('=');
    if (equals == std::string_view::npos)
        return line; // a line without "=" holds no value and is never listed
    line.kind = ProfileLine::Kind::Entry;
    // The first "=" splits: "a = b=c" gives key "a" and value "b=c". A line "=x" becomes an entry
    // with an empty name, which listable leaves out of the lists.
    line.name = std::string(trimBlanks(body.substr(0, equals)));
    line.value = std::string(trimBlanks(body.substr(equals + 1)));
    return line;
}

// An empty name would end a NUL-separated list early, and a repeated name
// would only read the first entry twice.
bool listable(const std::vector<std::string>& names, std::string_view name) {
    if (name.empty())
        return false;
    for (const std::string& known : names)
        if (equalsIgnoringCase(known, name))
            return false;
    return true;
}

} // namespace

std::string_view trimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string_view unquote(std::string_view value) {
    // The size check keeps a lone quote from matching itself as both ends; two quotes alone give
    // an empty value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

ProfileFile ProfileFile::parse(std::string_view bytes) {
    ProfileFile file;
    size_t start = 0;
    // Text that ends in a line end yields no extra empty line: "a\r\nb" gives "a" with CR LF and
    // "b" with an empty end, while "a\n" gives one line.
    while (start < bytes.size()) {
        size_t newline = bytes.find('\n', start);
        std::string_view text;
        std::string end;
        if (newline == std::string_view::npos) {
            text = bytes.substr(start);
            start = bytes.size();
        } else {
            text = bytes.substr(start, newline - start);
            start = newline + 1;
            end = "\n";
            // Only a CR right before the LF joins the line end; any other CR stays in text.
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                end = "\r\n";
            }
        }
        ProfileLine line = classify(text);
        line.end = std::move(end);
        file.lines.push_back(std::move(line));
    }
    return file;
}

std::string ProfileFile::bytes() const {
    std::string out;
    for (const ProfileLine& line : lines) {
        out += line.text;
        out += line.end;
    }
    return out;
}

std::optional<SectionRange> ProfileFile::findSection(std::string_view name) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != ProfileLine::Kind::Section || !equalsIgnoringCase(lines[i].name, name))
            continue;
        size_t end = i + 1;
        // The body runs to the next header of whatever name, or to the end of the file, so lines
        // before the first header belong to no section.
        while (end < lines.size() && lines[end].kind != ProfileLine::Kind::Section)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileFile::findEntry(SectionRange range, std::string_view key) const {
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (lines[i].kind == ProfileLine::Kind::Entry && equalsIgnoringCase(lines[i].name, key))
            return i;
    return std::nullopt;
}

std::vector<std::string> ProfileFile::sectionNames() const {
    std::vector<std::string> names;
    for (const ProfileLine& line : lines)
        if (line.kind == ProfileLine::Kind::Section && listable(names, line.name))
            names.push_back(line.name);
    return names;
}

std::vector<std::string> ProfileFile::keyNames(SectionRange range) const {
    std::vector<std::string> names;
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (lines[i].kind == ProfileLine::Kind::Entry && listable(names, lines[i].name))
            names.push_back(lines[i].name);
    return names;
}

std::optional<std::string> readWholeFile(const char* fileName) {
    std::error_code error;
    // Checked before opening, since opening a pipe could block. With the error argument a missing
    // file gives false instead of throwing.
    if (!std::filesystem::is_regular_file(fileName, error))
        return std::nullopt;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file sets the fail state on content, not on in, so it returns an empty string
    // rather than nothing.
    if (in.bad())
        return std::nullopt;
    return std::move(content).str();
}

} // namespace tzwin32
