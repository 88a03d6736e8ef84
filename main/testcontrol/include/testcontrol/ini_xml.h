// INI-style setup text and its XML form. Each section becomes one element
// whose attributes are its keys; numbered sections [Name_1], [Name_2] ...
// gather in one container element "Names".
//
// The conversion keeps every section, key and value: setups are saved again
// before each start, so whatever it dropped would be lost from the file.
//  - A section runs from its header to the next header; blank lines inside it
//    neither close it nor lose the keys after them.
//  - Keys and section names that are not XML names ("Ch#1", "2nd Gain")
//    are written with _xHHHH_ escapes for the offending characters, and
//    decoded again on the way back.
//  - Values keep every character: quotes, ampersands, tabs and stray CRs
//    are written as character references.
//  - A name whose part after the first underscore is not a whole number
//    (Test_Info), and a numbered section that opens no container, keep their
//    full name.
// Lines that are neither headers nor key lines (comments) and lines before
// the first header are not kept. Line ends become CR LF.
#pragma once

#include <string>
#include <string_view>

namespace testcontrol {

class XMLDoc;

struct SectionHeader {
    std::string fullName; // between the brackets; empty when the line is no header
    std::string baseName; // before the first underscore when numbered, else fullName
    int32_t number = 0;   // 1.. for [Name_n], 0 otherwise
};

SectionHeader ParseSectionHeader(std::string_view line);

// XML names for INI keys and section names, and back.
std::string EncodeXmlName(std::string_view name);
std::string DecodeXmlName(std::string_view name);
// The value as the text of a double-quoted attribute.
std::string EscapeXmlText(std::string_view value);

// How a "#" in a key is written: escaped, so that the key comes back as it
// was (setups), or as "_", as scripts' INI2XML gives it ("Ch#1" is "Ch_1").
enum class KeyHashes { Escaped, Underscores };

// The XML form of an INI text under the element `root`; empty (which no
// document loads) for a text holding a NUL byte, since no setup holds one.
std::string ConvertINIToXML(std::string_view root, std::string_view ini,
                            KeyHashes hashes = KeyHashes::Escaped);
// The INI text of a loaded document: one section per child of its root, the
// children of a container element numbered from 1.
std::string ConvertXMLToINI(const XMLDoc& doc);

} // namespace testcontrol
