/*
 * Matches a text against a wildcard pattern. Both strings are first decoded to code points, and
 * folded when the comparison ignores case, so one pattern element stands for one character rather
 * than one byte. The pattern is then compiled into a list of elements, which reports a malformed
 * one even if the text is empty. The match walks text and elements together, with no recursion.
 */
#include "like.h"

#include <string>
#include <vector>

#include "basic/errors.h"
#include "characters.h"

namespace basic {

namespace {

// A pattern decoded once into its elements.
struct Element {
    enum Kind { Character, Any, Run, Digit, List } kind = Character;
    char32_t c = 0;
    bool negated = false;
    std::u32string singles;                            // List: its characters
    std::vector<std::pair<char32_t, char32_t>> ranges; // List: its ranges
};

std::u32string decoded(std::string_view text, bool textCompare) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = characters::decode(text, at);
        out += textCompare ? characters::fold(c) : c;
    }
    return out;
}

std::vector<Element> compile(std::u32string_view p) {
    std::vector<Element> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        Element e;
        switch (p[i]) {
        case U'?':
            e.kind = Element::Any;
            break;
        case U'*':
            e.kind = Element::Run;
            break;
        case U'#':
            e.kind = Element::Digit;
            break;
        case U'[': {
            // The search starts right after "[", so "[]" is an empty list that matches no
            // character, and "[!]" matches any one.
            std::size_t close = p.find(U']', i + 1);
            if (close == std::u32string_view::npos)
                raiseError(errInvalidPatternString);
            std::u32string_view list = p.substr(i + 1, close - i - 1);
            i = close;
            e.kind = Element::List;
            if (!list.empty() && list[0] == U'!') {
                e.negated = true;
                list.remove_prefix(1);
            }
            for (std::size_t k = 0; k < list.size(); ++k) {
                // A "-" makes a range only between two characters; elsewhere it stands for itself.
                // "[a-c-e]" gives the range a to c, then the singles "-" and "e".
                if (k + 2 < list.size() && list[k + 1] == U'-') {
                    if (list[k] > list[k + 2])
                        raiseError(errInvalidPatternString);
                    e.ranges.emplace_back(list[k], list[k + 2]);
                    k += 2;
                } else {
                    e.singles += list[k];
                }
            }
            break;
        }
        default:
            e.c = p[i];
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool matchesOne(const Element& e, char32_t c) {
    switch (e.kind) {
    case Element::Any:
        return true;
    case Element::Digit:
        return c >= U'0' && c <= U'9';
    case Element::List: {
        bool found = e.singles.find(c) != std::u32string::npos;
        for (auto [lo, hi] : e.ranges)
            found = found || (c >= lo && c <= hi);
        return found != e.negated;
    }
    default:
        return e.c == c;
    }
}

} // namespace

bool like(std::string_view text, std::string_view pattern, bool textCompare) {
    std::u32string t = decoded(text, textCompare);
    std::vector<Element> p = compile(decoded(pattern, textCompare));
    // Backtracking match; * takes the shortest run that lets the rest match.
    std::size_t ti = 0, pi = 0, starP = std::string::npos, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi].kind == Element::Run) {
            // A later * replaces the earlier one: only the last needs retrying, as lengthening an
            // earlier run could not help.
            starP = ++pi;
            starT = ti;
            continue;
        }
        if (pi < p.size() && matchesOne(p[pi], t[ti])) {
            ++pi;
            ++ti;
            continue;
        }
        if (starP == std::string::npos)
            return false;
        // Lets the last * take one more character and retries what follows it. For "aab" and
        // "*ab", "b" fails against the second "a", so starT becomes 1 and "ab" then matches.
        pi = starP;
        ti = ++starT;
    }
    // With the text used up, only * can still match, as an empty run.
    while (pi < p.size() && p[pi].kind == Element::Run)
        ++pi;
    return pi == p.size();
}

} // namespace basic
