// modTextWin: the find-next search over a text control (its selection start,
// selection length and text), with the settings the Find dialog keeps for as
// long as the program runs.
#pragma once

#include <cstdint>
#include <string>

namespace plots {

struct FindSettings {
    std::string FindText;
    int16_t MatchCase = 0;     // 0: upper and lower case are the same
    int16_t FindDirection = 0; // 1 down, 0 up
    int32_t LastFindPos = 0;   // selection start after the last search
    bool FindTextChanged = false;
};

// The focused text control of the active window.
struct FindTarget {
    int32_t selStart = 0; // 0-based
    int32_t selLength = 0;
    std::string text;
};

// Selects the next match in the direction; false (selection unchanged) when
// there is none. A Find repeated without moving the caret steps on from
// match to match.
bool FindNext(FindSettings& settings, FindTarget& target);

// "Cannot find " and the text as typed, in double quotes.
std::string CannotFindMessage(const FindSettings& settings);

} // namespace plots
