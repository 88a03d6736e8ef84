// The bin-table editor: its model on its own, then the form over a real
// histogram dimension, opened from the matrix dialog's Edit Bins.
#include "dialog_window_test.h"
#include "dialogs/bin_editor.h"
#include "dialogs/pv_matrix_dialog.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::BinTable;

// One table is carried through the whole test, so each part starts from the bin count and limits
// the part before it left behind.
TEST(BinTableModel, FillInOrderClampsAndRows) {
    BinTable t;
    t.setNumBins(4);
    t.lowerBound = -10;
    t.upperBound = 10;
    ASSERT_TRUE(t.fillIn());
    const float even[] = {-10, -5, 0, 5, 10};
    // Four bins have five limits, spaced (10 - (-10)) / 4 = 5 apart.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(t.binUppers[std::size_t(i)], even[i]) << i;
    // Row 0 is the underflow, everything up to the lower bound. Row n runs from limit n - 1 to
    // limit n, so row 1 starts at -10 and row 4 ends at 10.
    EXPECT_EQ(t.row(0).bin, "uflw");
    EXPECT_EQ(t.row(0).low, "- INFINITY");
    EXPECT_EQ(t.row(0).high, "-10");
    EXPECT_EQ(t.row(1).low, "-10");
    EXPECT_EQ(t.row(4).high, "10");

    // Limits 0, 1, 1, 2: bin 1 is out of sequence for the user-defined type only.
    t.setNumBins(3);
    EXPECT_FALSE(t.row(4).present) << "no row past the last bin";
    const float limits[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i)
        t.binUppers[std::size_t(i)] = limits[i];
    t.binType = 1;
    EXPECT_EQ(t.outOfSequence(), -1);
    t.binType = BinTable::kUserDefined;
    // Equal neighbours count as out of order: limits 1 and 2 are both 1, and the first of the pair
    // is reported.
    EXPECT_EQ(t.outOfSequence(), 1);
    EXPECT_EQ(dialogs::OutOfSequenceMessage(1),
              "Bin No. 1 is out of sequence.\r\nUser bin values must be in ascending order.");

    // The number of bins typed.
    struct Case {
        const char* text;
        int32_t bins;
        // The text the box must be corrected to, or nothing when the typed text may stay.
        std::optional<std::string> shown;
    } cases[] = {{"300", 256, "256"},
                 {"12.6", 13, std::nullopt},
                 {"abc", 13, std::nullopt},
                 {"", 13, std::nullopt},
                 {"-3", 0, "0"},
                 {"256", 256, std::nullopt}};
    // The order of the cases matters. "12.6" rounds to 13 bins, and "abc" and the empty text then
    // keep that 13. 300 is cut to 256 and -3 is raised to 0, and only these two change the text
    // shown.
    for (const Case& c : cases) {
        EXPECT_EQ(t.typeNumBins(c.text), c.shown) << c.text;
        EXPECT_EQ(t.numBins, c.bins) << c.text;
    }
    // No bins: nothing to fill, a scroll range that never goes negative.
    t.setNumBins(0);
    EXPECT_FALSE(t.fillIn());
    EXPECT_EQ(t.scrollMaximum(), 0);
    t.scrollTo(-5);
    EXPECT_EQ(t.firstRow, 0);
    t.setNumBins(30);
    t.scrollTo(99);
    // Thirty bins give rows 0 to 30. Scrolling stops at 26 so that the last five rows, 26 to 30,
    // fill the boxes, and box 0 then shows row 26.
    EXPECT_EQ(t.firstRow, 26);
    EXPECT_EQ(t.row(0).bin, "26");

    // Leaving a box: numbers, a dash, nothing, anything else.
    t.scrollTo(0);
    // With the first row back at 0, box 2 stands for limit 2.
    EXPECT_EQ(t.leaveBox(2, "7.5"), BinTable::BoxText::Number);
    EXPECT_EQ(t.binUppers[2], 7.5F);
    // Text that is no number leaves the earlier 7.5 in place, while the dash below sets the limit
    // to 0.
    EXPECT_EQ(t.leaveBox(2, "x"), BinTable::BoxText::Other);
    EXPECT_EQ(t.binUppers[2], 7.5F);
    EXPECT_EQ(t.leaveBox(2, "-"), BinTable::BoxText::Dash);
    EXPECT_EQ(t.binUppers[2], 0.0F);
}

using BinEditorTest = dialogs_test::DialogWindowTest;

// The editor is opened three times: cancelled, confirmed after a refused attempt, and used for an
// export and import. Its answer is queued before the click each time, since the click runs the
// editor to its end.
TEST_F(BinEditorTest, EditBinsWritesTheDimensionOnOkOnlyAndTheDialogShowsIt) {
    auto* dialog = openFromMenu<dialogs::anPVMatrix>({"&Tools", "Data&Modes", "&Rainflow..."});
    ASSERT_NE(dialog, nullptr);
    auto dimension = dialog->analysis()->HistDimensions()->Item(vb::Variant(1));
    const int32_t before = vb::CLng(dimension->value("NumBins"));

    // Cancel: the dimension keeps its values.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& editor = dynamic_cast<dialogs::frmBinEdit&>(d);
        // The count is changed before cancelling, so an editor that wrote to the dimension while
        // typing would be caught.
        editor.NumBins->setEditText("40");
        editor.PressCancel();
    });
    click(dialog->EditBins);
    EXPECT_EQ(vb::CLng(dimension->value("NumBins")), before);
    EXPECT_EQ(dialog->NumBins->currentText().toStdString(), std::to_string(before));

    // User-defined limits out of order: the message, and the editor stays.
    bool stayed = false;
    std::string bins;
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& editor = dynamic_cast<dialogs::frmBinEdit&>(d);
        editor.NumBins->setEditText("300");
        // The box corrects the count as soon as it is set, without waiting for OK.
        EXPECT_EQ(editor.NumBins->currentText(), "256");
        editor.NumBins->setEditText("3");
        editor.BinType->setCurrentIndex(1);
        EXPECT_TRUE(editor.BinValue[0]->isEnabled());
        const char* limits[] = {"0", "1", "1", "2"};
        for (int r = 0; r < 4; ++r) {
            editor.BinValue[std::size_t(r)]->setText(limits[r]);
            // setText moves no focus, so leaving the box is called by hand; that step takes the
            // text into the table.
            editor.LeaveBinBox(r);
        }
        editor.PressOK();
        // Read between the two presses of OK: the first must be refused for the equal limits, the
        // second succeeds once they are 0, 1, 1.5 and 2.
        stayed = editor.isVisible() || editor.result() != QDialog::Accepted;
        editor.BinValue[2]->setText("1.5");
        editor.LeaveBinBox(2);
        editor.PressOK();
    });
    click(dialog->EditBins);
    EXPECT_TRUE(stayed);
    bool message = false;
    for (const auto& m : ui.shown)
        message = message || m.text == dialogs::OutOfSequenceMessage(1);
    EXPECT_TRUE(message);
    EXPECT_EQ(vb::CLng(dimension->value("NumBins")), 3);
    EXPECT_EQ(vb::CStr(dimension->value("BinType")), "UserDefined");
    // Three bins are stored with four limits, the lower bound included.
    ASSERT_EQ(dimension->size("BinUppers"), 4);
    // 1.5 has an exact binary form, so it compares equal even after passing through a float.
    EXPECT_EQ(vb::CDbl(dimension->value("BinUppers", 2)), 1.5);
    EXPECT_EQ(dialog->NumBins->currentText(), "3") << "the dialog shows what the editor stored";
    EXPECT_EQ(dialog->BinType->currentText(), "UserDefined");

    // Export, then Import of the same file, shows the same table.
    const std::string file = (home / "axis.bin").string();
    std::vector<std::string> shownRows;
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& editor = dynamic_cast<dialogs::frmBinEdit&>(d);
        ui.saveAnswers.push_back({file, 0});
        editor.PressExport();
        // Limit 1 is changed after the export, so the rows can match again only if the import
        // really replaces the table.
        editor.BinValue[1]->setText("0.5");
        editor.LeaveBinBox(1);
        ui.fileAnswers.push_back(file);
        editor.PressImport();
        for (int r = 0; r < 4; ++r)
            shownRows.push_back(editor.BinValue[std::size_t(r)]->text().toStdString());
        editor.PressCancel();
    });
    click(dialog->EditBins);
    EXPECT_EQ(shownRows, (std::vector<std::string>{"0", "1", "1.5", "2"}));
}

} // namespace
