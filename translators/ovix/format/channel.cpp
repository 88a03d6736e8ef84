/*
 * Works out what the channel kinds have in common from the records of the file object: limits are
 * looked up by run, transducer texts by channel number. A missing record leads to a default, the
 * run index or an empty text, and not to a failure. The name builder gets its channels from the
 * caller and applies the file's naming settings.
 */
#include "channel.h"

namespace ovix {

Channel::Channel(OvixFile& file, Group& group, int run, Kind kind)
    : file_(file), group_(group), run_(run), kind_(kind) {}

int Channel::reportedRun() const {
    const RunLimits* limits = file_.limits(run_);
    return limits && limits->runNumber != 0 ? limits->runNumber : run_;
}

std::string Channel::hardwareText() const {
    const TransducerChannel* c = file_.transducer(channelNumber_);
    return c ? c->hardwareText : "";
}

std::string Channel::calibrationText() const {
    const TransducerChannel* c = file_.transducer(channelNumber_);
    return c ? c->calibrationText : "";
}

std::string Channel::marker() const {
    const RunLimits* limits = file_.limits(run_);
    return limits && limits->markedGroup == group_.number ? "#" : "";
}

// Channels are joined inside a part, and the parts by dots: channels 3 and 5 in group 2 can give
// "Ch3.vs.Ch5.Dm2".
std::string Channel::generatedName(const std::vector<const TransducerChannel*>& channels) const {
    const NamingSettings& settings = file_.naming();
    std::vector<std::string> parts;
    auto joined = [&](auto part) {
        std::string text;
        for (const TransducerChannel* c : channels)
            text += (text.empty() ? "" : ".vs.") + part(*c);
        return text;
    };
    if (settings.channelNumber)
        parts.push_back(
            joined([](const TransducerChannel& c) { return "Ch" + std::to_string(c.number); }));
    if (settings.dataModeNumber)
        parts.push_back("Dm" + std::to_string(group_.number));
    if (settings.runNumber && file_.runCount() > 1)
        parts.push_back("Rn" + std::to_string(run_));
    if (settings.channelDescription)
        parts.push_back(joined([](const TransducerChannel& c) { return c.description; }));
    std::string name;
    for (const std::string& part : parts)
        name += (name.empty() ? "" : ".") + part;
    if (name.empty())
        return "";
    name = marker() + name;
    // The marker counts towards the 50, so a marked name keeps 49 characters of its own.
    if (name.size() > 50)
        name.resize(50);
    return name;
}

} // namespace ovix
