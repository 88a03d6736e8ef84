// Saves a PNG of every fatigue dialog, the relative damage dialog and the
// material property editor with its column chooser and a material's
// property sheet, over the example recording with a channel picked, into
// the folder named by TZ_SCREENSHOT_DIR (default: the current folder); for
// looking at, not a test.
#include <QDir>
#include <QMdiSubWindow>

#include <cstdlib>
#include <filesystem>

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

// Each fatigue dialog's results with the files the program ships: the main
// window after its curve button, its constant-amplitude report and Analyze
// on the example recording; and the material editor's three curves.
TEST_F(FatigueScreenshots, EveryFatigueResultWithShippedData) {
    const char* dir = std::getenv("TZ_SCREENSHOT_DIR");
    const QString folder = dir ? dir : QDir::currentPath();
    const std::filesystem::path shipped =
        std::filesystem::path(shell_test::stageDir()) / "UtilityFiles";
    openExample();
    const std::pair<const char*, const char*> cases[] = {
        {"StrainLife", "S235JR.MAT"},
        {"StressLife", "S235JR.SLF"},
        {"LoadLife", "Component_SuspensionArm.LLF"},
        {"CrackGrowth", "AISI_1045_HR.MAT"},
        {"WeldLife", "WeldClass_F.WLD"}};
    for (auto [type, file] : cases) {
        pickChannels({2});
        auto* dialog = dynamic_cast<dialogs::FatigueForm*>(openByScript(type));
        ASSERT_NE(dialog, nullptr) << type;
        activate(*dialog);
        ui.fileAnswers.push_back((shipped / file).string());
        click(dialog->LoadButton);
        click(dialog->Curves[0]);
        QApplication::processEvents();
        window.grab().save(folder + "/result_" + type + "_curve.png");
        pickChannels({2});
        activate(*dialog);
        dialog->MinInput->setText("-200");
        dialog->MaxInput->setText("300");
        click(dialog->DoConstant);
        QApplication::processEvents();
        window.grab().save(folder + "/result_" + type + "_constant.png");
        click(dialog->Analyze);
        QApplication::processEvents();
        window.grab().save(folder + "/result_" + type + "_analyze.png");
        if (std::string(type) == "StressLife") {
            // A history past the curve's intercept: the life cell says why,
            // whole, in the report window maximised.
            activate(*dialog);
            dialog->ScaleFactor->setText("3");
            click(dialog->Analyze);
            if (auto* report = window.mdiArea()->activeSubWindow())
                report->showMaximized();
            QApplication::processEvents();
            window.grab().save(folder + "/result_StressLife_infinite.png");
        }
        for (const auto& m : ui.shown)
            ADD_FAILURE() << type << " shown: " << m.text;
        ui.shown.clear();
        click(dialog->CancelButton);
        window.tickPendingClose();
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            if (sub != chanListWindow)
                sub->close();
        QApplication::processEvents();
    }
    auto* editor = dynamic_cast<dialogs::anMaterial*>(openByScript("MaterialsList"));
    ASSERT_NE(editor, nullptr);
    activate(*editor);
    const std::pair<QPushButton*, const char*> curves[] = {
        {editor->eNPlot, "eN"}, {editor->sePlot, "se"}, {editor->dAdNPlot, "dAdN"}};
    for (auto [button, name] : curves) {
        click(button);
        QApplication::processEvents();
        window.grab().save(folder + "/result_material_" + name + ".png");
    }
    for (const auto& m : ui.shown)
        ADD_FAILURE() << "material editor shown: " << m.text;
}

} // namespace
