#include <fstream>
#include <sstream>

#include "basic/engine.h"
#include "controls/registration.h"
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
