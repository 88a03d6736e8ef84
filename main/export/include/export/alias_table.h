// Name/Alias tables of the Export Tool (modAlias): the channel alias table
// maps channel IDs to new channel names, the run alias table maps run names
// to run aliases. Each lives in a small tab-separated text file of the user's
// data folder: a header line, then "name<TAB>alias" lines, CR LF between.
// The module also holds the printable-character filter and the duplicate-name
// register the export run uses.
#pragma once

#include <string>
#include <vector>

namespace exporttool {

// Names are unique ignoring case when added through SetAlias; lookups
// compare ignoring case and take the first match.
struct AliasTable {
    std::vector<std::string> Names;
    std::vector<std::string> Aliases; // parallel to Names; may be empty
    std::string FileName;             // full path of the table's file
    int32_t Count() const { return int32_t(Names.size()); }
};

namespace modAlias {

// Keeps only the characters " " to "~" (codes 32 to 126).
std::string StripNonPrintable(const std::string& text);

// Empties the table, then reads its file when there is one (entries without
// alias are skipped).
void LoadAliasFile(AliasTable& table);
// Writes the table to its file (replaced safely); false when that fails.
bool SaveAliasFile(const AliasTable& table);

// Empties the table and reads "Name<TAB>Alias" text: the first line is a
// header; a line counts only with exactly one tab; aliases lose leading and
// trailing blanks. With skipEmpty an entry without alias is not taken.
void AliasTableFromText(AliasTable& table, const std::string& text, bool skipEmpty);
// The first entry named `name` (ignoring case) gets the alias, an empty one
// too; otherwise the pair is appended unless the alias is empty and
// addEmpty is false.
void SetAlias(AliasTable& table, const std::string& name, const std::string& alias, bool addEmpty);
// Replaces the alias of an entry already in the table; an empty alias or an
// unknown name changes nothing.
void UpdateAlias(AliasTable& table, const std::string& name, const std::string& alias);
// The header line, then one line per entry; an empty alias shows as `width`
// blanks (which give a grid column its room).
std::string AliasTableToText(const AliasTable& table, int32_t width);
// The alias of `name` (ignoring case), "" when there is none.
std::string LookupAlias(const AliasTable& table, const std::string& name);

// The register of names used in one export pass: `list` is tab, name, tab,
// name, tab ... True when `name` was there already; the name is added either way.
bool IsDuplicateName(const std::string& name, std::string& list);

} // namespace modAlias

} // namespace exporttool
