// Where an input channel comes from in the loaded setups: the document of
// its node's setup slot and its element in its group section.
#pragma once

#include <memory>

#include "testcontrol/fc_nodes.h"

namespace testcontrol {

inline std::shared_ptr<XMLDoc> SetupDocumentOf(FCNodesCollection& net, const FCChan& chan) {
    if (chan.NodeIndex >= 1 && chan.NodeIndex <= net.Count())
        return net.Xml(net.Item(chan.NodeIndex)->SetupFileIndex);
    return net.Xml(0);
}

// The channel's element (child SetupIndex of its group section), or a null node.
inline pugi::xml_node SetupElementOf(FCNodesCollection& net, const FCChan& chan) {
    pugi::xml_node section =
        SetupDocumentOf(net, chan)->documentElement().child(chan.GroupType.c_str());
    int32_t position = 0;
    for (pugi::xml_node c = section.first_child(); c; c = c.next_sibling())
        if (++position == chan.SetupIndex)
            return c;
    return {};
}

// Other input channels come from the same element (a ChanItem of several IDs).
inline bool SharesSetupElement(FCNodesCollection& net, const FCChan& chan) {
    pugi::xml_node element = SetupElementOf(net, chan);
    if (!element)
        return false;
    for (const auto& other : net.TotalChans->items())
        if (other.get() != &chan && other->GroupType == chan.GroupType &&
            SetupElementOf(net, *other) == element)
            return true;
    return false;
}

} // namespace testcontrol
