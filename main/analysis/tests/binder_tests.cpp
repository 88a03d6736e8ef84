// The control binders on real Qt controls (offscreen) over real analysis
// objects of the kernel, with the example recording's channels selected.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "analysis/analysis_services.h"
#include "analysis/control_binders.h"
#include "controls/control_host.h"
#include "controls/property_sheet.h"
#include "kelo_stack.h"
#include "objects/object_context.h"
#include "objects/shell_services.h"

namespace {

using objects::ChannelsCollection;
using objects::keloObject;

// Stands in for the shell without any window: each file is reported as present, progress goes
// nowhere, and message texts are collected instead of shown.
struct QuietShell : objects::ShellServices {
    bool FileExists(const std::string&) override { return true; }
    void BeginProgress() override {}
    bool UpdateProgress(const std::string&, double, double, bool, bool) override { return true; }
    void EndProgress() override {}
    void UpdateChannelList(int) override {}
    void FocusChannelList() override {}
    bool ShowHistogramCompression(objects::Channel&) override { return false; }
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The services the binders ask for the selection and for showing messages. Tests set the selected
// channels directly and read the refusals back from messages; the remaining answers are fixed and
// open no dialog.
struct SelectionServices : analysis::AnalysisServices {
    std::shared_ptr<ChannelsCollection> selected, recording;
    std::vector<std::string> messages;
    std::shared_ptr<ChannelsCollection> selectedChannels() override { return selected; }
    std::shared_ptr<ChannelsCollection> channelsList() override { return recording; }
    std::shared_ptr<ChannelsCollection> outputChannelsList() override { return nullptr; }
    void updateChannelList(int) override {}
    std::string nextFreeOutputName(const std::string& stem) override { return stem; }
    std::string usersDir() override { return ""; }
    void messageBox(const std::string& text) override { messages.push_back(text); }
    std::string chooseResultFile(const std::string&, const std::string&,
                                 const std::string&) override {
        return "";
    }
    bool confirmReplace(const std::string&) override { return false; }
    bool deleteFile(const std::string&) override { return true; }
    void openProgress() override {}
    void closeProgress() override {}
    bool quietMode() override { return true; }
    std::string saveChannelsDir() override { return ""; }
    void setSaveChannelsDir(const std::string&) override {}
    void showTable(const std::string&, bool, const std::string&) override {}
    void copyToClipboard(const std::string&) override {}
};

class Binders : public ::testing::Test {
  protected:
    // Runs once for the suite, because starting the kernel and reading the recording are shared by
    // the tests. The kernel and the object context have to be ready before the channel collection
    // is created and the file added.
    static void SetUpTestSuite() {
        ASSERT_TRUE(kelo_stack::startKernel());
        objects::context().root = kelo_stack::root();
        objects::context().shell = &shell;
        services.recording = std::make_shared<ChannelsCollection>();
        services.recording->Init();
        services.recording->AddFile(std::string(TZ_STAGE_DIR) +
                                    "/Examples/StrainGaugeRecording.quf");
        analysis::setServices(&services);
    }
    // Undoes the setup in reverse. The services object is static and would otherwise hold its
    // channel collections past the end of the kernel, so both are released before the kernel
    // stops.
    static void TearDownTestSuite() {
        analysis::setServices(nullptr);
        services.selected.reset();
        services.recording.reset();
        objects::context().shell = nullptr;
        kelo_stack::stopKernel();
    }
    // Each test starts with three selected channels and a new Rainflow object, so changed
    // properties and limits do not carry over. Messages are cleared last, which also drops
    // anything said during creation.
    void SetUp() override {
        select(3);
        ASSERT_TRUE(rainflow.Create("Analysis::Rainflow"));
        services.messages.clear();
    }
    void TearDown() override { rainflow.Delete(); }
    // The first n channels of the recording selected.
    static void select(int n) {
        services.selected = std::make_shared<ChannelsCollection>();
        services.selected->setName("SelectedChannels");
        // Items are counted from 1. With n = 0 the selection is an empty collection, not a null
        // pointer.
        for (int i = 1; i <= n; ++i)
            services.selected->Add(
                vb::Variant(vb::ObjectRef(services.recording->Item(vb::Variant(int32_t(i))))));
    }
    // Changes an attribute of a property, such as one entry of its Limits, directly in the kernel
    // object. A failed assertion here leaves this helper but not the calling test, which goes on.
    void setAttribute(const char* prop, const char* attribute, int32_t index, const char* text) {
        ASSERT_EQ(keloObjectSetCString(rainflow.Handle(), prop, attribute, index, text), 1);
    }
    // Reads the value as text whatever its type, so that numbers and choices can be compared with
    // the same expectation.
    std::string stored(const char* prop) { return vb::CStr(rainflow.value(prop, -1)); }

    // Static because the suite's setup installs their addresses; they outlive each single test,
    // unlike the analysis object below.
    static inline QuietShell shell;
    static inline SelectionServices services;
    keloObject rainflow;
};

TEST_F(Binders, ListComboSelectsTheLastMatchAndStoresItsLimit) {
    QComboBox combo;
    rainflow.setValue("MatrixType", -1, vb::Variant(std::string("ToFrom")));
    analysis::LoadCombo(combo, rainflow, "MatrixType");
    // MatrixType has three limits here, with "RangeMean" in row 0 and "ToFrom" in row 2.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 2);
    combo.setCurrentIndex(0);
    analysis::StoreCombo(combo, rainflow, "MatrixType");
    EXPECT_EQ(stored("MatrixType"), "RangeMean");

    // Two equal choices: the lower row.
    setAttribute("MatrixType", "Limits", 2, "RangeMean");
    analysis::LoadCombo(combo, rainflow, "MatrixType");
    // Rows 0 and 2 now both read "RangeMean", the stored value; the last match wins, so the row is
    // 2 and not 0.
    EXPECT_EQ(combo.currentIndex(), 2);

    // A value among no choices: no row, and storing keeps the value.
    setAttribute("MatrixType", "Limits", -1, "");
    // The limits now offer Alpha and Beta, while the object still holds "RangeMean" from the store
    // above.
    setAttribute("MatrixType", "Limits", 0, "Alpha");
    setAttribute("MatrixType", "Limits", 1, "Beta");
    analysis::LoadCombo(combo, rainflow, "MatrixType");
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.placeholderText(), "\"RangeMean\" is not a choice");
    // With no current row there is nothing to store, so opening and closing a dialog does not
    // overwrite a value its list cannot show.
    analysis::StoreCombo(combo, rainflow, "MatrixType");
    EXPECT_EQ(stored("MatrixType"), "RangeMean");
}

TEST_F(Binders, ChannelComboListsTheSelection) {
    // With this display type the combo takes its rows from the selected channels instead of from
    // the property's limits.
    setAttribute("TriggerChannelIndex", "DisplayType", -1, "CHANLIST");
    // Past the end on purpose: three channels give rows 0 to 2, and the load below falls back to
    // row 0.
    rainflow.setValue("TriggerChannelIndex", -1, vb::Variant(int32_t(5)));
    QComboBox combo;
    analysis::LoadCombo(combo, rainflow, "TriggerChannelIndex");
    ASSERT_EQ(combo.count(), 3);
    EXPECT_TRUE(combo.itemText(0).startsWith("0 - SG1_Axial - "))
        << combo.itemText(0).toStdString();
    EXPECT_EQ(combo.currentIndex(), 0);
    combo.setCurrentIndex(2);
    analysis::StoreCombo(combo, rainflow, "TriggerChannelIndex");
    // The row number is stored, counted from 0, and not the text of the row.
    EXPECT_EQ(stored("TriggerChannelIndex"), "2");

    // With nothing selected the load leaves the combo as it was, so the three rows and the current
    // row 2 from before are still there.
    select(0);
    analysis::LoadCombo(combo, rainflow, "TriggerChannelIndex");
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST_F(Binders, TypedNumbersAreReadAsTheProgramReadsThem) {
    QLineEdit text;
    // A text that is wholly a number is read as the program reads numbers; any
    // other text keeps the value in force and says so (a decimal comma with
    // the number it would be).
    struct Case {
        // The rows depend on their order: the first stores 2.5, and the three refusals after it
        // expect to find that value still in force. The hexadecimal &H1F is 1 * 16 + 15 = 31, and
        // 7.4 becomes 7 because the property holds whole numbers.
        const char* prop;
        const char* typed;
        const char* stored;
        const char* refusalEnd; // nullptr: taken without a word
    } cases[] = {
        {"Hysteresis", "2.5", "2.5", nullptr},
        {"Hysteresis", "12,5", "2.5", " Decimals follow a point: 12.5."},
        {"Hysteresis", " 1.5e3x", "2.5", "it stays 2.5."},
        {"Hysteresis", "abc", "2.5", "it stays 2.5."},
        {"TriggerChannelIndex", "&H1F", "31", nullptr},
        {"TriggerChannelIndex", "7.4", "7", nullptr},
        {"Output", "  a b ", "  a b ", nullptr},
    };
    for (const Case& c : cases) {
        text.setText(c.typed);
        analysis::StoreText(text, rainflow, c.prop);
        EXPECT_EQ(stored(c.prop), c.stored) << c.typed;
        if (c.refusalEnd) {
            // Has to be fatal, since the next line reads the first message and would run past an
            // empty vector.
            ASSERT_EQ(services.messages.size(), 1u) << c.typed;
            const std::string& message = services.messages[0];
            // The message quotes the text exactly as typed, so the leading blank of " 1.5e3x" has
            // to be in it too.
            EXPECT_NE(message.find(std::string("\"") + c.typed + "\""), std::string::npos)
                << message;
            EXPECT_TRUE(message.ends_with(c.refusalEnd)) << message;
        } else {
            EXPECT_TRUE(services.messages.empty()) << c.typed;
        }
        services.messages.clear();
        // Emptied first, so that the text checked below can only have come from LoadText.
        text.clear();
        analysis::LoadText(text, rainflow, c.prop);
        EXPECT_EQ(text.text().toStdString(), c.stored);
        EXPECT_TRUE(text.isEnabled());
    }
    // A whole number past the 32-bit range, or below the property's least
    // value, keeps the old value: the message says what the field takes and
    // the field shows the value in force again.
    for (const char* typed : {"1e12", "-2"}) {
        // Both texts are wholly numbers, so the range refuses them and not the reading: 1e12 is
        // above 2147483647 and -2 is below the least value -1. The 7 they leave in place comes
        // from the "7.4" row above.
        text.setText(typed);
        analysis::StoreText(text, rainflow, "TriggerChannelIndex");
        EXPECT_EQ(stored("TriggerChannelIndex"), "7");
        // No LoadText is called here: StoreText itself puts the value in force back into the
        // field.
        EXPECT_EQ(text.text(), "7");
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0], "Trigger channel takes a whole number from -1 up: \"" +
                                            std::string(typed) + "\" is not taken, it stays 7.");
        services.messages.clear();
    }
}

TEST_F(Binders, ChecksAndCheckedItems) {
    QCheckBox check;
    check.setTristate(true);
    // The third state of a check box has no counterpart in a Boolean property; it is stored as
    // true.
    check.setCheckState(Qt::PartiallyChecked);
    analysis::StoreCheck(check, rainflow, "UseTrigger");
    EXPECT_TRUE(vb::CBool(rainflow.value("UseTrigger", -1)));
    rainflow.setValue("UseTrigger", -1, vb::Variant(false));
    analysis::LoadCheck(check, rainflow, "UseTrigger");
    EXPECT_EQ(check.checkState(), Qt::Unchecked);

    QListWidget list;
    for (const char* key : {"UseTrigger", "Append"}) {
        auto* item = new QListWidgetItem(key, &list);
        // The property key travels in the item's user data, which leaves the visible text free to
        // differ from it.
        item->setData(Qt::UserRole, key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list.item(1)->setCheckState(Qt::Checked);
    analysis::StoreCheckedItems(list, rainflow);
    EXPECT_FALSE(vb::CBool(rainflow.value("UseTrigger", -1)));
    EXPECT_TRUE(vb::CBool(rainflow.value("Append", -1)));
    // Unchecks the item without storing it, so the check mark expected below has to come from the
    // object, where Append is still true.
    list.item(1)->setCheckState(Qt::Unchecked);
    analysis::LoadCheckedItems(list, rainflow);
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
}

TEST_F(Binders, ChannelListTurnsYellowForAChannelThatIsNotSequential) {
    QListWidget list;
    analysis::LoadChannelList(list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(list.item(2)->text().startsWith("Chan3 - ")) << list.item(2)->text().toStdString();
    auto second = services.selected->Item(vb::Variant(int32_t(2)));
    second->setProperty("ChanType", vb::Variant(std::string("HISTOGRAM")));
    analysis::LoadChannelList(list);
    // One channel of another type is enough to empty the whole list, although the other two are
    // still sequential; the yellow background is the sign of it.
    EXPECT_EQ(list.count(), 0);
    EXPECT_NE(list.styleSheet().indexOf("255, 255, 0"), -1);
    // Puts the type back, since the recording is loaded once for the whole suite.
    second->setProperty("ChanType", vb::Variant(std::string("SEQUENTIAL")));
}

TEST_F(Binders, TriggerGroupAndSuspendedDialogsKeepTheirOwnStates) {
    QWidget first, second;
    auto* use = new QCheckBox(&first);
    // The trigger functions receive just the parent widget, so the object names are what tells the
    // controls apart.
    use->setObjectName("UseTrigger");
    auto* type = new QComboBox(&first);
    type->setObjectName("TriggerType");
    auto* label = new QLabel(&first);
    label->setObjectName("Label1");
    rainflow.setValue("UseTrigger", -1, vb::Variant(true));
    analysis::LoadTriggerGroup(first, rainflow);
    EXPECT_TRUE(type->isEnabled());
    // Passing 0 greys the trigger type and the label, whatever the object's UseTrigger says at
    // that moment.
    analysis::EnableTriggerControls(first, 0);
    EXPECT_FALSE(type->isEnabled());
    EXPECT_FALSE(label->isEnabled());
    use->setCheckState(Qt::Unchecked);
    analysis::StoreTriggerGroup(first, rainflow);
    EXPECT_FALSE(vb::CBool(rainflow.value("UseTrigger", -1)));

    auto* other = new QLineEdit(&second);
    // Two dialogs are suspended at once: false disables a dialog's controls and true gives them
    // back the state they had. The states have to be kept per dialog, or resuming the first would
    // also wake the second.
    analysis::SuspendControls(first, false);
    analysis::SuspendControls(second, false);
    EXPECT_FALSE(use->isEnabled());
    EXPECT_FALSE(other->isEnabled());
    analysis::SuspendControls(first, true);
    EXPECT_TRUE(use->isEnabled());
    EXPECT_FALSE(type->isEnabled()); // disabled before the run, so after it
    EXPECT_FALSE(other->isEnabled());
    analysis::SuspendControls(second, true);
    EXPECT_TRUE(other->isEnabled());
}

} // namespace

// The test defined after this function runs as well, because tests register themselves during
// static initialisation, before main starts.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform when the application object is constructed, so the variable has to be
    // set before this line. The object must also exist before any test creates a widget, and it
    // lives until the tests are done.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// The whole analysis object in the shared sheet: every key of its display
// order as a row, with the values it holds; a second object replaces the first.
TEST_F(Binders, ShowDetailsPutsTheWholeObjectInTheSharedSheet) {
    QMainWindow main;
    auto* area = new QMdiArea;
    // The main window takes ownership of the area, so it is not deleted here.
    main.setCentralWidget(area);
    main.resize(900, 700);
    main.show();
    controls::ControlHost host;
    host.mainWindow = &main;
    // The shared sheet finds its main window through the installed host, so this comes before
    // ShowDetails.
    controls::installHost(&host);

    auto details = std::make_shared<keloObject>();
    ASSERT_TRUE(details->Create("Analysis::Rainflow"));
    details->setValue("MatrixType", -1, vb::Variant(std::string("ToFrom")));
    analysis::ShowDetails(details);
    controls::PrpSheetMDI& sheet = controls::SharedPropertySheet();
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->subWindowList().front()->widget(), &sheet);
    const proplist::PropertyList& list = *sheet.sheet.prp;
    // The labelled parameters of the class; the input channels and the bins
    // are objects with editors of their own.
    std::vector<std::string> keys;
    // The expected keys are read from the object's own display order instead of being listed here;
    // the checks below then pin down a few that must or must not be among them.
    for (int32_t i = 0; i < details->size("DisplayOrder"); ++i)
        keys.push_back(vb::CStr(details->value("DisplayOrder", i)));
    ASSERT_GT(keys.size(), 5u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "MatrixType"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Output"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Channels"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Dimensions"), 0);
    EXPECT_EQ(sheet.binder().NumKeys(), int32_t(keys.size()));
    // The list may hold more rows than there are keys, so its count is only bounded from below.
    EXPECT_GE(list.count(), int(keys.size()));
    // Rows are found by caption, not by position. The start value -1 lets the assertion after the
    // loop catch a missing row before it is used as an index.
    int matrixRow = -1;
    for (int i = 0; i < list.count(); ++i)
        if (list.caption(i).toStdString() == details->label("MatrixType"))
            matrixRow = i;
    ASSERT_GE(matrixRow, 0);
    EXPECT_EQ(list.value(matrixRow).toStdString(), vb::CStr(details->StrValue("MatrixType")));
    EXPECT_NE(list.value(matrixRow).toStdString(), "");

    // An edit in the sheet reaches the object it shows.
    sheet.ChangeProperty("MatrixType", details->DisplayChoice("MatrixType", 1));
    // The edit passes the display text of choice 1, while the object must end up holding the limit
    // at that same position.
    EXPECT_EQ(vb::CStr(details->value("MatrixType", -1)), details->Limit("MatrixType", 1));

    auto other = std::make_shared<keloObject>();
    ASSERT_TRUE(other->Create("Analysis::Statistics"));
    analysis::ShowDetails(other);
    // The number of keys now follows the Statistics object, which shows that the rows of the first
    // object were replaced and not added to.
    EXPECT_EQ(sheet.binder().NumKeys(), other->size("DisplayOrder"));
    // Showing it again reuses the one sheet.
    analysis::ShowDetails(details);
    EXPECT_EQ(area->subWindowList().size(), 1);
    // The main window and the host are locals of this test, so the shared sheet is unloaded and
    // the host uninstalled before they go out of scope.
    sheet.Unload();
    controls::installHost(nullptr);
    other->Delete();
    details->Delete();
}

} // namespace
