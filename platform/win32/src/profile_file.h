// The line model of a private profile (INI) file, shared by the reading and the
// writing calls. Every line keeps its bytes and its own line end, so a write can
// change one line and leave every other byte as it was.
#ifndef TZWIN32_PROFILE_FILE_H
#define TZWIN32_PROFILE_FILE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tzwin32 {

struct ProfileLine {
    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    std::string name;  // section or key name, blanks trimmed
    std::string value; // entry value, blanks trimmed, quotes kept
    std::string text;  // the line's bytes without its line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one
};

// A section's lines: its header at `header`, its body up to `end` (exclusive).
struct SectionRange {
    size_t header = 0;
    size_t end = 0;
};

struct ProfileFile {
    std::vector<ProfileLine> lines;

    static ProfileFile parse(std::string_view bytes);
    std::string bytes() const;

    // The first section of that name; later sections of the same name are
    // shadowed, as later entries of the same key are.
    std::optional<SectionRange> findSection(std::string_view name) const;
    // The first entry of that key inside the range.
    std::optional<size_t> findEntry(SectionRange range, std::string_view key) const;
    // Section names, or the key names of a section, each once, in file order.
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(SectionRange range) const;
};

std::string_view trimBlanks(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The value as the reading calls return it: one pair of matching surrounding
// quotes removed.
std::string_view unquote(std::string_view value);

// The whole file, or nothing when it is missing or cannot be read.
std::optional<std::string> readWholeFile(const char* fileName);

} // namespace tzwin32

#endif
