// File > Open of a folder of 2,000 Quf files, every one picked with Ctrl+A
// and opened, through the real program: each file opened holds a file open,
// and the program holds no more than it may. The files it cannot open are
// told in one box, with how many and why, while the window answers; the
// session's end (SIGTERM) stops the load and ends the program within
// seconds, the workspace saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "main_window.h"
#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "open_box.h"
#include "program.h"
#include "program_driver.h"
#include "shell/application.h"
#include "shell/session.h"
#include "status_strip.h"

namespace {

namespace fs = std::filesystem;
using program_driver::ModalAnswers;
using program_driver::WaitUntil;
using vb::Variant;

constexpr int kFiles = 2000;

std::string fileName(int i) {
    std::string number = std::to_string(i);
    return "run" + std::string(4 - number.size(), '0') + number + ".quf";
}

// `folder` with kFiles Quf files of one channel of 4 points: one written by
// the program, the others copies of it.
void writeFiles(const fs::path& folder) {
    fs::create_directories(folder);
    objects::ChannelsCollection made;
    made.Init();
    made.AddNew("TIMHIS", 2);
    auto channel = made.Item(Variant(1));
    channel->setProperty("ChanName", Variant(std::string("Load")));
    channel->setProperty("SampleRate", Variant(10.0));
    const fs::path first = folder / fileName(1);
    ASSERT_EQ(channel->WriteHeader(first.string(), "WRITE"), 1);
    vb::Array values = vb::Array::vector(vb::VarType::Double, 0, 3);
    for (double& x : values.values<double>())
        x = 2.5;
    ASSERT_EQ(channel->PutDoubleBuffer(values, 4), 4);
    objects::modKELOapi::CallObjectSub(objects::context().root, "CloseOutputFiles");
    made.Clear();
    for (int i = 2; i <= kFiles; ++i)
        fs::copy_file(first, folder / fileName(i));
}

// The files the main list holds channels of.
std::set<std::string> listedFiles(shell::Session& session) {
    std::set<std::string> files;
    for (const auto& channel : session.app->ChannelsList->members())
        files.insert(channel->text("FilePath"));
    return files;
}

// File > Open in `folder`: the box lists it, Ctrl+A picks every file, Open.
// Returns once the files were opened, or the load stopped.
void openEveryFile(shell::ui::MainWindow& window, ModalAnswers& answers, const fs::path& folder) {
    window.session()->state.inputChannelsDir = folder.string();
    answers.add([](QWidget& box) {
        auto* open = dynamic_cast<shell::ui::OpenBox*>(&box);
        if (!open)
            return false;
        EXPECT_TRUE(WaitUntil([&] { return open->files->model()->rowCount() == kFiles; }, 30000));
        open->files->setFocus();
        QTest::keyClick(open->files, Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(open->openButton, Qt::LeftButton);
        if (open->isVisible())
            open->reject();
        return true;
    });
    window.menuEntry({"&File", "&Open..."})->trigger();
}

// A box whose text holds `part`: its text is kept in `told`, and its OK pressed.
ModalAnswers::Answer boxSaying(const std::string& part, std::vector<std::string>& told) {
    return [part, &told](QWidget& box) {
        auto* message = qobject_cast<QMessageBox*>(&box);
        if (!message || message->text().toStdString().find(part) == std::string::npos)
            return false;
        told.push_back(message->text().toStdString());
        message->accept();
        return true;
    };
}

TEST(FileOpenOfThousandsOfFiles, TheFilesTheProgramCannotHoldOpenAreToldInOneBox) {
    program_driver::FreshUser user;
    const fs::path folder = fs::path(user.home.path().toStdString()) / "runs";
    bool checked = false;
    const int rc = program_driver::WorkProgram({}, [&](shell::ui::MainWindow& window) {
        shell::Session& session = *window.session();
        writeFiles(folder);
        ModalAnswers answers;
        std::vector<std::string> told;
        answers.add(boxSaying("files chosen were not opened", told));
        // The window answers while the files are opened: the longest
        // wait of a timer of 100 ms.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        ticks.start(100);
        sinceTick.start();
        openEveryFile(window, answers, folder);
        ticks.stop();
        longest = std::max(longest, sinceTick.elapsed());

        EXPECT_TRUE(answers.unexpected.empty())
            << answers.unexpected.size()
            << " other boxes, the first: " << answers.unexpected.front();
        ASSERT_EQ(told.size(), 1u) << "one box for the files not opened";
        // "N of the 2000 files chosen were not opened, from <file> on: too
        // many files are open ..."
        std::istringstream words(told.front());
        int notOpened = 0;
        ASSERT_TRUE(words >> notOpened) << told.front();
        const std::set<std::string> opened = listedFiles(session);
        EXPECT_GT(notOpened, 0);
        EXPECT_EQ(int(opened.size()) + notOpened, kFiles) << told.front();
        const std::string firstLeft = (folder / fileName(kFiles - notOpened + 1)).string();
        EXPECT_NE(told.front().find(" of the 2000 files chosen were not opened, from " + firstLeft +
                                    " on: too many files are open"),
                  std::string::npos)
            << told.front();
        EXPECT_EQ(opened.count((folder / fileName(1)).string()), 1u);
        EXPECT_EQ(opened.count(firstLeft), 0u);
        EXPECT_LT(longest, 1000) << "the window waited for the load";
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(rc, 0);
}

// The status strip's Cancel, clicked mid-load, stops it: the files opened
// before stay listed, nothing more is said, and the program goes on.
TEST(FileOpenOfThousandsOfFiles, TheStatusStripsCancelStopsTheLoad) {
    program_driver::FreshUser user;
    const fs::path folder = fs::path(user.home.path().toStdString()) / "runs";
    bool checked = false;
    const int rc = program_driver::WorkProgram({}, [&](shell::ui::MainWindow& window) {
        shell::Session& session = *window.session();
        writeFiles(folder);
        auto* strip = program_driver::FindChild<shell::ui::StatusStrip>(window);
        ASSERT_NE(strip, nullptr);
        ModalAnswers answers;
        bool clicked = false;
        QTimer midLoad;
        QObject::connect(&midLoad, &QTimer::timeout, [&] {
            if (!clicked && listedFiles(session).size() >= 200 &&
                !strip->cancelButton()->isHidden()) {
                clicked = true;
                QTest::mouseClick(strip->cancelButton(), Qt::LeftButton);
            }
        });
        midLoad.start(20);
        openEveryFile(window, answers, folder);
        midLoad.stop();
        ASSERT_TRUE(clicked) << "the load ended before Cancel was clicked";
        const std::size_t opened = listedFiles(session).size();
        EXPECT_GE(opened, 200u);
        EXPECT_LT(opened, 400u) << "the load went on after Cancel";
        EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
        EXPECT_TRUE(strip->cancelButton()->isHidden());
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(rc, 0);
}

TEST(FileOpenOfThousandsOfFiles, TheSessionsEndStopsTheLoadAndTheWorkspaceIsSaved) {
    program_driver::FreshUser user;
    const fs::path folder = fs::path(user.home.path().toStdString()) / "runs";
    std::string workspace;
    std::set<std::string> opened;
    std::vector<std::string> unexpected;
    QElapsedTimer sinceSignal;
    program_driver::WorkProgram(
        {},
        [&](shell::ui::MainWindow& window) {
            shell::Session& session = *window.session();
            workspace = session.state.workspaceFile;
            writeFiles(folder);
            ModalAnswers answers;
            // Mid-load, as a logout or a service stop sends it.
            QTimer midLoad;
            QObject::connect(&midLoad, &QTimer::timeout, [&] {
                if (!sinceSignal.isValid() && listedFiles(session).size() >= 300) {
                    sinceSignal.start();
                    ::kill(::getpid(), SIGTERM);
                }
            });
            midLoad.start(20);
            openEveryFile(window, answers, folder);
            opened = listedFiles(session);
            unexpected = answers.unexpected;
            // The session's end closes the program from here.
        },
        false);
    ASSERT_TRUE(sinceSignal.isValid()) << "the load ended before the signal";
    EXPECT_LT(sinceSignal.elapsed(), 10000) << "the program went on after the session's end";
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    EXPECT_GE(opened.size(), 300u);
    EXPECT_LT(opened.size(), size_t(kFiles)) << "the load went on to the end";
    // The workspace was saved with the files opened before the end.
    std::ifstream in(workspace, std::ios::binary);
    ASSERT_TRUE(in) << workspace;
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& file : opened)
        EXPECT_NE(text.str().find(file), std::string::npos) << file << " is not in the workspace";
    EXPECT_EQ(text.str().find((folder / fileName(kFiles)).string()), std::string::npos);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
