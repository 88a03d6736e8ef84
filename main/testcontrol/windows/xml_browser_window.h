// The "XML Browser" dialog: the document's tree on the left, the chosen
// node's attributes (or its position tag) on the right, OK and Cancel.
#pragma once

#include <QDialog>

#include <pugixml.hpp>

#include "testcontrol/xml_browser_model.h"

class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace testcontrol {

class XmlBrowserWindow : public QDialog {
  public:
    explicit XmlBrowserWindow(QWidget* parent = nullptr);
    // Fills the tree from a document; the document element is selected.
    void showTree(pugi::xml_node document);
    pugi::xml_node selectedNode() const { return selected_; }
    void selectItem(QTreeWidgetItem* item);

    QTreeWidget* tree() const { return tree_; }
    QTreeWidget* attributes() const { return attributes_; }
    QTextEdit* value() const { return value_; }
    QTabWidget* tabs() const { return tabs_; }

  private:
    QTreeWidget* tree_;
    QTabWidget* tabs_;
    QTreeWidget* attributes_;
    QTextEdit* value_;
    pugi::xml_node element_, selected_;
};

// Shows the dialog modally for XMLDoc.Show and XMLDoc.GetNodeFromTree.
class WindowXmlBrowser : public XmlBrowser {
  public:
    explicit WindowXmlBrowser(QWidget* parent = nullptr) : parent_(parent) {}
    bool ShowTree(XMLDoc& doc, pugi::xml_node& chosen) override;

  private:
    QWidget* parent_;
};

} // namespace testcontrol
