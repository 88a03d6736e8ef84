// File > Save As and File > Open through the real program, of a Quf file
// named in Latin-1 in a folder named in Latin-1: the save box reaches the
// folder and stores a name typed in a Latin-1 locale as Latin-1 bytes; the
// Open box lists both, a user double-clicks them, and the file's channels
// are in the channel list by the file's own bytes, with the values saved.
// With TZ_SCREENSHOT_DIR set, the boxes are saved there as PNGs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "channel_values.h"
#include "channels/chan_list_window.h"
#include "file_box_list.h"
#include "keloapi.h"
#include "main_window.h"
#include "objects/channel.h"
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

// A Latin-1 locale of the test's own (none is installed), for the character
// type only: numbers and messages stay as they are. Empty when it cannot be
// made here.
std::string latin1Locale(const fs::path& folder) {
    const std::string name = "de_DE.ISO-8859-1";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string command =
        "localedef -i de_DE -f ISO-8859-1 '" + (folder / name).string() + "' >/dev/null 2>&1";
    // localedef answers 1 for warnings alone: the locale made is what counts.
    if (std::system(command.c_str()) == -1 || !fs::exists(folder / name / "LC_CTYPE"))
        return "";
    return name;
}

TEST(FileOpenOfALatin1Name, ListsAndOpensTheFileTheProgramWrote) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString();
    const fs::path start = home / "start.quf";
    fs::copy_file(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf", start);
    const fs::path folder = home / "J\xfcrgen";
    const fs::path latin = folder / "Mess\xfcng.quf";
    const fs::path locales = home / "locales";
    const std::string locale = latin1Locale(locales);
    if (locale.empty())
        GTEST_SKIP() << "no Latin-1 locale can be made here (localedef, de_DE)";
    fs::create_directory(folder);
    qputenv("LOCPATH", QByteArray::fromStdString(locales.string()));
    qunsetenv("LC_ALL");
    qputenv("LC_CTYPE", QByteArray::fromStdString(locale));
    // As this locale shows the Latin-1 names.
    const QString folderShown = QString::fromUtf8("J\xc3\xbcrgen");
    const QString fileShown = QString::fromUtf8("Mess\xc3\xbcng.quf");

    bool checked = false;
    const int rc = program_driver::WorkProgram(
        {QByteArray::fromStdString(start.string())}, [&](shell::ui::MainWindow& window) {
            shell::Session& session = *window.session();
            auto& app = *session.app;
            const int channels = app.ChannelsList->Count();
            ASSERT_GT(channels, 0);
            for (int32_t i = 1; i <= channels; ++i)
                app.SelectedChannels->Add(
                    vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(i)))));

            // The program writes the Quf file: File > Save As, into the
            // Latin-1 folder by a double-click, a new name typed as
            // this locale shows it; QTest types ASCII only, the rest
            // goes in as a paste would.
            session.state.saveChannelsDir = home.string();
            ModalAnswers answers;
            answers.add([&](QWidget& box) {
                auto* save = dynamic_cast<shell::ui::OpenBox*>(&box);
                if (!save || save->model().mode() != shell::FileBoxMode::Save)
                    return false;
                file_box_list::doubleClick(*save->files, folderShown);
                save->fileName->clear();
                QTest::keyClicks(save->fileName, "Mess");
                save->fileName->insert(fileShown.mid(4));
                program_driver::Picture(box, "save_box_program.png");
                QTest::keyClick(save->fileName, Qt::Key_Return);
                if (save->isVisible())
                    save->reject();
                return true;
            });
            window.menuEntry({"&File", "Save &As..."})->trigger();
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(latin); }, 10000))
                << "not written as Latin-1 bytes";

            // File > Open, worked as a user: the folder and the file
            // double-clicked as the box shows them.
            session.state.inputChannelsDir = home.string();
            std::vector<QString> shown;
            answers.add([&](QWidget& box) {
                auto* open = dynamic_cast<shell::ui::OpenBox*>(&box);
                if (!open)
                    return false;
                file_box_list::doubleClick(*open->files, folderShown);
                shown = file_box_list::shownNames(*open->files);
                program_driver::Picture(box, "open_box_program.png");
                file_box_list::doubleClick(*open->files, fileShown);
                if (open->isVisible())
                    open->reject();
                return true;
            });
            window.menuEntry({"&File", "&Open..."})->trigger();
            EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
            EXPECT_EQ(shown, std::vector<QString>{fileShown});
            // The file's channels (the writer may add one of its own).
            const int32_t all = app.ChannelsList->Count();
            ASSERT_GE(all, 2 * channels);
            for (int32_t i = channels + 1; i <= all; ++i)
                EXPECT_EQ(vb::CStr(app.ChannelsList->Item(vb::Variant(i))->property("FilePath")),
                          latin.string());
            auto* list = program_driver::FindChild<channels::frmChanList>(window);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->listView(0).count(), all);
            EXPECT_EQ(session.state.inputChannelsDir, folder.string());
            // Each channel saved, read back with its values.
            for (int32_t i = 1; i <= channels; ++i) {
                objects::Channel& saved = *app.ChannelsList->Item(vb::Variant(i));
                const std::string chanName = saved.text("ChanName");
                objects::Channel* back = nullptr;
                for (int32_t j = channels + 1; j <= all && !back; ++j)
                    if (app.ChannelsList->Item(vb::Variant(j))->text("ChanName") == chanName)
                        back = app.ChannelsList->Item(vb::Variant(j)).get();
                ASSERT_NE(back, nullptr) << chanName;
                const std::vector<double> values = shell_test::channelValues(saved);
                ASSERT_FALSE(values.empty()) << chanName;
                EXPECT_EQ(shell_test::channelValues(*back), values) << chanName;
            }
            checked = true;
        });
    EXPECT_TRUE(checked);
    EXPECT_EQ(rc, 0);
    // Qt cannot list the Latin-1 names to remove them with the home.
    fs::remove_all(folder);
    qunsetenv("LC_CTYPE");
    qunsetenv("LOCPATH");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
