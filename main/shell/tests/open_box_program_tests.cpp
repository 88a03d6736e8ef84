// File > Open through the real program of a Quf file the program wrote,
// named in Latin-1 in a folder named in Latin-1: the Open box lists both, a
// user double-clicks them, and the file's channels are in the channel list
// by the file's own bytes. With TZ_SCREENSHOT_DIR set, the box is saved
// there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>

#include "channels/chan_list_window.h"
#include "main_window.h"
#include "open_box.h"
#include "program.h"
#include "program_driver.h"
#include "shell/application.h"
#include "shell/session.h"
#include "vbrt/conversions.h"

namespace {

namespace fs = std::filesystem;
using program_driver::ModalAnswers;
using program_driver::WaitUntil;

void doubleClick(QTreeWidget& list, const QString& shown) {
    const QList<QTreeWidgetItem*> found = list.findItems(shown, Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1) << shown.toStdString();
    const QPoint at = list.visualItemRect(found.front()).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

TEST(FileOpenOfALatin1Name, ListsAndOpensTheFileTheProgramWrote) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString();
    const fs::path start = home / "start.quf";
    fs::copy_file(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf", start);
    const fs::path folder = home / "J\xfcrgen";
    const fs::path latin = folder / "Mess\xfcng.quf";
    fs::create_directory(folder);
    const QString replacement = QChar(0xFFFD);

    std::string startArgument = start.string();
    char name[] = "tazmero";
    char* argv[] = {name, startArgument.data(), nullptr};
    int argc = 2;
    bool checked = false;
    const int rc = shell::ui::runProgram(
        argc, argv,
        [&](shell::ui::MainWindow& window) {
            QTimer::singleShot(0, &window, [&] {
                struct CloseAtEnd {
                    shell::ui::MainWindow& window;
                    ~CloseAtEnd() { window.close(); }
                } closeAtEnd{window};
                shell::Session& session = *window.session();
                auto& app = *session.app;
                const int channels = app.ChannelsList->Count();
                ASSERT_GT(channels, 0);
                for (int32_t i = 1; i <= channels; ++i)
                    app.SelectedChannels->Add(
                        vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(i)))));

                // The program writes the Quf file: File > Save As, its name
                // typed. Qt's save box cannot spell a Latin-1 name, so the
                // file is then moved to one.
                ModalAnswers answers;
                answers.add([&](QWidget& box) {
                    auto* dialog = qobject_cast<QFileDialog*>(&box);
                    auto* typed = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                    if (!typed)
                        return false;
                    typed->setText(QString::fromStdString((home / "recorded.quf").string()));
                    QTest::keyClick(typed, Qt::Key_Return);
                    return true;
                });
                window.menuEntry({"&File", "Save &As..."})->trigger();
                ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "recorded.quf"); }, 10000));
                fs::rename(home / "recorded.quf", latin);

                // File > Open, worked as a user: the folder and the file
                // double-clicked as the box shows them.
                session.state.inputChannelsDir = home.string();
                std::vector<QString> shown;
                answers.add([&](QWidget& box) {
                    auto* open = dynamic_cast<shell::ui::OpenBox*>(&box);
                    if (!open)
                        return false;
                    doubleClick(*open->files, "J" + replacement + "rgen");
                    for (int i = 0; i < open->files->topLevelItemCount(); ++i)
                        shown.push_back(open->files->topLevelItem(i)->text(0));
                    program_driver::Picture(box, "open_box_program.png");
                    doubleClick(*open->files, "Mess" + replacement + "ng.quf");
                    if (open->isVisible())
                        open->reject();
                    return true;
                });
                window.menuEntry({"&File", "&Open..."})->trigger();
                EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
                EXPECT_EQ(shown, std::vector<QString>{"Mess" + replacement + "ng.quf"});
                // The file's channels (the writer may add one of its own).
                const int32_t all = app.ChannelsList->Count();
                ASSERT_GE(all, 2 * channels);
                for (int32_t i = channels + 1; i <= all; ++i)
                    EXPECT_EQ(
                        vb::CStr(app.ChannelsList->Item(vb::Variant(i))->property("FilePath")),
                        latin.string());
                auto* list = program_driver::FindChild<channels::frmChanList>(window);
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->listView(0).count(), all);
                EXPECT_EQ(session.state.inputChannelsDir, folder.string());
                checked = true;
            });
        },
        true);
    EXPECT_TRUE(checked);
    EXPECT_EQ(rc, 0);
    // Qt cannot list the Latin-1 names to remove them with the home.
    fs::remove_all(folder);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
