// Data files on a share that answers each look-up in 150 ms, as a loaded
// network share does: the watch for data files changed on disk looks at a
// channel list of 20 files there without holding the window. (A stat takes
// three look-ups there: looking at the 20 files takes about 9 s.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "program_driver.h"
#include "program_windows_fixture.h"
#include "shell/changed_data_files.h"
#include "test_share.h"

namespace {

namespace fs = std::filesystem;
using program_driver::WaitUntil;
using shell_test::ProgramWindowsTest;

// Clicks on a title of the menu bar as the window system brings them,
// every `every` ms from a thread of the test's own, whatever the window's
// thread is doing; how long each waited before the window took it.
class Clicks : public QObject {
  public:
    Clicks(QMenuBar& bar, QAction& title, std::chrono::milliseconds every)
        : bar_(bar), at_(bar.actionGeometry(&title).center()) {
        bar_.installEventFilter(this);
        clock_.start();
        poster_ = std::thread([this, every] {
            while (!stop_) {
                post(QEvent::MouseButtonPress, Qt::LeftButton);
                post(QEvent::MouseButtonRelease, Qt::NoButton);
                std::this_thread::sleep_for(every);
            }
        });
    }
    ~Clicks() override {
        stop_ = true;
        poster_.join();
        bar_.removeEventFilter(this);
    }
    int taken = 0;
    qint64 slowest = 0;

  private:
    void post(QEvent::Type type, Qt::MouseButtons buttons) {
        auto* event =
            new QMouseEvent(type, at_, bar_.mapToGlobal(at_), Qt::LeftButton, buttons, {});
        event->setTimestamp(quint64(clock_.elapsed()));
        QCoreApplication::postEvent(&bar_, event);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            ++taken;
            slowest = std::max(slowest, clock_.elapsed() -
                                            qint64(static_cast<QMouseEvent*>(event)->timestamp()));
        }
        return false;
    }
    QMenuBar& bar_;
    const QPointF at_;
    QElapsedTimer clock_;
    std::atomic<bool> stop_{false};
    std::thread poster_;
};

// While the watch looks at the 20 files (seconds, on this share), the View
// menu opens within two seconds of each click; a file replaced on the share is
// asked about once.
TEST_F(ProgramWindowsTest, TheWatchOfFilesOnASlowShareNeverHoldsTheWindow) {
    const fs::path backing = home / "backing", mount = home / "share", slow = home / "slow";
    fs::create_directories(backing);
    // Quick while the files are added, slow from the moment `slow` exists.
    TestShare share(backing, mount, "delay=150,delayflag=" + slow.string());
    if (!share.mounted())
        GTEST_SKIP() << share.skipReason();
    constexpr int kFiles = 20;
    for (int i = 1; i <= kFiles; ++i) {
        const std::string name = "run" + std::to_string(i) + ".quf";
        fs::copy_file(shell_test::kExampleRecording, backing / name);
        ASSERT_TRUE(session.app->ChannelsList->AddFile((mount / name).string())) << name;
    }

    shell::ChangedDataFiles watch(session);
    watch.Watch(
        1500, [] { return true; }, [] { return true; });
    std::ofstream(slow).put('\n');

    QMenuBar& bar = *window.menuBar();
    QAction* view = nullptr;
    for (QAction* title : bar.actions())
        if (title->text() == "&View")
            view = title;
    ASSERT_TRUE(view && view->menu());
    // Clicks from before the watch's first look to the end of it, across
    // several of its ticks: each opens or closes the View menu.
    int shown = 0;
    QObject::connect(view->menu(), &QMenu::aboutToShow, [&] { ++shown; });
    bool looked = false;
    qint64 slowest = 0;
    {
        Clicks clicks(bar, *view, std::chrono::milliseconds(400));
        QElapsedTimer since;
        since.start();
        while ((since.elapsed() < 4000 || !looked || watch.looking()) && since.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            looked = looked || watch.looking();
        }
        WaitUntil([] { return false; }, 500);
        slowest = clicks.slowest;
        EXPECT_GE(clicks.taken, 10) << "the look was over before the window was tried";
    }
    if (view->menu()->isVisible())
        QTest::keyClick(view->menu(), Qt::Key_Escape);
    EXPECT_GE(shown, 5) << "the View menu did not open";
    EXPECT_TRUE(looked) << "the watch did not look";
    // A look held on the window's thread would keep a click waiting 3 s at
    // least (20 files, 150 ms each); a loaded machine running the sanitized
    // build answers a free window's click in over a second at times.
    EXPECT_LT(slowest, 2000) << "a click on the View menu waited for the watch";
    fs::remove(slow);

    // A file replaced on the share is asked about, once.
    fs::copy_file(shell_test::kExampleRecording, backing / "fresh.quf");
    fs::rename(backing / "fresh.quf", backing / "run7.quf");
    const std::string question = "The data file '" + (mount / "run7.quf").string() +
                                 "' changed on disk after its channels were read.";
    auto asked = [&] {
        return std::count_if(ui.shown.begin(), ui.shown.end(),
                             [&](const auto& shown) { return shown.text.rfind(question, 0) == 0; });
    };
    EXPECT_TRUE(WaitUntil([&] { return asked() > 0; }, 30000))
        << "the replaced file was not asked about";
    // The answer (No) holds until the file changes again.
    WaitUntil([&] { return watch.looking(); }, 5000);
    WaitUntil([&] { return !watch.looking(); }, 30000);
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(ui.shown.size(), 1u) << (ui.shown.empty() ? "" : ui.shown.back().text);
}

} // namespace
