#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testcontrol/ini_xml.h"
#include "testcontrol/setup_files.h"

namespace testcontrol::modTCN {

namespace {

struct OpenSection {
    SectionHeader header;
    int32_t line = 0;
    std::map<std::string, std::string, std::less<>> keys;
};

// The keys the reader makes a node or a channel row of. Missing from the
// last section they mark a file cut short (missing from another, the reader
// takes them as empty). ID_1 names the channels of an item, so an item of no
// channels (NumIDs 0) needs none. (A later ID_n may be missing: such a
// channel is read unnamed, as files have it.)
const std::map<std::string, std::vector<std::string>, std::less<>>& neededKeys() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> needed = {
        {"NetNode", {"NodeName"}},
        {"NODE", {"NodeName"}},
        {"ChanItem", {"NodeName", "NumIDs", "ID_1"}},
        {"SoftItem", {"NodeName", "NumIDs", "ID_1"}},
        {"CHAN", {"NodeName", "ChanName"}},
    };
    return needed;
}

std::optional<SetupDamage> missingKey(const OpenSection& s) {
    const auto rule = neededKeys().find(s.header.baseName);
    if (s.header.number == 0 || rule == neededKeys().end())
        return std::nullopt;
    for (const auto& name : rule->second) {
        if (s.keys.count(name))
            continue;
        if (name == "ID_1") {
            const auto ids = s.keys.find("NumIDs");
            if (ids != s.keys.end() && IntOrDefault(ids->second, 0) <= 0)
                continue;
        }
        return SetupDamage{s.line, "the section [" + s.header.fullName + "] has no " + name};
    }
    return std::nullopt;
}

} // namespace

std::optional<SetupDamage> FindSetupDamage(std::string_view text) {
    OpenSection section;
    int32_t line = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended)
            end = text.size();
        std::string_view l = text.substr(start, end - start);
        start = end + 1;
        ++line;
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
            // A key missing from a section that others follow was not lost to
            // a cut: the reader takes it as an empty value.
            section = OpenSection{std::move(header), line, {}};
        } else if (eq != std::string_view::npos) {
            section.keys.emplace(std::string(l.substr(0, eq)), std::string(l.substr(eq + 1)));
        }
    }
    return missingKey(section);
}

} // namespace testcontrol::modTCN
