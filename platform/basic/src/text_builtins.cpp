// The text functions (Len, Left, Mid, InStr, Replace, StrComp, Asc, Chr,
// StrConv, Filter ...). Texts are UTF-8 inside and these count characters:
// Len("µm/m") is 4 and Left never cuts a character in two.
#include <algorithm>
#include <string>

#include "basic/errors.h"
#include "builtins.h"
#include "characters.h"
#include "interpreter.h"
#include "record_io.h"
#include "runtime_objects.h"
#include "text_exchange.h"
#include "vbrt/array.h"
#include "vbrt/code_page.h"
#include "vbrt/conversions.h"
#include "vbrt/operators.h"

namespace basic {

using vb::Variant;
using Args = BuiltinArguments;
namespace chars = characters;

namespace {

int32_t whole(const Args& a, std::size_t i) {
    return vb::CLng(a[i]);
}

// The text of an argument without a copy when it is one already, so
// Mid(s, i, 1) in a loop does not copy s each time.
std::string_view textView(const Args& a, std::size_t i, std::string& scratch) {
    if (a[i].isString())
        return a[i].get<std::string>();
    scratch = textArgument(a, i);
    return scratch;
}

// The text of an argument with the positions of its characters: a String
// keeps its index, so a loop over its characters does not walk it each time.
chars::Positions textPositions(const Args& a, std::size_t i, std::string& scratch) {
    if (a[i].isString())
        return chars::Positions(&a[i]);
    scratch = textArgument(a, i);
    return chars::Positions(scratch);
}

std::size_t nonNegative(const Args& a, std::size_t i) {
    int32_t n = whole(a, i);
    if (n < 0)
        raiseError(vb::errInvalidProcedureCall);
    return std::size_t(n);
}

bool textMode(Interpreter& in, const Args& a, std::size_t compareArgument) {
    if (!a.has(compareArgument))
        return in.textCompare();
    int32_t mode = whole(a, compareArgument);
    if (mode < -1 || mode > 2)
        raiseError(vb::errInvalidProcedureCall);
    return mode == 1;
}

// How a text is sought: by its bytes, by its characters, or by its
// characters with case set aside (Option Compare Text).
enum class Match { Bytes, Characters, Folded };

// Bytes match bytes unless one side holds marked characters and the other
// characters beyond ASCII: then characters match characters, so the ° of a
// Windows-1252 line is found by the "°" a script writes.
Match matching(const chars::Positions& hay, std::string_view needle, bool textCompare) {
    if (textCompare)
        return Match::Folded;
    auto beyondAscii = [](std::string_view s) {
        return std::any_of(s.begin(), s.end(), [](char c) { return c & 0x80; });
    };
    return (beyondAscii(needle) && hay.mayHoldMarked()) ||
                   (vb::holdsMarked(needle) && beyondAscii(hay.text()))
               ? Match::Characters
               : Match::Bytes;
}
Match matching(std::string_view hay, std::string_view needle, bool textCompare) {
    return matching(chars::Positions(hay), needle, textCompare);
}

// The end of `needle` matched at byte `at` of `hay`, or npos.
std::size_t matchAt(std::string_view hay, std::size_t at, std::string_view needle, Match mode) {
    if (mode == Match::Bytes)
        return hay.substr(at, needle.size()) == needle ? at + needle.size() : std::string::npos;
    auto key = [&](char32_t c) { return mode == Match::Folded ? chars::fold(c) : c; };
    std::size_t n = 0;
    while (n < needle.size()) {
        if (at >= hay.size() || key(chars::decode(hay, at)) != key(chars::decode(needle, n)))
            return std::string::npos;
    }
    return at;
}

// The byte offset of the first `needle` in `hay` from byte `from`, npos when none.
std::size_t findText(std::string_view hay, std::string_view needle, std::size_t from, Match mode) {
    if (mode == Match::Bytes) {
        // Bytes that match across characters are no match.
        for (std::size_t at = hay.find(needle, from); at != std::string::npos;
             at = hay.find(needle, at + 1))
            if (chars::isBoundary(hay, at) && chars::isBoundary(hay, at + needle.size()))
                return at;
        return std::string::npos;
    }
    for (std::size_t at = from; at <= hay.size(); ++at) {
        if (!chars::isBoundary(hay, at))
            continue;
        if (matchAt(hay, at, needle, mode) != std::string::npos)
            return at;
    }
    return std::string::npos;
}

Variant position(const chars::Positions& s, std::size_t byteOffset) {
    if (byteOffset == std::string::npos)
        return Variant(int32_t(0));
    return Variant(int32_t(s.charactersBefore(byteOffset) + 1));
}

// Len of a declared variable of a number type is its size in a record;
// of a user-defined type, the bytes Put writes of it.
std::optional<int32_t> sizeOfType(vb::VarType type) {
    switch (type) {
    case vb::VarType::Byte:
        return 1;
    case vb::VarType::Integer:
    case vb::VarType::Boolean:
        return 2;
    case vb::VarType::Long:
    case vb::VarType::Single:
        return 4;
    case vb::VarType::Double:
    case vb::VarType::Currency:
    case vb::VarType::Date:
        return 8;
    default:
        return std::nullopt;
    }
}

Variant fLen(Interpreter& in, const Args& a) {
    if (a[0].isNull())
        return a[0];
    if (asUserType(a[0])) {
        std::string bytes;
        encodeValue(a[0], RecordLayout{true, false, 0}, bytes);
        return Variant(int32_t(bytes.size()));
    }
    if (const VariableInfo* info = a.declared(in, 0); info && !info->isArray)
        if (auto size = sizeOfType(info->type))
            return Variant(*size);
    std::string scratch;
    return Variant(int32_t(textPositions(a, 0, scratch).count()));
}
Variant fLeft(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    std::size_t n = nonNegative(a, 1);
    std::string scratch;
    return Variant(std::string(textPositions(a, 0, scratch).slice(0, n)));
}
Variant fRight(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    std::size_t n = nonNegative(a, 1);
    std::string scratch;
    return Variant(std::string(chars::lastCharacters(textView(a, 0, scratch), n)));
}
Variant fMid(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    int32_t start = whole(a, 1);
    if (start < 1)
        raiseError(vb::errInvalidProcedureCall);
    std::size_t n = a.has(2) ? nonNegative(a, 2) : std::string_view::npos;
    std::string scratch;
    return Variant(std::string(textPositions(a, 0, scratch).slice(std::size_t(start - 1), n)));
}
// InStr([start,] text, what[, compare]): the character position, 0 when absent.
Variant fInStr(Interpreter& in, const Args& a) {
    bool withStart = a.size() >= 3 && !a[0].isString();
    std::size_t t = withStart ? 1 : 0;
    int32_t start = withStart ? whole(a, 0) : 1;
    if (start < 1)
        raiseError(vb::errInvalidProcedureCall);
    if (a[t].isNull() || a[t + 1].isNull())
        return Variant(vb::Null{});
    bool textCompare = withStart ? textMode(in, a, 3) : in.textCompare();
    std::string s1, s2;
    chars::Positions positions = textPositions(a, t, s1);
    std::string_view s = positions.text(), what = textView(a, t + 1, s2);
    std::size_t from = positions.offsetOf(std::size_t(start - 1));
    if (from == s.size() && positions.count() + 1 < std::size_t(start))
        return Variant(int32_t(0));
    return position(positions, findText(s, what, from, matching(positions, what, textCompare)));
}
// InStrRev(text, what[, start[, compare]]): the last match ending by
// character `start` (-1: the end).
Variant fInStrRev(Interpreter& in, const Args& a) {
    std::string s1, s2;
    chars::Positions positions = textPositions(a, 0, s1);
    std::string_view s = positions.text(), what = textView(a, 1, s2);
    int32_t start = a.has(2) ? whole(a, 2) : -1;
    if (start == 0 || start < -1)
        raiseError(vb::errInvalidProcedureCall);
    bool textCompare = textMode(in, a, 3);
    std::size_t limit = start == -1 ? s.size() : positions.offsetOf(std::size_t(start));
    if (start != -1 && positions.count() < std::size_t(start))
        return Variant(int32_t(0));
    if (what.empty())
        return Variant(int32_t(start == -1 ? int32_t(positions.count()) : start));
    std::size_t last = std::string::npos;
    Match mode = matching(positions, what, textCompare);
    for (std::size_t at = findText(s, what, 0, mode); at != std::string::npos;
         at = findText(s, what, at + 1, mode)) {
        std::size_t end = matchAt(s, at, what, mode);
        if (end > limit)
            break;
        last = at;
    }
    return position(positions, last);
}
Variant fLCase(Interpreter&, const Args& a) {
    std::string scratch;
    return a[0].isNull() ? a[0] : Variant(chars::lower(textView(a, 0, scratch)));
}
Variant fUCase(Interpreter&, const Args& a) {
    std::string scratch;
    return a[0].isNull() ? a[0] : Variant(chars::upper(textView(a, 0, scratch)));
}
std::string trimLeft(std::string s) {
    return s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
}
std::string trimRight(std::string s) {
    auto p = s.find_last_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}
Variant fTrim(Interpreter&, const Args& a) {
    return a[0].isNull() ? a[0] : Variant(trimLeft(trimRight(vb::CStr(a[0]))));
}
Variant fLTrim(Interpreter&, const Args& a) {
    return a[0].isNull() ? a[0] : Variant(trimLeft(vb::CStr(a[0])));
}
Variant fRTrim(Interpreter&, const Args& a) {
    return a[0].isNull() ? a[0] : Variant(trimRight(vb::CStr(a[0])));
}
Variant fSpace(Interpreter&, const Args& a) {
    std::size_t n = nonNegative(a, 0);
    vb::checkTextSize(n);
    return Variant(std::string(n, ' '));
}
// Chr of a code of the system code page (0 to 255): the code page's
// character, one character whatever its neighbours, which Put writes as
// that byte again; ChrW gives the Unicode character of a code.
std::string codePageCharacter(int32_t code) {
    if (code < 0 || code > 255)
        raiseError(vb::errInvalidProcedureCall);
    std::string out;
    chars::append(out, vb::fromCodePageByte(static_cast<unsigned char>(code)));
    return out;
}
// String(n, character): the first character of a text, or a character code
// (taken modulo 256, as the language does).
Variant fString(Interpreter&, const Args& a) {
    if (a[1].isNull())
        return a[1];
    std::size_t n = nonNegative(a, 0);
    std::string one;
    if (a[1].isString()) {
        std::string scratch;
        one = std::string(chars::slice(textView(a, 1, scratch), 0, 1));
        if (one.empty())
            raiseError(vb::errInvalidProcedureCall);
    } else {
        one = codePageCharacter(((whole(a, 1) % 256) + 256) % 256);
    }
    vb::checkTextSize(n * one.size());
    std::string out;
    out.reserve(n * one.size());
    for (std::size_t i = 0; i < n; ++i)
        out += one;
    return Variant(std::move(out));
}
std::string replaceAll(std::string_view s, std::string_view what, std::string_view with,
                       bool textCompare, int32_t count) {
    if (what.empty())
        return std::string(s);
    Match mode = matching(s, what, textCompare);
    // Counted first, so a result past the bound of a text is never built.
    auto each = [&](auto&& replaceAt) {
        std::size_t at = 0;
        for (int32_t done = 0; count < 0 || done < count; ++done) {
            auto p = findText(s, what, at, mode);
            if (p == std::string::npos)
                break;
            std::size_t end = matchAt(s, p, what, mode);
            replaceAt(at, p);
            at = end;
        }
        return at;
    };
    std::size_t found = 0;
    each([&](std::size_t, std::size_t) { ++found; });
    vb::checkTextSize(s.size() + found * with.size());
    std::string out;
    out.reserve(s.size() + found * with.size());
    std::size_t rest = each([&](std::size_t at, std::size_t p) {
        out.append(s.substr(at, p - at));
        out += with;
    });
    out.append(s.substr(rest));
    return out;
}
// Replace returns the text from character `start` on, as the language defines.
Variant fReplace(Interpreter& in, const Args& a) {
    std::string s1, s2, s3;
    std::string_view s = textView(a, 0, s1);
    int32_t start = a.has(3) ? whole(a, 3) : 1;
    int32_t count = a.has(4) ? whole(a, 4) : -1;
    if (start < 1 || count < -1)
        raiseError(vb::errInvalidProcedureCall);
    s = chars::slice(s, std::size_t(start - 1));
    return Variant(
        replaceAll(s, textView(a, 1, s2), textView(a, 2, s3), textMode(in, a, 5), count));
}
Variant stringArray(const std::vector<std::string>& parts) {
    vb::Array out = vb::Array::vector(vb::VarType::String, 0, int32_t(parts.size()) - 1);
    for (std::size_t i = 0; i < parts.size(); ++i)
        out.set(int32_t(i), Variant(parts[i]));
    return Variant(std::move(out));
}
Variant fSplit(Interpreter& in, const Args& a) {
    std::string s1, s2;
    std::string_view s = textView(a, 0, s1);
    std::string_view sep = a.has(1) ? textView(a, 1, s2) : std::string_view(" ");
    int32_t limit = a.has(2) ? whole(a, 2) : -1;
    Match mode = matching(s, sep, textMode(in, a, 3));
    std::vector<std::string> parts;
    if (!s.empty()) {
        std::size_t at = 0;
        for (;;) {
            auto p = sep.empty() || (limit > 0 && int32_t(parts.size()) == limit - 1)
                         ? std::string::npos
                         : findText(s, sep, at, mode);
            if (p == std::string::npos) {
                parts.emplace_back(s.substr(at));
                break;
            }
            parts.emplace_back(s.substr(at, p - at));
            at = matchAt(s, p, sep, mode);
        }
    }
    return stringArray(parts);
}
Variant fJoin(Interpreter&, const Args& a) {
    const vb::Array& arr = a[0].array();
    if (arr.dimensions() != 1)
        raiseError(vb::errInvalidProcedureCall);
    std::string sep = a.has(1) ? textArgument(a, 1) : " ";
    // Measured first, so a result past the bound of a text is never built.
    std::size_t total = arr.size() > 1 ? (arr.size() - 1) * sep.size() : 0;
    vb::checkTextSize(total);
    for (std::size_t i = 0; i < arr.size(); ++i) {
        total += vb::CStr(arr.at(i)).size();
        vb::checkTextSize(total);
    }
    std::string out;
    out.reserve(total);
    for (std::size_t i = 0; i < arr.size(); ++i) {
        if (i)
            out += sep;
        out += vb::CStr(arr.at(i));
    }
    return Variant(out);
}
// Filter(texts, match[, include[, compare]]): the elements that hold (or
// do not hold) `match`; an empty array (UBound -1) when none does.
Variant fFilter(Interpreter& in, const Args& a) {
    if (!a[0].isArray() || a[1].isNull())
        raiseError(vb::errTypeMismatch);
    const vb::Array& arr = a[0].array();
    if (arr.dimensions() != 1)
        raiseError(vb::errTypeMismatch);
    std::string scratch;
    std::string_view match = textView(a, 1, scratch);
    bool include = a.has(2) ? vb::CBool(a[2]) : true;
    bool textCompare = textMode(in, a, 3);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arr.size(); ++i) {
        if (arr.at(i).isNull())
            raiseError(vb::errTypeMismatch);
        std::string element = vb::CStr(arr.at(i));
        if ((findText(element, match, 0, matching(element, match, textCompare)) !=
             std::string::npos) == include)
            kept.push_back(std::move(element));
    }
    return stringArray(kept);
}
int compareTexts(std::string_view x, std::string_view y, bool textCompare) {
    return textCompare ? chars::compareText(x, y) : vb::compareCharacters(x, y);
}
Variant fStrComp(Interpreter& in, const Args& a) {
    if (a[0].isNull() || a[1].isNull())
        return Variant(vb::Null{});
    std::string s1, s2;
    return Variant(
        int32_t(compareTexts(textView(a, 0, s1), textView(a, 1, s2), textMode(in, a, 2))));
}
Variant fStrReverse(Interpreter&, const Args& a) {
    std::string scratch;
    std::string_view s = textView(a, 0, scratch);
    std::string out;
    out.reserve(s.size());
    for (std::size_t end = s.size(); end > 0;) {
        std::string_view last = chars::lastCharacters(s.substr(0, end), 1);
        out += last;
        end -= last.size();
    }
    return Variant(std::move(out));
}
char32_t firstCharacter(const Args& a) {
    std::string scratch;
    std::string_view s = textView(a, 0, scratch);
    if (s.empty())
        raiseError(vb::errInvalidProcedureCall);
    std::size_t at = 0;
    return chars::decode(s, at);
}
// Asc: the code of the first character in the system code page (63, "?",
// for a character the code page lacks); AscW: its UTF-16 code.
Variant fAsc(Interpreter&, const Args& a) {
    int coded = vb::toCodePageByte(firstCharacter(a));
    return Variant(int16_t(coded < 0 ? '?' : coded));
}
Variant fAscW(Interpreter&, const Args& a) {
    char32_t c = firstCharacter(a);
    if (c > 0xFFFF)
        c = 0xD800 + ((c - 0x10000) >> 10); // its high surrogate, as UTF-16 holds it
    return Variant(int16_t(uint16_t(c)));
}
Variant fChr(Interpreter&, const Args& a) {
    return Variant(codePageCharacter(whole(a, 0)));
}
// ChrW(code): -32768 to 65535 (negative codes count from 65536).
Variant fChrW(Interpreter&, const Args& a) {
    int32_t code = whole(a, 0);
    if (code < -32768 || code > 65535)
        raiseError(vb::errInvalidProcedureCall);
    // Half of a pair is held as such until its other half joins it.
    char32_t c = char32_t(code < 0 ? code + 65536 : code);
    std::string out;
    chars::append(out, c);
    return Variant(std::move(out));
}
// StrConv(text, conversion): 1 upper case, 2 lower case, 3 the first letter
// of each word upper and the rest lower, 128 to the system code page (each
// character its code page byte, held as a marked character, so it goes out
// as that byte), 64 back (each marked character its code page character);
// the East Asian conversions (4, 8, 16, 32) raise 5 as they do outside
// those locales.
Variant fStrConv(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    std::string scratch;
    std::string_view s = textView(a, 0, scratch);
    int32_t conversion = whole(a, 1);
    switch (conversion) {
    case 1:
        return Variant(chars::upper(s));
    case 2:
        return Variant(chars::lower(s));
    case 3: {
        std::string low = chars::lower(s), out;
        bool wordStart = true;
        for (std::size_t at = 0; at < low.size();) {
            std::size_t from = at;
            char32_t c = chars::decode(low, at);
            if (wordStart)
                out += chars::upper(std::string_view(low).substr(from, at - from));
            else
                out.append(low, from, at - from);
            wordStart = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' ||
                        c == U'\v' || c == 0;
        }
        return Variant(std::move(out));
    }
    case 64:
        return Variant(exchange::shown(s));
    case 128:
        return Variant(exchange::marked(exchange::toBytes(s)));
    default:
        raiseError(vb::errInvalidProcedureCall);
    }
}

// Tab and Spc place Print's items; anywhere else they mean nothing.
Variant fPrintPosition(Interpreter&, const Args&) {
    raiseError(vb::errInvalidProcedureCall);
}

const Builtin textFunctions[] = {
    {"tab", 0, 1, fPrintPosition}, {"spc", 1, 1, fPrintPosition}, {"len", 1, 1, fLen},
    {"left", 2, 2, fLeft},         {"right", 2, 2, fRight},       {"mid", 2, 3, fMid},
    {"instr", 2, 4, fInStr},       {"instrrev", 2, 4, fInStrRev}, {"lcase", 1, 1, fLCase},
    {"ucase", 1, 1, fUCase},       {"trim", 1, 1, fTrim},         {"ltrim", 1, 1, fLTrim},
    {"rtrim", 1, 1, fRTrim},       {"space", 1, 1, fSpace},       {"string", 2, 2, fString},
    {"replace", 3, 6, fReplace},   {"split", 1, 4, fSplit},       {"join", 1, 2, fJoin},
    {"filter", 2, 4, fFilter},     {"strcomp", 2, 3, fStrComp},   {"strreverse", 1, 1, fStrReverse},
    {"asc", 1, 1, fAsc},           {"ascw", 1, 1, fAscW},         {"chr", 1, 1, fChr},
    {"chrw", 1, 1, fChrW},         {"strconv", 2, 3, fStrConv},
};

} // namespace

std::span<const Builtin> textBuiltins() {
    return textFunctions;
}

int compareValues(const Variant& a, const Variant& b, bool textCompare) {
    if (textCompare && (a.isString() || a.isEmpty()) && (b.isString() || b.isEmpty()) &&
        (a.isString() || b.isString())) {
        auto textOf = [](const Variant& v) {
            return v.isString() ? std::string_view(v.get<std::string>()) : std::string_view();
        };
        return compareTexts(textOf(a), textOf(b), true);
    }
    return vb::compare(a, b, false);
}

bool comparisonHolds(vb::BinaryOperator op, int c) {
    switch (op) {
    case vb::BinaryOperator::Equal:
        return c == 0;
    case vb::BinaryOperator::NotEqual:
        return c != 0;
    case vb::BinaryOperator::Less:
        return c < 0;
    case vb::BinaryOperator::LessEqual:
        return c <= 0;
    case vb::BinaryOperator::Greater:
        return c > 0;
    default:
        return c >= 0;
    }
}

} // namespace basic
