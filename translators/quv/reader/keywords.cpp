/*
 * Turns libquv tags and plain texts into a keyword map and answers lookups from it as bounded C
 * strings. Storing and looking up both intern the key first and then compare handles, not
 * characters, so the map relies on equal texts giving the same handle. Tag values are kept as
 * references and read only when a lookup asks for them. The two parsers at the end are independent
 * of the map and turn value texts into numbers.
 */
#include "keywords.h"

#include "bounded_copy.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace quvreader {

namespace {

QuvRef intern(std::string_view text) {
    return QuvRef::own(quv_string_get(context(), text.data(), int32_t(text.size())));
}

} // namespace

void QuvKeywordMap::store(std::string_view key, QuvKeywordValue value) {
    QuvRef k = intern(key);
    // A key that is already present, or that could not be interned, drops the new value, and its
    // references are released with it.
    if (!k || entries_.count(k.get()))
        return;
    // The handle is read before k is moved from: inside the emplace call the order of evaluating
    // the arguments is not fixed, and a moved-from k gives null. The entry then owns the reference
    // behind its own map key.
    quv_handle id = k.get();
    entries_.emplace(id, std::make_pair(std::move(k), std::move(value)));
}

void QuvKeywordMap::storeTagUnder(std::string_view key, quv_handle tag) {
    QuvKeywordValue value;
    if (quv_tag_get_group(tag) == -1)
        value.text = QuvRef::retain(quv_tag_get_value_s(tag));
    else
        value.tag = QuvRef::retain(tag);
    store(key, std::move(value));
}

void QuvKeywordMap::storeTag(std::string_view prefix, quv_handle tag) {
    std::string_view name = quv_tag_get_id(tag);
    constexpr std::string_view keyword = "keyword:";
    // No separator is added, so prefix has to bring its own: "quv_file/" and "core:description"
    // give "quv_file/core:description", while "keyword:Operator" becomes "Operator".
    std::string key = name.substr(0, keyword.size()) == keyword
                          ? std::string(name.substr(keyword.size()))
                          : std::string(prefix) + std::string(name);
    storeTagUnder(key, tag);
}

void QuvKeywordMap::storeText(std::string_view key, std::string text) {
    QuvKeywordValue value;
    value.ownText = std::move(text);
    store(key, std::move(value));
}

std::string QuvKeywordMap::valueText(const QuvKeywordValue& value, size_t limit) const {
    if (value.text) {
        std::string_view s(quv_string_text(value.text.get()),
                           size_t(quv_string_length(value.text.get())));
        return std::string(s.substr(0, limit));
    }
    if (value.tag) {
        // The value is the first entry of column 0 of each block of the group.
        std::string out;
        QuvRef spigot = QuvRef::own(quv_attach_spigot(value.tag.get()));
        // Blocks are joined until one is missing or limit is reached; a block without raw data is
        // skipped, not taken as the end.
        while (spigot && out.size() < limit) {
            quv_handle output = quv_spigot_get(spigot.get());
            if (!output)
                break;
            const quv_output_record* r = quv_output_get_struct(output);
            if (!r || r->rows == 0 || r->columnCount == 0 || !r->columns[0].raw)
                continue;
            const quv_raw_entry& e = r->columns[0].raw[0];
            size_t n = std::min<size_t>(e.length, limit - out.size());
            out.append(reinterpret_cast<const char*>(e.bytes), n);
        }
        return out;
    }
    return value.ownText.substr(0, limit);
}

bool QuvKeywordMap::lookup(const char* name, char* buffer, int32_t length) const {
    if (!name || !buffer || length < 1)
        return false;
    // Checked before the map and without regard to case. Both names list the keys of this map,
    // whichever kind it is.
    if (strcasecmp(name, "DM_ALLFileKeywords") == 0 ||
        strcasecmp(name, "DM_ALLChannelKeywords") == 0) {
        // Only whole entries, so a cut list never ends in half a key.
        std::string list;
        int i = 0;
        for (const auto& [id, entry] : entries_) {
            std::string item = (i == 0 ? "Key" : ", Key") + std::to_string(i + 1) + "=" +
                               quv_string_text(entry.first.get());
            // The extra 1 is the terminator: "Key1=Gauge" has 10 characters and needs a length of
            // 11. If not even the first entry fits, the list stays empty and the lookup still
            // succeeds.
            if (list.size() + item.size() + 1 > size_t(length))
                break;
            list += item;
            ++i;
        }
        datamode::copyBounded(buffer, length, list);
        return true;
    }
    QuvRef key = intern(name);
    auto it = entries_.find(key.get());
    if (it == entries_.end())
        return false;
    datamode::copyBounded(buffer, length, valueText(it->second.second, size_t(length) - 1));
    return true;
}

std::optional<std::string> QuvKeywordMap::text(const char* name, int32_t limit) const {
    std::string buffer(size_t(limit), '\0');
    if (!lookup(name, buffer.data(), limit))
        return std::nullopt;
    // The buffer was sized to limit, terminator included, so at most limit - 1 characters remain.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::optional<double> parseDouble(std::string_view text, size_t* used) {
    size_t at = 0;
    // strchr also finds the terminating zero of its own list, so a zero byte in the text must be
    // ruled out separately.
    while (at < text.size() && std::strchr(" \t\r\n\f\v", text[at]) && text[at] != '\0')
        ++at;
    // from_chars accepts a minus sign but no plus.
    if (at < text.size() && text[at] == '+')
        ++at;
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + at)
        return std::nullopt;
    // The count includes skipped blanks and the sign: " +1.5 x" gives 5.
    if (used)
        *used = size_t(end - text.data());
    return value;
}

std::optional<int64_t> parseInteger(std::string_view text) {
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    // Base 0 reads "0x1A" as 26 and "010" as 8. errno is cleared beforehand because strtoll sets
    // it on overflow but does not reset it on success.
    long long value = std::strtoll(s.c_str(), &end, 0);
    if (end == s.c_str() || errno == ERANGE)
        return std::nullopt;
    return int64_t(value);
}

} // namespace quvreader
