// Comparing a loaded setup with the text a unit holds, reading a unit's
// setup through a temporary node, and merging Ovix sections into slot 0.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/setup_files.h"
#include "testcontrol/setup_management.h"

namespace testcontrol::modTCN {

namespace {

// This one list drives both halves of the merge: RemoveOvixSections deletes these sections from
// slot 0, and MergeOvixSetupFile copies in only these. A name handled by just one of the two would
// either leave an old section beside its new copy or drop a section without replacement.
constexpr std::array<const char*, 5> kOvixSections = {"TestInfo", "NODEs", "CHANs", "DataModes",
                                                      "Layers"};

bool isOvixSection(const std::string& name) {
    for (const char* s : kOvixSections)
        if (name == s)
            return true;
    return false;
}

// Ties EndProgress to the end of the scope, so the early return for an empty file in
// MergeOvixSetupFile, and an exception, still close the progress display. The host is held by
// reference and must outlive the scope.
struct ProgressScope {
    TestControlHost& host;
    explicit ProgressScope(TestControlHost& h) : host(h) { host.BeginProgress(); }
    ~ProgressScope() { host.EndProgress(); }
};

} // namespace

// Lines pile up in the module until CompareSetups clears them; a direct call to
// CompareSetupSection adds to whatever is already there.
void AddSetupDifference(FCNodesCollection& net, const std::string& line) {
    net.Module.SetupDifferences += line + "\r\n";
}

namespace {

// An element's keys and values in order; those of [Main] without the
// program's counts of its own sections, which the comparison passes over.
std::vector<std::pair<std::string, std::string>> comparedAttributes(const XMLNode& e) {
    std::vector<std::pair<std::string, std::string>> keys;
    const bool main = e.NodeName() == "Main";
    for (int32_t i = 1; i <= e.NumAttributes(); ++i) {
        std::string key = e.AttributeKey(i);
        // UpdateSectionCounts can add such a count to a [Main] that lacked it, and the size check
        // in CompareSetupElements would then report a difference that no one edited.
        if (main && std::find(std::begin(kProgramCounts), std::end(kProgramCounts), key) !=
                        std::end(kProgramCounts))
            continue;
        keys.emplace_back(std::move(key), e.AttributeValue(vb::Variant{int32_t(i)}));
    }
    return keys;
}

} // namespace

// Attributes are paired by position, so the same keys in another order count as a mismatch: A, B
// against B, A reports "AttributeKey mismatch A B". It stops at the first difference and so adds
// at most one line. A null or invalid element gives false with no line.
bool CompareSetupElements(FCNodesCollection& net, const XMLNode* a, const XMLNode* b) {
    if (!a || !b || !a->valid() || !b->valid())
        return false;
    const std::string name = a->NodeName();
    const auto keysA = comparedAttributes(*a), keysB = comparedAttributes(*b);
    if (keysA.size() != keysB.size()) {
        AddSetupDifference(net, name + " has different number attributes " +
                                    std::to_string(keysA.size()) + " " +
                                    std::to_string(keysB.size()));
        return false;
    }
    for (std::size_t i = 0; i < keysA.size(); ++i) {
        const auto& [keyA, valueA] = keysA[i];
        const auto& [keyB, valueB] = keysB[i];
        if (keyA != keyB) {
            AddSetupDifference(net, name + "  AttributeKey mismatch " + keyA + " " + keyB);
            return false;
        }
        if (valueA != valueB) {
            AddSetupDifference(net,
                               name + "  AttributeValue of " + keyA + " " + valueA + " " + valueB);
            return false;
        }
    }
    return true;
}

// A section absent from both sides counts as equal, from one side as a difference. Otherwise the
// section's own attributes are compared, then the number of children, then the children pair by
// pair; nothing below the children is visited.
bool CompareSetupSection(FCNodesCollection& net, const std::string& name, const XMLDoc& a,
                         const XMLDoc& b) {
    std::shared_ptr<XMLNode> sa = a.SelectedNode(name), sb = b.SelectedNode(name);
    if (!sa && !sb)
        return true;
    if (!sa || !sb) {
        AddSetupDifference(net, name + " does not exist both sides");
        return false;
    }
    if (!CompareSetupElements(net, sa.get(), sb.get()))
        return false;
    const int32_t count = sa->NumChildren();
    // Equal counts are what lets the loop below use one index for both sides.
    if (count != sb->NumChildren()) {
        AddSetupDifference(net, name + " has different number children " + std::to_string(count) +
                                    " " + std::to_string(sb->NumChildren()));
        return false;
    }
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<XMLNode> ca = sa->Child(i), cb = sb->Child(i);
        if (!CompareSetupElements(net, ca.get(), cb.get()))
            return false;
    }
    return true;
}

// The loaded setup is passed as the first side, so in each reported pair its value comes before
// the unit's. Text that does not load returns false before the clear, which leaves
// SetupDifferences from an earlier comparison in place.
bool CompareSetups(FCNodesCollection& net, const XMLDoc& doc, const std::string& text) {
    XMLDoc unit;
    if (!unit.LoadXML(ConvertINIToXML("TCNSetup", text)))
        return false;
    net.Module.SetupDifferences.clear();
    bool equal = true;
    // The call stands left of && so that it runs even after a mismatch; with the operands swapped,
    // the sections after the first unequal one would be skipped and missing from the report.
    for (const char* section : kComparedSections)
        equal = CompareSetupSection(net, section, doc, unit) && equal;
    if (!equal && net.Host->DebugMessages())
        net.Host->MessageBox(net.Module.SetupDifferences);
    return equal;
}

// Returns empty text when the unit is out of reach. The node's Owner is set before Init and
// cleared only after Teardown, so the calls in between can reach the network.
std::string ReadSetupFromUnit(FCNodesCollection& net, const std::string& ip) {
    // A node outside the network: its driver talks to the unit, nothing else
    // sees it.
    auto node = std::make_shared<FCNode>();
    node->NodeType = fcruxa;
    node->IP = ip;
    node->Owner = &net;
    std::string text;
    if (node->Init()) {
        node->TestStatus();
        net.Module.UnitSetupFileName = node->FilenameFromBox();
    }
    if (node->CurrentStatus() == -1) {
        // A unit out of reach was told as such by its driver.
        if (!net.Module.UnreachableUnits.count(ip))
            net.Host->MessageBox("Cannot communicate with the Ruxa unit at " + ip +
                                 ": it does not answer.");
    } else {
        text = node->GetSetupString();
        // A unit without a setup is told to get one; a setup that came cut
        // short or damaged is told as such.
        if (std::string failure = node->SetupFailure(); !failure.empty())
            net.Host->MessageBox(failure);
        else if (text.empty())
            net.Host->MessageBox("No valid test setup in Ruxa.  Go to YOL to Initialize test.");
    }
    node->Teardown();
    node->Owner = nullptr;
    return text;
}

void RemoveOvixSections(FCNodesCollection& net) {
    std::shared_ptr<XMLNode> root = net.Xml(0)->Root();
    if (!root || !root->valid())
        return;
    for (const char* name : kOvixSections)
        root->RemoveChild(vb::Variant(std::string(name)));
}

// An empty or unreadable file returns before slot 0 or NumSetups is touched, and the old sections
// are removed only once the new file has loaded as XML.
void MergeOvixSetupFile(FCNodesCollection& net, const std::string& path) {
    ProgressScope progress(*net.Host);
    net.Host->UpdateProgress("File to String", 0, 1);
    std::string text = ReadTextFile(path);
    if (text.empty())
        return;
    net.Host->UpdateProgress("INI to XML", 0, 1);
    std::string xml = ConvertINIToXML("OvixSetup", text);
    net.Host->UpdateProgress("Load XML", 0, 1);
    XMLDoc ovix;
    if (ovix.LoadXML(xml)) {
        RemoveOvixSections(net);
        std::shared_ptr<XMLDoc> target = net.Xml(0);
        std::shared_ptr<XMLNode> root = target->Root();
        std::shared_ptr<XMLNode> from = ovix.Root();
        for (int32_t i = 1; root && root->valid() && from && i <= from->NumChildren(); ++i) {
            std::shared_ptr<XMLNode> child = from->Child(i);
            if (!child->valid() || !isOvixSection(child->NodeName()))
                continue;
            // The child belongs to the ovix document, which is gone at the end of this block, so
            // slot 0 gets a copy made by its own document.
            if (std::shared_ptr<XMLNode> copy = target->CloneNode(*child))
                root->AppendChild(*copy);
        }
    }
    try {
        ReadSetup(net, 0);
    } catch (const SetupError& e) {
        net.Host->MessageBox(e.what());
    }
    net.NumSetups = 1;
}

bool SetupLoaded(FCNodesCollection& net) {
    return net.NumSetups != 0 && (net.RuxaPresent || net.OvixPresent);
}

} // namespace testcontrol::modTCN
