// The line form of the Ovix automation server's protocol (see
// sim/ostrel/README.md): one message a line, fields in which a backslash, a
// line feed, a carriage return and a tab are written as \\, \n, \r and \t so
// that any reply text fits on one line and tabs can separate the arguments
// of a call.
#pragma once

#include <string>
#include <vector>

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
        else if (c == '\t')
            out += "\\t";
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
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out;
}

// Splits "WORD rest" at the first blank; rest is "" without one.
inline void SplitWord(const std::string& line, std::string& word, std::string& rest) {
    std::size_t blank = line.find(' ');
    word = line.substr(0, blank);
    rest = blank == std::string::npos ? "" : line.substr(blank + 1);
}

// The arguments of a call: escaped fields joined by tabs.
inline std::string JoinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "\t" : "") + Escape(fields[i]);
    return out;
}

// The pieces between separators (one empty piece for an empty text).
inline std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0;;) {
        std::size_t end = text.find(separator, at);
        pieces.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos)
            return pieces;
        at = end + 1;
    }
}

inline std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields = SplitAt(text, '\t');
    for (std::string& field : fields)
        field = Unescape(field);
    return fields;
}

} // namespace testcontrol::ovixwire
