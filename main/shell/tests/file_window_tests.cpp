// The Copy As window and the Save As dialog, offscreen over a real session:
// the Copy button puts the selection on the clipboard (and, asked to, in a
// grid window), and the dialog built from the kernel's writable types opens
// on the remembered entry. With
// TZ_SCREENSHOT_DIR set, both are saved there as PNGs for looking at.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "controls/grid_text.h"
#include "copy_as_dialog.h"
#include "fakes.h"
#include "file_box_list.h"
#include "frm_text_win.h"
#include "grid_child_window.h"
#include "kernel_messages.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "open_box.h"
#include "shell/file_save_as.h"
#include "widget_ui.h"

namespace {

using namespace shell_test;
using vb::Variant;
namespace fs = std::filesystem;

void screenshot(QWidget& widget, const char* name) {
    if (const char* folder = std::getenv("TZ_SCREENSHOT_DIR")) {
        QApplication::processEvents();
        widget.grab().save(QString(folder) + "/" + name);
    }
}

class FileWindows : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        start();
        session->RestoreSession("tester");
        auto& app = *session->app;
        ASSERT_TRUE(app.ChannelsList->AddFile(exampleFile()));
        for (int32_t i : {1, 2})
            app.SelectedChannels->Add(Variant(vb::ObjectRef(app.ChannelsList->Item(Variant(i)))));
    }
};

TEST_F(FileWindows, CopyAsCopiesTheSelectionAsData) {
    // Edit > Copy As: the plots' window, its data copies handed to the shell.
    shell::modMain::CopyAsDataConnection connection(*session);
    plots::ui::frmCopyAs window(nullptr, nullptr);
    window.show();
    window.AsData->click();
    window.AddHeader->setChecked(true);
    window.CreateGrid->setChecked(false);
    EXPECT_EQ(window.CopyButton->text(), "&Copy");
    QTest::mouseClick(window.CopyButton, Qt::LeftButton);
    const std::string name =
        vb::CStr(session->app->SelectedChannels->Item(Variant(int32_t(1)))->property("ChanName"));
    const std::string secondRow = ui.clipboard.substr(ui.clipboard.find("\r\n") + 2);
    EXPECT_EQ(secondRow.find(name), secondRow.find('\t') + 1) << ui.clipboard.substr(0, 200);
    screenshot(window, "copy_as.png");

    window.AsMetadata->click();
    EXPECT_FALSE(window.AddHeader->isEnabled());
    session->app->SelectedChannels->Clear();
    window.CopyButton->click();
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "No selected channels!");
}

// The window's Copy with a selection too large to hold: refused in words
// that say how large it would be, nothing on the clipboard.
TEST_F(FileWindows, CopyAsRefusesACopyTooLargeToHold) {
    shell::modMain::CopyAsDataConnection connection(*session);
    plots::ui::frmCopyAs window(nullptr, nullptr);
    window.show();
    auto& list = *session->app->ChannelsList;
    list.AddNew("TIMHIS", 2);
    list.Item(Variant(list.Count()))->setProperty("NumPoints", Variant(int32_t(2000000000)));
    session->app->SelectedChannels->Clear();
    session->app->SelectedChannels->Add(Variant(vb::ObjectRef(list.Item(Variant(list.Count())))));
    window.AsData->click();
    window.AddHeader->setChecked(false);
    window.CreateGrid->setChecked(true);
    ui.clipboard.clear();
    QTest::mouseClick(window.CopyButton, Qt::LeftButton);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_NE(ui.shown.back().text.find("as text they would take up to 68000 MB"),
              std::string::npos)
        << ui.shown.back().text;
    EXPECT_TRUE(ui.clipboard.empty());
    EXPECT_EQ(session->app->TextWins->Count(), 0);
}

TEST_F(FileWindows, CopyAsDataWithCreateGridWindowShowsTheCopiedCells) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    plots::ui::installGridWindows(&area);
    shell::modMain::CopyChannelsAsData(*session, true, true);
    auto& windows = *session->app->TextWins;
    ASSERT_EQ(windows.Count(), 1) << (ui.shown.empty() ? "" : ui.shown.back().text);
    auto win = windows.Active;
    EXPECT_EQ(win->Caption(), "Copy As Data");
    EXPECT_EQ(win->FixedRows, 3);
    EXPECT_EQ(win->FixedCols, 1);
    EXPECT_TRUE(win->Visible());
    // Every cell of the grid is the cell of the copied text.
    const controls::TextGrid copied = controls::ParseGridText(ui.clipboard);
    ASSERT_GT(copied.rows(), 3);
    auto* form = plots::ui::windowOf(*win);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->egrid->rows(), copied.rows());
    ASSERT_EQ(form->egrid->cols(), copied.cols());
    for (int32_t r = 0; r < copied.rows(); ++r)
        for (int32_t c = 0; c < copied.cols(); ++c)
            ASSERT_EQ(win->TextMatrix(r, c), copied.at(r, c)) << r << "," << c;
    screenshot(*form->subWindow(), "copy_as_data_grid.png");
    windows.Clear();
    plots::setTextWinWindowFactory(nullptr);
    plots::setTableWindowFactory(nullptr);
}

TEST_F(FileWindows, TheSaveDialogOffersEveryWritableTypeAndOpensOnTheLastUsed) {
    session->state.saveFilterIndex = 3;
    session->state.saveChannelsDir = home.string();
    shell::FileDialogRequest request = shell::modMain::SaveAsRequest(*session);
    EXPECT_FALSE(request.OverwritePrompt);
    auto dialog = std::make_unique<shell::ui::OpenBox>(request, nullptr, shell::FileBoxMode::Save);
    EXPECT_EQ(dialog->windowTitle(), "SaveAs Data File");
    EXPECT_EQ(dialog->openButton->text(), "&Save");
    QComboBox* types = dialog->fileTypes;
    ASSERT_EQ(types->count(), qsizetype(request.Filters.size()));
    EXPECT_EQ(types->currentIndex(), 2);
    EXPECT_EQ(types->itemText(types->count() - 1).toStdString(),
              request.Filters.back().substr(0, request.Filters.back().find('|')));
    EXPECT_TRUE(types->itemText(types->count() - 1).startsWith("Entire Channels List"));
    dialog->show();
    screenshot(*dialog, "save_as_dialog.png");
    // The list of types, opened as the user opens it.
    types->showPopup();
    screenshot(*types->view()->window(), "save_as_types.png");
    types->hidePopup();
}

// Answers the modal windows of a Save As as the user does: in the dialog
// the type at `entry` is chosen and `typed` given, then Return; a message
// box is kept (text and picture) and closed.
class SaveAsAnswers {
  public:
    SaveAsAnswers(int32_t entry, const QString& typed, const char* picture) {
        QObject::connect(&timer_, &QTimer::timeout, [=, this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == answered_)
                return;
            answered_ = modal;
            if (auto* dialog = dynamic_cast<shell::ui::OpenBox*>(modal)) {
                dialog->fileTypes->setCurrentIndex(entry - 1);
                dialog->fileName->setText(typed);
                QTest::keyClick(dialog->fileName, Qt::Key_Return);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes.push_back(box->text().toStdString());
                screenshot(*box, picture);
                box->accept();
            }
        });
        timer_.start(20);
    }
    std::vector<std::string> boxes;

  private:
    QTimer timer_;
    QWidget* answered_ = nullptr;
};

int32_t writableEntry(const std::string& type) {
    const KeloHandle root = objects::context().root;
    const int32_t n = objects::modKELOapi::GetPropSize(root, "WriteTranslatorOutputTypes", "", -1);
    for (int32_t i = 0; i < n; ++i)
        if (vb::CStr(objects::modKELOapi::GetPropString(root, "WriteTranslatorOutputTypes", "", i,
                                                        "")) == type)
            return i + 1;
    ADD_FAILURE() << "no writable type " << type;
    return 1;
}

// Save As of the selection as MDAS under a name of the user's own, through
// the real dialog: the name typed, the type chosen in its list, Return. The
// file is written under the format's extension, so that it opens again, and
// a box names the file written.
TEST_F(FileWindows, SaveAsUnderANameOfTheUsersOwnWritesOneThatOpensAgain) {
    session->state.saveChannelsDir = home.string();
    shell::ui::WidgetUi widgets;
    shell::UiServices* scripted = session->ui;
    session->ui = &widgets;
    std::vector<std::string> boxes;
    {
        SaveAsAnswers answers(writableEntry("MDAS"), "two.mdas", "save_as_saved_under.png");
        shell::modMain::SaveDataFileAs(*session);
        boxes = answers.boxes;
    }
    session->ui = scripted;
    const fs::path written = home / "two.mdas.th";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(home / "two.mdas"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("saved as " + written.string() + ","), std::string::npos) << boxes[0];
    objects::ChannelsCollection back;
    back.Init();
    ASSERT_TRUE(back.AddFile(written.string()));
    EXPECT_EQ(back.Count(), 2);
}

// Channels of other rates saved as WAV through the real dialog: nothing is
// written, and the box names the channel of the other rate.
TEST_F(FileWindows, SaveAsWavOfChannelsOfOtherRatesIsRefusedNamingThem) {
    auto& selected = *session->app->SelectedChannels;
    ASSERT_EQ(selected.Count(), 2);
    const double rate = vb::CDbl(selected.Item(Variant(int32_t(2)))->property("SampleRate"));
    selected.Item(Variant(int32_t(2)))->setProperty("SampleRate", Variant(rate / 5));
    const std::string name = selected.Item(Variant(int32_t(2)))->text("ChanName");
    session->state.saveChannelsDir = home.string();
    shell::ui::WidgetUi widgets;
    shell::UiServices* scripted = session->ui;
    session->ui = &widgets;
    std::vector<std::string> boxes;
    {
        KernelMessagesShown told(*session);
        SaveAsAnswers answers(writableEntry("WAV"), "rates.wav", "save_as_rates_refused.png");
        shell::modMain::SaveDataFileAs(*session);
        boxes = answers.boxes;
    }
    session->ui = scripted;
    EXPECT_FALSE(fs::exists(home / "rates.wav"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(name + " ("), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("one sample rate"), std::string::npos) << boxes[0];
}

// File > Open of several files in the real box, picked with the mouse or
// typed: the box answers them from the last one back, and they join the
// channel list in the order the user picked or typed them.
TEST_F(FileWindows, SeveralFilesAreAnsweredLastFirstAndJoinTheListInTheOrderGiven) {
    const fs::path folder = home / "in";
    fs::create_directories(folder);
    for (const char* name : {"a.quf", "b.quf", "c.quf"})
        fs::copy_file(exampleFile(), folder / name);
    auto path = [&](const char* name) { return (folder / name).string(); };
    struct Case {
        const char* how;
        std::function<void(shell::ui::OpenBox&)> user;
        std::vector<std::string> answered, listed;
    };
    const Case cases[] = {
        {"picked c, a, b",
         [](shell::ui::OpenBox& box) {
             file_box_list::click(*box.files, "c.quf");
             file_box_list::click(*box.files, "a.quf", Qt::ControlModifier);
             file_box_list::click(*box.files, "b.quf", Qt::ControlModifier);
             EXPECT_EQ(box.fileName->text(), "\"c.quf\" \"a.quf\" \"b.quf\"");
             QTest::mouseClick(box.openButton, Qt::LeftButton);
         },
         {path("b.quf"), path("a.quf"), path("c.quf")},
         {path("c.quf"), path("a.quf"), path("b.quf")}},
        {"picked a, c",
         [](shell::ui::OpenBox& box) {
             file_box_list::click(*box.files, "a.quf");
             file_box_list::click(*box.files, "c.quf", Qt::ControlModifier);
             QTest::keyClick(box.fileName, Qt::Key_Return);
         },
         {path("c.quf"), path("a.quf")},
         {path("a.quf"), path("c.quf")}},
        {"typed c, a, b",
         [](shell::ui::OpenBox& box) {
             box.fileName->setText("\"c.quf\" \"a.quf\" \"b.quf\"");
             QTest::keyClick(box.fileName, Qt::Key_Return);
         },
         {path("b.quf"), path("a.quf"), path("c.quf")},
         {path("c.quf"), path("a.quf"), path("b.quf")}},
    };
    auto& list = *session->app->ChannelsList;
    shell::ui::WidgetUi widgets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto asBox = [&c] {
            auto* box = dynamic_cast<shell::ui::OpenBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(file_box_list::waitForList(*box)) << "the folder was not listed";
            c.user(*box);
            if (box->isVisible())
                box->reject();
        };
        // The box's own answer, as any caller (a script too) gets it.
        shell::FileDialogRequest request = shell::modMain::OpenDataFilesRequest(*session);
        request.InitDir = folder.string();
        QTimer::singleShot(0, asBox);
        EXPECT_EQ(shell::SplitOpenSelection(widgets.ShowOpenDialog(request)), c.answered);

        // File > Open: the channel list in the order given.
        session->state.inputChannelsDir = folder.string();
        list.Clear();
        shell::UiServices* scripted = session->ui;
        session->ui = &widgets;
        QTimer::singleShot(0, asBox);
        const std::vector<std::string> opened = shell::modMain::OpenDataFiles(*session);
        session->ui = scripted;
        EXPECT_EQ(opened, c.listed);
        const int32_t perFile = list.Count() / int32_t(c.listed.size());
        ASSERT_GT(perFile, 0);
        ASSERT_EQ(list.Count(), int32_t(c.listed.size()) * perFile);
        for (std::size_t file = 0; file < c.listed.size(); ++file)
            EXPECT_EQ(list.Item(Variant(int32_t(file) * perFile + 1))->text("FilePath"),
                      c.listed[file])
                << file;
    }
}

} // namespace
