// Splits Basic source into tokens: names (type suffixes dropped), numbers,
// texts, operators, and line ends (":" separates statements like a line end).
#pragma once

#include <deque>
#include <string>
#include <string_view>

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

// Reads the source a few tokens at a time, as the parser asks for them: a
// module the parser refuses early (an expression too long on a line of
// megabytes) costs what was read before the refusal, not the whole source.
// Syntax errors raise vb::Error 1002 with the line in the description.
class Lexer {
  public:
    explicit Lexer(std::string_view source) : source_(source) {}
    // Appends the next tokens to out (at least one), the End token last; out
    // holds every token read before, as a deque keeps them in place. The last
    // token appended may still change at the next call (a ":" line end that
    // a real one follows), the others do not.
    void more(std::deque<Token>& out);
    bool done() const { return done_; }

  private:
    std::string_view source_;
    std::size_t at_ = 0;
    int line_ = 1;
    bool space_ = false; // blanks before the next token
    bool done_ = false;
};

} // namespace basic
