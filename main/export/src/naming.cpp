/*
 * Takes channel names apart, builds output names from schemes and keeps the short recent lists.
 * The functions share no changing state, so they can be called in any order. Results that depend
 * on the caller, such as a token's value or whether two entries are the same, come in through
 * function arguments. PathTaken and NextAvailOutputName look at the file system but reserve
 * nothing there, so a name reported free can be taken before it is written.
 */
#include "export/naming.h"

#include <filesystem>

namespace exporttool {

std::string ChannelID(const std::string& name) {
    std::string id = name;
    if (const auto dot = id.rfind('.'); dot != std::string::npos)
        id.resize(dot);
    if (const auto at = id.rfind('@'); at != std::string::npos)
        id = id.substr(at + 1);
    return id;
}

std::string DataModeID(const std::string& name) {
    const auto at = name.rfind('@');
    return at == std::string::npos ? name : name.substr(0, at);
}

std::string StripFileNameChars(const std::string& text) {
    static const std::string banned = "/\\:*?<>|\"";
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (banned.find(c) == std::string::npos)
            kept += c;
    return kept;
}

// Counts from 1 so that 0 can mean "not found": "bc" in "abcabc" gives 5. An empty search text
// also gives 0.
int32_t LastPosition(const std::string& text, const std::string& find) {
    if (find.empty() || find.size() > text.size())
        return 0;
    const auto at = text.rfind(find);
    return at == std::string::npos ? 0 : int32_t(at + 1);
}

std::string ExpandScheme(const std::string& scheme,
                         const std::function<std::string(const std::string&)>& tokenValue) {
    std::string result, token;
    bool inToken = false;
    for (char c : scheme) {
        // Each quote switches between plain text and token, so a quote can never appear in the
        // result as itself.
        if (c == '"') {
            if (inToken)
                result += tokenValue(token);
            token.clear();
            inToken = !inToken;
        } else if (inToken) {
            token += c;
        } else {
            result += c;
        }
    }
    // A token left open is kept as plain text without its quote: a"b gives ab.
    if (inToken)
        result += token;
    return result;
}

const std::vector<std::string>& SchemeTokens() {
    static const std::vector<std::string> tokens = {
        "ChanID",     "ChanNum", "ChanDescription", "ChanUnits", "ChanAlias",
        "DataModeID", "RunNum",  "RunDescription",  "RunAlias",  "NumPoints"};
    return tokens;
}

bool PathTaken(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as taken.
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, error));
    return exists || (error && error != std::errc::no_such_file_or_directory);
}

std::optional<std::string> NextAvailOutputName(const std::string& folder, const std::string& name,
                                               int32_t lastNumber) {
    std::string stem = name, extension;
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    // For "R1.QUF" the tries are "R1.QUF", "R1(1).QUF", "R1(2).QUF" and so on, up to and including
    // lastNumber.
    for (int32_t n = 0; n <= lastNumber; ++n) {
        const std::string candidate =
            n == 0 ? name : stem + "(" + std::to_string(n) + ")" + extension;
        // A name that cannot be probed (too long, a folder that cannot be
        // read) ends the search: the checks before writing refuse it.
        std::error_code error;
        const auto status =
            std::filesystem::symlink_status(std::filesystem::path(folder) / candidate, error);
        if (!std::filesystem::exists(status) || error)
            return candidate;
    }
    return std::nullopt;
}

// The result has exactly five entries, padded with empty strings. An old entry that matches the
// new one is dropped, so reuse moves it to the front.
std::vector<std::string>
RecentListWith(const std::string& first, const std::vector<std::string>& old,
               const std::function<bool(const std::string&, const std::string&)>& same) {
    std::vector<std::string> list = {first};
    for (const std::string& entry : old)
        if (list.size() < 5 && !same(entry, first))
            list.push_back(entry);
    list.resize(5);
    return list;
}

std::vector<std::string> CompactRecentList(const std::vector<std::string>& entries,
                                           const std::function<bool(const std::string&)>& keep) {
    std::vector<std::string> kept;
    // The order of the tests matters: keep is not asked about empty entries, nor once five are
    // kept.
    for (const std::string& entry : entries)
        if (!entry.empty() && kept.size() < 5 && keep(entry))
            kept.push_back(entry);
    kept.resize(5);
    return kept;
}

} // namespace exporttool
