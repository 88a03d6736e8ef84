// The writing call of the private profile API. The file is read into its line
// model, one line is changed, added or removed, and the file replaced safely;
// every other byte, comments and line ends included, stays as it was.

#include "profile_file.h"
#include "tzwin32.h"
#include "tzwin32/replacing_file.h"

#include <filesystem>
#include <system_error>

namespace {

using tzwin32::ProfileFile;
using tzwin32::ProfileLine;
using tzwin32::SectionRange;

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// Names and values that could not be read back as written are refused: a line
// break would start a new line (a forged key or section), "=" would move the
// split point, and a key starting with ";" or "[" would read as a comment or a
// section header.
bool acceptable(std::string_view section, const char* key, const char* value) {
    if (section.empty() || hasLineBreak(section))
        return false;
    if (key != nullptr) {
        std::string_view name = tzwin32::trimBlanks(key);
        if (name.empty() || hasLineBreak(name) || name.find('=') != name.npos ||
            name.front() == ';' || name.front() == '[')
            return false;
    }
    return value == nullptr || !hasLineBreak(value);
}

// The file's own line end; new files and files without one get CR LF.
std::string lineEndOf(const ProfileFile& file) {
    for (const ProfileLine& line : file.lines)
        if (!line.end.empty())
            return line.end;
    return "\r\n";
}

ProfileLine makeLine(ProfileLine::Kind kind, std::string text, const std::string& end) {
    ProfileLine line;
    line.kind = kind;
    line.text = std::move(text);
    line.end = end;
    return line;
}

void deleteSection(ProfileFile& file, std::string_view section) {
    while (auto range = file.findSection(section))
        file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                         file.lines.begin() + static_cast<std::ptrdiff_t>(range->end));
}

void deleteKey(ProfileFile& file, std::string_view section, std::string_view key) {
    auto range = file.findSection(section);
    if (!range)
        return;
    while (auto entry = file.findEntry(*range, key)) {
        file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(*entry));
        --range->end;
    }
}

void setValue(ProfileFile& file, std::string_view section, std::string_view key,
              std::string_view value) {
    const std::string end = lineEndOf(file);
    std::string keyLine = std::string(key) + "=" + std::string(value);
    auto range = file.findSection(section);
    if (!range) {
        if (!file.lines.empty() && file.lines.back().end.empty())
            file.lines.back().end = end;
        file.lines.push_back(
            makeLine(ProfileLine::Kind::Section, "[" + std::string(section) + "]", end));
        file.lines.push_back(makeLine(ProfileLine::Kind::Entry, keyLine, end));
        return;
    }
    if (auto entry = file.findEntry(*range, key)) {
        // The file's spelling of the key stays; only the value changes.
        ProfileLine& line = file.lines[*entry];
        line.text = line.name + "=" + std::string(value);
        return;
    }
    // After the section's last non-blank line, so the blank lines that part
    // it from the next section stay where they are.
    size_t insertAt = range->header + 1;
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (!tzwin32::trimBlanks(file.lines[i].text).empty())
            insertAt = i + 1;
    if (file.lines[insertAt - 1].end.empty())
        file.lines[insertAt - 1].end = end;
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                      makeLine(ProfileLine::Kind::Entry, keyLine, end));
}

} // namespace

extern "C" TZWIN32_EXPORT int32_t WritePrivateProfileStringA(const char* section, const char* key,
                                                             const char* value,
                                                             const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0')
        return 0;
    // All three null asks Windows to flush its cache; nothing is cached here.
    if (section == nullptr)
        return key == nullptr && value == nullptr ? 1 : 0;
    std::string_view sectionName = tzwin32::trimBlanks(section);
    if (!acceptable(sectionName, key, value))
        return 0;

    // A file that exists but cannot be read is never overwritten.
    std::error_code error;
    auto status = std::filesystem::status(fileName, error);
    bool exists = std::filesystem::exists(status);
    if ((error && !exists && status.type() != std::filesystem::file_type::not_found) ||
        (exists && !std::filesystem::is_regular_file(status)))
        return 0;
    std::string original;
    if (exists) {
        std::optional<std::string> bytes = tzwin32::readWholeFile(fileName);
        if (!bytes)
            return 0;
        original = std::move(*bytes);
    }

    ProfileFile file = ProfileFile::parse(original);
    if (key == nullptr)
        deleteSection(file, sectionName);
    else if (value == nullptr)
        deleteKey(file, sectionName, tzwin32::trimBlanks(key));
    else
        setValue(file, sectionName, tzwin32::trimBlanks(key), value);

    std::string updated = file.bytes();
    if (updated == original)
        return 1; // nothing changed; a deletion from a missing file creates none
    return tzwin32::replaceFileSafely(fileName, updated) ? 1 : 0;
}
