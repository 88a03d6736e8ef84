/*
 * Converts INI text to XML and back, with a section as an element and its keys as attributes.
 * ConvertINIToXML works in three passes: it collects the sections, indexes the numbered ones by
 * base name, then writes the output, folding [Name_1] and the later numbered sections of that name
 * into one list element called Names. ConvertXMLToINI reverses this, numbering the children of a
 * list by position. Names pass through EncodeXmlName one way and DecodeXmlName the other, since
 * INI names may hold characters that XML names may not.
 */
#include "testcontrol/ini_xml.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "testcontrol/xml_document.h"

namespace testcontrol {

namespace {

// Bytes from 0x80 up count as letters, so the bytes of a multibyte UTF-8 character pass into an
// XML name unchanged.
bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isHex(unsigned char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "_xHHHH_" at `at`.
bool isEscapeAt(std::string_view s, std::size_t at) {
    if (at + 7 > s.size() || s[at] != '_' || s[at + 1] != 'x' || s[at + 6] != '_')
        return false;
    for (std::size_t i = at + 2; i < at + 6; ++i)
        if (!isHex(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

void appendEscape(std::string& out, unsigned char c) {
    // For '#' (0x23) the result is "_x0023_", seven characters that with the closing NUL fill the
    // buffer exactly.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "_x%04X_", c);
    out += buffer;
}

// A positive decimal without leading zeros, small enough for 32 bits.
int32_t sectionNumber(std::string_view digits) {
    // Nine digits at most keep n below 2^31 (999999999 fits). The result 0 means not numbered, so
    // "", "0" and "01" all give 0.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0')
        return 0;
    int32_t n = 0;
    for (char c : digits) {
        if (!isDigit(static_cast<unsigned char>(c)))
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

struct Section {
    SectionHeader header;
    std::string attributes; // " key=\"value\"" for each key line in order
    bool written = false;
};

void appendElement(std::string& out, std::string_view name, const Section& s) {
    out += '<';
    out += EncodeXmlName(name);
    out += ' ';
    out += s.attributes;
    out += "/>\r\n";
}

void appendSection(std::string& out, const std::string& name, pugi::xml_node node) {
    out += '[';
    out += DecodeXmlName(name);
    out += "]\r\n";
    for (pugi::xml_attribute a : node.attributes()) {
        out += DecodeXmlName(a.name());
        out += '=';
        out += a.value();
        out += "\r\n";
    }
    out += "\r\n";
}

bool hasElementChild(pugi::xml_node node) {
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element)
            return true;
    return false;
}

} // namespace

// A header needs at least one character between the brackets and its only ']' at the very end;
// otherwise fullName stays empty, which callers read as no header. "[Chan_12]" gives baseName
// "Chan" and number 12, while "[Chan_A_1]" is cut at the first underscore, finds that "A_1" is no
// number and keeps the whole name with number 0.
SectionHeader ParseSectionHeader(std::string_view line) {
    SectionHeader h;
    if (line.size() < 3 || line.front() != '[' || line.find(']') != line.size() - 1)
        return h;
    h.fullName = std::string(line.substr(1, line.size() - 2));
    h.baseName = h.fullName;
    std::size_t underscore = h.fullName.find('_');
    // An underscore in first place would leave an empty base name, so "[_1]" counts as unnumbered.
    if (underscore != std::string::npos && underscore > 0) {
        h.number = sectionNumber(std::string_view(h.fullName).substr(underscore + 1));
        if (h.number > 0)
            h.baseName = h.fullName.substr(0, underscore);
    }
    return h;
}

std::string EncodeXmlName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Digits, '-' and '.' are legal in an XML name except as its first character: "2nd"
        // becomes "_x0032_nd", while "a2" stays.
        bool ok = isLetter(c) || c == '_' || (i > 0 && (isDigit(c) || c == '-' || c == '.'));
        // A literal "_xHHHH_" keeps its underscore escaped so decoding leaves it.
        if (c == '_' && isEscapeAt(name, i))
            ok = false;
        if (ok)
            out += char(c);
        else
            appendEscape(out, c);
    }
    return out;
}

std::string DecodeXmlName(std::string_view name) {
    if (name.find("_x") == std::string_view::npos)
        return std::string(name);
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isEscapeAt(name, i)) {
            unsigned value = unsigned(std::stoul(std::string(name.substr(i + 2, 4)), nullptr, 16));
            // EncodeXmlName escapes single bytes, so a larger value such as "_x20AC_" is not its
            // work and stays as text.
            if (value < 0x100) {
                out += char(value);
                i += 6;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::string EscapeXmlText(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c < 0x20) {
                // Parsers turn raw tabs and line ends in attributes into blanks.
                out += "&#";
                out += std::to_string(c);
                out += ';';
            } else {
                out += ch;
            }
        }
    }
    return out;
}

std::string ConvertINIToXML(std::string_view root, std::string_view ini, KeyHashes hashes) {
    // XML holds no NUL byte, and a value cut at one would load as something
    // the file does not say: such a text has no XML form.
    if (ini.find('\0') != std::string_view::npos)
        return "";
    std::vector<Section> sections;
    std::size_t start = 0;
    while (start < ini.size()) {
        std::size_t end = ini.find('\n', start);
        if (end == std::string_view::npos)
            end = ini.size();
        std::string_view line = ini.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        SectionHeader h = ParseSectionHeader(line);
        if (!h.fullName.empty()) {
            sections.push_back({std::move(h), {}, false});
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || sections.empty())
            continue; // comments and text before the first section
        std::string& a = sections.back().attributes;
        std::string key(line.substr(0, eq));
        // Done before the encoding, which would otherwise turn each '#' into "_x0023_".
        if (hashes == KeyHashes::Underscores)
            std::replace(key.begin(), key.end(), '#', '_');
        a += ' ';
        a += EncodeXmlName(key);
        a += "=\"";
        // The line is split at its first '=', so "a=b=c" stores "b=c" under "a".
        a += EscapeXmlText(line.substr(eq + 1));
        a += '"';
    }

    // The numbered sections of each base name, in file order: the first
    // [Name_1] gathers every later one of its name, so each list is walked once.
    std::unordered_map<std::string_view, std::vector<std::size_t>> numbered;
    // The map's keys view the baseName strings inside sections, so sections must not grow or move
    // from here on.
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].header.number > 0)
            numbered[sections[i].header.baseName].push_back(i);

    std::string out;
    out.reserve(ini.size() + ini.size() / 4 + 64);
    out += '<';
    // The root name is written as passed in, so the caller must supply a valid XML name.
    out += root;
    out += ">\r\n";
    for (std::size_t i = 0; i < sections.size(); ++i) {
        Section& s = sections[i];
        if (s.written)
            continue;
        s.written = true;
        // A numbered section that comes before any [Name_1] of its name, such as a leading
        // [Name_2], stands alone under its full name.
        if (s.header.number != 1) {
            appendElement(out, s.header.fullName, s);
            continue;
        }
        const std::string& name = s.header.baseName;
        out += '<' + EncodeXmlName(name) + "s>\r\n";
        // The number itself is dropped: [A_1], [B], [A_3] become a list As of two A elements,
        // followed by B, and convert back as [A_1], [A_2], [B].
        appendElement(out, name, s);
        const std::vector<std::size_t>& same = numbered.at(name);
        for (auto j = std::upper_bound(same.begin(), same.end(), i); j != same.end(); ++j) {
            Section& later = sections[*j];
            if (!later.written) {
                appendElement(out, name, later);
                later.written = true;
            }
        }
        out += "</" + EncodeXmlName(name) + "s>\r\n";
    }
    out += "</";
    out += root;
    out += ">\r\n\r\n";
    return out;
}

std::string ConvertXMLToINI(const XMLDoc& doc) {
    std::string out;
    pugi::xml_node root = doc.documentElement();
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue; // loose text and comments have no INI form
        if (!hasElementChild(child)) {
            appendSection(out, child.name(), child);
            continue;
        }
        std::string base = child.name();
        // Drops the "s" that ConvertINIToXML added, so the children of "Chans" become [Chan_1],
        // [Chan_2] and so on.
        base.pop_back();
        int position = 0;
        for (pugi::xml_node item : child.children())
            if (item.type() == pugi::node_element)
                appendSection(out, base + "_" + std::to_string(++position), item);
    }
    return out;
}

} // namespace testcontrol
