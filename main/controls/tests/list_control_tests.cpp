/*
 * Drives the list and combo controls as a host form would: text and headers go in, and clicks,
 * keys and direct calls follow. Events come back through the recorders assigned to the controls'
 * events pointers, and the tests compare the recorded order with the expected one. The list tests
 * share a fixture that shows one control and fills it through its driver, while each combo test
 * makes its own control.
 */
#include <QApplication>
#include <QTest>

#include "controls/combo_control.h"
#include "controls/list_control.h"
#include "controls_test.h"

namespace controls_test {

struct ListEvents : controls::ListControlEvents {
    void SetSelectedItems() override { calls.push_back("SetSelectedItems"); }
    void MoveRow(int32_t& direction) override {
        calls.push_back("MoveRow " + std::to_string(direction));
    }
    // Keeps odd rows only and answers through ok. The fields are stored for rejected rows too, so
    // seenFields has one entry per call, not per row shown.
    void IncludeRow(int32_t row, bool& ok, const std::vector<std::string>& fields) override {
        ok = row % 2 == 1;
        seenFields.push_back(fields);
    }
    void DeleteAction() override { calls.push_back("DeleteAction"); }
    void ShowPopup() override { calls.push_back("ShowPopup"); }
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> seenFields;
};

// A shown list control whose events are recorded.
class ListControlTest : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        control.events = &events;
        control.resize(400, 300);
        control.show();
    }
    // Headers and text are both in place before UpdateList builds the rows from them. The returned
    // driver belongs to the control, so it is held by reference.
    controls::ListObject& fill(const std::string& text,
                               std::vector<std::pair<std::string, std::string>> columns) {
        controls::ListObject& list = control.driver();
        for (auto& [caption, type] : columns)
            list.AddColumnHeader(caption, type, 0);
        control.setListString(text);
        list.UpdateList();
        return list;
    }
    controls::ListControl control;
    ListEvents events;
};

TEST_F(ListControlTest, IncludeRowSeesTheCellsAndPicksKeepTheLineNumbers) {
    control.setAllowListFilter(true);
    controls::ListObject& list =
        fill("a\t1\r\nb\t2\r\nc\t3\r\nd\t4\r\ne\t5\r\n", {{"Name", "STRING"}, {"N", "LONG"}});
    ASSERT_EQ(list.Count(), 3);
    // Entry 1 is the second line, b, which the filter then turns down: it is asked about each line
    // before the line is left out.
    EXPECT_EQ(events.seenFields[1], (std::vector<std::string>{"b", "2"}));
    list.SelectAllItems();
    std::vector<int32_t> original, positions;
    for (int32_t i = 1; i <= list.NumPicked(); ++i) {
        original.push_back(list.OriginalPickIndex(i));
        positions.push_back(list.PickIndex(i));
    }
    EXPECT_EQ(original, (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(events.calls.back(), "SetSelectedItems");
}

TEST_F(ListControlTest, DatesSortAsTextHere) {
    controls::ListObject& list = fill("2/1/2000\r\n10/1/1999\r\n", {{"When", "DATE"}});
    // Column numbers here are one higher than in TextMatrix, so 2 means the When column. The first
    // click sorts descending, hence the second one.
    list.lv_ColumnClick(2);
    list.lv_ColumnClick(2); // ascending, by text
    EXPECT_EQ(list.TextMatrix(1, 1), "10/1/1999");
    EXPECT_EQ(list.TextMatrix(2, 1), "2/1/2000");
}

TEST_F(ListControlTest, KeysAndRightClickRaiseEvents) {
    fill("a\r\nb\r\n", {{"Name", "STRING"}});
    // Drops whatever filling the list recorded, so that the comparison below covers the four
    // actions alone.
    events.calls.clear();
    QTest::keyClick(&control.list(), Qt::Key_Delete);
    QTest::keyClick(&control.list(), Qt::Key_PageDown, Qt::AltModifier);
    // Model indexes count rows from 0, so this is the second row; column 0 holds the row number
    // and column 1 the name.
    QPoint second = control.list().visualRect(control.list().list().index(1, 1)).center();
    QTest::mouseClick(control.list().viewport(), Qt::RightButton, {}, second);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"DeleteAction", "MoveRow 0",
                                                      "SetSelectedItems", "ShowPopup"}));
}

struct ComboEvents : controls::ComboControlEvents {
    void ShowPopup() override { ++popups; }
    int popups = 0;
};

TEST_F(ListControlTest, ComboInsertsQuotedTokensAtTheCaret) {
    struct Case {
        const char* text;
        int caret;
        const char* token;
        const char* result;
    } cases[] = {
        {"ab", 1, "xy", "a\"xy\"b"},
        {"ab", 0, "xy", "\"xy\"ab"},
        {"", 0, "xy", "\"xy\""},
        {"ab", 1, "", "ab"},
    };
    // The caret is placed after the text is set, so that it counts into that text. An empty token
    // must add nothing, not even a pair of quotes.
    for (const Case& c : cases) {
        controls::ComboControl combo;
        combo.setText(c.text);
        combo.TxtBox->setCursorPosition(c.caret);
        combo.InsertText(c.token);
        EXPECT_EQ(combo.Text(), c.result);
        EXPECT_EQ(combo.Combo->currentText().toStdString(), c.result) << "the combo follows";
    }
}

TEST_F(ListControlTest, ComboListChoiceReplacesTheTextAndClearKeepsIt) {
    controls::ComboControl combo;
    ComboEvents events;
    combo.events = &events;
    combo.show();
    combo.setText("typed");
    combo.AddItem("<Run>_<Chan>");
    combo.AddItem("<File>");
    // Raises the signal of a user's choice without opening the drop-down; entries count from 0, so
    // 1 is the second one added.
    emit combo.Combo->activated(1);
    EXPECT_EQ(combo.Text(), "<File>");
    // Clear removes the entries but leaves the text the user sees.
    combo.Clear();
    EXPECT_EQ(combo.Combo->count(), 0);
    EXPECT_EQ(combo.Text(), "<File>");
    QTest::mouseClick(combo.TxtBox, Qt::LeftButton);
    EXPECT_EQ(events.popups, 0);
    QTest::mouseClick(combo.TxtBox, Qt::RightButton);
    EXPECT_EQ(events.popups, 1);
    EXPECT_LT(combo.TxtBox->width(), combo.Combo->width()) << "the drop-down button stays free";
}

} // namespace controls_test
