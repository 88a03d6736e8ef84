// The fatigue dialogs, the relative damage dialog and the material property
// editor through the main window as a user works them: a material exported
// from the editor and loaded into the strain-life dialog, the curve buttons,
// the constant- and variable-amplitude reports, the Details sheet in step
// with the boxes, material files saved and loaded.
#include <QListWidget>

#include <fstream>
#include <map>

#include "controls/ordered_list_dialog.h"
#include "dialog_window_test.h"
#include "dialogs/fatigue_dialogs.h"
#include "dialogs/material_editor.h"
#include "full_disk.h"
#include "plots/text_windows.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::FatigueForm;
using dialogs_test::DialogWindowTest;
namespace fs = std::filesystem;

QStringList fatigueMenu(const char* entry) {
    return {"&Tools", "Fati&gue Damage...", entry};
}

double fatNumber(objects::keloObject& obj, const char* prop) {
    return vb::CDbl(obj.value(prop, -1));
}

std::string fatText(objects::keloObject& obj, const char* prop) {
    return vb::CStr(obj.value(prop, -1));
}

class FatigueDialogTest : public DialogWindowTest {
  protected:
    // The newest report window: its caption and fixed columns.
    std::pair<std::string, int32_t> lastReport() {
        auto win = session.app->TextWins->Active;
        return win ? std::pair{win->Caption(), win->FixedCols} : std::pair{std::string(), -1};
    }
    // A row of the materials list clicked, as the user clicks it.
    void clickRow(dialogs::anMaterial& editor, int32_t row) {
        auto& view = *editor.lv;
        view.scrollTo(view.list().index(row - 1, 1));
        const QRect r = view.visualRect(view.list().index(row - 1, 1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
    // The row of a material by the name in its first column.
    int32_t rowOf(dialogs::anMaterial& editor, const std::string& name) {
        const auto& cells = editor.list.cells();
        for (int32_t r = 1; r <= cells.rows(); ++r)
            if (editor.list.TextMatrix(r, 1) == name)
                return r;
        return 0;
    }
    // A fatigue dialog fresh from its menu over the example's second gauge,
    // made the active window; its Load given a file the program ships ("":
    // nothing loaded).
    FatigueForm* openOverGauge(const char* menu, const char* shippedFile = "") {
        pickChannels({2});
        auto* dialog = openFromMenu<FatigueForm>(fatigueMenu(menu));
        if (!dialog)
            return nullptr;
        activate(*dialog);
        if (*shippedFile) {
            const fs::path file = fs::path(shell_test::stageDir()) / "UtilityFiles" / shippedFile;
            EXPECT_TRUE(fs::exists(file)) << file;
            ui.fileAnswers.push_back(file.string());
            click(dialog->LoadButton);
        }
        return dialog;
    }
    // AISI 1045 HR exported from the material editor into home/steel.mat.
    std::string exportSteel() {
        auto* editor = openFromMenu<dialogs::anMaterial>(fatigueMenu("Material Properties"));
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return {};
        const int32_t row = rowOf(*editor, "AISI 1045 HR");
        EXPECT_GT(row, 0);
        clickRow(*editor, row);
        const std::string file = (home / "steel.mat").string();
        ui.saveAnswers.push_back({file, 0});
        click(editor->ExportButton);
        click(editor->CancelButton);
        window.tickPendingClose();
        return file;
    }
};

TEST_F(FatigueDialogTest, StrainLifeLoadsAMaterialMarksItsEditsPlotsCurvesAndReports) {
    openExample();
    const std::string steel = exportSteel();
    ASSERT_TRUE(fs::exists(steel));

    auto* dialog = openFromMenu<FatigueForm>(fatigueMenu("Strain Life Fatigue"));
    ASSERT_NE(dialog, nullptr);
    objects::keloObject& obj = dialog->object();
    obj.setValue("SFP", -1, vb::Variant(1.0)); // replaced by the file's value
    ui.fileAnswers.push_back(steel);
    click(dialog->LoadButton);
    ASSERT_FALSE(ui.fileRequests.empty());
    EXPECT_EQ(ui.fileRequests.back().title, "Load Material");
    EXPECT_EQ(ui.fileRequests.back().filter, dialogs::kMaterialFileFilter);
    EXPECT_EQ(dialog->MaterialName->text(), "AISI 1045 HR");
    objects::keloObject material;
    ASSERT_TRUE(material.Load(steel));
    for (const char* prop : {"E", "SU", "SFP", "B", "EFP", "C", "KP", "NP"})
        EXPECT_EQ(fatNumber(obj, prop), fatNumber(material, prop)) << prop;
    material.Delete();

    // The loaded material is not marked; a constant changed in the Details
    // sheet marks it at the next activation, once.
    activate(*dialog);
    EXPECT_EQ(dialog->MaterialName->text(), "AISI 1045 HR");
    click(dialog->Properties);
    ASSERT_NE(dialog->sheet(), nullptr);
    EXPECT_TRUE(dialog->sheet()->isVisible());
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(dialog->sheet()->parentWidget()), nullptr)
        << "the sheet is a window of the main window";
    EXPECT_GE(dialog->sheet()->height(), dialog->MaterialName->height() * 8) << "at its own size";
    dialog->sheet()->ChangeProperty("SFP", "1000");
    EXPECT_EQ(fatNumber(obj, "SFP"), 1000.0);
    window.mdiArea()->setActiveSubWindow(chanListWindow);
    activate(*dialog);
    EXPECT_EQ(dialog->MaterialName->text(), "*AISI 1045 HR");
    window.mdiArea()->setActiveSubWindow(chanListWindow);
    activate(*dialog);
    EXPECT_EQ(fatText(obj, "MaterialName"), "*AISI 1045 HR") << "no second mark";

    // The sheet and the boxes in step both ways: typing reaches the object
    // while the sheet is open; a sheet edit refills the box.
    dialog->ScaleFactor->setText("2");
    EXPECT_EQ(fatNumber(obj, "SCALE"), 2.0);
    dialog->MinInput->setText("-0.002");
    EXPECT_EQ(fatNumber(obj, "MinInput"), 0.0) << "the constant-amplitude boxes wait for a store";
    const int item = [&] {
        for (int i = 0; i < dialog->sheet()->sheet.prp->count(); ++i)
            if (dialog->sheet()->sheet.prp->caption(i).startsWith("Fatigue notch"))
                return i;
        return -1;
    }();
    ASSERT_GE(item, 0);
    dialog->sheet()->sheet.prp->finishEdit(item, "2.5");
    EXPECT_EQ(dialog->Parameter->text(), "2.5");
    controls::PrpSheetMDI* first = dialog->sheet();
    click(dialog->Properties);
    EXPECT_EQ(dialog->sheet(), first) << "Details again shows the same sheet";

    // Two eN plots: two curve files, each plotted, neither listed.
    const int plots = plotWindows();
    const int listed = session.app->ChannelsList->Count();
    click(dialog->Curves[0]);
    click(dialog->Curves[0]);
    const fs::path outputs = session.state.outputFilesDir;
    EXPECT_TRUE(fs::exists(outputs / "eNPlot_00000.quf"));
    EXPECT_TRUE(fs::exists(outputs / "eNPlot_00001.quf"));
    EXPECT_EQ(fs::path(fatText(obj, "Output")).filename(), "eNPlot_00001.quf");
    EXPECT_EQ(plotWindows(), plots + 2);
    EXPECT_EQ(session.app->ChannelsList->Count(), listed);
    EXPECT_TRUE(dialog->Curves[0]->isEnabled());

    // Constant amplitude: one fixed column; variable amplitude: none.
    activate(*dialog);
    dialog->MinInput->setText("-0.002");
    dialog->MaxInput->setText("0.002");
    click(dialog->DoConstant);
    EXPECT_EQ(fatNumber(obj, "MaxInput"), 0.002);
    EXPECT_EQ(lastReport(), std::pair(std::string("Constant Amplitude Strain Life Report"), 1));
    pickChannels({2});
    activate(*dialog);
    EXPECT_EQ(dialog->ChannelDesc->text().toStdString(), dialogs::FirstChannelText());
    EXPECT_NE(dialog->ChannelDesc->text().indexOf("-SG"), -1)
        << dialog->ChannelDesc->text().toStdString();
    click(dialog->Analyze);
    EXPECT_EQ(lastReport(), std::pair(std::string("Strain Life Report"), 0));
    EXPECT_GT(fatNumber(obj, "BlocksToFailure"), 0.0);
    EXPECT_EQ(fatText(obj, "AnalysisMode"), "VariableAmplitude");
}

// Every fatigue dialog as a new user meets it: opened fresh from its menu,
// the file it loads chosen among those the program ships (the weld-class
// dialog opens in that folder), its curve, its constant-amplitude report and
// Analyze on the example recording, each without a message.
TEST_F(FatigueDialogTest, EachFatigueDialogRunsWithTheFilesTheProgramShips) {
    openExample();
    const fs::path shipped = fs::path(shell_test::stageDir()) / "UtilityFiles";
    struct Case {
        const char* menu;
        const char* shippedFile;
        const char* curveFile;
        std::string constantReport, variableReport;
    } cases[] = {
        {"Strain Life Fatigue", "S235JR.MAT", "eNPlot_00000.quf",
         "Constant Amplitude Strain Life Report", "Strain Life Report"},
        {"Stress Life Fatigue", "S235JR.SLF", "sNPlot_00000.quf",
         "Constant Amplitude Stress Life Report", "Stress Life Report"},
        {"Load Life Fatigue", "Component_SuspensionArm.LLF", "pNPlot_00000.quf",
         "Constant Amplitude Load Life Report", "Load Life Report"},
        {"Weld Life Fatigue", "WeldClass_F.WLD", "sNPlot_00001.quf",
         "Constant Amplitude Weld Life Report", "Weld Life Report"},
        {"Crack Growth Fatigue", "AISI_1045_HR.MAT", "dAdNPlot_00000.quf",
         "Constant Amplitude Crack Growth Report", "Crack Growth Report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        auto* dialog = openOverGauge(c.menu, c.shippedFile);
        ASSERT_NE(dialog, nullptr);
        objects::keloObject& obj = dialog->object();
        if (dialog->kind().crackGrowth) {
            EXPECT_EQ(dialog->Parameter->text(), "0.001") << "an initial crack a user can read";
        }
        EXPECT_FALSE(dialog->MaterialName->text().isEmpty());

        const int plots = plotWindows();
        click(dialog->Curves[0]);
        EXPECT_EQ(fs::path(fatText(obj, "Output")).filename(), c.curveFile);
        EXPECT_EQ(plotWindows(), plots + 1);
        // The curve's plot made its channel the selection: the gauge again.
        pickChannels({2});
        activate(*dialog);
        dialog->MinInput->setText("-200");
        dialog->MaxInput->setText("300");
        click(dialog->DoConstant);
        EXPECT_EQ(lastReport(), std::pair(c.constantReport, 1));
        click(dialog->Analyze);
        EXPECT_EQ(lastReport(), std::pair(c.variableReport, 0));
        EXPECT_GT(fatNumber(obj, "BlocksToFailure"), 0.0) << fatText(obj, "ResultString");
        click(dialog->HelpButton);
        ASSERT_FALSE(ui.helpTopics.empty());
        EXPECT_TRUE(
            fs::exists(fs::path(shell_test::stageDir()) / "help" / (ui.helpTopics.back() + ".htm")))
            << ui.helpTopics.back();
        for (const auto& m : ui.shown)
            ADD_FAILURE() << "shown: " << m.text;
        ui.shown.clear();
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
    const auto weld = std::find_if(ui.fileRequests.begin(), ui.fileRequests.end(),
                                   [](const auto& r) { return r.title == "Load Weld Class"; });
    ASSERT_NE(weld, ui.fileRequests.end());
    EXPECT_EQ(weld->initialFolder, shipped.string());
}

// The scale factor converts the channel only: the report gives it as typed,
// and the constant-amplitude cycle is the one typed into the boxes, which
// read Min. Strain and Max. Strain.
TEST_F(FatigueDialogTest, StressLifeScalesTheChannelAndTakesTheCycleAsTyped) {
    openExample();
    auto* dialog = openOverGauge("Stress Life Fatigue", "S235JR.SLF");
    ASSERT_NE(dialog, nullptr);
    const std::pair<QLineEdit*, QString> boxes[] = {{dialog->MinInput, "Min. Strain"},
                                                    {dialog->MaxInput, "Max. Strain"}};
    for (auto [box, caption] : boxes) {
        QLabel* label = nullptr;
        for (auto* l : box->parentWidget()->findChildren<QLabel*>())
            if (l->buddy() == box)
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), caption);
    }
    objects::keloObject& obj = dialog->object();
    dialog->ScaleFactor->setText("0.207");
    click(dialog->Analyze);
    const std::string analyzed = fatText(obj, "ResultString");
    EXPECT_NE(analyzed.find("Scale Factor      \t0.207\r\n"), std::string::npos) << analyzed;
    auto rowOf = [](const std::string& report, const std::string& row) {
        const size_t at = report.find(row + "\t");
        return at == std::string::npos ? "no " + row
                                       : report.substr(at, report.find('\r', at) - at);
    };
    // The scaled channel's extremes typed into the boxes come back unchanged.
    auto valueOf = [&](const char* row) {
        const std::string text = rowOf(analyzed, row);
        return QString::fromStdString(text.substr(text.find('\t') + 1));
    };
    activate(*dialog);
    dialog->MinInput->setText(valueOf("Min. Input"));
    dialog->MaxInput->setText(valueOf("Max. Input"));
    click(dialog->DoConstant);
    const std::string predicted = fatText(obj, "ResultString");
    for (const char* row : {"Min. Input", "Max. Input"})
        EXPECT_EQ(rowOf(predicted, row), rowOf(analyzed, row));
    for (const auto& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

// A file the dialog cannot write or read is said in the window, naming the
// file and why; the dialog keeps the material it had.
TEST_F(FatigueDialogTest, AFileTheDialogCannotWriteOrReadIsSaidWithWhy) {
    openExample();
    auto* dialog = openOverGauge("Strain Life Fatigue", "S235JR.MAT");
    ASSERT_NE(dialog, nullptr);
    const QString material = dialog->MaterialName->text();
    const double e = fatNumber(dialog->object(), "E");
    ASSERT_FALSE(material.isEmpty());

    fs::create_directories(home / "taken.ana");
    const std::string shipped =
        (fs::path(shell_test::stageDir()) / "UtilityFiles" / "S355JR.MAT").string();
    std::string whole;
    {
        std::ifstream in(shipped, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(whole.size(), 100u);
    std::ofstream(home / "half.mat", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::string matlab = "MATLAB 5.0 MAT-file, Platform: GLNXA64";
    matlab.resize(116, ' ');
    matlab += std::string("\0\0\0\0\0\0\0\0\x00\x01IM\x0e\0\0\0", 16);
    std::ofstream(home / "gauge.mat", std::ios::binary) << matlab;
    // Another tool's copy with one key spelt otherwise once loaded as the
    // class's defaults (E of 1E+50) without a word.
    std::string respelt = whole;
    respelt.replace(respelt.find("\"properties\""), 12, "\"Properties\"");
    std::ofstream(home / "respelt.mat", std::ios::binary) << respelt;

    const std::string missing = (home / "missing").string(), taken = (home / "taken.ana").string(),
                      half = (home / "half.mat").string(), gauge = (home / "gauge.mat").string(),
                      respeltFile = (home / "respelt.mat").string();
    const struct {
        bool load;
        std::string file, said;
    } cases[] = {
        {false, missing + "/s.ana",
         "The StrainLife analysis was not saved to " + missing + "/s.ana: the folder '" + missing +
             "' does not exist."},
        {false, taken,
         "The StrainLife analysis was not saved to " + taken + ": '" + taken + "' is a folder."},
        {true, half,
         half + " was not loaded: the file ends early: it was not written whole. The dialog "
                "keeps the values it had."},
        {true, gauge,
         gauge + " was not loaded: it is not a file of this program's objects. The dialog keeps "
                 "the values it had."},
        {true, respeltFile,
         respeltFile + " was not loaded: unknown key 'Properties' in an object of class "
                       "'KELO::Analysis::Material'. The dialog keeps the values it had."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ui.shown.clear();
        if (c.load) {
            ui.fileAnswers.push_back(c.file);
            click(dialog->LoadButton);
        } else {
            ui.saveAnswers.push_back({c.file, 1});
            click(dialog->ExportButton);
        }
        std::vector<std::string> said;
        for (const auto& m : ui.shown)
            said.push_back(m.text);
        EXPECT_EQ(said, std::vector<std::string>{c.said});
        EXPECT_EQ(dialog->MaterialName->text(), material);
        EXPECT_EQ(fatNumber(dialog->object(), "E"), e);
    }
    // An Export onto a full disk says so and keeps the old file.
    const std::string kept = (home / "kept.ana").string(), steel = (home / "steel.mat").string();
    std::ofstream(kept) << "the old file";
    std::ofstream(steel) << "the old file";
    auto exportFull = [&](QPushButton* button, const std::string& file) {
        ui.shown.clear();
        ui.saveAnswers.push_back({file, 1});
        {
            FullDisk full(64);
            click(button);
        }
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
        std::vector<std::string> said;
        for (const auto& m : ui.shown)
            said.push_back(m.text);
        return said;
    };
    EXPECT_EQ(exportFull(dialog->ExportButton, kept),
              std::vector<std::string>{"The StrainLife analysis was not saved to " + kept +
                                       ": the disk is full."});
    click(dialog->CancelButton);
    window.tickPendingClose();

    // The material editor's Import says the same.
    auto* editor = openFromMenu<dialogs::anMaterial>(fatigueMenu("Material Properties"));
    ASSERT_NE(editor, nullptr);
    ui.shown.clear();
    ui.fileAnswers.push_back(half);
    click(editor->Import);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, half + " was not loaded: the file ends early: it was not written "
                                       "whole. The dialog keeps the values it had.");
    // Its Export says why a material file was not written.
    clickRow(*editor, rowOf(*editor, "AISI 1045 HR"));
    EXPECT_EQ(
        exportFull(editor->ExportButton, steel),
        std::vector<std::string>{"The material was not saved to " + steel + ": the disk is full."});
}

// A result with its cycle and damage histograms, as the user goes on with it:
// each of its channels picked in the channel list and plotted, the cycle
// histogram read back as the plain histogram it was written as, and no
// message on the way.
TEST_F(FatigueDialogTest, AFatigueResultWithItsHistogramsPlotsWithoutAMessage) {
    openExample();
    auto* dialog = openOverGauge("Stress Life Fatigue", "S235JR.SLF");
    ASSERT_NE(dialog, nullptr);
    objects::keloObject& obj = dialog->object();
    for (const char* output : {"OUTPUTCYCLEHIST", "OUTPUTDAMAGEHIST"})
        obj.setValue(output, -1, vb::Variant(true));
    auto& list = *session.app->ChannelsList;
    const int32_t before = list.Count();
    click(dialog->Analyze);
    click(dialog->CancelButton);
    window.tickPendingClose();
    ASSERT_GT(list.Count(), before + 2) << "results, cycle and damage histograms, curves";
    std::map<std::string, std::string> typeOf;
    for (int32_t row = before + 1; row <= list.Count(); ++row)
        typeOf[list.Item(vb::Variant(row))->text("ChanName")] =
            list.Item(vb::Variant(row))->text("ChanType");
    EXPECT_EQ(typeOf["cyclehist"], "HISTOGRAM");
    EXPECT_EQ(typeOf["damage"], "HISTOGRAM");
    for (int32_t row = before + 1; row <= list.Count(); ++row) {
        SCOPED_TRACE(list.Item(vb::Variant(row))->text("ChanName"));
        pickChannels({row});
        const int plots = plotWindows();
        window.menuEntry({"&Display", "&Single Plot"})->trigger();
        QApplication::processEvents();
        EXPECT_EQ(plotWindows(), plots + 1);
    }
    for (const auto& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

// What a run lacks is said in the dialog's own words, and nothing runs.
TEST_F(FatigueDialogTest, AMissingMaterialValueIsNamedAndNothingRuns) {
    openExample();
    struct Case {
        const char* menu;
        const char* shippedFile; // "": nothing loaded
        std::string message;
    } cases[] = {
        {"Load Life Fatigue", "",
         "Choose a component file (Component > Load) first: the run needs its load-life curve."},
        {"Crack Growth Fatigue", "Al_6061-T6.MAT",
         "This material has no crack-growth constants. Load another material, or enter the "
         "values under Details."},
        {"Weld Life Fatigue", "",
         "Choose a weld class file (Weld Class > Load) first: the run needs its S-N curve, "
         "elastic modulus and ultimate strength."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        auto* dialog = openOverGauge(c.menu, c.shippedFile);
        ASSERT_NE(dialog, nullptr);
        const int reports = session.app->TextWins->Count();
        click(dialog->Analyze);
        ASSERT_EQ(ui.shown.size(), 1U);
        EXPECT_EQ(ui.shown.front().text, c.message);
        EXPECT_EQ(session.app->TextWins->Count(), reports) << "no run, no report";
        EXPECT_EQ(fatNumber(dialog->object(), "BlocksToFailure"), 0.0);
        ui.shown.clear();
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

// Save writes the listed properties in a file of the kind's class; Load
// brings them back, and only them; a cancelled load reloads the boxes.
TEST_F(FatigueDialogTest, MaterialComponentAndWeldFilesRoundTrip) {
    struct Case {
        const char* menu;
        const char* prop;
        const char* extension;
        const char* saveTitle;
    } cases[] = {{"Stress Life Fatigue", "SLI", ".slf", "Save Material"},
                 {"Load Life Fatigue", "LLI", ".llf", "Save Material"},
                 {"Weld Life Fatigue", "BS5400Constant", ".wld", "Save Weld Class"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        auto* dialog = openFromMenu<FatigueForm>(fatigueMenu(c.menu));
        ASSERT_NE(dialog, nullptr);
        objects::keloObject& obj = dialog->object();
        const std::string name = std::string("Part") + c.extension;
        obj.setValue(dialog->kind().nameProperty, -1, vb::Variant(name));
        obj.setValue(c.prop, -1, vb::Variant(1234.5));
        obj.setValue("SCALE", -1, vb::Variant(3.0));
        const std::string file = (home / (std::string("part") + c.extension)).string();
        ui.saveAnswers.push_back({file, 0});
        click(dialog->Save);
        EXPECT_EQ(ui.saveRequests.back().DialogTitle, c.saveTitle);
        ASSERT_TRUE(fs::exists(file));

        obj.setValue(dialog->kind().nameProperty, -1, vb::Variant(std::string("Other")));
        obj.setValue(c.prop, -1, vb::Variant(1.0));
        obj.setValue("SCALE", -1, vb::Variant(5.0));
        dialog->MaterialName->setText("typed, not stored");
        ui.fileAnswers.push_back("");
        click(dialog->LoadButton);
        EXPECT_EQ(dialog->MaterialName->text(), "Other") << "a cancelled load reloads the boxes";
        ui.fileAnswers.push_back(file);
        click(dialog->LoadButton);
        EXPECT_EQ(dialog->MaterialName->text().toStdString(), name);
        EXPECT_EQ(fatNumber(obj, c.prop), 1234.5);
        EXPECT_EQ(fatNumber(obj, "SCALE"), 5.0) << "the scale factor is no material property";
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

TEST_F(FatigueDialogTest, CrackGeometryChosenInTheListReachesTheOpenSheet) {
    auto* dialog = openFromMenu<FatigueForm>(fatigueMenu("Crack Growth Fatigue"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Geom, nullptr);
    objects::keloObject& obj = dialog->object();
    EXPECT_EQ(dialog->Geom->count(), obj.Limits("GEOM"));
    click(dialog->Properties);
    const int corner = dialog->Geom->findText("Corner Crack");
    ASSERT_GE(corner, 0);
    dialog->Geom->setCurrentIndex(corner);
    emit dialog->Geom->activated(corner);
    EXPECT_EQ(fatText(obj, "GEOM"), obj.Limit("GEOM", corner + 1));
}

TEST_F(FatigueDialogTest, RelativeDamageShowsItsReferenceAndATableAfterEveryRun) {
    setWorkspaceFlag("AutomaticPlots", false);
    openExample();
    auto* dialog =
        openFromMenu<dialogs::anRelativeDamage>({"&Tools", "Relative Damage Comparator..."});
    ASSERT_NE(dialog, nullptr);
    activate(*dialog);
    EXPECT_EQ(dialog->Reference->text(), "N/A");
    pickChannels({2, 1});
    activate(*dialog);
    EXPECT_EQ(dialog->Reference->text().toStdString(), dialogs::FirstChannelText());
    EXPECT_NE(dialog->Reference->text(), "N/A");
    const int reports = session.app->TextWins->Count();
    click(dialog->ByRows);
    for (int run = 0; run < 2; ++run)
        click(dialog->Analyze);
    EXPECT_TRUE(vb::CBool(dialog->object().value("ByRows", -1)));
    EXPECT_EQ(session.app->TextWins->Count(), reports + 2);
    auto win = session.app->TextWins->Active;
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->Caption(), "Relative Damage Report");
    EXPECT_EQ(std::pair(win->FixedRows, win->FixedCols), std::pair(1, 1));
    click(dialog->HelpButton);
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"RelativeDamage"});
    EXPECT_FALSE(win->Text().empty());
}

TEST_F(FatigueDialogTest, MaterialEditorPicksRowsChoosesColumnsImportsAndPlots) {
    auto* editor = openFromMenu<dialogs::anMaterial>(fatigueMenu("Material Properties"));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->Analyze->isVisible());
    objects::keloObject& list = editor->object();
    const int32_t rows = editor->list.Count();
    EXPECT_GT(rows, 30);
    EXPECT_EQ(editor->list.TextMatrix(1, 1), editor->MaterialName->text().toStdString());

    // Made larger, the list takes the room; it cannot be made smaller than it opened.
    QWidget* frame = editor->window();
    const QSize opened = frame->size();
    const int listWidth = editor->lv->width();
    frame->resize(opened + QSize(200, 150));
    QApplication::processEvents();
    EXPECT_EQ(editor->lv->width(), listWidth + 200);
    frame->resize(opened / 2);
    QApplication::processEvents();
    EXPECT_GE(frame->width(), opened.width() / 2 + 1);

    // A click on row 3 makes it the current material, in the same object.
    const KeloHandle held = editor->material().Handle();
    editor->MaterialName->setText("renamed, then another row");
    clickRow(*editor, 3);
    EXPECT_EQ(vb::CLng(list.value("MaterialRow", -1)), 2);
    EXPECT_EQ(editor->MaterialName->text().toStdString(), editor->list.TextMatrix(3, 1));
    EXPECT_EQ(editor->material().Handle(), held);
    EXPECT_EQ(editor->list.TextMatrix(3, 1), fatText(editor->material(), "MaterialName"));

    // The column chooser: two columns, a heading both lists hold keeps its key.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& chooser = dynamic_cast<controls::frmOrderedList&>(d);
        chooser.ClearSelections();
        for (const char* item : {"Material", "E (MPa)"}) {
            auto found = chooser.InList->findItems(item, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty()) << item;
            chooser.InList->setCurrentItem(found.first());
            chooser.AddSelected();
        }
        chooser.PressOK();
    });
    ui.popupAnswers.push_back("Setup");
    editor->ShowPopup();
    EXPECT_EQ(list.size("ColumnKeys", -1), 2);
    EXPECT_EQ(vb::CStr(list.value("ColumnKeys", 1)), "E");
    EXPECT_EQ(editor->lv->list().columnCount(), 3);
    // Confirmed with nothing chosen: the columns stay.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& chooser = dynamic_cast<controls::frmOrderedList&>(d);
        chooser.ClearSelections();
        chooser.PressOK();
    });
    editor->Configure();
    EXPECT_EQ(list.size("ColumnKeys", -1), 2);

    // "Load Current Row" of the popup: each picked row in turn, the last
    // one stays current; with nothing picked it does nothing.
    editor->list.DeSelectList();
    ui.popupAnswers.push_back("Load");
    editor->ShowPopup();
    EXPECT_EQ(vb::CLng(list.value("MaterialRow", -1)), 2);
    for (int32_t row : {6, 5})
        editor->list.AddPick(row);
    ui.popupAnswers.push_back("Load");
    editor->ShowPopup();
    EXPECT_EQ(vb::CLng(list.value("MaterialRow", -1)), 4);
    EXPECT_EQ(editor->MaterialName->text().toStdString(), editor->list.TextMatrix(5, 1));
    EXPECT_EQ(editor->currentRow(), 3) << "the clicked row stays the one Details selects";

    // Renamed and exported; another row; the file imported: the renamed
    // material is current again.
    const std::string file = (home / "row3.mat").string();
    editor->MaterialName->setText("Renamed steel");
    ui.saveAnswers.push_back({file, 0});
    click(editor->ExportButton);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ui.saveRequests.back().DialogTitle, "Export MaterialsList Analysis");
    clickRow(*editor, 4);
    EXPECT_EQ(editor->MaterialName->text().toStdString(), editor->list.TextMatrix(4, 1));
    ui.fileAnswers.push_back(file);
    click(editor->Import);
    EXPECT_EQ(editor->MaterialName->text(), "Renamed steel");
    EXPECT_EQ(fatText(editor->material(), "MaterialName"), "Renamed steel");

    // A steel's three curves, each a file of its own, each plotted.
    const int plots = plotWindows();
    for (QPushButton* curve : {editor->eNPlot, editor->sePlot, editor->dAdNPlot})
        click(curve);
    EXPECT_EQ(plotWindows(), plots + 3);
    for (const auto& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
    // Details: every constant of the current material in a sheet.
    click(editor->Properties);
    ASSERT_NE(editor->sheet(), nullptr);
    EXPECT_TRUE(editor->sheet()->isVisible());
    EXPECT_EQ(editor->sheet()->binder().NumKeys(), editor->material().size("DisplayOrder"));
    EXPECT_GT(editor->sheet()->binder().NumKeys(), 20);
    click(editor->HelpButton);
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"MaterialsList"});
    click(editor->OKButton);
    window.tickPendingClose();
}

TEST_F(FatigueDialogTest, MaterialEditorOffersTheGoodRowsAndNamesTheSkippedLine) {
    // An installation whose material database has one line cut short.
    const fs::path shipped =
        fs::path(shell_test::stageDir()) / "UtilityFiles" / "MaterialDatabase.txt";
    std::ifstream in(shipped);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    int32_t materials = 0, cutLine = 0;
    bool header = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] == '#')
            continue;
        if (!header) {
            header = true;
            continue;
        }
        if (++materials == 5) {
            lines[i] = lines[i].substr(0, lines[i].find('\t') + 3);
            cutLine = int32_t(i + 1);
        }
    }
    ASSERT_GT(cutLine, 0);
    const fs::path install = home / "install";
    fs::create_directories(install / "UtilityFiles");
    {
        std::ofstream out(install / "UtilityFiles" / "MaterialDatabase.txt");
        for (const auto& line : lines)
            out << line << "\n";
    }
    const std::string kernelInstall = "$KELO::InstallDir = '" + shell_test::stageDir() + "'";
    ASSERT_EQ(keloObjectRunPerl(session.state.rootHandle,
                                ("$KELO::InstallDir = '" + install.string() + "'").c_str()),
              1);

    auto* editor = openFromMenu<dialogs::anMaterial>(fatigueMenu("Material Properties"));
    keloObjectRunPerl(session.state.rootHandle, kernelInstall.c_str());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->list.Count(), materials - 1);
    EXPECT_TRUE(editor->SkippedLines->isVisible());
    EXPECT_EQ(editor->SkippedLines->text().toStdString(),
              "One line of the material database was left out:\nline " + std::to_string(cutLine) +
                  ": 2 cells, not 25");
    click(editor->CancelButton);
    window.tickPendingClose();

    // The shipped database: every line listed, nothing named.
    editor = openFromMenu<dialogs::anMaterial>(fatigueMenu("Material Properties"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->list.Count(), materials);
    EXPECT_FALSE(editor->SkippedLines->isVisible());
    click(editor->CancelButton);
    window.tickPendingClose();
}

} // namespace
