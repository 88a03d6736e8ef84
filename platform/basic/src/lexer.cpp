#include "lexer.h"

#include <cctype>
#include <set>
#include <cmath>

#include "basic/errors.h"
#include "vbrt/conversions.h"
#include "vbrt/dates.h"

namespace basic {

namespace parsing {
extern const std::set<std::string> reserved;
}

namespace {

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The text between the two "#" of a date or time literal: digits, the
// separators of a date and a time, blanks and AM or PM.
bool isDateText(std::string_view text) {
    if (text.find_first_of("/-:") == std::string_view::npos)
        return false;
    for (char c : text)
        if (!isDigit(c) && std::string_view("/-: AaMmPp").find(c) == std::string_view::npos)
            return false;
    return true;
}

std::string lowerOf(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A whole-number literal is an Integer when it fits, a Long next, a Double beyond.
vb::Variant wholeLiteral(double v) {
    if (v >= -32768 && v <= 32767)
        return vb::Variant(int16_t(v));
    if (v >= -2147483648.0 && v <= 2147483647.0)
        return vb::Variant(int32_t(v));
    return vb::Variant(v);
}

// #yyyy-mm-dd#, #mm/dd/yyyy# and an optional hh:nn[:ss] time.
vb::Variant dateLiteral(std::string_view text, int line) {
    int a = 0, b = 0, c = 0, h = 0, n = 0, s = 0;
    char sep1 = 0;
    std::string t(text);
    double value = 0;
    // A time alone (#14:30:05#) has no date part.
    bool haveDate = std::sscanf(t.c_str(), "%d%c%d%*c%d", &a, &sep1, &b, &c) == 4 &&
                    (sep1 == '-' || sep1 == '/');
    if (haveDate)
        value = sep1 == '-' ? vb::DateSerial(a, b, c).value : vb::DateSerial(c, a, b).value;
    auto colon = t.find(':');
    if (colon != std::string::npos) {
        auto start = t.rfind(' ', colon);
        start = start == std::string::npos ? 0 : start + 1;
        std::sscanf(t.c_str() + start, "%d:%d:%d", &h, &n, &s);
        if (t.find("PM", colon) != std::string::npos && h < 12)
            h += 12;
        // Before day 0 the time still counts forward from midnight.
        double time = vb::TimeSerial(h, n, s).value;
        value = value < 0 ? value - time : value + time;
    } else if (!haveDate) {
        throw syntaxError(line, "invalid date literal");
    }
    return vb::Variant(vb::Date{value});
}

} // namespace

void Lexer::more(std::deque<Token>& out) {
    if (done_)
        return;
    const std::string_view src = source_;
    std::size_t& i = at_;
    int& line = line_;
    bool& space = space_;
    const std::size_t before = out.size();
    auto push = [&](TokenKind kind, std::string text, vb::Variant value = {}) {
        Token t;
        t.kind = kind;
        t.lower = lowerOf(text);
        t.text = std::move(text);
        t.value = std::move(value);
        t.line = line;
        t.spaceBefore = space;
        out.push_back(std::move(t));
        space = false;
    };
    // A line end from ":" is written ":" so a single-line If can take several
    // statements; a real line end after it wins.
    auto lineEnd = [&](bool colon = false) {
        if (!out.empty() && out.back().kind == TokenKind::LineEnd) {
            if (!colon)
                out.back().text.clear();
            return;
        }
        push(TokenKind::LineEnd, colon ? ":" : "");
    };
    while (i < src.size() && out.size() == before) {
        char c = src[i];
        if (c == ' ' || c == '\t') {
            ++i;
            space = true;
            continue;
        }
        if (c == '\r' || c == '\n') {
            lineEnd();
            if (c == '\r' && i + 1 < src.size() && src[i + 1] == '\n')
                ++i;
            ++i;
            ++line;
            continue;
        }
        // A line continuation: " _" at the end of a line.
        if (c == '_' && space &&
            (i + 1 >= src.size() || src[i + 1] == '\r' || src[i + 1] == '\n' || src[i + 1] == ' ' ||
             src[i + 1] == '\t')) {
            std::size_t j = i + 1;
            while (j < src.size() && (src[j] == ' ' || src[j] == '\t'))
                ++j;
            if (j >= src.size() || src[j] == '\r' || src[j] == '\n') {
                if (j < src.size() && src[j] == '\r' && j + 1 < src.size() && src[j + 1] == '\n')
                    ++j;
                i = j + 1;
                ++line;
                space = true;
                continue;
            }
        }
        if (c == '\'') {
            while (i < src.size() && src[i] != '\n' && src[i] != '\r')
                ++i;
            continue;
        }
        if (c == ':' && !(i + 1 < src.size() && src[i + 1] == '=')) {
            // A name alone at the start of a line before ":" is a label; a
            // keyword never is ("Do: x = x + 1: Loop" is a loop on one line).
            if (!out.empty() && out.back().kind == TokenKind::Name &&
                !parsing::reserved.count(out.back().lower) &&
                (out.size() == 1 || (out[out.size() - 2].kind == TokenKind::LineEnd &&
                                     out[out.size() - 2].text.empty())))
                push(TokenKind::Symbol, ":");
            lineEnd(true);
            ++i;
            continue;
        }
        if (c == '"') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= src.size() || src[i] == '\n' || src[i] == '\r')
                    throw syntaxError(line, "unterminated string");
                if (src[i] == '"') {
                    if (i + 1 < src.size() && src[i + 1] == '"') {
                        text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += src[i++];
            }
            push(TokenKind::Text, "\"", vb::Variant(text));
            continue;
        }
        if (c == '#' && (out.empty() || out.back().kind == TokenKind::Symbol ||
                         out.back().kind == TokenKind::LineEnd ||
                         (out.back().kind == TokenKind::Name && space))) {
            // Only the text up to the next "#" is looked at: a line of
            // thousands of dates is read in one pass, not once per date.
            auto close = src.find('#', i + 1);
            // A date has a separator and nothing but digits, separators and
            // AM/PM (so no line end); "Print #1, x" and "As #2" are file
            // numbers, also when a ":" and another statement with a file
            // number follow them.
            if (close != std::string_view::npos && close > i + 1 && isDigit(src[i + 1]) &&
                isDateText(src.substr(i + 1, close - i - 1))) {
                push(TokenKind::Date, "#", dateLiteral(src.substr(i + 1, close - i - 1), line));
                i = close + 1;
                continue;
            }
        }
        if (isDigit(c) || (c == '.' && i + 1 < src.size() && isDigit(src[i + 1]))) {
            std::size_t start = i;
            while (i < src.size() && isDigit(src[i]))
                ++i;
            bool fraction = false;
            if (i < src.size() && src[i] == '.') {
                fraction = true;
                ++i;
                while (i < src.size() && isDigit(src[i]))
                    ++i;
            }
            if (i < src.size() &&
                (src[i] == 'e' || src[i] == 'E' || src[i] == 'd' || src[i] == 'D')) {
                std::size_t j = i + 1;
                if (j < src.size() && (src[j] == '+' || src[j] == '-'))
                    ++j;
                if (j < src.size() && isDigit(src[j])) {
                    fraction = true;
                    i = j;
                    while (i < src.size() && isDigit(src[i]))
                        ++i;
                }
            }
            std::string text(src.substr(start, i - start));
            double v = *vb::parseNumber(text);
            vb::Variant value = fraction ? vb::Variant(v) : wholeLiteral(v);
            if (i < src.size()) {
                switch (src[i]) {
                case '%':
                    value = vb::Variant(vb::CInt(vb::Variant(v)));
                    ++i;
                    break;
                case '&':
                    value = vb::Variant(vb::CLng(vb::Variant(v)));
                    ++i;
                    break;
                case '!':
                    value = vb::Variant(float(v));
                    ++i;
                    break;
                case '#':
                    value = vb::Variant(v);
                    ++i;
                    break;
                case '@':
                    value = vb::convertTo(vb::Variant(v), vb::VarType::Currency);
                    ++i;
                    break;
                default:
                    break;
                }
            }
            push(TokenKind::Number, text, value);
            continue;
        }
        if (c == '&' && i + 1 < src.size() &&
            (src[i + 1] == 'H' || src[i + 1] == 'h' || src[i + 1] == 'O' || src[i + 1] == 'o')) {
            std::size_t start = i;
            i += 2;
            while (i < src.size() && std::isxdigit(static_cast<unsigned char>(src[i])))
                ++i;
            std::string text(src.substr(start, i - start));
            auto v = vb::parseNumber(text);
            if (!v)
                throw syntaxError(line, "invalid number");
            bool isLong = i < src.size() && src[i] == '&';
            if (isLong)
                ++i;
            double number = *v;
            // Four hex (six octal) digits read as an Integer; with the Long
            // suffix they are that Long itself: &HFFFF& is 65535, not -1.
            if (isLong && number < 0 && number >= -32768 &&
                text.size() - 2 <=
                    (std::tolower(static_cast<unsigned char>(text[1])) == 'h' ? 4u : 6u))
                number += 65536;
            vb::Variant value = vb::Variant(int32_t(number));
            if (!isLong && number >= -32768 && number <= 32767)
                value = vb::Variant(int16_t(number));
            push(TokenKind::Number, text, value);
            continue;
        }
        if (isNameStart(c) || (c == '[')) {
            std::size_t start = i;
            std::string name;
            if (c == '[') {
                auto close = src.find(']', i);
                if (close == std::string_view::npos)
                    throw syntaxError(line, "missing ]");
                name = std::string(src.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                while (i < src.size() && isNameChar(src[i]))
                    ++i;
                name = std::string(src.substr(start, i - start));
                // Type suffixes (Left$, count%) say nothing the interpreter
                // needs, but Date$ and Time$ give texts where Date and Time
                // give dates.
                if (i < src.size() &&
                    std::string_view("$%&!#@").find(src[i]) != std::string_view::npos &&
                    !(i + 1 < src.size() && (isNameChar(src[i + 1]) || src[i + 1] == '"'))) {
                    if (src[i] == '$' && (lowerOf(name) == "date" || lowerOf(name) == "time"))
                        name += '$';
                    ++i;
                }
            }
            if (lowerOf(name) == "rem") {
                while (i < src.size() && src[i] != '\n' && src[i] != '\r')
                    ++i;
                continue;
            }
            push(TokenKind::Name, name);
            continue;
        }
        static const char* twoChar[] = {"<>", "<=", ">=", ":="};
        bool matched = false;
        for (const char* s : twoChar) {
            if (src.substr(i, 2) == s) {
                push(TokenKind::Symbol, s);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (std::string_view("+-*/\\^&=<>(),.;#!").find(c) != std::string_view::npos) {
            push(TokenKind::Symbol, std::string(1, c));
            ++i;
            continue;
        }
        throw syntaxError(line, std::string("unexpected character '") + c + "'");
    }
    if (i < src.size())
        return;
    lineEnd();
    push(TokenKind::End, "");
    done_ = true;
}

} // namespace basic
