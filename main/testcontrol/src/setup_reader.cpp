/*
 * Turns the text of a setup file into the network model of nodes and channels. LoadSetupFile
 * chooses a slot, LoadSetupText checks the file and converts it to a document, and ReadSetup walks
 * that document's sections, making nodes first because channels are attached to them by node name.
 * Slot 0 empties the model before filling it and higher slots add to it, so slots must be read
 * upwards from 0. Refusals come back as false or as a SetupError; LoadSetupFile answers both by
 * restoring the slot's earlier document and rebuilding the model.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/setup_files.h"
#include "tzwin32/file_kind.h"
#include "vbrt/conversions.h"

namespace testcontrol::modTCN {

namespace {

// pugixml gives "" for an attribute that does not exist, so an absent key and an empty one look
// the same to callers.
std::string key(pugi::xml_node item, const char* name) {
    return item.attribute(name).value();
}

// A whole-number key: refused when it does not fit in 16 bits.
int16_t wholeKey(pugi::xml_node item, const char* name) {
    double value = vb::roundHalfEven(LeadingNumber(key(item, name)));
    // Checked after rounding and before the cast, as converting a double outside the 16-bit range
    // is undefined. "32767.4" passes as 32767, while "32767.5" rounds to 32768 and throws. An
    // absent key counts as 0 and passes.
    if (!(value >= -32768 && value <= 32767))
        throw SetupError(std::string("The key ") + name + " of the section " + item.name() +
                         " does not hold a whole number from -32768 to 32767.");
    return int16_t(value);
}

float singleKey(pugi::xml_node item, const char* name) {
    return float(LeadingNumber(key(item, name)));
}

// The network channel's proxies go into the lists of the named node.
void addToNode(FCNodesCollection& net, const std::string& nodeName,
               const std::shared_ptr<FCChan>& chan, bool live) {
    // A channel that names an unknown node stays in the network's list, but no node lists it.
    std::shared_ptr<FCNode> node = net.CurFCNode(nodeName);
    if (!node)
        return;
    // The node's lists hold the same object as the network's list, so a change made through one
    // shows in the others.
    node->NodeChans()->Add(chan);
    if (live)
        node->RTChans()->Add(chan);
}

void progress(FCNodesCollection& net, const char* text, int done, int total) {
    net.Host->UpdateProgress(text, done, total);
}

// A missing section is a null node without children and counts as 0, so callers need not test for
// it first.
int countElements(pugi::xml_node container) {
    int n = 0;
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling())
        n += c.type() == pugi::node_element;
    return n;
}

// Calls f(child, index) for every element of a container, with progress.
template <class F>
void eachItem(FCNodesCollection& net, pugi::xml_node container, const char* text, F f) {
    int total = countElements(container), index = 0;
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        // Counts from 1 over elements only; the readers keep this number as the channel's
        // SetupIndex.
        ++index;
        // A null text means no progress is shown, as for HardItems.
        if (text)
            progress(net, text, index, total);
        f(c, index);
    }
}

// The keys are looked up in `keys`: an item of thousands of channels names
// each in a key of its own, and every channel reads the item's common keys.
std::shared_ptr<FCChan> ruxaInput(FCNodesCollection& net, FCChansCollection& list,
                                  const SectionKeys& keys, int32_t itemIndex, const char* group) {
    auto chan = list.Add();
    chan->GroupType = group;
    chan->SetupIndex = itemIndex;
    chan->NodeName = keys("NodeName");
    chan->NodeType = fcruxa;
    chan->HdwType = keys("Prefix");
    chan->Units = keys("Units_1");
    chan->FSMin = float(LeadingNumber(keys("FS_Min_1")));
    chan->FSMax = float(LeadingNumber(keys("FS_Max_1")));
    // Limits start at the full scale, so FSMin and FSMax must be set before them. ReadSetup calls
    // ReadChannelLimits later, once all channels exist.
    chan->setUpperLimit(chan->FSMax);
    chan->setLowerLimit(chan->FSMin);
    // All nodes of the slot exist by now, so this is the slot's last node, not the channel's own.
    // It serves to find the document: with 2 nodes in slot 0 and 3 in slot 1, channels of slot 1
    // get 5, and node 5 carries SetupFileIndex 1.
    chan->NodeIndex = net.Count();
    return chan;
}

// Makes one network channel per ID. NumIDs of 3 gives channels named by ID_1 to ID_3 that share
// one SetupIndex, rate, connector and range; a count of 0 or less makes none.
void readChanItem(FCNodesCollection& net, pugi::xml_node item, int32_t itemIndex) {
    // 32 bits, so a count of 32767 ends.
    const int32_t ids = wholeKey(item, "NumIDs");
    double rate = LeadingNumber(key(item, "SampleRate"));
    const SectionKeys keys(item);
    const std::string connector = keys("Connector");
    for (int32_t i = 1; i <= ids; ++i) {
        auto chan = ruxaInput(net, *net.TotalChans, keys, itemIndex, "ChanItems");
        chan->Connector = connector;
        chan->ChanName = keys("ID_" + std::to_string(i));
        chan->SampleRate = rate;
        chan->ResetCounts();
        chan->setChecked(true);
        addToNode(net, chan->NodeName, chan, true);
    }
}

// Makes a single transducer entry per element, whatever NumIDs says, named by ID_1. It goes into
// the transducer list only and is not attached to a node.
void readTransducerItem(FCNodesCollection& net, pugi::xml_node item, int32_t itemIndex) {
    auto chan =
        ruxaInput(net, *net.TotalTransducerChans, SectionKeys(item), itemIndex, "ChanItems");
    chan->Connector = key(item, "Connector");
    chan->ChanName = key(item, "ID_1");
    chan->SampleRate = LeadingNumber(key(item, "SampleRate"));
    chan->CalDate = key(item, "CalDate");
    chan->Specifics = TransducerSpecifics(item);
    chan->ResetCounts();
    chan->setChecked(true);
}

// Shared by readSoftItem and readComputedItem, which differ in the list they pass and in what they
// add afterwards.
std::shared_ptr<FCChan> computedChannel(FCNodesCollection& net, FCChansCollection& list,
                                        const SectionKeys& keys, int32_t itemIndex,
                                        int16_t trigIndex) {
    auto chan = ruxaInput(net, list, keys, itemIndex, "SoftItems");
    chan->ChanName = keys("ID_1");
    chan->TrigIndex = trigIndex;
    chan->setChecked(true);
    chan->ResetCounts();
    return chan;
}

void readSoftItem(FCNodesCollection& net, pugi::xml_node item, int32_t itemIndex) {
    const int32_t ids = wholeKey(item, "NumIDs");
    // TrigIndex is read only when the item makes channels, so a bad value in an item without any
    // does not refuse the whole setup.
    const int16_t trigIndex = ids > 0 ? wholeKey(item, "TrigIndex") : 0;
    const SectionKeys keys(item);
    for (int32_t i = 1; i <= ids; ++i) {
        auto chan = computedChannel(net, *net.TotalChans, keys, itemIndex, trigIndex);
        addToNode(net, chan->NodeName, chan, true);
    }
}

// Runs on the same element as readSoftItem and fills the parallel computed list. These entries are
// separate objects that no node lists, and they carry the specifics text, which is built once per
// item.
void readComputedItem(FCNodesCollection& net, pugi::xml_node item, int32_t itemIndex) {
    const int32_t ids = wholeKey(item, "NumIDs");
    const int16_t trigIndex = ids > 0 ? wholeKey(item, "TrigIndex") : 0;
    const SectionKeys keys(item);
    const std::string specifics = ComputedSpecifics(item);
    for (int32_t i = 1; i <= ids; ++i) {
        auto chan = computedChannel(net, *net.TotalComputedChans, keys, itemIndex, trigIndex);
        chan->SampleRate = 555;
        chan->Specifics = specifics;
    }
}

void readOvixChannel(FCNodesCollection& net, pugi::xml_node item, int32_t index) {
    auto chan = net.TotalChans->Add();
    chan->GroupType = "CHANs";
    chan->SetupIndex = index;
    chan->NodeName = key(item, "NodeName");
    chan->NodeType = fcOvix;
    int16_t module = wholeKey(item, "ModuleID");
    // Without an Ovix object the card type stays blank, but ModuleID is still read and can still
    // refuse the setup.
    chan->HdwType = net.Ovix ? net.Ovix->CardTypeName(module) : "";
    chan->ChanName = key(item, "ChanName");
    chan->Units = key(item, "Units");
    chan->FSMin = singleKey(item, "FullScaleMin");
    chan->FSMax = singleKey(item, "FullScaleMax");
    chan->setUpperLimit(chan->FSMax);
    chan->setLowerLimit(chan->FSMin);
    chan->NodeIndex = net.Count();
    chan->setChecked(false);
    chan->ResetCounts();
    // Not live: the channel stays out of RTChans, so the buffer sizing in ReadSetup does not reach
    // it.
    addToNode(net, chan->NodeName, chan, false);
}

void readHardItem(FCNodesCollection& net, XMLDoc& doc, pugi::xml_node item) {
    std::string name = key(item, "NodeName");
    // Applies a change to every loaded node of that name, including those of earlier slots; with
    // no match nothing happens.
    auto named = [&](auto f) {
        for (const auto& node : net.nodes())
            if (node->NodeName == name)
                f(*node);
    };
    // The empty test matters because LeadingNumber gives 0 for empty text, which would pass for
    // flag 0 and set 12.5. Flags other than 0 and 1 leave the rate alone.
    std::string frameSize = key(item, "PipeFrameSize_5x");
    if (!frameSize.empty()) {
        double flag = LeadingNumber(frameSize);
        if (flag == 0 || flag == 1)
            named([&](FCNode& n) { n.ScanRate = flag == 0 ? 12.5 : 2.5; });
    }
    // Read after the frame size, so this rate wins when an item holds both keys.
    std::string frameRate = key(item, "PipeFrameRate");
    if (!frameRate.empty())
        named([&](FCNode& n) { n.ScanRate = LeadingNumber(frameRate); });
    std::string serial = key(item, "SN");
    if (serial.compare(0, 5, "QDNTW") == 0) {
        // Takes the two characters at positions 6 and 7, skipping position 5: "QDNTW-07" gives 7
        // and makes the node classic, "QDNTW-12" gives 12 and does not. The length test keeps
        // substr within the text; a shorter serial counts as 0, hence classic.
        double model = serial.size() > 6 ? vb::Val(serial.substr(6, 2)) : 0;
        if (model < 10) {
            // One classic item marks the whole document, and later items do not take the mark
            // back.
            doc.INIFileType = "YOLClassic";
            named([](FCNode& n) { n.NodeType = fcclassic; });
        } else {
            named([](FCNode& n) { n.NodeType = fcruxa; });
        }
    }
}

// The channels of the network's list that a setup's sections make.
int32_t networkChannelsIn(pugi::xml_node root) {
    // Must count just what the readers add to TotalChans, or the limit in ReadSetup would not
    // hold. Items with NumIDs 4 and -1 plus two CHANs give 4 + 0 + 2 = 6. Transducer and computed
    // lists are not counted. A NumIDs that does not fit throws here, before the model is touched.
    int32_t channels = 0;
    for (const char* container : {"ChanItems", "SoftItems"})
        for (pugi::xml_node item : root.child(container).children())
            if (item.type() == pugi::node_element)
                channels += std::max<int32_t>(wholeKey(item, "NumIDs"), 0);
    return channels + countElements(root.child("CHANs"));
}

// The model of an empty network (the reader's failure ending).
void failureEnding(FCNodesCollection& net) {
    net.Clear();
    net.TCNTestOpen = false;
    net.Monitors->Clear();
    net.Tasks->Clear();
    net.RuxaPresent = net.OvixPresent = false;
}

} // namespace

// Reads the number at the start of a text and ignores the rest: " 12.5 kN" gives 12.5, "1.2.3"
// gives 1.2. Text without a leading number gives 0, so callers cannot tell it from a real zero.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false, period = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !period)
            period = true;
        else
            break;
    }
    // A sign or a period alone, such as "-" or ".", is not a number.
    if (!digits)
        return 0;
    std::size_t end = i;
    // The exponent counts only when a digit follows it: "5e+3" is 5000, but "5em" stays 5 with the
    // "em" left as trailing text.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            end = j;
        }
    }
    // strtod on a copy of just the number: the C locale's period, no trailing text.
    std::string number(text.substr(start, end - start));
    double value = std::strtod(number.c_str(), nullptr);
    // A number too large for a double, such as "1e999", becomes infinite in strtod and is turned
    // into 0.
    return std::isfinite(value) ? value : 0;
}

// The fallback stands in only for numbers outside 16 bits: "40000" gives the fallback, while "abc"
// or empty text gives 0.
int16_t IntOrDefault(std::string_view text, int16_t fallback) {
    double value = vb::roundHalfEven(LeadingNumber(text));
    return value >= -32768 && value <= 32767 ? int16_t(value) : fallback;
}

// One pass here replaces pugixml's walk along the attribute list at each lookup, which would grow
// with the square of the ID count in a large item.
SectionKeys::SectionKeys(pugi::xml_node section) {
    for (pugi::xml_attribute a : section.attributes())
        values_.emplace(a.name(), a.value()); // the first of a key given twice, as pugixml finds
}

std::string SectionKeys::operator()(const std::string& name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::string() : std::string(found->second);
}

int32_t LongOrDefault(std::string_view text, int32_t fallback) {
    double value = vb::roundHalfEven(LeadingNumber(text));
    // Both bounds are exact in a double, so 2147483647 is kept and 2147483648 gives the fallback.
    return value >= -2147483648.0 && value <= 2147483647.0 ? int32_t(value) : fallback;
}

// Returns "" on success, otherwise the end of a sentence that the caller puts after the file's
// name. The document is not touched until the text has passed the damage check.
std::string LoadSetupString(XMLDoc& doc, const std::string& text,
                            const std::function<void(const char*)>& step) {
    // Every check a setup's text must pass belongs here: a setup a unit
    // sends is read through this as well as a setup file.
    // A damaged file would give rows without names: it is refused whole, and
    // whatever the slot held stays.
    if (auto damage = FindSetupDamage(text))
        return "is damaged at line " + std::to_string(damage->line) + ": " + damage->reason +
               ". It was not loaded.";
    // Calling an empty std::function throws, so callers without progress may pass none.
    if (step)
        step("INI to XML");
    const std::string xml = ConvertINIToXML("TCNSetup", text);
    if (step)
        step("Load XML");
    if (!doc.LoadXML(xml))
        return "could not be read: " + doc.lastError();
    return "";
}

bool LoadSetupText(FCNodesCollection& net, XMLDoc& doc, const std::string& path) {
    progress(net, "File to String", 0, 1);
    if (const std::string why = tzwin32::whyNotAFile(path); !why.empty()) {
        net.Host->MessageBox("The setup file " + path + " cannot be read: " + why + ".");
        return false;
    }
    std::string text = ReadTextFile(path);
    const auto step = [&net](const char* text) { progress(net, text, 0, 1); };
    if (std::string why = LoadSetupString(doc, text, step); !why.empty()) {
        net.Host->MessageBox("The setup file " + path + " " + why);
        return false;
    }
    // The text is moved only now, after its last use. The document's file details are set on
    // success alone.
    doc.INIFileString = std::move(text);
    doc.INIfilename = path;
    std::size_t slash = path.find_last_of('/');
    doc.INIDirectory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    // Changes the network's directory before the setup has been read into the model, which is why
    // LoadSetupFile and ReloadAllSetups save the old value and put it back on failure.
    // "/data/a/test.yol" gives "/data/a/", with the slash kept.
    net.CurrentTCNDirectory = doc.INIDirectory;
    doc.INIFileDateTime = FileDateTimeText(path);
    return true;
}

// Builds the model from the document already placed in the slot; nothing is read from the setup
// file itself. After a false or a SetupError the model may be partly built, and the caller has to
// restore it.
bool ReadSetup(FCNodesCollection& net, int16_t slot) {
    std::shared_ptr<XMLDoc> doc = net.Xml(slot);
    pugi::xml_node root = doc->documentElement();
    auto section = [&](const char* name) { return root.child(name); };
    // Counted before anything is made: a setup edited or added to others
    // must not pass what the network holds either.
    const int32_t held = slot == 0 ? 0 : net.TotalChans->Count();
    // For slot 0 the present channels are about to be cleared and count as 0. Exactly
    // kMaxNetworkChannels is accepted; one more throws while the old model is still whole.
    if (const int32_t named = networkChannelsIn(root); held + named > kMaxNetworkChannels)
        throw SetupError(
            "The setup file " + doc->INIfilename + " names " + std::to_string(named) + " channels" +
            (held > 0 ? " beside the " + std::to_string(held) + " loaded already" : std::string()) +
            "; a network holds at most " + std::to_string(kMaxNetworkChannels) +
            ". It was not loaded.");
    if (slot == 0) {
        net.RemoveAll();
        net.TCNTestOpen = false;
        net.Monitors->Clear();
        net.Tasks->Clear();
        for (auto* list :
             {&net.TotalChans, &net.QufChans, &net.TotalTransducerChans, &net.TotalComputedChans})
            (*list)->Clear();
        net.RuxaPresent = net.OvixPresent = false;
        net.Monitors->ClearHandHeld();
    }
    std::string dataFormat = key(section("Main"), "DataFormat");

    if (pugi::xml_node units = section("NetNodes")) {
        // Provisional: a NODEs section or a classic serial number in HardItems replaces it further
        // on.
        doc->INIFileType = "YOL";
        eachItem(net, units, "Reading Ruxa Nodes", [&](pugi::xml_node item, int) {
            auto node = net.Add(fcruxa);
            node->Xml = doc;
            node->Checked = true;
            node->NodeName = key(item, "NodeName");
            node->Setupfilename = doc->INIfilename;
            node->IP = node->NodeName;
            node->MasterSlave = wholeKey(item, "NodeType");
            node->Init();
            node->SetupFileIndex = slot;
            node->setFileTypeAvailable(dataFormat);
            net.RuxaPresent = true;
        });
    }
    if (pugi::xml_node computers = section("NODEs")) {
        doc->INIFileType = "Ostrel";
        // eachItem cannot be stopped early, so this flag makes the remaining items do nothing
        // after the first failed Init.
        bool reached = true;
        eachItem(net, computers, "Reading Ovix Nodes", [&](pugi::xml_node item, int) {
            if (!reached)
                return;
            auto node = net.Add(fcOvix);
            node->Xml = doc;
            node->Checked = true;
            node->NodeName = key(item, "NodeName");
            node->Setupfilename = doc->INIfilename;
            node->IP = key(item, "SerialNum");
            // The count already includes the node just added, so only the first node of the whole
            // network becomes master, not the first of each slot.
            node->MasterSlave = net.Count() == 1 ? fcMaster : fcSlave;
            if (!node->Init()) {
                reached = false;
                return;
            }
            net.OvixPresent = true;
            node->PrepSystem();
            node->SetupFileIndex = slot;
        });
        if (!reached) {
            net.Host->MessageBox("The Ovix server could not be reached.");
            failureEnding(net);
            return false;
        }
    }
    // Counts the nodes of all slots, so this ends only a reading that leaves the network without
    // any node.
    if (net.Count() == 0) {
        failureEnding(net);
        return false;
    }
    // Channel sections come after the node sections, which set RuxaPresent and make the nodes
    // addToNode looks up. The flag may also come from an earlier slot.
    if (pugi::xml_node items = section("ChanItems")) {
        if (!net.RuxaPresent)
            return false;
        eachItem(net, items, "Reading Ruxa Channels", [&](pugi::xml_node item, int i) {
            readChanItem(net, item, i);
            readTransducerItem(net, item, i);
        });
    }
    if (pugi::xml_node items = section("SoftItems")) {
        if (!net.RuxaPresent)
            return false;
        eachItem(net, items, "Reading Ruxa Computed Channels", [&](pugi::xml_node item, int i) {
            readSoftItem(net, item, i);
            readComputedItem(net, item, i);
        });
    }
    if (pugi::xml_node items = section("CHANs")) {
        if (!net.OvixPresent)
            return false;
        eachItem(net, items, "Reading Ovix Channels",
                 [&](pugi::xml_node item, int i) { readOvixChannel(net, item, i); });
    }
    if (pugi::xml_node items = section("DataItems")) {
        if (!net.RuxaPresent)
            return false;
        ReadDataItems(net, items);
    }
    if (pugi::xml_node items = section("DataModes")) {
        if (!net.OvixPresent)
            return false;
        ReadDataModes(net, items);
    }
    // Runs once the slot's channels are attached; live channels of earlier slots are set again
    // too.
    for (const auto& node : net.nodes())
        for (const auto& chan : node->RTChans()->items())
            chan->setBufSize(1000);
    ReadProgramSections(net, root);
    if (pugi::xml_node items = section("HardItems"))
        eachItem(net, items, nullptr,
                 [&](pugi::xml_node item, int) { readHardItem(net, *doc, item); });
    ReadChannelLimits(net, root);
    if (net.Ovix) {
        if (net.OvixPresent)
            net.Ovix->ConnectServer();
        else
            net.Ovix->DisconnectServer();
    }
    net.TCNTestOpen = true;
    return true;
}

// Rebuilds the model from the documents in the slots, not from disk. The order matters because
// slot 0 clears everything. A slot that throws is reported and the next is still read; a plain
// false is passed over.
void RereadAllSetups(FCNodesCollection& net) {
    int16_t count = net.NumSetups;
    for (int16_t slot = 0; slot < count; ++slot) {
        try {
            ReadSetup(net, slot);
        } catch (const SetupError& e) {
            net.Host->MessageBox(e.what());
        }
        net.NumSetups = count; // a failure ending must not forget the other slots
    }
}

bool LoadSetupFile(FCNodesCollection& net, const std::string& path) {
    const int16_t previousCount = net.NumSetups;
    // With multiple setups the file goes behind those loaded: two loaded means slot 2 and a count
    // of 3 afterwards. Otherwise it replaces slot 0 and the count becomes 1.
    const int16_t slot = net.Host->MultipleSetups() ? previousCount : 0;
    if (slot >= kSetupSlots) {
        net.Host->MessageBox("At most " + std::to_string(kSetupSlots) +
                             " setup files can be loaded at once.");
        return false;
    }
    // The destructor ends the progress display on every way out below, early returns and
    // exceptions included.
    struct ProgressScope {
        TestControlHost& host;
        ~ProgressScope() { host.EndProgress(); }
    } progressScope{*net.Host};
    net.Host->BeginProgress();

    // A document of its own, so a file that fails to load leaves the slot's present one unchanged.
    auto doc = std::make_shared<XMLDoc>();
    const std::string previousDirectory = net.CurrentTCNDirectory;
    if (!LoadSetupText(net, *doc, path)) {
        net.CurrentTCNDirectory = previousDirectory;
        return false;
    }
    // Holding the old document keeps it alive after setXml, so a failed reading can put it back.
    std::shared_ptr<XMLDoc> previousDoc = net.Xml(slot);
    net.setXml(slot, doc);
    net.NumSetups = slot;
    bool ok = false;
    try {
        ok = ReadSetup(net, slot);
    } catch (const SetupError& e) {
        net.Host->MessageBox(e.what());
    }
    if (!ok) {
        // Put back what was loaded before: the slot's document and the model.
        net.setXml(slot, previousDoc);
        net.CurrentTCNDirectory = previousDirectory;
        // Set before RereadAllSetups, which takes from it the number of slots to read.
        net.NumSetups = previousCount;
        if (previousCount > 0)
            RereadAllSetups(net);
        else
            failureEnding(net);
        return false;
    }
    net.NumSetups = int16_t(slot + 1);
    // Drops the setup just added: with slot 1 the count goes from 2 back to 1, and rereading slot
    // 0 clears the model and builds it without the new nodes and channels.
    if (net.NumSetups > 1 && net.OvixPresent) {
        net.Host->MessageBox("Multiple setup capability is reserverd for Ruxa systems only!");
        net.NumSetups = int16_t(net.NumSetups - 1);
        RereadAllSetups(net);
    }
    return true;
}

} // namespace testcontrol::modTCN
