/*
 * Turns a setup's DataItem and DataMode elements into output channels, and words the settings of
 * transducers and computed channels as short texts. ReadDataItems and ReadDataModes walk a
 * container, translate the stored prefix or code into a type name, and append to QufChans through
 * addOutput. Data modes with code 8 make no output: they tick channels already in TotalChans and
 * list them on their node, so both must be filled before ReadDataModes runs.
 */
#include <unordered_map>

#include "channel_index.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/setup_files.h"

namespace testcontrol::modTCN {

namespace {

// A missing attribute reads as "", because pugixml answers an empty text for a null attribute;
// callers can join or compare the result unchecked.
std::string key(pugi::xml_node item, const std::string& name) {
    return item.attribute(name.c_str()).value();
}

void addOutput(FCNodesCollection& net, const std::string& name, const std::string& node,
               int32_t nodeType, const std::string& dmType) {
    auto chan = net.QufChans->Add();
    chan->ChanName = name;
    chan->NodeName = node;
    chan->NodeType = nodeType;
    chan->DMType = dmType;
}

// The blank-separated names of a ChanList, every non-empty one.
std::vector<std::string> chanListNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string::npos)
            end = list.size();
        // Leading, trailing or doubled blanks give pieces of length zero, which are dropped here.
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

} // namespace

// A prefix without an entry is its own type name. TIMLEV must become TIMLEV_MD here, since
// ReadDataItems tests for that word.
std::string DataItemType(const std::string& prefix) {
    static const std::unordered_map<std::string, std::string> types = {
        {"MS_PVSLICE", "PVSLICE"}, {"MS_PEKVAL", "PEKVAL"}, {"MS_TIMHIS", "TIMHIS"},
        {"TAL_1D", "TIMLEV_1D"},   {"TIMLEV", "TIMLEV_MD"}, {"EVSLICE", "EVENTSLICE"}};
    auto it = types.find(prefix);
    return it == types.end() ? prefix : it->second;
}

std::string DataModeTypeName(int32_t code) {
    switch (code) {
    case 1:
        return "PEKVAL";
    case 2:
        return "TIMHIS";
    case 3:
        return "TIMLEV";
    case 4:
        return "BRSHIS";
    case 5:
        return "RANFLW";
    case 6:
        return "PVMATR";
    case 8:
        return "RTDISP";
    default:
        return "";
    }
}

std::string DataTypeName(const std::string& code) {
    static const std::unordered_map<std::string, std::string> names = {
        {"032", "Flt32"}, {"32", "Flt32"}, {"264", "Uns8"},  {"272", "Uns16"},
        {"288", "Uns32"}, {"776", "Int8"}, {"784", "Int16"}, {"800", "Int32"}};
    auto it = names.find(code);
    return it == names.end() ? "" : it->second;
}

// Minimum -5, maximum 5, unit V and break frequency 100 give "FS=-5/5 V Filt@ 100Hz".
std::string TransducerSpecifics(pugi::xml_node item) {
    return "FS=" + key(item, "FS_Min_1") + "/" + key(item, "FS_Max_1") + " " +
           key(item, "Units_1") + " Filt@ " + key(item, "BreakFreq") + "Hz";
}

// Compares the stored Prefix itself, not the name DataItemType makes of it. For USAMPLE with input
// P1 and Factor 4 the text is "P1@4"; a prefix not handled below gives "".
std::string ComputedSpecifics(pugi::xml_node item) {
    const std::string prefix = key(item, "Prefix");
    const std::string input = key(item, "InputCh_1");
    if (prefix == "USAMPLE" || prefix == "DSAMPLE")
        return input + "@" + key(item, "Factor");
    if (prefix == "DESKCALC")
        return key(item, "InFixExpr");
    if (prefix == "TRIG_INT")
        return input + " [TrigIndex=" + key(item, "TrigIndex") + "]";
    if (prefix == "TIMEBASE")
        return key(item, "Lag") == "TRUE" ? input + " Lag@" + key(item, "ShiftCount") : input;
    if (prefix == "SUMER") {
        std::string text = input + " ScaleFactor=" + key(item, "ScaleFactor");
        if (key(item, "ResetEnable") == "TRUE")
            text += " [Reset on " + key(item, "TrigChan") + "]";
        if (key(item, "SumOnTrigTrue") == "TRUE")
            text += " [Sum on " + key(item, "TrigChan") + "]";
        return text;
    }
    if (prefix == "TIMETRIG")
        return input + " [Delay=n/a][Sustain=" + key(item, "SustainPeriod") + ":" +
               key(item, "DelayMode") + "]";
    if (prefix == "TIMECHAN")
        return key(item, "Type_1") + " [" + input + "][" + DataTypeName(key(item, "ChanDataType")) +
               "]";
    if (prefix == "SMOOTH")
        return input + " Length=" + key(item, "TapCount");
    return "";
}

void ReadDataItems(FCNodesCollection& net, pugi::xml_node container) {
    int total = 0, position = 0;
    for (pugi::xml_node item : container.children("DataItem"))
        ++total, (void)item;
    for (pugi::xml_node item : container.children("DataItem")) {
        net.Host->UpdateProgress("Reading Ruxa DataModes", ++position, total);
        std::string type = DataItemType(key(item, "Prefix"));
        std::string id = key(item, "ID");
        std::string node = key(item, "NodeName");
        // One output stands for the whole item here, named by its ID alone, and its inputs are not
        // read.
        if (type == "TIMLEV_MD") {
            addOutput(net, id, node, fcruxa, type);
            continue;
        }
        const SectionKeys keys(item);
        const int32_t inputs = IntOrDefault(keys("InputChs"), 0);
        // One output per input: ID D1 with InputChs 2 and inputs P1 and P2 gives D1@P1 and D1@P2.
        // A missing count falls back to 0 and gives none.
        for (int32_t u = 1; u <= inputs; ++u)
            addOutput(net, id + "@" + keys("InputCh_" + std::to_string(u)), node, fcruxa, type);
    }
}

// The name index is built once, before the loop, and holds positions in TotalChans, so that list
// must not change while the modes are read.
void ReadDataModes(FCNodesCollection& net, pugi::xml_node container) {
    int total = 0, position = 0;
    for (pugi::xml_node item : container.children("DataMode"))
        ++total, (void)item;
    // Channels by name, for the live-display data modes.
    ChannelIndex channels(*net.TotalChans);
    for (pugi::xml_node item : container.children("DataMode")) {
        net.Host->UpdateProgress("Reading Ovix DataModes", ++position, total);
        int16_t code = IntOrDefault(key(item, "DataModeID"), 0);
        std::string type = DataModeTypeName(code);
        std::string mode = key(item, "DataModeName");
        std::string node = key(item, "NodeName");
        std::vector<std::string> names = chanListNames(key(item, "ChanList"));
        switch (code) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            for (const std::string& name : names)
                addOutput(net, mode + "." + name, node, fcOvix, type);
            break;
        case 3: {
            // One output covers the whole list, and each entry is cut at its colon: mode M1 with
            // "P1:4 P2" becomes M1.P1.P2.
            std::string name = mode;
            for (const std::string& entry : names)
                name += "." + entry.substr(0, entry.find(':'));
            addOutput(net, name, node, fcOvix, type);
            break;
        }
        case 8:
            for (const std::string& name : names) {
                // Several units may carry a channel of this name; those on a unit other than the
                // mode's own are passed over.
                for (const auto& chan : channels.named(name)) {
                    if (chan->NodeName != node)
                        continue;
                    chan->setChecked(true);
                    // The node may not be found; the channel is then ticked but joins no node's
                    // list.
                    if (auto owner = net.CurFCNode(node))
                        owner->RTChans()->Add(chan);
                }
            }
            break;
        default:
            break;
        }
    }
}

} // namespace testcontrol::modTCN
