/*
 * Runs BASIC scripts through the engine against the controls and compares what they print, and
 * what the user would see, with fixed expectations. Two tests run a whole script file over the
 * registered control classes and match its output with a stored .out file. The third goes the
 * other way: C++ drives a list and a grid, and bindTo passes their events to subs in a loaded
 * script. Modal dialogs are answered by callbacks that must be queued before the script runs,
 * since the script opens the dialogs itself.
 */
#include <fstream>
#include <sstream>

#include "basic/engine.h"
#include <QTest>

#include "automation/type_library.h"
#include "controls/ordered_list_dialog.h"
#include "controls/registration.h"
#include "controls/script_events.h"
#include "controls_test.h"

namespace controls_test {

class ScriptTest : public ControlsTest {};

// A file that cannot be opened gives an empty string, not an error, so a missing .out file shows
// up as a failed comparison with "".
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ScriptTest, AScriptDrivesTheListComboAndMatrixClasses) {
    controls::registerControlClasses(automation::typeLibrary());
    basic::Engine engine;
    std::string output;
    // The pieces are joined with nothing between them, so any line break in output has to come
    // from the engine's own text.
    engine.setOutput([&output](const std::string& line) { output += line; });
    std::string folder = std::string(TZ_SOURCE_DIR) + "/main/controls/tests/scripts/";
    // ASSERT ends the test here, so a script that failed midway is reported by its error text and
    // not by a confusing difference in output.
    ASSERT_TRUE(engine.RunFile(folder + "controls.bas")) << engine.ErrorText();
    EXPECT_EQ(output, fileText(folder + "controls.out"));
    EXPECT_TRUE(ui.dialogsShown.empty());
}

} // namespace controls_test

namespace controls_test {

// The host's side of a form: an event raised by a control calls the sub
// named prefix + event name, when the script has one.
controls::RaiseEvent bindTo(basic::Engine& engine, const std::string& prefix) {
    vb::Variant handler = engine.BindEvents(prefix, vb::Variant());
    // The engine is captured by reference and the handler by value, so the returned function must
    // not be called after the engine is gone.
    return [&engine, handler](const std::string& name, std::span<vb::Variant> args) {
        vb::Variant key(name);
        // The sub is looked up by event name at every raise. When the result is not a script
        // procedure the cast below gives null and the event is dropped silently.
        vb::Variant procedure = automation::typeLibrary().invoke(
            handler, "Item", automation::InvokeKind::PropertyGet, std::span<vb::Variant>(&key, 1));
        auto found = std::dynamic_pointer_cast<basic::ScriptProcedure>(procedure.object());
        if (found)
            engine.CallProc(found, args);
    };
}

TEST_F(ScriptTest, ScriptSubsAnswerTheControlsEvents) {
    basic::Engine engine;
    std::string output;
    engine.setOutput([&output](const std::string& line) { output += line; });
    std::string folder = std::string(TZ_SOURCE_DIR) + "/main/controls/tests/scripts/";
    ASSERT_TRUE(engine.load(fileText(folder + "events.bas"), "Form1")) << engine.ErrorText();

    controls::ListControl list;
    controls::ScriptListEvents listEvents(bindTo(engine, "lst_"));
    // The events are attached before the list is shown and filled, so the script can already
    // answer while that happens.
    list.events = &listEvents;
    list.resize(300, 200);
    list.show();
    list.driver().AddColumnHeader("Name", "STRING", 0);
    list.setListString("a\r\nb\r\nc\r\n");
    // Without the filter the list would keep all three rows a, b and c; with it the script leaves
    // out row 2, and 3 - 1 = 2 are counted.
    list.setAllowListFilter(true);
    list.driver().UpdateList();
    EXPECT_EQ(list.driver().Count(), 2) << "the script left out row 2";
    int32_t direction = 1;
    listEvents.MoveRow(direction);

    controls::GridControl grid;
    controls::ScriptGridEvents gridEvents(bindTo(engine, "grd_"));
    grid.events = &gridEvents;
    grid.EditAllowed = true;
    grid.InitGrid();
    grid.FixedRows = 1;
    grid.FixedCols = 1;
    // Tabs part the columns and line ends the rows: a 2 by 2 grid whose first row and column are
    // fixed, leaving (1, 1), with "5", as the one free cell.
    grid.GetGridFromString("h\th\r\nr\t5\r\n");
    grid.FillGridSheet();
    grid.show();
    grid.ctl()->setCurrentIndex(grid.ctl()->model()->index(1, 1));
    // The first 7 goes to the grid and starts the edit; the next two go to the edit box, which
    // makes 777 before Return commits it.
    QTest::keyClick(grid.ctl(), '7');
    QTest::keyClick(grid.EditBox, '7');
    QTest::keyClick(grid.EditBox, '7');
    QTest::keyClick(grid.EditBox, Qt::Key_Return);
    EXPECT_EQ(grid.gridArray().at(1, 1), "5");
    // Checked with ASSERT because back() on an empty list is undefined.
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "At most 100, not 777");
    EXPECT_EQ(output, "selection 1\nmove 1\n");
}

} // namespace controls_test

namespace controls_test {

using controls::frmOrderedList;

// Selects the candidates of these texts and presses Add, as a user does.
void addCandidates(frmOrderedList& d, std::initializer_list<const char*> texts) {
    // A selection left over from an earlier call would otherwise be added along with the named
    // texts.
    d.InList->clearSelection();
    // Each text must be among the candidates: front() on an empty search result is undefined.
    for (const char* t : texts)
        d.InList->findItems(t, Qt::MatchExactly).front()->setSelected(true);
    QTest::mouseClick(d.Add, Qt::LeftButton);
}

std::vector<std::string> candidateTexts(const frmOrderedList& d) {
    std::vector<std::string> shown;
    for (int i = 0; i < d.InList->count(); ++i)
        shown.push_back(d.InList->item(i)->text().toStdString());
    return shown;
}

TEST_F(ScriptTest, AScriptReadsTheOrderedListsChoicesInTheirOrder) {
    controls::registerControlClasses(automation::typeLibrary());
    // The cast is to a reference, so a dialog of another class throws std::bad_cast instead of
    // giving null.
    auto dialogOf = [](shell::ModalDialog& shown) -> frmOrderedList& {
        return dynamic_cast<frmOrderedList&>(shown);
    };
    // OK at once: the presets come back.
    ui.dialogAnswers.push_back([&](shell::ModalDialog& shown) {
        frmOrderedList& d = dialogOf(shown);
        // isVisibleTo asks whether the button would show if the dialog did, so the check does not
        // depend on the dialog being on screen.
        EXPECT_FALSE(d.HelpButton->isVisibleTo(&d)); // no help topic
        EXPECT_EQ(d.windowTitle().toStdString(), "Form1");
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
    });
    // Move mode with groups: once an A item is chosen only A items are offered.
    ui.dialogAnswers.push_back([&](shell::ModalDialog& shown) {
        frmOrderedList& d = dialogOf(shown);
        EXPECT_EQ(d.windowTitle().toStdString(), "Channels");
        EXPECT_TRUE(d.HelpButton->isVisibleTo(&d));
        addCandidates(d, {"A1"});
        // A1 is gone because it was moved, and candidates outside its group are no longer offered,
        // which leaves A2 alone.
        EXPECT_EQ(candidateTexts(d), std::vector<std::string>{"A2"});
        addCandidates(d, {"A2"});
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
    });
    // Copy mode keeps every candidate; OK under the least number is refused.
    ui.dialogAnswers.push_back([&](shell::ModalDialog& shown) {
        frmOrderedList& d = dialogOf(shown);
        addCandidates(d, {"x"});
        EXPECT_EQ(candidateTexts(d), (std::vector<std::string>{"x", "y"}));
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
        // Inside the lambda a failed ASSERT leaves only this answer, not the test; it guards the
        // shown[0] read below.
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "You must choose at least 2 items or Cancel");
        EXPECT_FALSE(d.OKSelected);
        // The same candidate may be chosen twice in copy mode: x and x make the 2 items needed, so
        // the second OK is accepted.
        addCandidates(d, {"x"});
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
    });
    // The last answer cancels, so the script also meets a dialog that ends without a choice.
    ui.dialogAnswers.push_back([&](shell::ModalDialog& shown) {
        QTest::mouseClick(dialogOf(shown).CancelButton, Qt::LeftButton);
    });
    basic::Engine engine;
    std::string output;
    engine.setOutput([&output](const std::string& line) { output += line; });
    std::string folder = std::string(TZ_SOURCE_DIR) + "/main/controls/tests/scripts/";
    ASSERT_TRUE(engine.RunFile(folder + "ordered_list.bas")) << engine.ErrorText();
    EXPECT_EQ(output, fileText(folder + "ordered_list.out"));
    // Four dialogs for four queued answers: the script opened neither more nor fewer than planned.
    EXPECT_EQ(ui.dialogsShown.size(), 4u);
}

} // namespace controls_test
