/*
 * Checks that a matrix lays objects out as tab-separated text and carries cell edits back to their
 * properties, first on the matrix itself and then through the grid dialog. The fixture builds two
 * sources: a collection, where a row is an item, and a single object, where a row is an element of
 * parallel lists. Row 0 holds the headings, so data starts at row 1. The dialog tests queue an
 * answer before ShowModal; the answer types into the grid and closes the dialog, and the test then
 * reads the objects.
 */
#include <QApplication>
#include <QTest>

#include "controls/grid_edit_dialog.h"
#include "controls/kelo_matrix.h"
#include "controls_test.h"
#include "vbrt/conversions.h"

namespace controls_test {

using objects::keloCollection;
using objects::keloObject;

// Supplies the two kinds of source. In setValue an index of -1 addresses a single value, while 0
// and up address the elements of a list.
class MatrixTest : public ControlsTest {
  protected:
    // A collection of `n` limits named c1.., with Min i and Max 10 i.
    std::shared_ptr<keloCollection> limits(int n) {
        // Each call replaces holder, so the fixture itself keeps only the parent of the latest
        // collection.
        holder = std::make_shared<keloObject>();
        EXPECT_TRUE(holder->Create("TestLimits"));
        auto collection = std::make_shared<keloCollection>();
        collection->Init(holder, "Items");
        // Item counts from 1, so Item(i) is the element just added. For i = 3 it gets c3, 3 and
        // 30.
        for (int i = 1; i <= n; ++i) {
            collection->Add(vb::Variant("TestLimit"));
            auto item = collection->Item(vb::Variant(int32_t(i)));
            item->setValue("Name", -1, vb::Variant("c" + std::to_string(i)));
            item->setValue("Min", -1, vb::Variant(double(i)));
            item->setValue("Max", -1, vb::Variant(double(10 * i)));
        }
        return collection;
    }
    // One object whose Freq and Gain lists have four elements.
    std::shared_ptr<keloObject> table() {
        auto object = std::make_shared<keloObject>();
        EXPECT_TRUE(object->Create("TestLimits"));
        // Elements count from 0: i = 2 stores Freq 300 and Gain 2, which the grid shows in row 3.
        for (int i = 0; i < 4; ++i) {
            object->setValue("Freq", i, vb::Variant(double(i + 1) * 100));
            object->setValue("Gain", i, vb::Variant(double(i)));
        }
        return object;
    }
    void TearDown() override {
        // As a member, holder would otherwise live until the fixture is destroyed, after the base
        // class has already torn down.
        holder.reset();
        ControlsTest::TearDown();
    }
    std::shared_ptr<keloObject> holder;
};

// UseKeyword swaps the captions in row 0 for the property names, and the second argument caps the
// data rows: 2 leaves out c3. The empty collection comes last, so rows() must fall back to 0 after
// a filled table.
TEST_F(MatrixTest, LaysOutACollectionWithLabelsOrKeys) {
    controls::keloMatrix matrix;
    auto collection = limits(3);
    EXPECT_EQ(matrix.GetGridCollection(collection),
              "Channel\tLower\tUpper\r\nc1\t1\t10\r\nc2\t2\t20\r\nc3\t3\t30\r\n");
    matrix.UseKeyword = true;
    EXPECT_EQ(matrix.GetGridCollection(collection, 2),
              "Name\tMin\tMax\r\nc1\t1\t10\r\nc2\t2\t20\r\n");
    EXPECT_EQ(matrix.GetGridCollection(limits(0)), "") << "an empty collection gives no table";
    EXPECT_EQ(matrix.rows(), 0);
}

// Row 2 is element 1, because the heading takes row 0. SetGridItem and GetGridItem work on the
// object while TextMatrix reads the loaded table, hence 5 from one and still 1 from the other. Row
// 9 lies beyond the five rows and throws.
TEST_F(MatrixTest, LaysOutParallelListsAndWritesCellsToTheirElements) {
    controls::keloMatrix matrix;
    auto object = table();
    EXPECT_EQ(matrix.GetGridObject(object),
              "Frequency\tGain\r\n100\t0\r\n200\t1\r\n300\t2\r\n400\t3\r\n");
    matrix.SetGridItem(2, 1, "5");
    EXPECT_EQ(vb::CDbl(object->value("Gain", 1)), 5.0);
    EXPECT_EQ(matrix.TextMatrix(2, 1), "1") << "SetGridItem leaves the table";
    EXPECT_EQ(matrix.GetGridItem(2, 1), "5");
    EXPECT_THROW(matrix.TextMatrix(9, 0), vb::Error);
}

TEST_F(MatrixTest, ChoiceStringNamesTheKindAndTheChoices) {
    controls::keloMatrix matrix;
    auto collection = limits(1);
    auto item = collection->Item(vb::Variant(int32_t(1)));
    // Emptied first, since the loop appends: keys already stored would push the new ones to other
    // columns.
    item->Clear("SheetOrder");
    // The current size is the index of the next free element, so the columns become Name 0, Scale
    // 1, On 2 and Min 3, the numbers used below.
    for (const char* key : {"Name", "Scale", "On", "Min"})
        item->setValue("SheetOrder", item->size("SheetOrder"), vb::Variant(key));
    item->setValue("Scale", -1, vb::Variant("lin"));
    matrix.GetGridCollection(collection);
    EXPECT_EQ(matrix.ChoiceString(1, 1), "LIST\r\nLinear\r\nLog");
    EXPECT_EQ(matrix.ChoiceString(1, 2), "BOOL");
    EXPECT_EQ(matrix.ChoiceString(1, 3), "DOUBLE");
    EXPECT_EQ(matrix.TextMatrix(1, 1), "Linear") << "a LIST cell shows its display choice";
    // Choosing Log stores its limit.
    matrix.setTextMatrix(1, 1, "Log");
    matrix.SaveWholeGrid();
    EXPECT_EQ(vb::CStr(item->value("Scale")), "log");
    item->setValue("On", -1, vb::Variant(true));
    // The toggle reaches the object without a SaveWholeGrid call after it.
    matrix.ToggleGridBool(1, 2);
    EXPECT_FALSE(vb::CBool(item->value("On")));
}

// Mixes three edits: a table cell, a heading, and an object value changed directly through
// SetGridItem. Restore must bring back the 1 and the 20 that were there at binding, but not the
// heading.
TEST_F(MatrixTest, RestoreWritesTheTextsOfTheBindingBack) {
    controls::keloMatrix matrix;
    auto collection = limits(2);
    matrix.GetGridCollection(collection);
    matrix.setTextMatrix(1, 1, "99");
    matrix.setTextMatrix(0, 1, "Caption");
    matrix.SetGridItem(2, 2, "77");
    matrix.Restore();
    EXPECT_EQ(vb::CDbl(collection->Item(vb::Variant(int32_t(1)))->value("Min")), 1.0);
    EXPECT_EQ(vb::CDbl(collection->Item(vb::Variant(int32_t(2)))->value("Max")), 20.0);
    EXPECT_EQ(matrix.TextMatrix(0, 1), "Caption") << "row 0 is not restored";
    // An empty numeric cell leaves the property as it was.
    matrix.setTextMatrix(1, 2, "");
    matrix.SaveWholeGrid();
    EXPECT_EQ(vb::CDbl(collection->Item(vb::Variant(int32_t(1)))->value("Max")), 10.0);
}

// Adds typing through the real widgets, so that opening the cell editor is tested along with
// storing the text.
class GridEditTest : public MatrixTest {
  protected:
    // Types text into a cell of the dialog's grid and presses Enter.
    static void edit(controls::frmGridEdit& dialog, int32_t row, int32_t col, const char* text) {
        dialog.show();
        QApplication::processEvents();
        QTableView* table = dialog.egrid->ctl();
        // Model rows include the heading, so row 2, column 2 is the Max of the second item.
        table->setCurrentIndex(table->model()->index(row, col));
        // The target is chosen again for each character: the first goes to the table, and once
        // EditBox is visible the rest go there. No Return is sent, so the caller decides how the
        // edit ends.
        for (const char* c = text; *c; ++c)
            QTest::keyClick(dialog.egrid->EditBox->isVisible()
                                ? static_cast<QWidget*>(dialog.egrid->EditBox)
                                : table,
                            *c);
    }
};

TEST_F(GridEditTest, OkStoresTheEditsAndCancelLeavesTheObjects) {
    for (bool pressOk : {true, false}) {
        // Built anew on each pass, so the Cancel pass starts from 20 and not from the 55 stored by
        // OK.
        auto collection = limits(2);
        controls::frmGridEdit dialog;
        dialog.GetGridCollection(collection);
        // Queued before ShowModal, which hands the open dialog to it. The cast is to a reference,
        // so a different dialog throws instead of being used.
        ui.dialogAnswers.push_back([pressOk](shell::ModalDialog& d) {
            auto& dialog = dynamic_cast<controls::frmGridEdit&>(d);
            edit(dialog, 2, 2, "55");
            // OK accepts the edit still in the text box.
            (pressOk ? dialog.OKButton : dialog.CancelButton)->click();
        });
        dialog.ShowModal();
        EXPECT_EQ(dialog.OK, pressOk);
        EXPECT_EQ(vb::CDbl(collection->Item(vb::Variant(int32_t(2)))->value("Max")),
                  pressOk ? 55.0 : 20.0);
        EXPECT_EQ(ui.dialogsShown.back(), "frmGridEdit");
    }
}

// ClearLastColumn leaves a single space in each data cell and keeps the heading Alias. The q typed
// into row 1 comes back even though Cancel leaves OK false; the returned text has no final line
// break.
TEST_F(GridEditTest, StringModeHandsTheTextBackAndClearsTheLastColumn) {
    controls::frmGridEdit dialog;
    dialog.GetGridFromString("Name\tAlias\r\na\tx\r\nb\ty\r\nc\tz\r\n");
    dialog.ClearLastColumn();
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& dialog = dynamic_cast<controls::frmGridEdit&>(d);
        edit(dialog, 1, 1, "q");
        // Return moves the q from the text box into the grid before Cancel is clicked.
        QTest::keyClick(dialog.egrid->EditBox, Qt::Key_Return);
        dialog.CancelButton->click();
    });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.OK);
    EXPECT_EQ(dialog.GridString, "Name\tAlias\r\na\tq\r\nb\t \r\nc\t ")
        << "the text is handed back whatever the way of closing";
}

TEST_F(GridEditTest, ObjectModeEditsParallelListsAndSnapsToItsLeastSize) {
    auto object = table();
    controls::frmGridEdit dialog;
    dialog.GetGridObject(object);
    // Four elements and the heading row make five, so the edit of row 3 below lands in Gain
    // element 2.
    EXPECT_EQ(dialog.egrid->rows(), 5);
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& dialog = dynamic_cast<controls::frmGridEdit&>(d);
        edit(dialog, 3, 1, "9");
        dialog.OKButton->click();
    });
    dialog.ShowModal();
    EXPECT_EQ(vb::CDbl(object->value("Gain", 2)), 9.0);
    dialog.show();
    // Asks for less than the dialog allows. The events run before the size is read, so that a
    // correction made while handling the resize is counted.
    dialog.resizeTwips(3000, 1000);
    QApplication::processEvents();
    EXPECT_GE(dialog.pixelsToTwips(dialog.width()), 4990);
    EXPECT_GE(dialog.pixelsToTwips(dialog.height()), 2090);
}

} // namespace controls_test
