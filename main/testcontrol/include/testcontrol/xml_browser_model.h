// The "XML Browser" without widgets: the tree of a document as items whose
// tag is the path of 0-based child positions from the document element
// ("0:2:5"), the node a tag names, and the attribute rows of a node. The
// browser window shows these; scripts reach it through XMLDoc.Show and
// XMLDoc.GetNodeFromTree.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace testcontrol {

class XMLDoc;

struct XmlTreeItem {
    std::string key;  // unique within the tree
    std::string text; // the node name
    std::string tag;  // "0" for top-level items, else parent tag ":" position
    int parent = -1;  // index of the parent item, -1 at the top
};

// Items in tree order (a parent before its children); the XML declaration
// has no item.
std::vector<XmlTreeItem> BuildXmlTree(pugi::xml_node document);
// The node a tag names, from the document element; a null node when the
// path leaves the tree.
pugi::xml_node NodeFromTag(pugi::xml_node documentElement, const std::string& tag);
// (name, value) of every attribute in order; none for text or comment nodes.
std::vector<std::pair<std::string, std::string>> AttributeRows(pugi::xml_node node);

// The window that shows a document's tree modally and lets the user pick a
// node. Installed by the program; without one, XMLDoc.Show does nothing and
// GetNodeFromTree answers Nothing (quiet and headless runs).
class XmlBrowser {
  public:
    virtual ~XmlBrowser() = default;
    // True when closed with OK; `chosen` is the picked node (the document
    // element when no item was clicked).
    virtual bool ShowTree(XMLDoc& doc, pugi::xml_node& chosen) = 0;
};
void setXmlBrowser(XmlBrowser* browser);
XmlBrowser* xmlBrowser();

} // namespace testcontrol
