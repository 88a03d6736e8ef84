/*
 * Finds the next match of a search string in a target's text, forwards or backwards, and selects
 * it. Where the last search ended and whether the search string has changed since are kept in the
 * settings, so repeated calls step from match to match. A miss leaves the selection as it was and
 * returns false.
 */
#include "plots/text_find.h"

#include <algorithm>
#include <cctype>

namespace plots {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

} // namespace

bool FindNext(FindSettings& settings, FindTarget& target) {
    const int32_t s = target.selStart;
    // Repeating a search from where the last one ended starts one position on, or the same match
    // would come up again: after a match at 4 the search resumes at 5. With a new search string or
    // a moved caret it starts at the caret itself.
    const int32_t p = !settings.FindTextChanged && s == settings.LastFindPos ? s + 1 : s;
    const std::string what = settings.MatchCase ? settings.FindText : upper(settings.FindText);
    const std::string text = settings.MatchCase ? target.text : upper(target.text);
    std::size_t found = std::string::npos;
    if (!what.empty()) {
        if (settings.FindDirection == 1) {
            if (std::size_t(p) <= text.size())
                found = text.find(what, std::size_t(p));
        } else {
            // 1-based positions p - 1 down to 1.
            for (int32_t at = p - 2; at >= 0; --at)
                if (text.compare(std::size_t(at), what.size(), what) == 0) {
                    found = std::size_t(at);
                    break;
                }
        }
    }
    if (found != std::string::npos) {
        target.selStart = int32_t(found);
        target.selLength = int32_t(settings.FindText.size());
    }
    // Stored after a miss as well, so the next call can tell whether the caret has moved in the
    // meantime.
    settings.LastFindPos = target.selStart;
    settings.FindTextChanged = false;
    return found != std::string::npos;
}

std::string CannotFindMessage(const FindSettings& settings) {
    return "Cannot find \"" + settings.FindText + "\"";
}

} // namespace plots
