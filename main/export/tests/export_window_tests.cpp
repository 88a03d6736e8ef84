// The Export Tool window offscreen, opened through the analysis framework as
// the program opens it: its controls over the settings, the token menu, the
// preview in a text window, the alias grid and OK. With TZ_SCREENSHOT_DIR set
// it also saves pictures of the window and the preview.
#include <QApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <cstdlib>

#include "analysis/analysis_collection.h"
#include "controls/control_host.h"
#include "export/export_tool_window.h"
#include "export_tool_test.h"
#include "grid_child_window.h"
#include "objects/kelo_api.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "tzwin32.h"

namespace export_test {

namespace {

class ExportWindow : public channels_test::ChanListTest {
  protected:
    void SetUp() override {
        ChanListTest::SetUp();
        if (HasFatalFailure())
            return;
        host.ui = &ui;
        controls::installHost(&host);
        exporttool::registerExportTool(*session->app, nullptr);
        // Report windows are the program's text windows, here top-level.
        plots::ui::installGridWindows(nullptr);
        session->app->ChannelsList->AddFile(shell_test::exampleFile());
        window->FormChanListString(0);
        window->UpdateChanList(0);
        click(2);
        click(4, Qt::ControlModifier);
        out = home / "exports";
        std::filesystem::create_directories(out);
    }
    void TearDown() override {
        if (session && session->app && session->app->Analyses)
            session->app->Analyses->Clear();
        controls::installHost(nullptr);
        if (session && session->app && session->app->TextWins)
            session->app->TextWins->Clear();
        plots::setTextWinWindowFactory(nullptr);
        plots::setTableWindowFactory(nullptr);
        ChanListTest::TearDown();
    }
    exporttool::anMultiSplitter& open() {
        analysis::OpenAnalysisDialog(*session->app->Analyses, "MultiSplitterUI");
        return current();
    }
    exporttool::anMultiSplitter& current() {
        auto current = analysis::CurrentAnalysis();
        EXPECT_TRUE(current);
        auto* dialog = dynamic_cast<exporttool::anMultiSplitter*>(current->Dialog());
        EXPECT_NE(dialog, nullptr);
        QApplication::processEvents();
        return *dialog;
    }
    void shoot(QWidget& widget, const char* name) {
        if (const char* dir = std::getenv("TZ_SCREENSHOT_DIR"))
            widget.grab().save(QString(dir) + "/" + name);
    }
    // A click on the box itself (a check box takes clicks on its box and text only).
    static void tick(QCheckBox& box) {
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
    }
    static std::vector<QWidget*> reportWindows(const QString& title) {
        std::vector<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title)
                found.push_back(w);
        return found;
    }
    controls::ControlHost host;
    std::filesystem::path out;
};

TEST_F(ExportWindow, OpensFromTheChannelListAndPreviewsTheSelectedChannels) {
    // The channel list's "Export Tool" button.
    QAction* button = nullptr;
    for (QAction* a : window->toolbar().actions())
        if (a->text() == "Export Tool")
            button = a;
    ASSERT_NE(button, nullptr);
    button->trigger();
    exporttool::anMultiSplitter& dialog = current();
    exporttool::ExportToolForm& form = dialog.form();
    EXPECT_EQ(dialog.caption(), "MultiSplitter");
    EXPECT_EQ(form.OutputFormat->count(), 11);
    EXPECT_EQ(form.OutputFormat->currentData().toString(), "Quf");
    EXPECT_EQ(form.FileScheme->Text(), "\"RunAlias\"");
    EXPECT_EQ(form.SplitToChannels->text(), "Split --> 1  Channel Per File");

    // The token menu inserts the chosen token in quotes at the caret.
    form.FileScheme->setText("_x");
    form.FileScheme->TxtBox->setCursorPosition(0);
    ui.popupAnswers.push_back("ChanID");
    QTest::mouseClick(form.FileScheme->TxtBox, Qt::RightButton);
    ASSERT_EQ(ui.popups.size(), 1u);
    EXPECT_EQ(ui.popups[0].size(), 10u);
    EXPECT_EQ(ui.popups[0][4].key, "ChanAlias");
    EXPECT_EQ(form.FileScheme->Text(), "\"ChanID\"_x");

    form.OutputDir->setEditText(QString::fromStdString(out.string()));
    tick(*form.SplitToChannels);
    form.ChanScheme->setText("\"ChanID\"_\"ChanUnits\"");
    QTest::mouseClick(form.Preview, Qt::LeftButton);
    QApplication::processEvents();
    auto previews = reportWindows("Preview");
    ASSERT_EQ(previews.size(), 1u);
    auto* grid = previews[0]->findChild<controls::GridControl*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rows(), 3);
    EXPECT_EQ(grid->TextMatrix(0, 0), "Filename");
    EXPECT_EQ(grid->TextMatrix(1, 0), "SG2_Bending_x.QUF");
    EXPECT_EQ(grid->TextMatrix(2, 0), "SG4_Bushing_x.QUF");
    EXPECT_EQ(grid->TextMatrix(1, 5), "SG2_Bending_microstrain");
    EXPECT_EQ(grid->TextMatrix(2, 7), "OK");
    EXPECT_EQ(form.Status->text(), "Preview finished: 2 files named, nothing written.");
    auto& texts = *session->app->TextWins;
    ASSERT_EQ(texts.Count(), 1);
    EXPECT_EQ(texts.Active->FixedRows, 1);
    EXPECT_EQ(texts.Active->ScrollBars, 3);
    shoot(*dialog.window(), "export_tool.png");
    shoot(*previews[0], "export_preview.png");
    texts.Clear();

    // A refused export shows its reasons in yellow.
    form.FileScheme->setText("same");
    QTest::mouseClick(form.Split, Qt::LeftButton);
    QApplication::processEvents();
    auto refused = reportWindows("Cannot Write Files...   See errors below");
    ASSERT_EQ(refused.size(), 1u);
    auto* errors = refused[0]->findChild<controls::GridControl*>();
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->TextMatrix(2, 7), "ERROR (Duplicate Filename)");
    EXPECT_EQ(ui.shown.back().text, "Filenames not unique, please modify file naming scheme.");
    EXPECT_EQ(texts.Active->BackColor(), 65535);
    EXPECT_EQ(errors->ctl()->palette().color(QPalette::Base), QColor(Qt::yellow));
    shoot(*refused[0], "export_refused.png");
    texts.Clear();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                            std::filesystem::directory_iterator()),
              0);
}

// The writer's messages about a file come in one box of their own after
// that file: here each channel's user range is narrower than its values, so
// the WAV writer says for each file how many values it limited.
TEST_F(ExportWindow, EachFileBringsItsWritersMessagesInOneBoxAfterIt) {
    for (const auto& c : session->app->SelectedChannels->members()) {
        c->setDimensionProperty("UserMax", 2, -1, vb::Variant(1.0));
        c->setDimensionProperty("UserMin", 2, -1, vb::Variant(-1.0));
    }
    exporttool::anMultiSplitter& dialog = open();
    exporttool::ExportToolForm& form = dialog.form();
    form.OutputDir->setEditText(QString::fromStdString(out.string()));
    form.FileScheme->setText("\"ChanID\"");
    const int wav = form.OutputFormat->findData("WAV");
    ASSERT_GE(wav, 0);
    form.OutputFormat->setCurrentIndex(wav);
    // The kernel's messages reach the program as they do in its main window.
    const TzHwnd callbacks = TzCreateTextWindow(
        [](void* context, TzHwnd, const char* text) {
            return static_cast<shell::Session*>(context)->callbacks.OnCallbackText(text);
        },
        session.get());
    session->SetCallbackWindow(callbacks);
    ui.shown.clear();
    QTest::mouseClick(form.Split, Qt::LeftButton);
    QApplication::processEvents();
    session->SetCallbackWindow(0);
    TzDestroyTextWindow(callbacks);
    ASSERT_EQ(ui.shown.size(), 2u);
    const char* files[] = {"SG2_Bending.WAV", "SG4_Bushing.WAV"};
    for (std::size_t i = 0; i < 2; ++i) {
        // One line, naming the file just written.
        const std::string& text = ui.shown[i].text;
        EXPECT_NE(text.find(files[i]), std::string::npos) << text;
        EXPECT_NE(text.find("values lay beyond their channel's user range"), std::string::npos)
            << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    EXPECT_EQ(form.Status->text().toStdString(), "Writing finished.");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(ExportWindow, AliasGridClearTableAndOkKeepTheSettingsAsTheNewDefaults) {
    exporttool::anMultiSplitter& dialog = open();
    exporttool::ExportToolForm& form = dialog.form();
    const auto aliases =
        std::filesystem::path(session->state.appDataDir) / "MultiRunSplitterChanAliases.txt";
    std::ofstream(aliases, std::ios::binary) << "Name\tAlias\r\nSG2_Bending\tTop flange\r\n";

    std::string shownGrid;
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& editor = dynamic_cast<controls::frmGridEdit&>(d);
        shownGrid = editor.egrid->TextMatrix(1, 1);
        EXPECT_EQ(editor.windowTitle(), "Edit Channel Alias Table");
        EXPECT_TRUE(editor.UserButton->isVisibleTo(&editor));
        QTest::mouseClick(editor.UserButton, Qt::LeftButton); // "Clear Table"
        editor.egrid->setTextMatrix(2, 1, "Hoop");
        QTest::mouseClick(editor.OKButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.EditAliasFile, Qt::LeftButton);
    EXPECT_EQ(shownGrid, "Top flange");
    EXPECT_EQ(readFile(aliases), "Name\tAlias\r\nSG2_Bending\t\r\nSG4_Bushing\tHoop\r\n\r\n");

    // OK stores the controls into the workspace's defaults and asks for the close.
    tick(*form.SplitToRuns);
    const int wav = form.OutputFormat->findData("WAV");
    form.OutputFormat->setCurrentIndex(wav);
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_EQ(session->state.pendingCloses.take(), dialog.key());
    const KeloHandle defaults = objects::modKELOapi::GetPropObject(objects::context().workspace,
                                                                   "MultiSplitterUI", "", -1, 0);
    ASSERT_NE(defaults, 0u);
    EXPECT_EQ(objects::modKELOapi::GetPropString(defaults, "OutputFormat", "", -1, ""), "WAV");
    EXPECT_TRUE(vb::CBool(objects::modKELOapi::GetPropLong(defaults, "SplitToRuns", "", -1, 0)));

    // The next window starts from them.
    session->app->Analyses->CloseByKey(dialog.key());
    exporttool::anMultiSplitter& again = open();
    EXPECT_EQ(again.form().OutputFormat->currentData().toString(), "WAV");
    EXPECT_TRUE(again.form().SplitToRuns->isChecked());
}

// Escape, from whichever control has the keys, leaves the tool as Cancel
// does; Enter typed in its folder box leaves it open.
TEST_F(ExportWindow, EscapeLeavesTheToolAsCancelDoes) {
    exporttool::anMultiSplitter& dialog = open();
    exporttool::ExportToolForm& form = dialog.form();
    QTest::keyClick(form.OutputDir->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(session->state.pendingCloses.take(), "");
    for (QWidget* focus :
         std::initializer_list<QWidget*>{form.OutputDir->lineEdit(), form.SplitToRuns,
                                         form.OKButton, form.FileScheme->TxtBox}) {
        SCOPED_TRACE(focus->metaObject()->className());
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(session->state.pendingCloses.take(), dialog.key());
    }
}

TEST_F(ExportWindow, InTheMainWindowsAreaActivationReloadsAndTheCloseBoxDefersTheClose) {
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    exporttool::registerExportTool(*session->app, &area);
    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    other->show();
    exporttool::anMultiSplitter& dialog = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(dialog.window());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle(), "MultiSplitter");
    EXPECT_EQ(sub->widget()->property("key").toString().toStdString(), dialog.key());
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);

    // Leaving the window stores the controls; coming back reloads them,
    // keeps the folder typed in the box and names the window "Export Tool".
    area.setActiveSubWindow(sub);
    tick(*dialog.form().UseChanAliasList);
    const QString typed = QString::fromStdString(out.string());
    dialog.form().OutputDir->setEditText(typed);
    area.setActiveSubWindow(other);
    const KeloHandle h = KeloHandle(analysis::CurrentAnalysis()->eHandle);
    EXPECT_TRUE(vb::CBool(objects::modKELOapi::GetPropLong(h, "UseChanAliasList", "", -1, 0)));
    area.setActiveSubWindow(sub);
    EXPECT_EQ(sub->windowTitle(), "Export Tool");
    EXPECT_TRUE(dialog.form().UseChanAliasList->isChecked());
    EXPECT_EQ(dialog.form().OutputDir->currentText(), typed);

    // The preview's window takes the activation; back in the tool, Export
    // writes into the typed folder.
    plots::ui::installGridWindows(&area);
    QTest::mouseClick(dialog.form().Preview, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(session->app->TextWins->Count(), 1);
    EXPECT_NE(area.activeSubWindow(), sub);
    EXPECT_EQ(dialog.form().Status->text().toStdString(),
              "Preview finished: 1 file named, nothing written.");
    area.setActiveSubWindow(sub);
    EXPECT_EQ(dialog.form().OutputDir->currentText(), typed);
    ui.shown.clear();
    QTest::mouseClick(dialog.form().Split, Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    EXPECT_EQ(dialog.form().Status->text().toStdString(), "Writing finished.");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                            std::filesystem::directory_iterator()),
              1);
    session->app->TextWins->Clear();
    sub->move(20, 20);
    QApplication::processEvents();
    shoot(area, "export_tool_mdi.png");

    // The close box asks the main window to close it later.
    const std::string key = dialog.key();
    sub->close();
    QApplication::processEvents();
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(session->state.pendingCloses.take(), key);
    QPointer<QMdiSubWindow> watch(sub);
    session->app->Analyses->CloseByKey(key);
    QApplication::processEvents();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(session->app->Analyses->Count(), 0);
}

} // namespace

} // namespace export_test
