#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "testcontrol/ini_xml.h"
#include "testcontrol/setup_files.h"
#include "vbrt/conversions.h"

namespace testcontrol::modTCN {

namespace {

struct Key {
    std::string value;
    int32_t line = 0;
};

struct Section {
    SectionHeader header;
    int32_t line = 0;
    std::map<std::string, Key, std::less<>> keys;
};

// The sections a cut can be seen in. `needed`: the keys the reader makes a
// node or a channel row of. Missing from the last section they may mark a
// file cut short (missing from another, the reader takes them as empty).
// ID_1 names the channels of an item, so an item of no channels (NumIDs 0)
// needs none. (Any other ID_n may be missing: such a channel is read
// unnamed, as files have it.) `order`: the section's keys in the order they
// are written. A cut keeps the keys before it: a needed key is lost to one only
// when no key after it is there.
struct SectionKeys {
    std::vector<std::string> needed, order;
};

const std::map<std::string, SectionKeys, std::less<>>& sectionKeys() {
    static const std::map<std::string, SectionKeys, std::less<>> keys = {
        {"NetNode", {{"NodeName"}, {"NodeName", "NodeType"}}},
        {"NODE", {{"NodeName"}, {"NodeName", "SerialNum"}}},
        {"ChanItem",
         {{"NodeName", "NumIDs", "ID_1"},
          {"NumIDs", "NodeName", "Connector", "Prefix", "ID_1", "ID_n", "Units_1", "FS_Min_1",
           "FS_Max_1", "SampleRate", "CalDate", "BreakFreq"}}},
        {"SoftItem",
         {{"NodeName", "NumIDs", "ID_1"},
          {"NumIDs", "NodeName", "Prefix", "ID_1", "ID_n", "Units_1", "FS_Min_1", "FS_Max_1",
           "TrigIndex"}}},
        {"CHAN",
         {{"NodeName", "ChanName"},
          {"NodeName", "ModuleID", "ChanName", "Units", "FullScaleMin", "FullScaleMax"}}},
    };
    return keys;
}

// Where a key stands in the order of its section; -1 for a key the order
// does not hold, which tells nothing of a cut.
int rankOf(const std::vector<std::string>& order, const std::string& key) {
    std::string name = key;
    if (key.rfind("ID_", 0) == 0 && key != "ID_1" && key.size() > 3 &&
        std::all_of(key.begin() + 3, key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        name = "ID_n";
    auto at = std::find(order.begin(), order.end(), name);
    return at == order.end() ? -1 : int(at - order.begin());
}

std::optional<SetupDamage> missingKey(const Section& s) {
    const auto rule = sectionKeys().find(s.header.baseName);
    if (s.header.number == 0 || rule == sectionKeys().end())
        return std::nullopt;
    const std::vector<std::string>& order = rule->second.order;
    int latest = -1;
    for (const auto& [name, key] : s.keys)
        latest = std::max(latest, rankOf(order, name));
    for (const auto& name : rule->second.needed) {
        if (s.keys.count(name) || rankOf(order, name) < latest)
            continue;
        if (name == "ID_1") {
            const auto ids = s.keys.find("NumIDs");
            if (ids != s.keys.end() && IntOrDefault(ids->second.value, 0) <= 0)
                continue;
        }
        return SetupDamage{s.line, "the section [" + s.header.fullName + "] has no " + name};
    }
    return std::nullopt;
}

// A section's count of channels that no section can hold: the reader takes
// counts as 16-bit whole numbers, and a negative one counts nothing.
std::optional<SetupDamage> countOutOfRange(const Section& s) {
    for (const char* name : {"NumIDs", "InputChs"}) {
        const auto count = s.keys.find(name);
        if (count == s.keys.end())
            continue;
        const double value = vb::roundHalfEven(LeadingNumber(count->second.value));
        if (value >= 0 && value <= kMaxSectionCount)
            continue;
        return SetupDamage{count->second.line, std::string(name) + "=" + count->second.value +
                                                   " in [" + s.header.fullName +
                                                   "] is no count of channels: a section holds "
                                                   "from 0 to " +
                                                   std::to_string(kMaxSectionCount)};
    }
    return std::nullopt;
}

// The channels of the network's list that a section makes, where its count
// stands, and the count as given (" (NumIDs=n)", empty for a section that
// makes one). Counts are within a section's range here.
struct NetworkChannels {
    int32_t count = 0, line = 0;
    std::string given;
};

NetworkChannels networkChannelsOf(const Section& s) {
    if (s.header.number == 0)
        return {};
    if (s.header.baseName == "CHAN")
        return {1, s.line, ""};
    if (s.header.baseName != "ChanItem" && s.header.baseName != "SoftItem")
        return {};
    const auto ids = s.keys.find("NumIDs");
    if (ids == s.keys.end())
        return {};
    return {std::max<int32_t>(IntOrDefault(ids->second.value, 0), 0), ids->second.line,
            " (NumIDs=" + ids->second.value + ")"};
}

std::string plural(int32_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The counts a setup gives of its own sections and of the channels a section
// names: sections or keys lost to a cut at a line end leave fewer than they
// say.
std::optional<SetupDamage> shortOfItsCounts(const std::vector<Section>& sections) {
    std::map<std::string, int32_t, std::less<>> held;
    for (const Section& s : sections)
        if (s.header.number > 0)
            ++held[s.header.baseName];
    std::vector<SetupDamage> found;
    // The network's channels the sections make, in file order: a count of a
    // few bytes makes thousands, so it is the sum that is bounded.
    int32_t channels = 0;
    bool pastNetwork = false;
    for (const Section& s : sections) {
        if (auto damage = countOutOfRange(s)) {
            found.push_back(*damage);
            continue;
        }
        if (!pastNetwork) {
            const auto made = networkChannelsOf(s);
            channels += made.count;
            if (channels > kMaxNetworkChannels) {
                pastNetwork = true;
                found.push_back({made.line, "with [" + s.header.fullName + "]" + made.given +
                                                " the setup names " + std::to_string(channels) +
                                                " channels; a network holds at most " +
                                                std::to_string(kMaxNetworkChannels)});
            }
        }
        if (s.header.fullName == "Main")
            for (const char* container : kCountedContainers) {
                const auto key = s.keys.find(std::string("Num") + container);
                if (key == s.keys.end() || key->second.value.empty())
                    continue;
                const std::string base(container, std::char_traits<char>::length(container) - 1);
                const int32_t declared = LongOrDefault(key->second.value, -1);
                const int32_t there = held.count(base) ? held.at(base) : 0;
                // More sections than counted were not lost to a cut: the
                // reader reads them all.
                if (declared > there)
                    found.push_back({key->second.line, "Num" + std::string(container) + "=" +
                                                           key->second.value +
                                                           " in [Main], but the file holds " +
                                                           plural(there, "section", "sections") +
                                                           " [" + base + "_n]"});
            }
        const auto inputs = s.keys.find("InputChs");
        if (inputs == s.keys.end())
            continue;
        const int32_t declared = IntOrDefault(inputs->second.value, 0);
        for (int32_t j = 1; j <= declared; ++j)
            if (!s.keys.count("InputCh_" + std::to_string(j))) {
                found.push_back(
                    {inputs->second.line, "the section [" + s.header.fullName + "] counts " +
                                              plural(declared, "channel", "channels") +
                                              " (InputChs=" + inputs->second.value +
                                              ") but has no InputCh_" + std::to_string(j)});
                break;
            }
    }
    if (found.empty())
        return std::nullopt;
    return *std::min_element(
        found.begin(), found.end(),
        [](const SetupDamage& a, const SetupDamage& b) { return a.line < b.line; });
}

} // namespace

std::optional<SetupDamage> FindSetupDamage(std::string_view text) {
    std::vector<Section> sections;
    // A section given twice is damage, as a key given twice is: a reader
    // takes one of the two and loses the other's keys without a word.
    std::unordered_map<std::string, int32_t> headerLines;
    int32_t line = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended)
            end = text.size();
        std::string_view l = text.substr(start, end - start);
        start = end + 1;
        ++line;
        // Setup text never holds one: a value read up to it would be cut.
        if (l.find('\0') != std::string_view::npos)
            return SetupDamage{line, "the line holds a NUL byte"};
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (l.empty())
            continue;
        SectionHeader header = ParseSectionHeader(l);
        const std::size_t eq = l.find('=');
        // A last line without a line end that is no whole header, key line
        // or comment was cut. A key with an empty value ("Comment=") is a
        // whole key line.
        if (!ended && header.fullName.empty() && l[0] != ';' && l[0] != '#' &&
            (l[0] == '[' || eq == std::string_view::npos))
            return SetupDamage{line, "the line ends in the middle"};
        if (!header.fullName.empty()) {
            const auto [first, isNew] = headerLines.emplace(header.fullName, line);
            if (!isNew)
                return SetupDamage{line, "the section [" + header.fullName +
                                             "] is given again (first at line " +
                                             std::to_string(first->second) + ")"};
            sections.push_back(Section{std::move(header), line, {}});
        } else if (eq != std::string_view::npos && !sections.empty()) {
            sections.back().keys.emplace(std::string(l.substr(0, eq)),
                                         Key{std::string(l.substr(eq + 1)), line});
        }
    }
    // A key missing from a section that others follow was not lost to a cut:
    // the reader takes it as an empty value.
    if (!sections.empty())
        if (auto damage = missingKey(sections.back()))
            return damage;
    return shortOfItsCounts(sections);
}

void UpdateSectionCounts(pugi::xml_node root) {
    pugi::xml_node main = root.child("Main");
    if (!main)
        return;
    for (const char* container : kCountedContainers) {
        const std::string key = std::string("Num") + container;
        int32_t n = 0;
        for (pugi::xml_node c : root.child(container).children())
            n += c.type() == pugi::node_element;
        pugi::xml_attribute count = main.attribute(key.c_str());
        const bool own = std::find(std::begin(kProgramCounts), std::end(kProgramCounts), key) !=
                         std::end(kProgramCounts);
        if (!count && own && n > 0)
            count = main.append_attribute(key.c_str());
        if (count)
            count.set_value(std::to_string(n).c_str());
    }
}

} // namespace testcontrol::modTCN
