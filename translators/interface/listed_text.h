// Lists inside a translator's messages. A message reaches the user through a
// callback text that turns every comma into a semicolon, so a list is joined
// with "and" alone and still reads as a sentence.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace datamode {

// "a", "a and b", "a and b and c"; an item given twice is said once.
inline std::string listedWithAnd(const std::vector<std::string>& items) {
    std::vector<std::string> said;
    for (const std::string& item : items)
        if (std::find(said.begin(), said.end(), item) == said.end())
            said.push_back(item);
    std::string text;
    for (const std::string& item : said)
        text += (text.empty() ? "" : " and ") + item;
    return text;
}

} // namespace datamode
