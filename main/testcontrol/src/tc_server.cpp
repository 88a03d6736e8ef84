/*
 * Edits the channels of a loaded test setup and trades them with a master list kept on disk. The
 * grid edits collect setup elements, show them as rows and write accepted values back into the
 * same XML elements. The master list routines copy an element between documents; one coming into a
 * setup also gets its node name, a name checked against the loaded channels and, if it is wired, a
 * free connector. After such an addition the setups are read again and the panel updated, so the
 * channel list follows the XML.
 */
#include "testcontrol/tc_server.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "objects/kelo_collection.h"
#include "objects/kelo_object.h"
#include "setup_elements.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/module_services.h"
#include "testcontrol/setup_files.h"
#include "testcontrol/workflow_services.h"
#include "vbrt/conversions.h"

namespace testcontrol::modTCServer {

namespace {

// The rows of an Edit Channel grid: the setup elements of the channels that
// pass `wanted`, each once, in channel-list order. A ChanItem of several IDs
// is one element and so one row.
template <class Wanted>
std::vector<pugi::xml_node> channelElements(FCNodesCollection& net, Wanted wanted) {
    std::vector<pugi::xml_node> elements;
    for (const auto& chan : net.TotalChans->items()) {
        if (chan->GroupType != "ChanItems" || !wanted(*chan))
            continue;
        // Channels that share one ChanItem resolve to the same element, so the search keeps the
        // grid from showing and writing it twice. Channels without an element are passed over.
        pugi::xml_node e = SetupElementOf(net, *chan);
        if (e && std::find(elements.begin(), elements.end(), e) == elements.end())
            elements.push_back(e);
    }
    return elements;
}

// Builds one grid row per element, fills it from the attributes, and copies the rows back only
// when GridEdit returns true. The elements are handles into the setup document, so the write
// changes that document in memory; no file is saved here.
void editChannelGrid(FCNodesCollection& net, WorkflowServices& ui, const std::string& hdwType,
                     std::vector<pugi::xml_node> elements) {
    if (elements.empty())
        return;
    auto holder = std::make_shared<objects::keloObject>();
    if (!holder->Create("KeloObject"))
        return;
    auto rows = std::make_shared<objects::keloCollection>();
    rows->Init(holder, hdwType.empty() ? std::string("Channels") : hdwType);
    for (std::size_t r = 0; r < elements.size(); ++r)
        rows->Add(vb::Variant("Ruxa::" + (hdwType.empty() ? std::string("Channel") : hdwType)));
    // Rows and elements are paired by position from here on, so a single row that could not be
    // added means giving up before anything is shown.
    if (rows->Count() != int32_t(elements.size())) {
        holder->Delete();
        return;
    }
    // The row itself names its columns: each entry of its SheetOrder property is used as an
    // attribute name, and a size of zero or less gives no columns.
    auto columns = [&](objects::keloObject& row) {
        std::vector<std::string> names;
        int32_t k = row.size("SheetOrder", -1);
        for (int32_t c = 0; c < k; ++c)
            names.push_back(vb::CStr(row.value("SheetOrder", c)));
        return names;
    };
    for (std::size_t r = 0; r < elements.size(); ++r) {
        // Row collections count from 1 while the vector counts from 0, hence r + 1.
        auto row = rows->Item(vb::Variant(int32_t(r + 1)));
        for (const std::string& name : columns(*row)) {
            std::string value = elements[r].attribute(name.c_str()).value();
            // A missing or empty attribute is not copied, so the row keeps whatever value it was
            // created with.
            if (!value.empty()) {
                vb::Variant v(value);
                row->setStrValue(name, -1, v);
            }
        }
    }
    if (ui.GridEdit(rows, "Edit Channel", "")) {
        for (std::size_t r = 0; r < elements.size(); ++r) {
            auto row = rows->Item(vb::Variant(int32_t(r + 1)));
            for (const std::string& name : columns(*row)) {
                // Every column is written, not just the changed ones, so an element gains
                // attributes it did not have before the edit.
                pugi::xml_attribute a = elements[r].attribute(name.c_str());
                if (!a)
                    a = elements[r].append_attribute(name.c_str());
                a.set_value(vb::CStr(row->StrValue(name)).c_str());
            }
        }
    }
    rows->Clear();
    holder->Delete();
}

// "LoLev_1.c03" gives "LoLev_1"; without a dot the whole text is the board.
std::string boardOf(const std::string& connector) {
    return connector.substr(0, connector.find('.'));
}

// "LoLev_1.c03" gives "c03"; without a dot there is no connector part and the result is empty.
std::string connectorPartOf(const std::string& connector) {
    std::size_t dot = connector.find('.');
    return dot == std::string::npos ? "" : connector.substr(dot + 1);
}

} // namespace

// Splits at the first blank and compares the verb without regard to case, so "GetDataView abc"
// calls GetDataView with "abc". An unknown verb returns an empty Variant rather than an error.
vb::Variant ExecuteCommand(const std::string& text) {
    std::size_t blank = text.find(' ');
    std::string verb = text.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : text.substr(blank + 1);
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(verb.begin(), verb.end(), verb.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (verb == "GETDATAVIEW")
        return vb::Variant(GetDataView(rest));
    return vb::Variant();
}

std::string GetDataView(const std::string&) {
    return "";
}

void EditNodeTransducers(FCNodesCollection& net, WorkflowServices& ui, int32_t channel) {
    const FCChan& selected = *net.TotalChans->Item(channel);
    const std::string node = selected.NodeName;
    // The selected channel decides the row class for the whole grid, while the rows are the
    // transducer channels on its node.
    editChannelGrid(net, ui, selected.HdwType, channelElements(net, [&](const FCChan& c) {
                        return c.NodeName == node && IsTransducerHardware(c.HdwType);
                    }));
}

void EditChannelsOfType(FCNodesCollection& net, WorkflowServices& ui, int32_t channel) {
    const std::string type = net.TotalChans->Item(channel)->HdwType;
    editChannelGrid(net, ui, type,
                    channelElements(net, [&](const FCChan& c) { return c.HdwType == type; }));
}

std::string MasterListPath(FCNodesCollection& net) {
    return net.Host->AppDataDir() + "/masterchannels.xml";
}

namespace {

// A missing file is first created with empty ChanItems and SoftItems containers, which gives
// SaveChannelToMasterList a place to append. Failures are reported to the user here, so callers
// just return on false.
bool loadMasterList(FCNodesCollection& net, XMLDoc& list) {
    const std::string path = MasterListPath(net);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) &&
        !WriteTextFile(path, "<MasterChannels>\r\n<ChanItems>\r\n</ChanItems>\r\n<SoftItems>\r\n"
                             "</SoftItems>\r\n</MasterChannels>")) {
        net.Host->MessageBox("Cannot create " + path);
        return false;
    }
    if (list.Load(path))
        return true;
    net.Host->MessageBox("Cannot read " + path + ": " + list.lastError());
    return false;
}

} // namespace

// Copies the setup element behind a channel into the master list. A channel number outside 1 to
// Count, or a node without a document, ends it silently; a failed write leaves as a vb::Error
// thrown by Save.
void SaveChannelToMasterList(FCNodesCollection& net, int32_t channel) {
    if (channel < 1 || channel > net.TotalChans->Count())
        return;
    const FCChan& chan = *net.TotalChans->Item(channel);
    std::shared_ptr<FCNode> node = net.CurFCNode(chan.NodeName);
    if (!node || !node->Xml)
        return;
    pugi::xml_node element;
    // SetupIndex is the position of the element within the section named by GroupType. Child
    // returns a wrapper even when nothing is there, so valid() has to be asked as well.
    if (auto section = node->Xml->SelectedNode(chan.GroupType))
        if (auto child = section->Child(chan.SetupIndex); child && child->valid())
            element = child->DomNode();
    if (!element)
        return;
    XMLDoc list;
    if (!loadMasterList(net, list))
        return;
    std::string name = element.name();
    std::shared_ptr<XMLNode> container =
        name == "ChanItem" || name == "SoftItem" ? list.SelectedNode(name + "s") : nullptr;
    if (container) {
        // The element belongs to the setup document, so it is cloned into the list first; the
        // setup keeps its own.
        XMLNode source(node->Xml->dom(), element);
        if (auto copy = list.CloneNode(source))
            container->AppendChild(*copy);
    }
    list.Show();
    list.Save(MasterListPath(net));
}

// Lets the user pick an element of the master list and adds a copy to the setup of the given
// channel, or to the first setup when no channels are loaded.
void AddChannelFromMasterList(FCNodesCollection& net, WorkflowServices& ui, int32_t channel) {
    if (net.Count() == 0)
        return;
    std::string nodeName;
    std::shared_ptr<XMLDoc> target;
    if (net.TotalChans->Count() > 0) {
        const FCChan& chan = *net.TotalChans->Item(channel);
        nodeName = chan.NodeName;
        target = SetupDocumentOf(net, chan);
    } else {
        nodeName = net.Item(1)->NodeName;
        // Nodes count from 1 but setup documents from 0, so both lines mean the first one.
        target = net.Xml(0);
    }
    XMLDoc list;
    if (!loadMasterList(net, list))
        return;
    std::shared_ptr<XMLNode> picked = list.GetNodeFromTree();
    // Nothing is picked when no browser is installed or its tree is left without a choice.
    if (!picked || !picked->valid())
        return;
    const std::string kind = picked->NodeName();
    if (kind != "ChanItem" && kind != "SoftItem") {
        ui.MessageBox("Pick a ChanItem or SoftItem of the master list to add it to the setup.", 0,
                      "");
        return;
    }
    const std::string containerName = kind + "s";
    std::shared_ptr<XMLNode> container = target->SelectedNode(containerName);
    // A setup lacking the container gets one at the end of its root, and it is then selected again
    // from the document.
    if (!container) {
        std::shared_ptr<XMLNode> root = target->Root();
        auto fresh = target->NewNode(containerName);
        root->AppendChild(*fresh);
        container = target->SelectedNode(containerName);
    }
    std::shared_ptr<XMLNode> clone = target->CloneNode(*picked);
    clone->SetAttribute("NodeName", nodeName);
    for (const auto& chan : net.TotalChans->items()) {
        // The name is read anew on each pass, so a renamed channel is checked against the channels
        // that remain: "T1" becomes "T1_new", and a later "T1_new" makes it "T1_new_new", with a
        // warning each time.
        std::string id = clone->AttributeValue(vb::Variant(std::string("ID_1")));
        if (id == chan->ChanName) {
            clone->SetAttribute("ID_1", id + "_new");
            ui.MessageBox("Warning: a channel with this name already exists in the current test "
                          "setup!",
                          0, "");
        }
    }
    std::string message;
    std::string connector = clone->AttributeValue(vb::Variant(std::string("Connector")));
    if (connector.empty()) {
        container->AppendChild(*clone);
        IncrementSetupCounter(*target, containerName);
        message = "Added new channel to test setup.";
    } else if (AssignFreeConnector(net, *clone)) {
        container->AppendChild(*clone);
        IncrementSetupCounter(*target, containerName);
        message = "Added new transducer channel to test setup.\r\nAssigned hardware connector: " +
                  clone->AttributeValue(vb::Variant(std::string("Connector"))) + "\r\n";
    } else {
        message = "ERROR: Could not assign hardware connector to new channel.\r\nDid not add "
                  "channel.\r\n";
    }
    ui.MessageBox(message, 0, "");
    modTCN::RereadAllSetups(net);
    net.Panel->UpdateControls();
}

bool AssignFreeConnector(FCNodesCollection& net, XMLNode& element) {
    const std::string board =
        boardOf(element.AttributeValue(vb::Variant(std::string("Connector"))));
    std::string used;
    bool anyConnector = false;
    for (const auto& chan : net.TotalChans->items()) {
        if (chan->Connector.empty())
            continue;
        anyConnector = true;
        if (boardOf(chan->Connector) == board)
            used += connectorPartOf(chan->Connector);
    }
    int16_t count = 0;
    if (board == "LoLev_1" || board == "LoLev_2")
        count = 8;
    else if (board == "HiLev_1" || board == "HiLev_2" || board == "HLSS_1" || board == "HLSS_2")
        count = 16;
    if (!anyConnector || count == 0)
        return false;
    std::string free = FindFreeConnector(used, count);
    if (free.empty())
        return false;
    element.SetAttribute("Connector", board + "." + free);
    return true;
}

// A plain text search is enough because names for 1 to 16 are three characters starting with "c",
// so joined names such as "c01c02" cannot form another one across a boundary.
std::string FindFreeConnector(const std::string& used, int16_t count) {
    for (int16_t n = 1; n <= count; ++n) {
        std::string name = ConnectorName(n);
        if (used.find(name) == std::string::npos)
            return name;
    }
    return "";
}

// Pads to two digits: 9 gives "c09" and 10 gives "c10".
std::string ConnectorName(int16_t number) {
    return (number < 10 ? "c0" : "c") + std::to_string(number);
}

bool IsTransducerHardware(const std::string& type) {
    return std::string("XDMS_HILEV XDMS_LOLEV XDMS_VBUS XDMS_HLSS").find(type) != std::string::npos;
}

// Keeps the count that Main holds for a container, for example NumChanItems for "ChanItems". Call
// it once per element appended; a setup without Main is left uncounted.
void IncrementSetupCounter(XMLDoc& setup, const std::string& container) {
    std::shared_ptr<XMLNode> main = setup.SelectedNode("Main");
    if (!main)
        return;
    const std::string name = "Num" + container;
    std::string value = main->AttributeValue(vb::Variant(name));
    main->SetAttribute(name, std::to_string(int64_t(modTCN::LeadingNumber(value)) + 1));
}

} // namespace testcontrol::modTCServer
