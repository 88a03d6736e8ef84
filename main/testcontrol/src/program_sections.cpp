#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "channel_index.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/setup_files.h"
#include "vbrt/number_format.h"

namespace testcontrol::modTCN {

namespace {

std::string key(pugi::xml_node item, const std::string& name) {
    return item.attribute(name.c_str()).value();
}

const char* boolText(bool b) {
    return b ? "True" : "False";
}

std::string singleText(float v) {
    return vb::formatGeneral(v);
}

std::string doubleText(double v) {
    return vb::formatGeneral(v, 15);
}

// The keys of an element the writers have just made, set by name: a key
// set again keeps its place and takes the new value. Each key is found in a
// table, not by a search of the element's keys, which would cost the square
// of a section's thousands of channel keys.
class Keys {
  public:
    explicit Keys(pugi::xml_node element) : element_(element) {}
    void set(const std::string& name, const std::string& value) {
        auto [at, added] = keys_.try_emplace(name);
        if (added)
            at->second = element_.append_attribute(name.c_str());
        at->second.set_value(value.c_str());
    }

  private:
    pugi::xml_node element_;
    std::unordered_map<std::string, pugi::xml_attribute> keys_;
};

// Removes the last section of that name and, unless there is nothing to
// write, appends a fresh one at the end of the document.
pugi::xml_node rebuildSection(FCNodesCollection& net, const char* name, bool write) {
    pugi::xml_node root = net.Xml(0)->documentElement();
    if (!root)
        return {};
    pugi::xml_node last;
    for (pugi::xml_node c : root.children(name))
        last = c;
    if (last) {
        net.Xml(0)->dom()->forgetSubtree(last);
        root.remove_child(last);
    }
    return write ? root.append_child(name) : pugi::xml_node();
}

void readBool(pugi::xml_node e, const char* name, bool& target) {
    std::string v = key(e, name);
    if (!v.empty())
        target = v == "True";
}

void readWhole(pugi::xml_node e, const char* name, int16_t& target) {
    std::string v = key(e, name);
    if (!v.empty())
        target = IntOrDefault(v, 1);
}

// Twips: a window on a large or second screen lies past 32767. A key the
// section lacks leaves its value as it was.
void readGeometry(pugi::xml_node e, int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
    for (auto [name, target] : {std::pair{"Left", &left}, std::pair{"Top", &top},
                                std::pair{"Width", &width}, std::pair{"Height", &height}})
        if (std::string v = key(e, name); !v.empty())
            *target = LongOrDefault(v, 0);
}

void writeGeometry(Keys& e, int32_t left, int32_t top, int32_t width, int32_t height) {
    e.set("Left", std::to_string(left));
    e.set("Top", std::to_string(top));
    e.set("Width", std::to_string(width));
    e.set("Height", std::to_string(height));
}

// WidthInSeconds keeps its fraction both ways.
void readSeconds(pugi::xml_node e, double& target) {
    std::string v = key(e, "WidthInSeconds");
    if (!v.empty())
        target = LeadingNumber(v);
}

// How a monitor's channel is named in the file: by its bare name, unless
// units share that name (ch1 on two units), where the bare name would bring
// back every one of them; then by "NodeName:ChanName". Channels of one name
// on one unit (a transducer and a computed channel) keep the bare name: the
// unit tells them no better apart.
std::string storedName(const ChannelIndex& network, const FCChan& chan) {
    if (chan.ChanName.empty())
        return chan.ChanName;
    const std::string& unit = ChannelIndex::UnitOf(chan);
    if (network.namedOnAnotherUnit(chan.ChanName, unit))
        return unit + ":" + chan.ChanName;
    return chan.ChanName;
}

void writeChannelTriples(Keys& e, const ChannelIndex& network, const FCChansCollection& channels) {
    e.set("InputChs", std::to_string(channels.Count()));
    int j = 0;
    for (const auto& chan : channels.items()) {
        std::string n = std::to_string(++j);
        e.set("InputCh_" + n, storedName(network, *chan));
        e.set("FSMin_" + n, singleText(chan->FSMin));
        e.set("FSMax_" + n, singleText(chan->FSMax));
    }
}

// The checked channels a monitor's InputCh names; an empty name names none.
std::vector<std::shared_ptr<FCChan>> matchingChecked(const ChannelIndex& channels,
                                                     const std::string& name) {
    std::vector<std::shared_ptr<FCChan>> found;
    if (name.empty())
        return found;
    for (const auto& chan : channels.matching(name))
        if (chan->Checked())
            found.push_back(chan);
    return found;
}

void readDisplayRange(const SectionKeys& keys, const std::string& n, FCChan& chan) {
    std::string low = keys("FSMin_" + n), high = keys("FSMax_" + n);
    if (!low.empty())
        chan.FSMin = float(LeadingNumber(low));
    if (!high.empty())
        chan.FSMax = float(LeadingNumber(high));
}

void readDisplayItem(FCNodesCollection& net, const ChannelIndex& channels, pugi::xml_node e) {
    MonitorSettings* m = net.Monitors->Add(key(e, "Type"));
    if (!m)
        return; // not a monitor kind: the item is skipped
    m->checked = key(e, "Checked") == "True";
    readGeometry(e, m->Left, m->Top, m->Width, m->Height);
    readWhole(e, "ChansPerTab", m->ChansPerTab);
    readWhole(e, "TableRows", m->TableRows);
    readWhole(e, "TableCols", m->TableCols);
    readSeconds(e, m->WidthInSeconds);
    readBool(e, "ShowMaxMin", m->ShowMaxMin);
    readBool(e, "TraceVisible", m->TraceVisible);
    readBool(e, "LogScale", m->LogScale);
    const SectionKeys keys(e);
    const int32_t inputs = IntOrDefault(keys("InputChs"), 0);
    // A channel named twice (by its bare name and with its node, or a bare
    // name units share) is the monitor's once. A name given again brings no
    // channel it did not bring before, so it is not looked up again: a
    // monitor of thousands of channels of one name is read once, not once
    // for each of them.
    std::set<const FCChan*> added;
    std::unordered_set<std::string> names;
    for (int32_t j = 1; j <= inputs; ++j) {
        std::string n = std::to_string(j);
        const std::string name = keys("InputCh_" + n);
        if (!names.insert(name).second)
            continue;
        for (const auto& source : matchingChecked(channels, name)) {
            if (!added.insert(source.get()).second)
                continue;
            auto chan = m->RTChans->Add(source);
            readDisplayRange(keys, n, *chan);
        }
    }
    if (m->RTChans->Count() == 0)
        net.Monitors->Remove(net.Monitors->Count());
}

void readHandHeld(FCNodesCollection& net, const ChannelIndex& channels, pugi::xml_node e) {
    HandHeldSettings& h = net.Monitors->HandHeld();
    readGeometry(e, h.Left, h.Top, h.Width, h.Height);
    readSeconds(e, h.WidthInSeconds);
    readBool(e, "ShowMaxMin", h.ShowMaxMin);
    readBool(e, "UseRunDescriptions", h.UseRunDescriptions);
    readBool(e, "MaintainAlarmConditions", h.MaintainAlarmConditions);
    readBool(e, "PanMode", h.PanMode);
    readBool(e, "AudibleAlarm", h.AudibleAlarm);
    readBool(e, "UploadOnTestStop", h.UploadOnTestStop);
    readBool(e, "WarnMemBelow5Percent", h.WarnMemBelow5Percent);
    readBool(e, "WarnMemBelow10Percent", h.WarnMemBelow10Percent);
    readBool(e, "WarnMemBelow25Percent", h.WarnMemBelow25Percent);
    readBool(e, "WarnMemBelow50Percent", h.WarnMemBelow50Percent);
    const SectionKeys keys(e);
    const int32_t inputs = IntOrDefault(keys("InputChs"), 0);
    for (int32_t n = 1; n <= inputs && n <= h.RTChans->Count(); ++n) {
        std::string text = std::to_string(n);
        auto slot = h.RTChans->Item(n);
        for (const auto& source : matchingChecked(channels, keys("InputCh_" + text))) {
            slot->setSourceChan(source);
            source->Copy(*slot);
            readDisplayRange(keys, text, *slot);
        }
    }
}

} // namespace

void ReadProgramSections(FCNodesCollection& net, pugi::xml_node root) {
    ChannelIndex channels(*net.TotalChans);
    if (pugi::xml_node items = root.child("DisplayItems"))
        for (pugi::xml_node e : items.children("DisplayItem"))
            readDisplayItem(net, channels, e);
    if (pugi::xml_node e = root.child("HandHeldDisplay"))
        readHandHeld(net, channels, e);
    if (pugi::xml_node items = root.child("PostRunTasks")) {
        ChannelIndex outputs(*net.QufChans);
        for (pugi::xml_node e : items.children("PostRunTask")) {
            PostRunTaskSettings& task = net.Tasks->Add(key(e, "Type"));
            task.Checked = key(e, "Checked") == "True";
            task.SetFilePath(key(e, "FilePath"));
            const SectionKeys keys(e);
            const int32_t inputs = IntOrDefault(keys("InputChs"), 0);
            // A channel is the task's once, as a monitor's: the save writes
            // the name of each, so two channels of one name would come back
            // four times, and twice as many at every save.
            std::unordered_set<std::string> names;
            for (int32_t j = 1; j <= inputs; ++j)
                if (const std::string name = keys("InputCh_" + std::to_string(j));
                    names.insert(name).second)
                    for (const auto& chan : outputs.named(name))
                        task.PRChans->Add(chan);
        }
    }
}

void ReadChannelLimits(FCNodesCollection& net, pugi::xml_node root) {
    pugi::xml_node limits = root.child("ChannelLimits");
    if (!limits)
        return;
    std::unordered_map<std::string, std::string> values;
    for (pugi::xml_attribute a : limits.attributes())
        values.emplace(DecodeXmlName(a.name()), a.value());
    auto lookup = [&](const std::string& name) {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    for (const auto& chan : net.TotalChans->items()) {
        std::string low = lookup(chan->ChanName + "_LowerLimit");
        std::string high = lookup(chan->ChanName + "_UpperLimit");
        if (!low.empty())
            chan->setLowerLimit(float(LeadingNumber(low)));
        if (!high.empty())
            chan->setUpperLimit(float(LeadingNumber(high)));
    }
}

void WriteDisplayItems(FCNodesCollection& net) {
    LiveMonitors& monitors = *net.Monitors;
    monitors.RecordPositions();
    const ChannelIndex network(*net.TotalChans);
    pugi::xml_node section = rebuildSection(net, "DisplayItems", monitors.Count() > 0);
    for (int32_t i = 1; section && i <= monitors.Count(); ++i) {
        const MonitorSettings& m = monitors.Item(i);
        Keys e(section.append_child("DisplayItem"));
        e.set("Type", m.PlotMode);
        e.set("Checked", boolText(m.checked));
        writeGeometry(e, m.Left, m.Top, m.Width, m.Height);
        e.set("ChansPerTab", std::to_string(m.ChansPerTab));
        e.set("TableRows", std::to_string(m.TableRows));
        e.set("TableCols", std::to_string(m.TableCols));
        e.set("WidthInSeconds", doubleText(m.WidthInSeconds));
        e.set("ShowMaxMin", boolText(m.ShowMaxMin));
        if (m.PlotMode == "XYPlot" || m.PlotMode == "QuvXYPlot")
            e.set("TraceVisible", boolText(m.TraceVisible));
        if (m.PlotMode == "QuvFFT")
            e.set("LogScale", boolText(m.LogScale));
        writeChannelTriples(e, network, *m.RTChans);
    }
    UpdateSectionCounts(net.Xml(0)->documentElement());
}

void WriteHandHeldDisplay(FCNodesCollection& net) {
    // Written whatever the monitors: the display's settings are its own.
    net.Monitors->HandHeldDisplay().RecordHandHeldPosition();
    pugi::xml_node section = rebuildSection(net, "HandHeldDisplay", true);
    if (!section)
        return;
    Keys e(section);
    const HandHeldSettings& h = net.Monitors->HandHeld();
    writeGeometry(e, h.Left, h.Top, h.Width, h.Height);
    e.set("WidthInSeconds", doubleText(h.WidthInSeconds));
    e.set("ShowMaxMin", boolText(h.ShowMaxMin));
    e.set("UseRunDescriptions", boolText(h.UseRunDescriptions));
    e.set("MaintainAlarmConditions", boolText(h.MaintainAlarmConditions));
    e.set("PanMode", boolText(h.PanMode));
    e.set("AudibleAlarm", boolText(h.AudibleAlarm));
    e.set("UploadOnTestStop", boolText(h.UploadOnTestStop));
    e.set("WarnMemBelow5Percent", boolText(h.WarnMemBelow5Percent));
    e.set("WarnMemBelow10Percent", boolText(h.WarnMemBelow10Percent));
    e.set("WarnMemBelow25Percent", boolText(h.WarnMemBelow25Percent));
    e.set("WarnMemBelow50Percent", boolText(h.WarnMemBelow50Percent));
    writeChannelTriples(e, ChannelIndex(*net.TotalChans), *h.RTChans);
}

void WritePostRunTasks(FCNodesCollection& net) {
    PostRunTasks& tasks = *net.Tasks;
    pugi::xml_node section = rebuildSection(net, "PostRunTasks", tasks.Count() > 0);
    for (int32_t i = 1; section && i <= tasks.Count(); ++i) {
        const PostRunTaskSettings& t = tasks.Item(i);
        Keys e(section.append_child("PostRunTask"));
        e.set("Type", t.TaskMode);
        e.set("Checked", boolText(t.Checked));
        e.set("FilePath", t.FilePath);
        e.set("InputChs", std::to_string(t.PRChans->Count()));
        int j = 0;
        for (const auto& chan : t.PRChans->items())
            e.set("InputCh_" + std::to_string(++j), chan->ChanName);
    }
    UpdateSectionCounts(net.Xml(0)->documentElement());
}

void WriteChannelLimits(FCNodesCollection& net) {
    bool differ = false;
    for (const auto& chan : net.TotalChans->items())
        differ = differ || chan->LowerLimit() != chan->FSMin || chan->UpperLimit() != chan->FSMax;
    pugi::xml_node section = rebuildSection(net, "ChannelLimits", differ);
    if (!section)
        return;
    // Channels of one name share their keys: the last one's limits are kept.
    Keys e(section);
    for (const auto& chan : net.TotalChans->items()) {
        if (chan->LowerLimit() == chan->FSMin && chan->UpperLimit() == chan->FSMax)
            continue;
        e.set(EncodeXmlName(chan->ChanName + "_UpperLimit"), singleText(chan->UpperLimit()));
        e.set(EncodeXmlName(chan->ChanName + "_LowerLimit"), singleText(chan->LowerLimit()));
    }
}

bool SaveSetupFile(FCNodesCollection& net, int16_t slot, const std::string& path) {
    if (path.empty())
        return false;
    std::shared_ptr<XMLDoc> doc = net.Xml(slot);
    if (!doc->documentElement()) {
        // An empty slot would write an empty file over the target.
        net.Host->MessageBox("No setup is loaded, so there is nothing to save.");
        return false;
    }
    WriteDisplayItems(net);
    WriteHandHeldDisplay(net);
    WritePostRunTasks(net);
    WriteChannelLimits(net);
    UpdateSectionCounts(doc->documentElement());
    std::string text = ConvertXMLToINI(*doc);
    if (std::string reason; !WriteTextFile(path, text, &reason)) {
        net.Host->MessageBox("The setup could not be written to " + path + ": " + reason + ".");
        return false;
    }
    std::string time = FileDateTimeText(path);
    net.CurrentFileString = text;
    net.CurrentFileDateTime = time;
    doc->INIfilename = path;
    doc->INIFileString = text;
    doc->INIFileDateTime = time;
    if (net.OvixPresent && !net.Streaming())
        net.OSTCommand("RELOAD");
    return true;
}

bool SaveMainSetupFile(FCNodesCollection& net, const std::string& path) {
    return SaveSetupFile(net, 0, path);
}

} // namespace testcontrol::modTCN
