// The file box through the real program, on an X server with a window
// manager (with_window_manager.sh), worked with the user's own mouse and
// keys (xdotool): a name typed or proposed, a double-click into a folder
// that holds files, Enter. The name is written there and no file of the
// folder is touched, for File > Save As, the macro editor's Save As and the
// unit's Transfer. With TZ_SCREENSHOT_DIR set, the boxes are saved there.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "basic/script_ide.h"
#include "file_box_list.h"
#include "main_window.h"
#include "objects/channel.h"
#include "objects/channels_collection.h"
#include "open_box.h"
#include "program.h"
#include "program_driver.h"
#include "shell/application.h"
#include "shell/script_host.h"
#include "shell/session.h"
#include "test_run_support.h"
#include "vbrt/conversions.h"

namespace {

namespace fs = std::filesystem;
using program_driver::WaitUntil;
using shell::ui::OpenBox;

const char* const kExample = TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf";

void settle(int ms = 300) {
    QTest::qWait(ms);
}

// The user's mouse and keys, through the X server: they go to the window
// the window manager made active, and reach the program in the order sent.
void xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    ASSERT_TRUE(tool.waitForFinished(10000) && tool.exitCode() == 0)
        << tool.readAllStandardError().toStdString();
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// In a box that has come up: `typed` typed over the proposed name where
// given, then a double-click on the row `folder`, then Enter. The box must
// have the name in its name box and the keys there after the double-click.
// Each step waits for what a user sees before the next: the box in front
// with the keys in its name box, the name typed, the folder opened.
void typeDoubleClickEnter(OpenBox& box, const std::optional<QString>& typed, const QString& folder,
                          const QString& nameKept, const char* picture) {
    ASSERT_TRUE(WaitUntil(
        [&] {
            return box.windowHandle() && box.windowHandle()->isExposed() && box.isActiveWindow() &&
                   QApplication::focusWidget() == box.fileName;
        },
        10000))
        << "the box did not come up in front with the keys in its name box";
    if (typed) {
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "40", *typed});
    }
    // On a loaded machine the program may take the keys a while after
    // xdotool has sent them.
    ASSERT_TRUE(WaitUntil([&] { return box.fileName->text() == nameKept; }, 10000))
        << "the name box holds \"" << box.fileName->text().toStdString() << "\", the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "no widget");
    const QModelIndex row = file_box_list::rowShowing(*box.files, folder);
    ASSERT_TRUE(row.isValid());
    box.files->scrollTo(row);
    const QPoint at = box.files->viewport()->mapToGlobal(box.files->visualRect(row).center());
    const QString before = box.lookIn->text();
    // Without --sync, which waits for a move that never comes when the
    // pointer is there already.
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2", "click",
             "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(WaitUntil([&] { return box.lookIn->text() != before; }, 10000))
        << "the double-click did not open " << folder.toStdString();
    EXPECT_TRUE(box.lookIn->text().endsWith("/" + folder)) << box.lookIn->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == box.fileName; }, 10000))
        << "the keys are not in the name box";
    EXPECT_EQ(box.fileName->text(), nameKept);
    program_driver::Picture(box, picture);
    xdotool({"key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return !box.isVisible(); }, 10000)) << "Enter left the box open";
}

// The answer to the next Save box: `typed` over its name (none: the name it
// proposes kept), then typeDoubleClickEnter into `folder`; `asked` and
// `proposed` tell that it came and the name it proposed.
program_driver::ModalAnswers::Answer saveBoxAnswer(bool& asked, std::string& proposed,
                                                   std::optional<QString> typed, QString folder,
                                                   const char* picture) {
    return [&asked, &proposed, typed, folder, picture](QWidget& widget) {
        auto* box = dynamic_cast<OpenBox*>(&widget);
        if (!box || box->model().mode() != shell::FileBoxMode::Save)
            return false;
        asked = true;
        proposed = box->fileName->text().toStdString();
        typeDoubleClickEnter(*box, typed, folder, typed ? *typed : box->fileName->text(), picture);
        if (box->isVisible())
            box->reject();
        return true;
    };
}

// The program started on the example recording, `steps` run once its main
// window is up and mapped; it is closed after them.
void startProgram(const std::function<void(shell::ui::MainWindow&)>& steps) {
    QByteArray name = "tazmero", file = kExample;
    char* argv[] = {name.data(), file.data(), nullptr};
    int argc = 2;
    bool ran = false;
    const int rc = shell::ui::runProgram(
        argc, argv,
        [&](shell::ui::MainWindow& window) {
            QTimer::singleShot(0, &window, [&] {
                test_run::CloseAtEnd closeAtEnd{window};
                ASSERT_TRUE(WaitUntil(
                    [&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                    10000));
                settle(500);
                steps(window);
                ran = true;
            });
        },
        true);
    EXPECT_TRUE(ran);
    EXPECT_EQ(rc, 0);
}

// A folder beside the ones the box opens in, holding a file the list shows
// first: the file a box once saved over.
fs::path folderHolding(const fs::path& where, const char* name, const std::string& bytes) {
    const fs::path folder = where / "Sub";
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder;
}

TEST(TheSaveBoxAfterADoubleClickIntoAFolder, FileSaveAsWritesTheTypedName) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString();
    const std::string kept = "the file a user keeps";
    const fs::path sub = folderHolding(home, "keepme.quf", kept);
    startProgram([&](shell::ui::MainWindow& window) {
        shell::Session& session = *window.session();
        auto& app = *session.app;
        ASSERT_GT(app.ChannelsList->Count(), 0);
        app.SelectedChannels->Add(
            vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(1)))));
        session.state.saveChannelsDir = home.string();
        program_driver::ModalAnswers answers;
        bool asked = false;
        std::string proposed;
        answers.add(
            saveBoxAnswer(asked, proposed, QString("victim"), "Sub", "save_as_typed_name.png"));
        window.menuEntry({"&File", "Save &As..."})->trigger();
        EXPECT_TRUE(asked);
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(sub / "victim.quf"); }, 10000))
            << "victim.quf was not written";
        EXPECT_EQ(bytesOf(sub / "keepme.quf"), kept);
        EXPECT_EQ(answers.unexpected, std::vector<std::string>{});
    });
}

TEST(TheSaveBoxAfterADoubleClickIntoAFolder, TheMacroEditorsSaveAsWritesTheTypedName) {
    program_driver::FreshUser user;
    const fs::path home = user.home.path().toStdString();
    const std::string kept = "Sub Main()\r\n    ' important\r\nEnd Sub\r\n";
    const fs::path sub = folderHolding(home, "important.bas", kept);
    const fs::path script = home / "typed.bas";
    std::ofstream(script, std::ios::binary) << "Sub Main()\r\nEnd Sub\r\n";
    startProgram([&](shell::ui::MainWindow& window) {
        QWidget* editor = program_driver::MacroEditorOn(window, script);
        ASSERT_NE(editor, nullptr) << "the keyboard is not in the script's text";
        program_driver::ModalAnswers answers;
        bool asked = false;
        std::string proposed;
        answers.add(saveBoxAnswer(asked, proposed, QString("victim"), "Sub",
                                  "macro_save_as_typed_name.png"));
        // The editor asks before it writes a macro: the name it asks about
        // is the one typed.
        std::string written;
        answers.add([&](QWidget& box) {
            auto* message = qobject_cast<QMessageBox*>(&box);
            if (!message || !message->text().startsWith("write macro"))
                return false;
            written = message->text().toStdString();
            message->accept();
            return true;
        });
        // File > Save As... of the editor's own menu.
        QAction* saveAs = nullptr;
        for (QAction* action : editor->window()->findChildren<QAction*>())
            if (action->text() == "Save &As...")
                saveAs = action;
        ASSERT_NE(saveAs, nullptr);
        QTimer::singleShot(0, saveAs, &QAction::trigger);
        EXPECT_TRUE(WaitUntil([&] { return asked && !QApplication::activeModalWidget(); }, 10000));
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(sub / "victim.bas"); }, 5000))
            << "victim.bas was not written";
        EXPECT_EQ(bytesOf(sub / "victim.bas").find("Sub Main()"), 0u);
        EXPECT_EQ(written, "write macro " + (sub / "victim.bas").string());
        EXPECT_EQ(bytesOf(sub / "important.bas"), kept);
        EXPECT_EQ(answers.unexpected, std::vector<std::string>{});
        editor->window()->hide();
    });
}

// The unit's Transfer proposes the setup's name ("sim"): kept, the folder
// OutputFiles (holding the post-run task's upload) double-clicked, Enter.
TEST(TheSaveBoxAfterADoubleClickIntoAFolder, TheUnitsTransferWritesTheProposedName) {
    program_driver::FreshUser user;
    test_run::SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    std::optional<program_driver::ModalAnswers> boxes;
    bool reachedEnd = false;
    const int rc = test_run::RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        boxes.emplace();
        boxes->add(test_run::ChooseFirstUnit());
        boxes->add(test_run::UploadOk());
        QTimer::singleShot(0, &window, [&] {
            test_run::CloseAtEnd closeAtEnd{window};
            ASSERT_TRUE(WaitUntil(
                [&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                10000));
            shell::Session& session = *window.session();
            testcontrol::FCNodesCollection& net = *session.app->FCNodes;
            testcontrol::frmTCN* panel =
                test_run::OpenTheUnitInitialised(window, boxes->unexpected);
            ASSERT_NE(panel, nullptr);

            // A run recorded; the post-run task uploads it into OutputFiles.
            auto& list = *session.app->ChannelsList;
            const int32_t before = list.Count();
            test_run::PressKey(*panel, Qt::Key_F7);
            testcontrol::frmRunPrompt* prompt = test_run::RunPrompt();
            ASSERT_NE(prompt, nullptr) << "no run prompt";
            test_run::ClickToClose(*prompt, prompt->Start);
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000))
                << panel->model().StatusText;
            settle(1500);
            test_run::PressKey(*panel, Qt::Key_F7);
            ASSERT_TRUE(WaitUntil([&] { return list.Count() >= before + 2; }, 30000))
                << "the post-run task uploaded nothing";
            const fs::path outputs = fs::path(session.state.outputFilesDir);
            std::vector<fs::path> uploads;
            for (const auto& entry : fs::directory_iterator(outputs))
                uploads.push_back(entry.path());
            ASSERT_FALSE(uploads.empty()) << outputs;
            std::vector<std::string> kept;
            for (const fs::path& file : uploads)
                kept.push_back(bytesOf(file));

            bool asked = false;
            std::string proposed;
            boxes->add(saveBoxAnswer(asked, proposed, std::nullopt, "OutputFiles",
                                     "transfer_proposed_name.png"));
            const int32_t uploaded = list.Count();
            test_run::Press(*panel, "Transfer");
            ASSERT_TRUE(WaitUntil([&] { return list.Count() >= uploaded + 2; }, 30000))
                << "nothing transferred; asked " << asked;
            EXPECT_EQ(proposed, "sim");
            EXPECT_TRUE(fs::exists(outputs / "sim_Node_1.QUF"));
            for (std::size_t i = 0; i < uploads.size(); ++i)
                EXPECT_EQ(bytesOf(uploads[i]), kept[i]) << uploads[i];
            reachedEnd = true;
        });
    });
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->unexpected, std::vector<std::string>{});
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
