#include <fstream>
#include <sstream>

#include "basic/engine.h"
#include <QTest>

#include "automation/type_library.h"
#include "controls/registration.h"
#include "controls/script_events.h"
#include "controls_test.h"

namespace controls_test {

class ScriptTest : public ControlsTest {};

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
    engine.setOutput([&output](const std::string& line) { output += line; });
    std::string folder = std::string(TZ_SOURCE_DIR) + "/main/controls/tests/scripts/";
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
    return [&engine, handler](const std::string& name, std::span<vb::Variant> args) {
        vb::Variant key(name);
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
    list.events = &listEvents;
    list.resize(300, 200);
    list.show();
    list.driver().AddColumnHeader("Name", "STRING", 0);
    list.setListString("a\r\nb\r\nc\r\n");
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
    grid.GetGridFromString("h\th\r\nr\t5\r\n");
    grid.FillGridSheet();
    grid.show();
    grid.ctl()->setCurrentIndex(grid.ctl()->model()->index(1, 1));
    QTest::keyClick(grid.ctl(), '7');
    QTest::keyClick(grid.EditBox, '7');
    QTest::keyClick(grid.EditBox, '7');
    QTest::keyClick(grid.EditBox, Qt::Key_Return);
    EXPECT_EQ(grid.gridArray().at(1, 1), "5");
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "At most 100, not 777");
    EXPECT_EQ(output, "selection 1\nmove 1\n");
}

} // namespace controls_test
