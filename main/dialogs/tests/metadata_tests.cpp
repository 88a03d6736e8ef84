/*
 * These tests drive the metadata editor and the number parser behind it. The fixture picks
 * channels in the channel list window, builds an editor over the application's selected channels
 * and works its rows by their label text. Edits stay in the editor until OK, so the tests read the
 * channels back from the collection after PressOK, and in one test from a saved list opened again.
 * Messages and modal dialogs go to a scripted UI whose records the tests inspect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "channels_test.h"
#include "dialogs/metadata_editor.h"
#include "objects/channel.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::ParseNumber;

// Blanks, tabs and line breaks are dropped before the digits are read, so "7 5" gives 75 and
// "4\t2\n0x" gives 420, ending at the x. D marks an exponent as E does: "1.5D-2" is 0.015. An
// exponent without digits is ignored, so "1e" is 1. A text with no leading number gives nothing,
// and so does one too large for a double, such as "1E999".
TEST(ParseNumberTest, ReadsTheLeadingNumberOrNothing) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"12.5", 12.5},     {"  -3 ", -3.0},     {"2.5E3", 2500.0},
                 {"1.5D-2", 0.015},  {"7 5", 75.0},       {"120 kN", 120.0},
                 {"1e", 1.0},        {".5", 0.5},         {"abc", std::nullopt},
                 {"", std::nullopt}, {"-", std::nullopt}, {"1E999", std::nullopt},
                 {"4\t2\n0x", 420.0}};
    for (const Case& c : cases) {
        auto got = ParseNumber(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
        // The assertion above has matched both sides, so a value here means the expected one is
        // set as well.
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

class Metadata : public channels_test::ChanListTest {
  protected:
    // The first row is clicked plainly and the others with Ctrl, which adds them to the selection.
    // The list must not be empty, since rows[0] is read unconditionally.
    void selectChannels(std::vector<int32_t> rows) {
        click(rows[0]);
        for (size_t i = 1; i < rows.size(); ++i)
            click(rows[i], Qt::ControlModifier);
    }
    // An unknown label records a failure and returns row 0, so the test runs on with a valid index
    // but is already marked as failed.
    int rowOf(dialogs::frmEditMetadata& e, const std::string& text) {
        for (int r = 0; r < e.rowCount(); ++r)
            if (e.rowText(r) == text)
                return r;
        ADD_FAILURE() << "no row " << text;
        return 0;
    }
};

TEST_F(Metadata, AnEditOfTwoChannelsIsWrittenToBothAndKeptInTheSavedList) {
    window->LoadFile(copyOfExample("a.quf"));
    auto& list = *session->app->ChannelsList;
    selectChannels({1, 3});
    ASSERT_EQ(session->app->SelectedChannels->Count(), 2);
    // Channel 2 lies between the two selected ones and shows that only the selection is written,
    // not the range.
    auto second = list.Item(vb::Variant(int32_t(2)));
    std::string untouchedOperator = second->text("Operator");

    int rebuilds = 0;
    dialogs::frmEditMetadata editor(*session->app->SelectedChannels, ui);
    editor.channelsChanged = [&] { ++rebuilds; };
    EXPECT_FALSE(editor.AddKeyword->isVisibleTo(&editor)) << "keywords only for one channel";
    int dims = vb::CLng(list.Item(vb::Variant(int32_t(1)))->property("NumDims"));
    // Seven rows come first, then four for each dimension: two dimensions would make 15 rows.
    // Counted from 0, row 7 is therefore the first dimension row.
    EXPECT_EQ(editor.rowCount(), 7 + 4 * dims);
    EXPECT_EQ(editor.rowKey(0), "1_Prop");
    EXPECT_EQ(editor.rowText(7), "AxisUnits Dim 0");

    editor.chooseRow(rowOf(editor, "Operator"));
    editor.typeValue("R. Vantongeren");
    // Row labels count dimensions from 0 while dimensionProperty counts from 1, so "Dim 1" here is
    // read back below with index 2.
    editor.chooseRow(rowOf(editor, "AxisUnits Dim 1"));
    editor.typeValue("kN");
    editor.chooseRow(rowOf(editor, "UserMax Dim 1"));
    editor.typeValue("250 kN");
    ASSERT_TRUE(editor.PressOK());
    // Three edited rows on two channels still lead to a single call of the callback.
    EXPECT_EQ(rebuilds, 1);

    for (int32_t n : {1, 3}) {
        auto c = list.Item(vb::Variant(n));
        EXPECT_EQ(c->text("Operator"), "R. Vantongeren") << n;
        EXPECT_EQ(vb::CStr(c->dimensionProperty("Units", 2)), "kN") << n;
        EXPECT_DOUBLE_EQ(vb::CDbl(c->dimensionProperty("UserMax", 2)), 250) << n;
    }
    EXPECT_EQ(second->text("Operator"), untouchedOperator) << "an unselected channel";

    // Saved as a channel list and opened again, the edits are there.
    std::string chl = (home / "edited.CHL").string();
    list.Save(chl);
    // A separate collection is filled from the file, so its values cannot come from the objects
    // edited above.
    auto reopened = std::make_shared<objects::ChannelsCollection>();
    ASSERT_TRUE(reopened->Init(vb::Variant(chl)));
    EXPECT_EQ(reopened->Item(vb::Variant(int32_t(3)))->text("Operator"), "R. Vantongeren");
    EXPECT_EQ(vb::CStr(reopened->Item(vb::Variant(int32_t(1)))->dimensionProperty("Units", 2)),
              "kN");
    EXPECT_EQ(reopened->Item(vb::Variant(int32_t(2)))->text("Operator"), untouchedOperator);
    reopened->Delete();
}

TEST_F(Metadata, TheChannelListOpensTheEditorOnlyWithASelectionAndShowsTheEdit) {
    window->LoadFile(shell_test::exampleFile());
    window->listObject(0).DeSelectList();
    window->SetSelectedItems();
    window->DispatchCommand("Metadata");
    EXPECT_TRUE(ui.dialogsShown.empty());
    selectChannels({2});
    // The answer is queued before the command is dispatched, because the dialog is shown, answered
    // and closed within that call. The reference cast throws if another kind of dialog arrives.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& editor = dynamic_cast<dialogs::frmEditMetadata&>(d);
        editor.chooseRow(0);
        editor.typeValue("Renamed_SG2");
        editor.OKButton->click();
    });
    window->DispatchCommand("Metadata");
    // The list holds one name, so the first command, sent without a selection, added none.
    ASSERT_EQ(ui.dialogsShown, std::vector<std::string>{"frmEditMetadata"});
    EXPECT_NE(window->ChanListStrings[0].find("Renamed_SG2"), std::string::npos);
}

TEST_F(Metadata, OnlyMarkedRowsAreWrittenAndABadLimitIsRefused) {
    window->LoadFile(shell_test::exampleFile());
    selectChannels({2});
    // The index counts within the selection: item 1 here is channel 2 of the whole list.
    auto channel = session->app->SelectedChannels->Item(vb::Variant(int32_t(1)));
    double userMin = vb::CDbl(channel->dimensionProperty("UserMin", 2));

    dialogs::frmEditMetadata unchanged(*session->app->SelectedChannels, ui);
    int rebuilds = 0;
    unchanged.channelsChanged = [&] { ++rebuilds; };
    EXPECT_TRUE(unchanged.PressOK());
    EXPECT_EQ(rebuilds, 0) << "OK without a change writes nothing";

    dialogs::frmEditMetadata editor(*session->app->SelectedChannels, ui);
    EXPECT_TRUE(editor.AddKeyword->isVisibleTo(&editor));
    int row = rowOf(editor, "UserMin Dim 1");
    editor.chooseRow(row);
    // "low" has no leading number. The row is marked as changed all the same, so OK tries it,
    // refuses it and leaves the channel's limit as it was.
    editor.typeValue("low");
    EXPECT_TRUE(editor.rowMarked(row));
    EXPECT_FALSE(editor.PressOK());
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_NE(ui.shown.back().text.find("is not a number"), std::string::npos);
    EXPECT_DOUBLE_EQ(vb::CDbl(channel->dimensionProperty("UserMin", 2)), userMin);

    // The Delete key through the real edit box marks the row too.
    editor.chooseRow(row);
    editor.EditBox->setFocus();
    editor.EditBox->setText("-12.5x");
    // Position 5 is just before the x, so Delete removes that character and leaves "-12.5".
    editor.EditBox->setCursorPosition(5);
    QTest::keyClick(editor.EditBox, Qt::Key_Delete);
    EXPECT_EQ(editor.EditBox->text(), "-12.5");
    // A new keyword, named in place, with a value.
    editor.AddKeywordRow();
    // Renaming and typing both act on the current row, which is the keyword row just added.
    editor.renameCurrent("Site");
    editor.typeValue("North loop");
    int before = editor.rowCount();
    // This is the same editor that refused OK above; with the limit corrected, it writes both the
    // limit and the new keyword.
    ASSERT_TRUE(editor.PressOK());
    EXPECT_DOUBLE_EQ(vb::CDbl(channel->dimensionProperty("UserMin", 2)), -12.5);
    EXPECT_EQ(channel->Keyword("Site"), "North loop");
    EXPECT_GT(before, 0);
}

TEST_F(Metadata, MultiLineTextIsWrittenOnOK) {
    window->LoadFile(shell_test::exampleFile());
    selectChannels({1});
    dialogs::frmEditMetadata editor(*session->app->SelectedChannels, ui);
    editor.chooseRow(rowOf(editor, "TestTitle"));
    editor.toggleMultiLine();
    EXPECT_EQ(editor.Lines->text(), "Close MultiLine Window");
    EXPECT_FALSE(editor.AddKeyword->isVisibleTo(&editor));
    editor.MultiBox->setPlainText("Field test\nsecond line");
    // OK is pressed while the multi-line box is still open, so its text must be taken over without
    // toggling back first.
    ASSERT_TRUE(editor.PressOK());
    EXPECT_EQ(session->app->ChannelsList->Item(vb::Variant(int32_t(1)))->text("TestTitle"),
              "Field test\nsecond line");
}

} // namespace
