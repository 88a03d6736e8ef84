/*
 * Drives a property sheet built from one object and checks both directions: what its items show,
 * and what an edit writes into the object. An edit enters through the list widget, the binder
 * turns the shown text into the stored value, and the owner is told to update. Three numberings
 * meet here: list items count from 0, keys from 1, and DisplayOrder elements from 0. File and
 * dialog requests go to a scripted user interface whose answers are queued in advance; with none
 * queued, a request counts as cancelled.
 */
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>

#include "controls/ordered_list_dialog.h"
#include "controls/property_sheet.h"
#include "controls_test.h"
#include "services/twips.h"
#include "services/utilities.h"
#include "vbrt/conversions.h"

namespace controls_test {

using objects::keloObject;

// Counts refreshes, which tells a user's edit, which calls the owner, from a pushed change, which
// does not.
struct CountingOwner : controls::SheetOwner {
    void UpdateControls() override { ++updates; }
    int updates = 0;
};

class PropertySheetTest : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host.outputFilesDir = ::testing::TempDir();
        // Keeps the names of result files in added, so a test can tell a run that delivered a file
        // from one that failed.
        host.addResultFile = [this](const std::string& file) { added.push_back(file); };
        object = std::make_shared<keloObject>();
        ASSERT_TRUE(object->Create("TestSheet"));
        // The two channels become Input elements 0 and 1. They supply both the per-channel text
        // items and the choices of the channel list.
        for (int i = 0; i < 2; ++i) {
            auto channel = std::make_shared<keloObject>();
            ASSERT_TRUE(channel->Create("TestChan"));
            channel->setValue("ChanName", -1, vb::Variant("Strain " + std::to_string(i + 1)));
            channel->setValue("FileName", -1, vb::Variant(std::string("run.quf")));
            KeloHandle h = channel->Handle();
            keloObjectSetObject(object->Handle(), "Input", nullptr, i, h);
        }
        sheet.OwnerFrm = &owner;
        sheet.resize(400, 600);
        sheet.show();
        // Comes last: the object needs its channels and the sheet its owner before the items are
        // built.
        sheet.LoadPropSheet(object);
    }
    proplist::PropertyList& list() { return *sheet.sheet.prp; }
    // Finds the item for a key in two steps: the key's position in DisplayOrder, counted from 1,
    // then the item whose tag is that number. Position and item index can differ, because one key
    // may make several items: key 5 makes items 4 and 5, and only item 5 carries the tag. A key
    // not in the order leaves k at 0, and with no item tagged 0 the result is -1.
    int itemFor(const char* key) {
        int32_t k = 0;
        for (int32_t i = 1; i <= sheet.binder().NumKeys(); ++i)
            if (vb::CStr(object->value("DisplayOrder", i - 1)) == key)
                k = i;
        for (int i = 0; i < list().count(); ++i)
            if (list().tag(i) == QString::number(k))
                return i;
        return -1;
    }
    std::shared_ptr<keloObject> object;
    controls::PrpSheetMDI sheet;
    CountingOwner owner;
    std::vector<std::string> added;
};

TEST_F(PropertySheetTest, ItemsFollowTheDisplayOrderWithTheirKindsAndTags) {
    std::vector<std::pair<QString, proplist::ItemKind>> expected{
        {"Basics", proplist::ItemKind::Group},
        {"Gain", proplist::ItemKind::Text},
        {"Mode", proplist::ItemKind::List},
        {"Size", proplist::ItemKind::List},
        {"Strain 1", proplist::ItemKind::Text},
        {"Strain 2", proplist::ItemKind::Text},
        {"Source channel", proplist::ItemKind::List},
        {"Statistics", proplist::ItemKind::Button},
        {"Enabled", proplist::ItemKind::Boolean},
        {"Run it", proplist::ItemKind::Button},
        {"Material file", proplist::ItemKind::Button},
        {"Colour", proplist::ItemKind::Colour},
        {"Font", proplist::ItemKind::Font}};
    // Stops the test on a wrong count, because the loop below indexes expected by item number.
    ASSERT_EQ(list().count(), int(expected.size()));
    for (int i = 0; i < list().count(); ++i) {
        EXPECT_EQ(list().caption(i), expected[i].first);
        EXPECT_EQ(list().kind(i), expected[i].second) << i;
    }
    EXPECT_EQ(list().tag(0), "1");
    EXPECT_EQ(list().tag(4), "") << "only the last channel item carries the key";
    EXPECT_EQ(list().tag(5), "5");
    EXPECT_EQ(list().value(1), "2.5");
    EXPECT_EQ(list().value(2), "Linear") << "a LIST shows its display choice";
    EXPECT_EQ(list().value(5), "run.quf");
    EXPECT_EQ(list().value(8), "True");
    // The object holds /data/steel.mat; the button shows only the file name.
    EXPECT_EQ(list().value(10), "steel.mat");
    // Just the family is shown, though the stored font text also holds size and style.
    EXPECT_EQ(list().value(12), "Liberation Sans");
    EXPECT_TRUE(list().isOpen(0));
    EXPECT_EQ(sheet.windowTitle(), "TestSheet");
    EXPECT_EQ(sheet.sheet.Header->text(), "") << "a first GROUP leaves the labels empty";
}

// The user picks a display choice but the object stores the limit paired with it: Decibel becomes
// db. Text that matches no choice leaves the stored value alone.
TEST_F(PropertySheetTest, ListStoresTheLimitOfTheChoiceAndTheLimitsWhenChoicesDoNotMatch) {
    int mode = itemFor("Mode");
    EXPECT_EQ(list().choicesFor(mode), (QStringList{"Linear", "Log", "Decibel"}));
    list().finishEdit(mode, "Decibel");
    EXPECT_EQ(vb::CStr(object->value("Mode")), "db");
    list().finishEdit(mode, "Nonsense");
    EXPECT_EQ(vb::CStr(object->value("Mode")), "db") << "no entry matches: nothing is written";

    int sizes = itemFor("Sizes");
    EXPECT_EQ(list().choicesFor(sizes), (QStringList{"S", "M", "L"}));
    list().finishEdit(sizes, "L");
    EXPECT_EQ(vb::CStr(object->value("Sizes")), "L");
    // Two edits of Mode and one of Sizes make 3, so the unmatched text is counted too.
    EXPECT_EQ(owner.updates, 3) << "every edit, written or not, refreshes the owner";
}

// Each choice joins ChanName and FileName with a dash. The stored number is the place in that list
// counted from 0, so the second choice gives 1, the same as its Input index.
TEST_F(PropertySheetTest, ChanlistOffersTheInputChannelsAndStoresAZeroBasedIndex) {
    int source = itemFor("Source");
    EXPECT_EQ(list().choicesFor(source), (QStringList{"Strain 1 - run.quf", "Strain 2 - run.quf"}));
    list().finishEdit(source, "Strain 2 - run.quf");
    EXPECT_EQ(vb::CLng(object->value("Source")), 1);
}

TEST_F(PropertySheetTest, ResultSetsOutputRunsTheEngineAndAddsTheFile) {
    int run = itemFor("Run");
    // Asked before the press, because once the run has used the name, the next free one may
    // differ.
    std::string expected = shell::NextFreeOutputName(host.outputFilesDir, "TestSheet");
    list().pressButton(run);
    std::string output = vb::CStr(object->value("Output"));
    EXPECT_EQ(output, expected);
    EXPECT_EQ(vb::CStr(object->value("Run")), "ran True");
    EXPECT_EQ(list().value(run), "ran True");
    EXPECT_EQ(added, std::vector<std::string>{output});

    // With Fail set the same button runs again. Nothing clears added in between, so a size of 1
    // means only the first run delivered.
    object->setValue("Fail", -1, vb::Variant(true));
    list().pressButton(run);
    EXPECT_EQ(added.size(), 1u) << "a failed run adds no file";
    EXPECT_EQ(list().value(run), "ran True") << "and keeps the value shown before";
}

TEST_F(PropertySheetTest, BoolGroupAndSelectionWriteAndShowWhatTheyShould) {
    int enabled = itemFor("Enabled");
    list().finishEdit(enabled, "False");
    EXPECT_FALSE(vb::CBool(object->value("Enabled")));
    // Takes the key number, counted from 1. Enabled is key 8 and also item 8, as the extra channel
    // item and the group's place at item 0 cancel out.
    EXPECT_EQ(vb::CLng(sheet.binder().SheetValue(8)), 0);

    list().setOpen(0, false);
    // The handlers take the item index and are called directly. Open or closed is kept as 1 or 0
    // in the group's own property, here Basics.
    sheet.binder().OnGroupClosed(0);
    EXPECT_EQ(vb::CLng(object->value("Basics")), 0);
    sheet.binder().OnGroupOpened(0);
    EXPECT_EQ(vb::CLng(object->value("Basics")), 1);

    list().selectItem(itemFor("Gain"));
    EXPECT_EQ(sheet.sheet.Header->text(), "Gain");
    EXPECT_EQ(sheet.sheet.Description->text(), "Amplifier gain");
    list().selectItem(0);
    EXPECT_EQ(sheet.sheet.Header->text(), "");
}

// The first press has no queued answer and acts as a cancel, yet the request is still recorded
// with its title and filter. The second press gets a path.
TEST_F(PropertySheetTest, FileDialogCancelKeepsTheValue) {
    int material = itemFor("Material");
    list().pressButton(material);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Material file");
    EXPECT_EQ(ui.fileRequests[0].filter, "Materials|*.mat");
    EXPECT_EQ(vb::CStr(object->value("Material")), "/data/steel.mat");
    EXPECT_EQ(list().value(material), "steel.mat");
    ui.fileAnswers.push_back("/data/alu.v2.mat");
    list().pressButton(material);
    EXPECT_EQ(vb::CStr(object->value("Material")), "/data/alu.v2.mat");
    // The object keeps the full path, while the shown name stops before the second dot: alu.v2.mat
    // becomes alu.v2.
    EXPECT_EQ(list().value(material), "alu.v2");
}

TEST_F(PropertySheetTest, OrderedListEditsTheListThroughTheDialog) {
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& dialog = dynamic_cast<controls::frmOrderedList&>(d);
        for (const char* pick : {"Mean", "Max"}) {
            // AddSelected takes whatever is selected, so the old selection is cleared to add one
            // name at a time and fix the order as Mean, then Max.
            dialog.InList->clearSelection();
            dialog.InList->findItems(pick, Qt::MatchExactly).front()->setSelected(true);
            dialog.AddSelected();
        }
        dialog.OKButton->click();
    });
    list().pressButton(itemFor("Picks"));
    // Ends the test on a wrong size before the elements are read.
    ASSERT_EQ(object->size("Picks"), 2);
    EXPECT_EQ(vb::CStr(object->value("Picks", 0)), "Mean");
    EXPECT_EQ(vb::CStr(object->value("Picks", 1)), "Max");
    // Cancelled: the list stays.
    list().pressButton(itemFor("Picks"));
    EXPECT_EQ(object->size("Picks"), 2);
}

TEST_F(PropertySheetTest, ColourAndFontEditsAreWrittenBack) {
    // A picker that nobody accepts changes nothing; an accepted one writes.
    list().pressButton(itemFor("Tint"));
    EXPECT_EQ(ui.dialogsShown.back(), "ColorDialog");
    EXPECT_EQ(vb::CLng(object->value("Tint")), 255);

    // Calls the handler with the text an accepted picker would leave, since no picker is accepted
    // in this test. The decimal text is stored as a number.
    sheet.binder().OnValueChanged(itemFor("Tint"), "65280");
    EXPECT_EQ(vb::CLng(object->value("Tint")), 65280);
    QFont chosen("Liberation Serif", 12);
    chosen.setBold(true);
    // The item's font is set first: the handler's text carries only the family, so the 12 and the
    // bold flag in the stored text have to come from the item.
    list().setItemFont(itemFor("Face"), chosen);
    sheet.binder().OnValueChanged(itemFor("Face"), "Liberation Serif");
    EXPECT_EQ(vb::CStr(object->value("Face")), "Liberation Serif|12|True|False|False|False|0");
}

// ChangeProperty takes the display text, as a user's edit does, so Log is stored as log. An
// unknown name is passed over without an error, and the owner's count stays 0 throughout.
TEST_F(PropertySheetTest, PushedChangesAreWrittenWithoutCallingTheOwnerBack) {
    sheet.ChangeProperty("Mode", "Log");
    EXPECT_EQ(vb::CStr(object->value("Mode")), "log");
    EXPECT_EQ(list().value(itemFor("Mode")), "Log");
    sheet.ChangeProperty("Gain", "7.5");
    EXPECT_EQ(vb::CDbl(object->value("Gain")), 7.5);
    sheet.ChangeProperty("NoSuchParameter", "1");
    EXPECT_EQ(owner.updates, 0);
}

TEST_F(PropertySheetTest, TheUsersCloseBoxOnlyHidesTheSheet) {
    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
    sheet.show();
    EXPECT_EQ(list().count(), 13) << "the sheet comes back with its contents";
    // Far too low for the whole sheet; the list must still keep a height of at least 3 pixels.
    sheet.resize(sheet.width(), 60);
    QApplication::processEvents();
    EXPECT_GE(list().height(), 3);
}

// The folder is dropped and the text ends before a second dot. A name that begins with its only
// dot gives an empty result.
TEST(FileNameOnly, KeepsNameAndFirstExtension) {
    EXPECT_EQ(controls::FileNameOnly(""), "");
    EXPECT_EQ(controls::FileNameOnly("/a/b/steel.mat"), "steel.mat");
    EXPECT_EQ(controls::FileNameOnly("/a/b/steel"), "steel");
    EXPECT_EQ(controls::FileNameOnly("/a/.hidden"), "");
}

} // namespace controls_test

namespace controls_test {

TEST_F(PropertySheetTest, SmallSheetsKeepTheListFiftyTwipsHigh) {
    sheet.resize(sheet.width(), shell::ui::twips(&sheet, 2000));
    QApplication::processEvents();
    // Heights are whole pixels, so 50 twips cannot be met exactly: at 96 dots an inch a pixel is
    // 15 twips, and 3 pixels give 45. The tolerance allows for that one pixel.
    EXPECT_NEAR(shell::ui::pixelsToTwips(&sheet, list().height()), 50, 15);

    // A second sheet on the same object, this time in its own dialog, must follow the same height
    // rule and show the same 13 items.
    controls::PrpSheet modal;
    modal.LoadPropSheet(object);
    modal.show();
    modal.resizeTwips(5000, 2500);
    QApplication::processEvents();
    EXPECT_NEAR(modal.pixelsToTwips(modal.sheet.prp->height()), 50, 15);
    EXPECT_EQ(modal.sheet.prp->count(), 13);
    modal.OKButton->click();
    EXPECT_TRUE(modal.OK);
}

} // namespace controls_test
