// Saves a PNG of every fatigue dialog, the relative damage dialog and the
// material property editor with its column chooser and a material's
// property sheet, over the example recording with a channel picked, into
// the folder named by TZ_SCREENSHOT_DIR (default: the current folder); for
// looking at, not a test.
#include <QDir>

#include <cstdlib>

#include "controls/ordered_list_dialog.h"
#include "dialog_window_test.h"
#include "dialogs/fatigue_dialogs.h"
#include "dialogs/material_editor.h"

namespace {

using FatigueScreenshots = dialogs_test::DialogWindowTest;

TEST_F(FatigueScreenshots, EveryFatigueDialog) {
    const char* dir = std::getenv("TZ_SCREENSHOT_DIR");
    const QString folder = dir ? dir : QDir::currentPath();
    openExample();
    pickChannels({2});
    const std::pair<const char*, const char*> types[] = {
        {"StrainLife", "strainlife"}, {"StressLife", "stresslife"},
        {"LoadLife", "loadlife"},     {"CrackGrowth", "crackgrowth"},
        {"WeldLife", "weldlife"},     {"RelativeDamage", "relativedamage"},
        {"MaterialsList", "material"}};
    for (auto [type, file] : types) {
        auto* dialog = openByScript(type);
        ASSERT_NE(dialog, nullptr) << type;
        activate(*dialog);
        QApplication::processEvents();
        EXPECT_TRUE(dialog->window()->grab().save(folder + "/dialog_" + file + ".png")) << type;
        if (auto* editor = dynamic_cast<dialogs::anMaterial*>(dialog)) {
            ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
                auto& chooser = dynamic_cast<controls::frmOrderedList&>(d);
                chooser.show();
                QApplication::processEvents();
                chooser.grab().save(folder + "/dialog_material_columns.png");
            });
            editor->Configure();
            click(editor->Properties);
            if (editor->sheet())
                editor->sheet()->grab().save(folder + "/dialog_material_sheet.png");
        }
        if (auto* fatigue = dynamic_cast<dialogs::FatigueForm*>(dialog);
            fatigue && std::string(type) == "StrainLife") {
            click(fatigue->Properties);
            QApplication::processEvents();
            window.grab().save(folder + "/dialog_strainlife_sheet.png");
        }
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

} // namespace
