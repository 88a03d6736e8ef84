/*
 * Shows an XML document as a tree and lets the user pick one node. showTree() turns the flat list
 * from BuildXmlTree() into tree items, each carrying a tag string; selectItem() turns the tag of
 * the current item back into a node and lists its attributes. WindowXmlBrowser runs the dialog
 * modally and hands the selected node to the caller.
 */
#include "xml_browser_window.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "testcontrol/xml_document.h"

namespace testcontrol {

namespace {

constexpr int kTagRole = Qt::UserRole;
// 7125 by 8385 twips at 15 twips a pixel.
constexpr int kWidth = 475, kHeight = 559;
// Neither pane gets narrower than 1500 twips.
constexpr int kMinimumPane = 100;

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

XmlBrowserWindow::XmlBrowserWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("XML Browser");
    resize(kWidth, kHeight);
    tree_ = new QTreeWidget;
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(kMinimumPane);
    attributes_ = new QTreeWidget;
    attributes_->setColumnCount(2);
    attributes_->setHeaderLabels({"Attribute Name", "Attribute Value"});
    attributes_->setRootIsDecorated(false);
    attributes_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    value_ = new QTextEdit;
    value_->setReadOnly(true);
    tabs_ = new QTabWidget;
    tabs_->addTab(attributes_, "Attributes");
    tabs_->addTab(value_, "Value");
    tabs_->setMinimumWidth(kMinimumPane);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tree_);
    splitter->addWidget(tabs_);
    // A splitter lets the user drag a pane shut despite its minimum width unless this is off.
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({kWidth / 2, kWidth / 2});
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { selectItem(item); });
}

void XmlBrowserWindow::showTree(pugi::xml_node document) {
    tree_->clear();
    attributes_->clear();
    value_->clear();
    // Skips what may stand before the document element, such as a declaration or a comment;
    // without any element this is a null node.
    element_ = document.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    std::vector<XmlTreeItem> items = BuildXmlTree(document);
    std::vector<QTreeWidgetItem*> made;
    made.reserve(items.size());
    for (const XmlTreeItem& item : items) {
        // parent is an index into this same list, negative for a top-level item. A parent must
        // therefore come before its children, and every item must be pushed to made to keep the
        // indices in step.
        auto* w = item.parent < 0 ? new QTreeWidgetItem(tree_)
                                  : new QTreeWidgetItem(made[std::size_t(item.parent)]);
        w->setText(0, text(item.text));
        w->setData(0, kTagRole, text(item.tag));
        made.push_back(w);
    }
    tree_->expandAll();
    // Pressing OK without picking anything thus yields the document element.
    selected_ = element_;
}

void XmlBrowserWindow::selectItem(QTreeWidgetItem* item) {
    attributes_->clear();
    // Clearing the tree can report a null item; selected_ then keeps its value.
    if (!item)
        return;
    std::string tag = item->data(0, kTagRole).toString().toStdString();
    // Tags are resolved from the document element, so element_ must belong to the document shown.
    selected_ = NodeFromTag(element_, tag);
    value_->setPlainText(text(tag));
    for (const auto& [name, value] : AttributeRows(selected_))
        new QTreeWidgetItem(attributes_, {text(name), text(value)});
}

bool WindowXmlBrowser::ShowTree(XMLDoc& doc, pugi::xml_node& chosen) {
    XmlBrowserWindow window(parent_);
    window.showTree(doc.dom()->tree());
    bool ok = window.exec() == QDialog::Accepted;
    // Written after Cancel too, so the caller has to go by the return value. The node is a handle
    // into doc's tree and is valid only as long as that tree.
    chosen = window.selectedNode();
    return ok;
}

} // namespace testcontrol
