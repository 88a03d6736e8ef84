// The reading calls of the private profile API, with the Windows return values:
// the count of characters copied without the closing NUL, size-1 for a value
// cut to the buffer, size-2 for a cut list.

#include "profile_file.h"
#include "tzwin32.h"

#include <algorithm>
#include <cstring>

namespace {

using tzwin32::ProfileFile;

uint32_t copyValue(std::string_view value, char* buffer, uint32_t size) {
    size_t count = std::min<size_t>(value.size(), size - 1);
    // An empty value may have no data pointer, which memcpy must not get.
    if (count > 0)
        std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

// Names each followed by a NUL, then a final NUL. A list that does not fit is
// cut and still ends in two NULs, so a reader walking it always stops.
uint32_t copyList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    size_t position = 0;
    for (const std::string& name : names) {
        if (position + name.size() + 1 > size - 1) {
            if (position < size - 2)
                std::memcpy(buffer + position, name.data(), size - 2 - position);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + position, name.data(), name.size());
        position += name.size();
        buffer[position++] = '\0';
    }
    buffer[position] = '\0';
    // An empty list is two NULs as well, for readers that look for the pair.
    if (position == 0)
        buffer[1] = '\0';
    return static_cast<uint32_t>(position);
}

// The default stands in for a missing list too; a second NUL after it, when it
// fits, lets a caller that walks a list stop after it.
uint32_t copyDefaultAsList(std::string_view defaultValue, char* buffer, uint32_t size) {
    uint32_t count = copyValue(defaultValue, buffer, size);
    if (count + 1 < size)
        buffer[count + 1] = '\0';
    return count;
}

std::string_view trimTrailingBlanks(std::string_view text) {
    size_t last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::optional<ProfileFile> loadProfile(const char* fileName) {
    if (fileName == nullptr)
        return std::nullopt;
    std::optional<std::string> bytes = tzwin32::readWholeFile(fileName);
    if (!bytes)
        return std::nullopt;
    return ProfileFile::parse(*bytes);
}

// The value of a key, unquoted, or nothing when the file, section or key is missing.
std::optional<std::string> lookUpValue(const char* section, const char* key, const char* fileName) {
    std::string_view keyName = tzwin32::trimBlanks(key);
    if (keyName.empty())
        return std::nullopt;
    std::optional<ProfileFile> file = loadProfile(fileName);
    if (!file)
        return std::nullopt;
    auto range = file->findSection(tzwin32::trimBlanks(section));
    if (!range)
        return std::nullopt;
    auto entry = file->findEntry(*range, keyName);
    if (!entry)
        return std::nullopt;
    return std::string(tzwin32::unquote(file->lines[*entry].value));
}

// Leading blanks, an optional sign, then decimal digits or "0x" and hex digits,
// up to the first other character. Overflow wraps, as in Windows.
uint32_t parseInteger(std::string_view text) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return 0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    uint32_t base = 10;
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    uint32_t result = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

} // namespace

extern "C" {

TZWIN32_EXPORT uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                                 const char* defaultValue, char* buffer,
                                                 uint32_t size, const char* fileName) {
    if (buffer == nullptr || size == 0)
        return 0;
    std::string_view fallback = trimTrailingBlanks(defaultValue != nullptr ? defaultValue : "");
    if (section == nullptr || key == nullptr) {
        std::optional<ProfileFile> file = loadProfile(fileName);
        if (!file)
            return copyDefaultAsList(fallback, buffer, size);
        if (section == nullptr)
            return copyList(file->sectionNames(), buffer, size);
        auto range = file->findSection(tzwin32::trimBlanks(section));
        if (!range)
            return copyDefaultAsList(fallback, buffer, size);
        return copyList(file->keyNames(*range), buffer, size);
    }
    std::optional<std::string> value = lookUpValue(section, key, fileName);
    return copyValue(value ? std::string_view(*value) : fallback, buffer, size);
}

TZWIN32_EXPORT uint32_t GetPrivateProfileIntA(const char* section, const char* key,
                                              int32_t defaultValue, const char* fileName) {
    if (section == nullptr || key == nullptr)
        return static_cast<uint32_t>(defaultValue);
    std::optional<std::string> value = lookUpValue(section, key, fileName);
    // An empty value reads as missing, as in Windows.
    if (!value || value->empty())
        return static_cast<uint32_t>(defaultValue);
    return parseInteger(*value);
}

} // extern "C"
