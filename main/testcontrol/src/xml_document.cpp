#include "testcontrol/xml_document.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "testcontrol/xml_browser_model.h"
#include "tzwin32/file_kind.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace testcontrol {

namespace {

constexpr int32_t errObjectNotSet = 91;
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments;

void requireXmlName(const char* method, const std::string& name);
void requireXmlText(const char* method, const std::string& name, const std::string& value);
std::string whyNotReadable(pugi::xml_node root);

// The first answer `each` gives that is not empty, over the nodes below
// root in document order (a depth-first walk without recursion, as deep as
// the document goes); empty when there is none.
template <typename Each> std::string firstAnswer(pugi::xml_node root, Each&& each) {
    for (pugi::xml_node n = root.first_child(); n;) {
        if (std::string answer = each(n); !answer.empty())
            return answer;
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
    return "";
}

bool isWithin(pugi::xml_node node, pugi::xml_node ancestor) {
    for (; node; node = node.parent())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

// ---- XmlDomState ----

XmlDomState::XmlDomState() : tree_(std::make_unique<pugi::xml_document>()) {}

void XmlDomState::replaceTree(std::unique_ptr<pugi::xml_document> tree) {
    forgetSubtree(*tree_);
    tree_ = std::move(tree);
}

void XmlDomState::track(const std::shared_ptr<XMLNode>& wrapper) {
    // Sweep dead entries once the list has doubled since the last sweep, so
    // tracking costs amortised constant time.
    if (wrappers_.size() >= 2 * liveAtLastSweep_ + 64) {
        std::erase_if(wrappers_, [](const std::weak_ptr<XMLNode>& w) { return w.expired(); });
        liveAtLastSweep_ = wrappers_.size();
    }
    wrappers_.push_back(wrapper);
}

void XmlDomState::forgetSubtree(pugi::xml_node node) {
    for (auto& weak : wrappers_)
        if (auto w = weak.lock(); w && w->DomNode() && isWithin(w->DomNode(), node))
            w->SetDomNode(nullptr, pugi::xml_node());
}

// ---- XMLNode ----

XMLNode::XMLNode(std::shared_ptr<XmlDomState> dom, pugi::xml_node node)
    : dom_(std::move(dom)), node_(node) {}

void XMLNode::SetDomNode(std::shared_ptr<XmlDomState> dom, pugi::xml_node node) {
    if (dom)
        dom_ = std::move(dom);
    node_ = node;
}

pugi::xml_node XMLNode::requireNode() const {
    if (!node_)
        vb::raise(errObjectNotSet);
    return node_;
}

std::string XMLNode::NodeName() const {
    if (node_.type() == pugi::node_pcdata)
        return "#text";
    if (node_.type() == pugi::node_comment)
        return "#comment";
    return node_.name();
}

int32_t XMLNode::NumAttributes() const {
    int32_t n = 0;
    for ([[maybe_unused]] auto a : node_.attributes())
        ++n;
    return n;
}

void XMLNode::ClearAttributes() {
    pugi::xml_node node = requireNode();
    while (pugi::xml_attribute a = node.last_attribute())
        node.remove_attribute(a);
}

std::string XMLNode::AttributeKey(int32_t index) const {
    pugi::xml_attribute a = attributeAt(vb::Variant(index));
    if (!a)
        vb::raise(vb::errInvalidProcedureCall);
    return a.name();
}

pugi::xml_attribute XMLNode::attributeAt(const vb::Variant& index) const {
    if (index.isString())
        return node_.attribute(index.get<std::string>().c_str());
    int32_t i = vb::CLng(index);
    for (pugi::xml_attribute a : node_.attributes())
        if (--i == 0)
            return a;
    return {};
}

std::string XMLNode::AttributeValue(const vb::Variant& index) const {
    try {
        return attributeAt(index).value();
    } catch (const vb::Error&) {
        return "";
    }
}

void XMLNode::SetAttributeValue(const vb::Variant& index, const std::string& value) {
    requireNode();
    pugi::xml_attribute a = attributeAt(index);
    if (!a)
        vb::raise(vb::errInvalidProcedureCall);
    requireXmlText("AttributeValue", a.name(), value);
    a.set_value(value.c_str());
}

std::string XMLNode::AttributeTable() const {
    std::string table;
    for (pugi::xml_attribute a : node_.attributes())
        table.append(a.name()).append("\t").append(a.value()).append("\r\n");
    return table;
}

int32_t XMLNode::NumChildren() const {
    int32_t n = 0;
    for ([[maybe_unused]] auto c : node_.children())
        ++n;
    return n;
}

pugi::xml_node XMLNode::childAt(int32_t index) const {
    if (index < 1)
        return {};
    for (pugi::xml_node c : node_.children())
        if (--index == 0)
            return c;
    return {};
}

std::shared_ptr<XMLNode> XMLNode::Child(int32_t index) const {
    auto child = std::make_shared<XMLNode>(dom_, childAt(index));
    if (dom_)
        dom_->track(child);
    return child;
}

void XMLNode::SwapChildren(int32_t index1, int32_t index2) {
    pugi::xml_node node = requireNode();
    int32_t first = std::min(index1, index2), later = std::max(index1, index2);
    pugi::xml_node a = childAt(first), b = childAt(later);
    if (!a || !b || a == b)
        return;
    node.insert_move_before(b, a);
}

void XMLNode::RemoveChild(const vb::Variant& indexOrKey) {
    pugi::xml_node node = requireNode();
    pugi::xml_node victim;
    if (indexOrKey.isString()) {
        const std::string name = indexOrKey.get<std::string>();
        for (pugi::xml_node c : node.children())
            if (name == c.name())
                victim = c;
    } else {
        victim = childAt(vb::CLng(indexOrKey));
    }
    if (!victim)
        return;
    if (dom_)
        dom_->forgetSubtree(victim);
    node.remove_child(victim);
}

int32_t XMLNode::ChildIndex(const std::string& name) const {
    int32_t at = 0, found = 0;
    for (pugi::xml_node c : node_.children()) {
        ++at;
        if (name == c.name())
            found = at;
    }
    return found;
}

void XMLNode::adopt(XMLNode& newNode, pugi::xml_node before) {
    pugi::xml_node node = requireNode();
    pugi::xml_node source = newNode.requireNode();
    if (isWithin(node, source))
        vb::raise(vb::errInvalidProcedureCall); // a node cannot hold itself
    if (source.root() == node.root()) {
        before ? node.insert_move_before(source, before) : node.append_move(source);
        return;
    }
    // From a detached holder or another document: copy it in, then let the
    // caller's wrapper follow the copy.
    pugi::xml_node copy =
        before ? node.insert_copy_before(source, before) : node.append_copy(source);
    if (!copy)
        vb::raise(vb::errInvalidProcedureCall);
    auto sourceDom = newNode.dom_;
    bool wasDetached = sourceDom && source.root() == sourceDom->detached();
    if (sourceDom)
        sourceDom->forgetSubtree(source);
    if (wasDetached)
        source.parent().remove_child(source);
    newNode.SetDomNode(dom_, copy);
    if (dom_)
        dom_->track(newNode.shared_from_this());
}

void XMLNode::AppendChild(XMLNode& newNode) {
    adopt(newNode, pugi::xml_node());
}

void XMLNode::InsertChild(XMLNode& newNode, XMLNode& refNode) {
    pugi::xml_node ref = refNode.requireNode();
    if (ref.parent() != requireNode())
        vb::raise(vb::errInvalidProcedureCall);
    adopt(newNode, ref);
}

void XMLNode::SetAttribute(const std::string& name, const std::string& value) {
    pugi::xml_node node = requireNode();
    if (node.type() != pugi::node_element)
        vb::raise(vb::errInvalidProcedureCall);
    pugi::xml_attribute a = node.attribute(name.c_str());
    if (!a)
        requireXmlName("SetAttribute", name);
    requireXmlText("SetAttribute", name, value);
    if (!a)
        a = node.append_attribute(name.c_str());
    a.set_value(value.c_str());
}

// ---- XMLDoc ----

XMLDoc::XMLDoc() : dom_(std::make_shared<XmlDomState>()), root_(std::make_shared<XMLNode>()) {}

bool XMLDoc::adoptParsed(std::unique_ptr<pugi::xml_document> tree,
                         const pugi::xml_parse_result& r) {
    if (!r) {
        lastError_ = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return false;
    }
    if (DepthOf(*tree) > kMostNestedLevels) {
        // Each level is indented once more on a save: a small file nested
        // without end would be written out a thousand times its size.
        lastError_ =
            "elements are nested more than " + std::to_string(kMostNestedLevels) + " levels deep";
        return false;
    }
    std::string duplicate = FindDuplicateAttribute(*tree);
    if (!duplicate.empty()) {
        // Well-formed XML names each attribute once; taking either copy would
        // silently drop the other's value.
        lastError_ = "attribute given twice: " + duplicate;
        return false;
    }
    lastError_.clear();
    dom_->replaceTree(std::move(tree));
    root_->SetDomNode(dom_, dom_->tree().document_element());
    return true;
}

bool XMLDoc::Load(const std::string& xmlFile) {
    // A pipe or device is refused before the parser would wait on it.
    if (const std::string why = tzwin32::whyNotAFile(xmlFile); !why.empty()) {
        lastError_ = xmlFile + ": " + why;
        return false;
    }
    auto tree = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r = tree->load_file(xmlFile.c_str(), kParseOptions);
    if (adoptParsed(std::move(tree), r))
        return true;
    dom_->replaceTree(std::make_unique<pugi::xml_document>());
    root_->SetDomNode(dom_, pugi::xml_node());
    return false;
}

bool XMLDoc::LoadXML(const std::string& xmlText) {
    if (xmlText.empty()) {
        lastError_ = "empty text";
        return false;
    }
    auto tree = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r =
        tree->load_buffer(xmlText.data(), xmlText.size(), kParseOptions, pugi::encoding_utf8);
    return adoptParsed(std::move(tree), r);
}

void XMLDoc::Save(const std::string& xmlFile) const {
    // Text up to a cap: past it, only its length is counted.
    struct Text : pugi::xml_writer {
        explicit Text(std::size_t cap) : cap(cap) {}
        std::size_t cap, length = 0;
        std::string bytes;
        void write(const void* data, std::size_t size) override {
            length += size;
            if (length <= cap)
                bytes.append(static_cast<const char*>(data), size);
        }
    };
    const pugi::xml_document& tree = dom_->tree();
    // What other programs cannot read is not written: the old file stays.
    if (const std::string why = whyNotReadable(tree); !why.empty())
        throw vb::Error(vb::errInvalidProcedureCall, "Tazmero",
                        "Save: " + xmlFile + " is not written: " + why +
                            ", which XML readers refuse");
    Text raw(std::numeric_limits<std::size_t>::max());
    tree.save(raw, "", pugi::format_raw, pugi::encoding_utf8);
    // Each level is indented once more: a document nested deep enough would
    // be written many times its size, so past a few times it, it is written
    // as it is held, without indentation.
    Text indented(4 * raw.length + (1u << 20));
    tree.save(indented, "\t", pugi::format_default, pugi::encoding_utf8);
    const std::string& bytes = indented.length <= indented.cap ? indented.bytes : raw.bytes;
    std::string reason;
    if (!tzwin32::replaceFileSafely(xmlFile, bytes, &reason))
        throw vb::Error(vb::errInvalidProcedureCall, "Tazmero", xmlFile + ": " + reason);
}

std::shared_ptr<XMLNode> XMLDoc::SelectedNode(const std::string& match) const {
    try {
        pugi::xml_node element = documentElement();
        if (!element || match.empty())
            return nullptr;
        pugi::xml_node found = element.select_node(match.c_str()).node();
        if (!found)
            return nullptr;
        auto w = std::make_shared<XMLNode>(dom_, found);
        dom_->track(w);
        return w;
    } catch (...) {
        return nullptr; // a query the XPath engine refuses finds nothing
    }
}

namespace {

// The next character of UTF-8 text at i; false at a byte that begins none.
bool nextCharacter(std::string_view text, std::size_t& i, char32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    const int length = b < 0x80             ? 1
                       : (b & 0xE0) == 0xC0 ? 2
                       : (b & 0xF0) == 0xE0 ? 3
                       : (b & 0xF8) == 0xF0 ? 4
                                            : 0;
    if (length == 0 || i + std::size_t(length) > text.size())
        return false;
    c = length == 1 ? b : b & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        if ((byte(i + std::size_t(k)) & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (byte(i + std::size_t(k)) & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return false;
    i += std::size_t(length);
    return true;
}

bool isNameStart(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter(char32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A name as XML 1.0 allows for an element.
bool isXmlName(std::string_view name) {
    std::size_t i = 0;
    for (bool first = true; i < name.size(); first = false) {
        char32_t c = 0;
        if (!nextCharacter(name, i, c) || !(first ? isNameStart(c) : isNameCharacter(c)))
            return false;
    }
    return !name.empty();
}

// A name as readers that know namespaces take it: at most one ":", with a
// name on each side (a prefix and its local name).
bool isQualifiedName(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return true;
    std::size_t i = colon + 1;
    char32_t c = 0;
    return colon > 0 && name.find(':', i) == std::string_view::npos && i < name.size() &&
           nextCharacter(name, i, c) && isNameStart(c);
}

// A document holding an element or attribute of another name could not be
// read again: such a name is refused where it is given.
void requireXmlName(const char* method, const std::string& name) {
    if (name.empty())
        vb::raise(vb::errInvalidProcedureCall);
    if (!isXmlName(name))
        throw vb::Error(vb::errInvalidProcedureCall, "Tazmero",
                        std::string(method) + ": \"" + name +
                            "\" is no XML name; a name begins with a letter, \"_\" or \":\" and "
                            "holds only letters, digits, \".\", \"-\", \"_\" and \":\"");
    if (!isQualifiedName(name))
        throw vb::Error(vb::errInvalidProcedureCall, "Tazmero",
                        std::string(method) + ": \"" + name +
                            "\" is no XML name readers take; a \":\" stands only once, between "
                            "a prefix and a name");
}

// The characters an XML 1.0 document can hold.
bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Why a text cannot stand in an XML 1.0 document ("holds Chr(1) at character
// 3"); empty when it can.
std::string whyNoXmlText(std::string_view text) {
    std::size_t i = 0;
    for (int32_t character = 1; i < text.size(); ++character) {
        const std::size_t at = i;
        char32_t c = 0;
        if (!nextCharacter(text, i, c)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(text[at]));
            return "holds the byte " + std::string(byte) + " at character " +
                   std::to_string(character) + ", which begins no UTF-8 character";
        }
        if (!isXmlCharacter(c)) {
            char code[24];
            if (c < 0x20)
                std::snprintf(code, sizeof code, "Chr(%u)", unsigned(c));
            else
                std::snprintf(code, sizeof code, "ChrW(&H%04X)", unsigned(c));
            return "holds " + std::string(code) + " at character " + std::to_string(character) +
                   ", a character that an XML 1.0 document cannot hold";
        }
    }
    return "";
}

// A value no XML 1.0 document can hold is refused where it is given (a NUL
// would cut it, other control characters make the saved file unreadable).
void requireXmlText(const char* method, const std::string& name, const std::string& value) {
    if (const std::string why = whyNoXmlText(value); !why.empty())
        throw vb::Error(vb::errInvalidProcedureCall, "Tazmero",
                        std::string(method) + ": the value of \"" + name + "\" " + why);
}

// Whether the prefix of a name is declared (xmlns:prefix) on the element or
// one of its ancestors; "xml" always is.
bool prefixBound(pugi::xml_node element, std::string_view prefix) {
    if (prefix == "xml")
        return true;
    const std::string declaration = "xmlns:" + std::string(prefix);
    for (pugi::xml_node n = element; n; n = n.parent())
        if (n.type() == pugi::node_element && *n.attribute(declaration.c_str()).value() != 0)
            return true;
    return false;
}

// Why a name of an element (or of one of its attributes) would make the
// document unreadable to a reader that knows namespaces; empty when it would not.
std::string whyNameUnreadable(pugi::xml_node element, std::string_view name, bool attribute) {
    const std::string what = attribute ? "the attribute \"" + std::string(name) +
                                             "\" of the element \"" + element.name() + "\""
                                       : "the element \"" + std::string(name) + "\"";
    if (!isXmlName(name) || !isQualifiedName(name))
        return what + " has no XML name";
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return "";
    const std::string_view prefix = name.substr(0, colon);
    if (attribute && prefix == "xmlns") {
        if (*element.attribute(std::string(name).c_str()).value() == 0)
            return what + " declares its prefix for no namespace";
        return "";
    }
    if (prefix == "xmlns")
        return what + " uses the reserved prefix \"xmlns\"";
    if (!prefixBound(element, prefix))
        return what + " uses the prefix \"" + std::string(prefix) +
               "\", which no xmlns:" + std::string(prefix) + " declares";
    return "";
}

// Why an XML 1.0 reader that knows namespaces (as most do) would refuse the
// document; empty when it reads it.
std::string whyNotReadable(pugi::xml_node root) {
    return firstAnswer(root, [](pugi::xml_node n) {
        if (n.type() != pugi::node_element) {
            const std::string text = whyNoXmlText(n.value());
            return text.empty()
                       ? text
                       : "a text of the element \"" + std::string(n.parent().name()) + "\" " + text;
        }
        std::string why = whyNameUnreadable(n, n.name(), false);
        for (pugi::xml_attribute a = n.first_attribute(); a && why.empty();
             a = a.next_attribute()) {
            why = whyNameUnreadable(n, a.name(), true);
            if (const std::string text = why.empty() ? whyNoXmlText(a.value()) : ""; !text.empty())
                why = "the value of the attribute \"" + std::string(a.name()) +
                      "\" of the element \"" + n.name() + "\" " + text;
        }
        return why;
    });
}

} // namespace

std::shared_ptr<XMLNode> XMLDoc::NewNode(const std::string& nodeName) {
    requireXmlName("NewNode", nodeName);
    pugi::xml_node node = dom_->detached().append_child(nodeName.c_str());
    if (!node)
        return nullptr;
    auto w = std::make_shared<XMLNode>(dom_, node);
    dom_->track(w);
    return w;
}

std::shared_ptr<XMLNode> XMLDoc::CloneNode(const XMLNode& source) {
    if (!source.valid())
        return nullptr;
    pugi::xml_node copy = dom_->detached().append_copy(source.DomNode());
    if (!copy)
        return nullptr;
    auto w = std::make_shared<XMLNode>(dom_, copy);
    dom_->track(w);
    return w;
}

void XMLDoc::Show() {
    pugi::xml_node chosen;
    if (XmlBrowser* browser = xmlBrowser())
        browser->ShowTree(*this, chosen);
}

std::shared_ptr<XMLNode> XMLDoc::GetNodeFromTree() {
    pugi::xml_node chosen;
    XmlBrowser* browser = xmlBrowser();
    if (!browser || !browser->ShowTree(*this, chosen) || !chosen)
        return nullptr;
    auto w = std::make_shared<XMLNode>(dom_, chosen);
    dom_->track(w);
    return w;
}

int32_t DepthOf(pugi::xml_node root) {
    int32_t depth = 0, deepest = 0;
    for (pugi::xml_node n = root.first_child(); n;) {
        // Depth-first walk without recursion, as deep as the document goes.
        if (n.type() == pugi::node_element)
            deepest = std::max(deepest, depth + 1);
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n && n != root && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
    return deepest;
}

std::string FindDuplicateAttribute(pugi::xml_node root) {
    std::unordered_set<std::string_view> seen;
    auto duplicate = [&](pugi::xml_node n) -> std::string {
        if (n.type() != pugi::node_element || n.first_attribute() == n.last_attribute())
            return "";
        seen.clear();
        for (pugi::xml_attribute a : n.attributes())
            if (!seen.insert(a.name()).second)
                return std::string(n.name()) + "/" + a.name();
        return "";
    };
    // The root itself, when it is an element, and every node below it.
    if (std::string found = duplicate(root); !found.empty())
        return found;
    return firstAnswer(root, duplicate);
}

} // namespace testcontrol
