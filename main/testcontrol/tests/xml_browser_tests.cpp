// The "XML Browser" window, offscreen. With TZ_SCREENSHOT set to a folder
// the filled window is saved there as xml_browser.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>

#include "testcontrol/ini_xml.h"
#include "testcontrol/xml_document.h"
#include "xml_browser_window.h"

using namespace testcontrol;

namespace {

// One main section, one node and two channels. The conversion groups sections of a kind, so the
// root gets three children and both channels sit under the third.
const char* kSetup =
    "[Main]\nDataFormat=QUV\nVersion=3.2\n[NetNode_1]\nNodeName=ruxa1\nNodeType=3\n"
    "[ChanItem_1]\nNumIDs=1\nNodeName=ruxa1\nID_1=Strain_A\nUnits_1=ue\n"
    "[ChanItem_2]\nNumIDs=1\nNodeName=ruxa1\nID_1=Accel_X\nUnits_1=g\n";

// Uses EXPECT and not ASSERT because gtest allows ASSERT only in functions that return void.
std::shared_ptr<XMLDoc> setupDoc() {
    auto doc = std::make_shared<XMLDoc>();
    EXPECT_TRUE(doc->LoadXML(ConvertINIToXML("TCNSetup", kSetup)));
    return doc;
}

// Presses a button of the modal dialog once it is up.
void pressLater(QDialogButtonBox::StandardButton which) {
    // The timer fires only once an event loop runs. The blocking call that opens the dialog
    // supplies that loop, so pressLater must come before it.
    QTimer::singleShot(0, [which] {
        auto* dialog = dynamic_cast<XmlBrowserWindow*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->findChild<QDialogButtonBox*>()->button(which)->click();
    });
}

} // namespace

TEST(XmlBrowserWindow, ShowsTheTreeAndTheChosenNodesAttributes) {
    auto doc = setupDoc();
    XmlBrowserWindow window;
    window.showTree(doc->dom()->tree());
    ASSERT_EQ(window.tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = window.tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "TCNSetup");
    ASSERT_EQ(root->childCount(), 3);
    // Third group, second entry: the channel Accel_X.
    QTreeWidgetItem* second = root->child(2)->child(1);
    EXPECT_EQ(second->text(0), "ChanItem");
    window.tree()->setCurrentItem(second);
    // The tag is the path from the root in zero-based steps: root 0, its child 2, then child 1 of
    // that.
    EXPECT_EQ(window.value()->toPlainText(), "0:2:1");
    // NumIDs, NodeName, ID_1 and Units_1, in the order of the INI text, which puts ID_1 at index
    // 2.
    ASSERT_EQ(window.attributes()->topLevelItemCount(), 4);
    EXPECT_EQ(window.attributes()->topLevelItem(2)->text(0), "ID_1");
    EXPECT_EQ(window.attributes()->topLevelItem(2)->text(1), "Accel_X");
    EXPECT_EQ(std::string(window.selectedNode().attribute("Units_1").value()), "g");

    // Skipped unless the variable is set. Events are processed before each grab so that layout and
    // painting are done; the second picture shows the tab at index 1.
    if (const char* dir = std::getenv("TZ_SCREENSHOT")) {
        window.tree()->setCurrentItem(root->child(0));
        window.show();
        QApplication::processEvents();
        window.grab().save(QString(dir) + "/xml_browser.png");
        window.tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        window.grab().save(QString(dir) + "/xml_browser_value.png");
    }
}

TEST(XmlBrowserWindow, ScriptsPickANodeOrGetNothing) {
    auto doc = setupDoc();
    WindowXmlBrowser browser;
    // Installs a pointer to a local object, so it has to be taken back before the test ends.
    setXmlBrowser(&browser);
    pressLater(QDialogButtonBox::Ok); // OK before any click: the document element
    auto picked = doc->GetNodeFromTree();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->NodeName(), "TCNSetup");
    // Cancel gives the caller the same null as having no window at all.
    pressLater(QDialogButtonBox::Cancel);
    EXPECT_EQ(doc->GetNodeFromTree(), nullptr);
    setXmlBrowser(nullptr);
    EXPECT_EQ(doc->GetNodeFromTree(), nullptr); // no window: nothing, no wait
}

// The zero passed to setenv keeps a platform already chosen outside, so the tests can also run on
// a real display. It must come before the QApplication, which reads the variable.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
