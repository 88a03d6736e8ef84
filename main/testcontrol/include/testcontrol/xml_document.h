// XMLDoc and XMLNode: the program's DOM document and node wrappers, over
// pugixml. Every setup file is held as an XMLDoc; scripts use both classes.
//
// Wrappers stay valid while a caller holds them: each hand-out is a wrapper
// of its own (no reused ring), and a wrapper whose node leaves the document
// (removed, or the document reloaded) points at no node from then on, so its
// members answer empty or raise an error instead of reading freed memory.
// A wrapper keeps its document's memory alive, never the XMLDoc's file state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "vbrt/variant.h"

namespace testcontrol {

class XMLNode;

// The DOM memory of one XMLDoc and the wrappers handed out over it.
class XmlDomState {
  public:
    XmlDomState();
    pugi::xml_document& tree() { return *tree_; }
    // Nodes made by NewNode and CloneNode wait here until appended or inserted.
    pugi::xml_document& detached() { return detached_; }
    void replaceTree(std::unique_ptr<pugi::xml_document> tree);
    void track(const std::shared_ptr<XMLNode>& wrapper);
    // Every wrapper pointing at `node` or below it stops pointing at anything.
    void forgetSubtree(pugi::xml_node node);

  private:
    std::unique_ptr<pugi::xml_document> tree_;
    pugi::xml_document detached_;
    std::vector<std::weak_ptr<XMLNode>> wrappers_;
    std::size_t liveAtLastSweep_ = 0;
};

class XMLNode : public vb::Object, public std::enable_shared_from_this<XMLNode> {
  public:
    XMLNode() = default;
    XMLNode(std::shared_ptr<XmlDomState> dom, pugi::xml_node node);
    std::string className() const override { return "XMLNode"; }

    pugi::xml_node DomNode() const { return node_; }
    void SetDomNode(std::shared_ptr<XmlDomState> dom, pugi::xml_node node);
    const std::shared_ptr<XmlDomState>& dom() const { return dom_; }
    bool valid() const { return bool(node_); }

    std::string NodeName() const;
    int32_t NumAttributes() const;
    void ClearAttributes();
    std::string AttributeKey(int32_t index) const;
    // A text selects the attribute of that name, anything else its number.
    std::string AttributeValue(const vb::Variant& index) const;
    void SetAttributeValue(const vb::Variant& index, const std::string& value);
    std::string AttributeTable() const;
    int32_t NumChildren() const;
    // A wrapper of child number `index` (of every kind); past the last child
    // the wrapper points at no node.
    std::shared_ptr<XMLNode> Child(int32_t index) const;
    void SwapChildren(int32_t index1, int32_t index2);
    void RemoveChild(const vb::Variant& indexOrKey);
    int32_t ChildIndex(const std::string& name) const;
    void AppendChild(XMLNode& newNode);
    void InsertChild(XMLNode& newNode, XMLNode& refNode);
    void SetAttribute(const std::string& name, const std::string& value);

  private:
    pugi::xml_node requireNode() const;
    pugi::xml_attribute attributeAt(const vb::Variant& index) const;
    pugi::xml_node childAt(int32_t index) const;
    // Brings `node`'s DOM node under this node (before `before` when given).
    void adopt(XMLNode& node, pugi::xml_node before);

    std::shared_ptr<XmlDomState> dom_;
    pugi::xml_node node_;
};

class XMLDoc : public vb::Object {
  public:
    XMLDoc();
    std::string className() const override { return "XMLDoc"; }

    std::shared_ptr<XMLNode> Root() const { return root_; }
    bool Load(const std::string& xmlFile);
    bool LoadXML(const std::string& xmlText);
    void Save(const std::string& xmlFile) const;
    std::shared_ptr<XMLNode> SelectedNode(const std::string& match) const;
    std::shared_ptr<XMLNode> NewNode(const std::string& nodeName);
    std::shared_ptr<XMLNode> CloneNode(const XMLNode& source);
    // The "XML Browser" on this document (modal); the outcome is not used.
    void Show();
    // The node picked in the browser, or nullptr after Cancel or without one.
    std::shared_ptr<XMLNode> GetNodeFromTree();

    // Why the last Load or LoadXML failed ("" after success).
    const std::string& lastError() const { return lastError_; }
    pugi::xml_node documentElement() const { return dom_->tree().document_element(); }
    const std::shared_ptr<XmlDomState>& dom() const { return dom_; }

    // Kept for the setup Parts; the class itself never reads them.
    std::string INIfilename, INIDirectory, INIFileString, INIFileDateTime, INIFileType;

  private:
    bool adoptParsed(std::unique_ptr<pugi::xml_document> tree, const pugi::xml_parse_result& r);

    std::shared_ptr<XmlDomState> dom_;
    std::shared_ptr<XMLNode> root_;
    std::string lastError_;
};

// The attribute that appears twice on one element, as "element/attribute";
// "" when every element's attribute names are distinct.
std::string FindDuplicateAttribute(pugi::xml_node root);

// How many elements deep `root`'s content is nested (1: one element, no
// element inside it). Files setups and channel lists are made of stay a few
// levels deep; a document nested past kMostNestedLevels is refused.
int32_t DepthOf(pugi::xml_node root);
inline constexpr int32_t kMostNestedLevels = 256;

} // namespace testcontrol
