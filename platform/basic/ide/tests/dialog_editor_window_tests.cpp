// The IDE's Edit UserDialog offscreen, through the editor's own buttons:
// the block at the caret opens in the dialog editor, its preview picks
// controls, Add, Up, Down, Delete and the property boxes change the block,
// OK writes it into the script and Cancel leaves the script alone. The
// editor is grabbed to a PNG beside the test's build folder for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "basic/dialog_window.h"
#include "basic/script_ide.h"
#include "dialog_editor_window.h"
#include "ide_window.h"

namespace {

using basic::ide::DialogEditorWindow;
using basic::ide::IdeWindow;

const std::string editorScript = "Sub Main()\r\n"
                                 "\tBegin Dialog UserDialog 220,90,\"Gauge\"\r\n"
                                 "\t\tGroupBox 10,5,200,40,\"Input\"\r\n"
                                 "\t\tCheckBox 20,20,80,14,\"Scaled\",.Scaled\r\n"
                                 "\t\tOKButton 20,60,60,20\r\n"
                                 "\tEnd Dialog\r\n"
                                 "\tDim dlg As UserDialog\r\n"
                                 "End Sub";

struct EditorFixture {
    basic::ScriptIde ide;
    IdeWindow* window = nullptr;
    EditorFixture(const std::string& code, const std::string& caretAt) {
        ide.WindowCode(1, code);
        ide.CaretPosition(int(code.find(caretAt)));
        ide.IdeVisible(true);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<IdeWindow*>(w))
                window = found;
    }
    ~EditorFixture() { ide.IdeVisible(false); }
    DialogEditorWindow* open() {
        ide.IdeCommand(basic::ideEditUserDialog);
        QApplication::processEvents();
        return window ? window->dialogEditor() : nullptr;
    }
};

// The preview's widget of a control (by its index among the preview's controls).
QWidget* previewControl(DialogEditorWindow& editor, int index) {
    auto* preview = editor.Preview->findChild<basic::DialogWindow*>();
    return preview ? preview->control(index) : nullptr;
}

TEST(DialogEditorWindow, EditsTheBlockAtTheCaretThroughItsButtonsAndOKWritesIt) {
    EditorFixture f(editorScript, "CheckBox");
    ASSERT_TRUE(f.window);
    DialogEditorWindow* editor = f.open();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Title->text(), "Gauge");
    EXPECT_EQ(editor->DialogWidth->value(), 220);
    ASSERT_EQ(editor->Items->count(), 3);

    // A click on the check box in the preview picks it, not its frame.
    QWidget* check = previewControl(*editor, 1);
    ASSERT_TRUE(check);
    QTest::mouseClick(editor->Preview, Qt::LeftButton, {},
                      check->mapTo(editor->Preview, check->rect().center()));
    EXPECT_EQ(editor->Items->currentRow(), 1);
    EXPECT_EQ(editor->Caption->text(), "Scaled");
    EXPECT_FALSE(editor->List->isEnabled());
    // Typing a caption changes the item and the preview.
    editor->Caption->selectAll();
    QTest::keyClicks(editor->Caption, "Scale to units");
    EXPECT_EQ(editor->Items->item(1)->text(), "CheckBox 20,20,80,14,\"Scale to units\",.Scaled");
    auto* previewBox = qobject_cast<QAbstractButton*>(previewControl(*editor, 1));
    ASSERT_TRUE(previewBox);
    EXPECT_EQ(previewBox->text(), "Scale to units");
    editor->X->setValue(25);

    // Add a drop list: below the others, named, its list array editable.
    editor->Kind->setCurrentText("DropListBox");
    QTest::mouseClick(editor->AddButton, Qt::LeftButton);
    ASSERT_EQ(editor->Items->count(), 4);
    EXPECT_EQ(editor->Items->currentRow(), 3);
    EXPECT_EQ(editor->FieldName->text(), "DropListBox1");
    EXPECT_TRUE(editor->List->isEnabled());
    EXPECT_FALSE(editor->Caption->isEnabled());
    editor->FieldName->selectAll();
    QTest::keyClicks(editor->FieldName, "Units");
    editor->List->selectAll();
    QTest::keyClicks(editor->List, "units()");
    EXPECT_GE(editor->DialogHeight->value(), 80 + 7 + 70 + 7); // grown to hold it
    EXPECT_FALSE(editor->DownButton->isEnabled());
    // Up twice puts it before the check box; Delete takes the OK button out.
    QTest::mouseClick(editor->UpButton, Qt::LeftButton);
    QTest::mouseClick(editor->UpButton, Qt::LeftButton);
    EXPECT_EQ(editor->Items->currentRow(), 1);
    editor->Items->setCurrentRow(3);
    EXPECT_EQ(editor->Items->currentItem()->text(), "OKButton 20,60,60,20");
    QTest::mouseClick(editor->DeleteButton, Qt::LeftButton);
    EXPECT_EQ(editor->Items->count(), 3);

    // A name that two controls share keeps the editor open and says so.
    editor->Items->setCurrentRow(2);
    editor->FieldName->selectAll();
    QTest::keyClicks(editor->FieldName, "units");
    QTest::mouseClick(editor->OKButton, Qt::LeftButton);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Problem->text(), "Two controls are named \"units\": give each its own name.");
    editor->FieldName->selectAll();
    QTest::keyClicks(editor->FieldName, "Scaled");

    QDir().mkpath(QStringLiteral(TZ_IDE_TEST_OUTPUT));
    EXPECT_TRUE(editor->grab().save(QStringLiteral(TZ_IDE_TEST_OUTPUT "/dialog_editor.png")));

    QTest::mouseClick(editor->OKButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.window->dialogEditor());
    const std::string expected = "Sub Main()\r\n"
                                 "\tBegin Dialog UserDialog 220,164,\"Gauge\"\r\n"
                                 "\t\tGroupBox 10,5,200,40,\"Input\"\r\n"
                                 "\t\tDropListBox 20,87,90,70,units(),.Units\r\n"
                                 "\t\tCheckBox 25,20,80,14,\"Scale to units\",.Scaled\r\n"
                                 "\tEnd Dialog\r\n"
                                 "\tDim dlg As UserDialog\r\n"
                                 "End Sub";
    EXPECT_EQ(f.ide.WindowCode(1), expected);
    EXPECT_EQ(f.ide.CaretPosition(), int(expected.find("\tBegin")));
}

// A dialog written into an unchanged script is unsaved work: its tab shows
// "*", and closing the script or ending the program asks before it goes.
TEST(DialogEditorWindow, OKMarksTheScriptChangedSoClosingItAsks) {
    EditorFixture f(editorScript, "CheckBox");
    ASSERT_TRUE(f.window);
    ASSERT_FALSE(f.ide.WindowFlag(1));
    DialogEditorWindow* editor = f.open();
    ASSERT_TRUE(editor);
    editor->Title->selectAll();
    QTest::keyClicks(editor->Title, "Gauge setup");
    QTest::mouseClick(editor->OKButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(f.ide.WindowCode(1).find("\"Gauge setup\""), std::string::npos);
    EXPECT_TRUE(f.ide.WindowFlag(1));
    EXPECT_TRUE(f.window->tabs()->tabText(0).endsWith('*')) << f.window->tabs()->tabText(0).toStdString();
    int asked = 0;
    f.window->askToSave = [&](const QString&) {
        ++asked;
        return QMessageBox::Cancel;
    };
    f.window->closeScript(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.ide.WindowCount(), 1) << "Cancel keeps the script";
    EXPECT_FALSE(f.ide.ConfirmExit());
    EXPECT_EQ(asked, 2);
    // OK on a dialog left as it was changes nothing and marks nothing.
    f.ide.WindowFlag(1, false);
    f.ide.CaretPosition(int(f.ide.WindowCode(1).find("CheckBox")));
    editor = f.open();
    ASSERT_TRUE(editor);
    const std::string before = f.ide.WindowCode(1);
    QTest::mouseClick(editor->OKButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.ide.WindowCode(1), before);
    EXPECT_FALSE(f.ide.WindowFlag(1));
}

TEST(DialogEditorWindow, CancelLeavesTheScriptAndABlockItCannotKeepIsRefused) {
    {
        EditorFixture f(editorScript, "OKButton");
        DialogEditorWindow* editor = f.open();
        ASSERT_TRUE(editor);
        QTest::mouseClick(editor->DeleteButton, Qt::LeftButton);
        QTest::mouseClick(editor->CancelButton, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(f.window->dialogEditor());
        EXPECT_EQ(f.ide.WindowCode(1), editorScript);
    }
    {
        // An empty window: OK writes a new dialog there.
        EditorFixture f("", "");
        DialogEditorWindow* editor = f.open();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->Items->count(), 0);
        EXPECT_FALSE(editor->DeleteButton->isEnabled());
        editor->Kind->setCurrentText("OKButton");
        QTest::mouseClick(editor->AddButton, Qt::LeftButton);
        QTest::mouseClick(editor->OKButton, Qt::LeftButton);
        EXPECT_EQ(f.ide.WindowCode(1),
                  "Begin Dialog UserDialog 400,203\r\n\tOKButton 20,7,90,21\r\nEnd Dialog\r\n");
    }
    {
        const std::string code = "Begin Dialog UserDialog 100,40\r\n"
                                 "\tText 10,10,w,14,\"Name\"\r\n"
                                 "End Dialog\r\n";
        EditorFixture f(code, "Text");
        EXPECT_FALSE(f.open());
        auto* box = f.window->findChild<QMessageBox*>();
        ASSERT_TRUE(box);
        EXPECT_NE(box->text().indexOf("place or size as an expression"), -1);
        box->close();
        EXPECT_EQ(f.ide.WindowCode(1), code);
    }
}

} // namespace
