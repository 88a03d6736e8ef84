// The network's channels by name, so that setups with thousands of channels
// resolve their references without a search per name.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "testcontrol/fc_chan.h"

namespace testcontrol {

class ChannelIndex {
  public:
    explicit ChannelIndex(const FCChansCollection& channels) : items_(channels.items()) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const FCChan& chan = *items_[i];
            byName_[chan.ChanName].push_back(i);
            byFullName_[chan.NodeName + ":" + chan.ChanName].push_back(i);
            const std::string& unit = UnitOf(chan);
            auto [units, added] = unitsByName_.try_emplace(chan.ChanName, Units{unit, false});
            if (!added && units->second.first != unit)
                units->second.several = true;
        }
    }
    // The unit a channel is measured on: a proxy's is its source's.
    static const std::string& UnitOf(const FCChan& chan) {
        const std::shared_ptr<FCChan> source = chan.SourceChan();
        return source ? source->NodeName : chan.NodeName;
    }
    // True when a channel named `name` is on a unit other than `unit`.
    bool namedOnAnotherUnit(const std::string& name, const std::string& unit) const {
        auto it = unitsByName_.find(name);
        return it != unitsByName_.end() && (it->second.several || it->second.first != unit);
    }
    // Channels named `name`, in list order.
    std::vector<std::shared_ptr<FCChan>> named(const std::string& name) const {
        return pick(positions(byName_, name), {});
    }
    // Channels whose name or "NodeName:ChanName" is `name`, in list order.
    std::vector<std::shared_ptr<FCChan>> matching(const std::string& name) const {
        return pick(positions(byName_, name), positions(byFullName_, name));
    }

  private:
    using Map = std::unordered_map<std::string, std::vector<std::size_t>>;
    static const std::vector<std::size_t>& positions(const Map& map, const std::string& name) {
        static const std::vector<std::size_t> none;
        auto it = map.find(name);
        return it == map.end() ? none : it->second;
    }
    // The union of two ascending position lists, as channels.
    std::vector<std::shared_ptr<FCChan>> pick(const std::vector<std::size_t>& a,
                                              const std::vector<std::size_t>& b) const {
        std::vector<std::shared_ptr<FCChan>> out;
        std::size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            std::size_t next;
            if (j >= b.size() || (i < a.size() && a[i] <= b[j]))
                next = a[i++];
            else
                next = b[j++];
            if (j < b.size() && b[j] == next)
                ++j;
            if (i < a.size() && a[i] == next)
                ++i;
            out.push_back(items_[next]);
        }
        return out;
    }

    // The units that channels of one name are on: the first, and whether
    // there are others, which is all a stored name needs to know.
    struct Units {
        std::string first;
        bool several = false;
    };

    const std::vector<std::shared_ptr<FCChan>>& items_;
    Map byName_, byFullName_;
    std::unordered_map<std::string, Units> unitsByName_;
};

} // namespace testcontrol
