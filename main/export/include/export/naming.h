// The Export Tool's naming rules on plain text: identifiers cut from channel
// names, naming schemes with quoted tokens, file-name cleaning, the free-name
// search in the output folder, and the five-element recent lists.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace exporttool {

// "PREFIX@Gauge7.RN_2" -> "Gauge7": cut before the last full stop, then keep
// what follows the last at sign.
std::string ChannelID(const std::string& name);
// What precedes the last at sign; the whole name when there is none.
std::string DataModeID(const std::string& name);
// Removes / \ : * ? < > | and double quotes.
std::string StripFileNameChars(const std::string& text);
// 1-based position of the last occurrence of `find` in `text`, 0 for none.
int32_t LastPosition(const std::string& text, const std::string& find);

// A scheme is text with tokens between double quotes; each closed token is
// replaced by tokenValue(token), the quotes dropped. An unclosed last token
// is copied as it stands.
std::string ExpandScheme(const std::string& scheme,
                         const std::function<std::string(const std::string&)>& tokenValue);

// The tokens the scheme boxes offer on a right click, in menu order.
const std::vector<std::string>& SchemeTokens();

// True when something is at the path (hidden files too) or the path cannot
// be probed: a name that may be in use is never offered as free.
bool PathTaken(const std::string& path);
// The first of name, stem(1).ext, stem(2).ext ... (up to 99999) that names
// no file in `folder`; nullopt when every candidate is taken, so a caller
// never gets a name in use. A candidate that cannot be probed ends the
// search as it is (the caller's write check refuses it).
std::optional<std::string> NextAvailOutputName(const std::string& folder, const std::string& name,
                                               int32_t lastNumber = 99999);

// Recent lists of five, most recent first: `first`, then the old entries that
// differ from it (`same` decides), cut to five.
std::vector<std::string>
RecentListWith(const std::string& first, const std::vector<std::string>& old,
               const std::function<bool(const std::string&, const std::string&)>& same);
// The non-empty entries in order (folders: also existing), padded to five
// with empty texts.
std::vector<std::string> CompactRecentList(const std::vector<std::string>& entries,
                                           const std::function<bool(const std::string&)>& keep);

} // namespace exporttool
