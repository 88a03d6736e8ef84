// Splits Basic source into tokens: names (type suffixes dropped), numbers,
// texts, operators, and line ends (":" separates statements like a line end).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vbrt/variant.h"

namespace basic {

enum class TokenKind { Name, Number, Text, Date, Symbol, LineEnd, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // as written (a name without its suffix)
    std::string lower; // names and symbols folded to lower case
    vb::Variant value; // numbers, texts and dates
    int line = 0;
    bool spaceBefore = false;
};

// Syntax errors raise vb::Error 1002 with the line in the description.
std::vector<Token> tokenize(std::string_view source);

} // namespace basic
