// The line form of the Ovix automation server's protocol (see
// sim/ostrel/README.md): one message a line, fields in which a backslash, a
// line feed and a carriage return are written as \\, \n and \r so that any
// reply text fits on one line.
#pragma once

#include <string>

namespace testcontrol::ovixwire {

inline std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

inline std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Splits "WORD rest" at the first blank; rest is "" without one.
inline void SplitWord(const std::string& line, std::string& word, std::string& rest) {
    std::size_t blank = line.find(' ');
    word = line.substr(0, blank);
    rest = blank == std::string::npos ? "" : line.substr(blank + 1);
}

} // namespace testcontrol::ovixwire
