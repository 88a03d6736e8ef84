/*
 * Keeps name and alias pairs in two parallel vectors and converts them to and from tab-separated
 * text. Loading cuts the file's text at the first NUL and parses it line by line through SetAlias,
 * so repeated names merge; saving writes the text form back. Setting, updating and looking up
 * share one linear, case-blind search. The duplicate register is separate and works on a string
 * the caller keeps.
 */
#include "export/alias_table.h"

#include <algorithm>
#include <cctype>

#include "services/utilities.h"
#include "testcontrol/module_services.h"

namespace exporttool::modAlias {

namespace {

std::string upper(std::string text) {
    // Folds byte by byte; the cast is needed because toupper is undefined for negative char
    // values.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Only blanks: a tab cannot occur inside a field.
std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Index of the first entry named `name` ignoring case, or -1.
int32_t find(const AliasTable& table, const std::string& name) {
    const std::string key = upper(name);
    for (int32_t i = 0; i < table.Count(); ++i)
        if (upper(table.Names[std::size_t(i)]) == key)
            return i;
    return -1;
}

} // namespace

std::string StripNonPrintable(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c >= ' ' && c <= '~')
            kept += c;
    return kept;
}

void LoadAliasFile(AliasTable& table) {
    table.Names.clear();
    table.Aliases.clear();
    if (!shell::FileExists(table.FileName))
        return;
    std::string text = testcontrol::ReadTextFile(table.FileName);
    // Without a NUL, find gives npos and the minimum keeps the whole text.
    text.resize(std::min(text.size(), text.find('\0')));
    AliasTableFromText(table, text, true);
}

bool SaveAliasFile(const AliasTable& table) {
    // Width 0 writes an empty alias as nothing after the tab; the next LoadAliasFile drops such a
    // line.
    return testcontrol::WriteTextFile(table.FileName, AliasTableToText(table, 0));
}

void AliasTableFromText(AliasTable& table, const std::string& text, bool skipEmpty) {
    table.Names.clear();
    table.Aliases.clear();
    if (text.empty())
        return;
    // Lines end in CR LF; a file edited elsewhere with bare LF reads the same.
    std::size_t start = text.find('\n');
    // Starting at the first line feed skips the header whatever it says; text without one yields
    // no entries.
    while (start != std::string::npos) {
        ++start;
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Must advance before the continue below, or a rejected line would repeat forever.
        start = end;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos)
            continue;
        const std::string name = line.substr(0, tab);
        const std::string alias = trimBlanks(line.substr(tab + 1));
        if (!skipEmpty || !alias.empty())
            SetAlias(table, name, alias, !skipEmpty);
    }
}

void SetAlias(AliasTable& table, const std::string& name, const std::string& alias, bool addEmpty) {
    // A match keeps the name's first spelling and its place; only the alias changes.
    if (const int32_t i = find(table, name); i >= 0) {
        table.Aliases[std::size_t(i)] = alias;
        return;
    }
    if (alias.empty() && !addEmpty)
        return;
    table.Names.push_back(name);
    table.Aliases.push_back(alias);
}

void UpdateAlias(AliasTable& table, const std::string& name, const std::string& alias) {
    if (alias.empty())
        return;
    if (const int32_t i = find(table, name); i >= 0)
        table.Aliases[std::size_t(i)] = alias;
}

std::string AliasTableToText(const AliasTable& table, int32_t width) {
    std::string text = "Name\tAlias\r\n";
    for (int32_t i = 0; i < table.Count(); ++i) {
        const std::string& alias = table.Aliases[std::size_t(i)];
        // A negative width counts as 0, as it would otherwise turn into a huge size. Padding
        // blanks are trimmed when the text is read back.
        text += table.Names[std::size_t(i)] + "\t" +
                (alias.empty() ? std::string(std::size_t(std::max(width, 0)), ' ') : alias) +
                "\r\n";
    }
    return text;
}

std::string LookupAlias(const AliasTable& table, const std::string& name) {
    const int32_t i = find(table, name);
    return i >= 0 ? table.Aliases[std::size_t(i)] : std::string();
}

bool IsDuplicateName(const std::string& name, std::string& list) {
    // The first name also brings the leading tab. Tabs on both sides keep "Load1" from matching
    // inside "Load10"; unlike the tables, case counts here.
    if (list.empty()) {
        list = "\t" + name + "\t";
        return false;
    }
    const bool found = list.find("\t" + name + "\t") != std::string::npos;
    list += name + "\t";
    return found;
}

} // namespace exporttool::modAlias
