/*
 * Turns an XML document into a flat list of tree items for a browser and finds a node again from
 * an item's tag. BuildXmlTree writes the tags as child positions, and NodeFromTag walks the same
 * positions back, so the two must agree on the numbering. The installed browser is kept here as
 * one shared pointer.
 */
#include "testcontrol/xml_browser_model.h"

namespace testcontrol {

namespace {

XmlBrowser* installedBrowser = nullptr;

std::string nodeText(pugi::xml_node n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return "#text";
    if (n.type() == pugi::node_comment)
        return "#comment";
    return n.name();
}

// Adds items in document order, each parent ahead of its children. The parent is passed as an
// index because the vector may move its items as it grows.
void fill(std::vector<XmlTreeItem>& items, pugi::xml_node first, int parent) {
    int counter = 0;
    for (pugi::xml_node n = first; n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration || std::string(n.name()) == "xml")
            continue;
        XmlTreeItem item;
        item.text = nodeText(n);
        item.parent = parent;
        if (parent < 0) {
            item.tag = "0";
        } else {
            item.tag = items[std::size_t(parent)].tag + ":" + std::to_string(counter++);
        }
        // Names and tags repeat (top-level items all carry "0"); positions do not.
        item.key = "item" + std::to_string(items.size());
        items.push_back(item);
        if (n.first_child())
            fill(items, n.first_child(), int(items.size()) - 1);
    }
}

} // namespace

std::vector<XmlTreeItem> BuildXmlTree(pugi::xml_node document) {
    std::vector<XmlTreeItem> items;
    fill(items, document.first_child(), -1);
    return items;
}

// Follows a tag down from the node of its top-level item, skipping the part before the first
// colon. "0:2:1" goes to the third child and then to that one's second child; a position past the
// end gives an empty node.
pugi::xml_node NodeFromTag(pugi::xml_node node, const std::string& tag) {
    std::size_t start = tag.find(':');
    while (node && start != std::string::npos) {
        std::size_t end = tag.find(':', start + 1);
        std::string part = tag.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        int position = part.empty() ? -1 : std::atoi(part.c_str());
        pugi::xml_node child = node.first_child();
        for (int i = 0; child && i < position; ++i)
            child = child.next_sibling();
        node = position < 0 ? pugi::xml_node() : child;
        start = end;
    }
    return node;
}

std::vector<std::pair<std::string, std::string>> AttributeRows(pugi::xml_node node) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (node.type() != pugi::node_element)
        return rows;
    for (pugi::xml_attribute a : node.attributes())
        rows.emplace_back(a.name(), a.value());
    return rows;
}

// The pointer is not owned, so the browser must outlive its use or be replaced with null, which
// XMLDoc takes as no browser.
void setXmlBrowser(XmlBrowser* browser) {
    installedBrowser = browser;
}

XmlBrowser* xmlBrowser() {
    return installedBrowser;
}

} // namespace testcontrol
