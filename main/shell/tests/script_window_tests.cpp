// Plots and text windows that scripts make and remove, through the program's
// script host, the kernel and the real windows, offscreen and in a quiet run:
// what a long run leaves behind (memory, kernel handles, descriptors,
// windows, widgets, pictures), the channel selection a removed plot had made, and a plot made
// with New and shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "fakes.h"
#include "frm_plot.h"
#include "frm_user_form.h"
#include "gdi/gdi.h"
#include "grid_child_window.h"
#include "main_window.h"
#include "main_window_session.h"
#include "plots/plots_collection.h"
#include "plots/registration.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "scripting/user_icons.h"
#include "shell/script_host.h"

extern "C" int32_t keloapiLiveHandleCount(void);

namespace {

namespace fs = std::filesystem;

constexpr const char* kExample = TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf";

// What the process holds at one moment.
struct Footprint {
    long long allocated = 0; // bytes in use from the heap, mapped blocks too
    long long residentKb = 0;
    int handles = 0; // the kernel's owned handles
    int descriptors = 0;
    int windows = 0;  // sub-windows of the work area, hidden ones too
    int widgets = 0;  // every widget alive, the frames' and their children
    int surfaces = 0; // pictures drawn on, a plot window's among them
};

class ScriptWindowsTest : public shell_test::MainWindowSession {
  protected:
    ScriptWindowsTest() : MainWindowSession("script-window-tests") {}
    void SetUp() override {
        MainWindowSession::SetUp();
        if (HasFatalFailure())
            return;
        shell_test::registerScriptClasses();
        plots::registerPlotClasses(automation::typeLibrary());
        scripting::registerScriptingClasses(automation::typeLibrary());
        session.state.opening = false;
        session.state.initialStartup = false;
        window.resize(1000, 700);
        // As the program does, quiet runs too: their windows stay hidden.
        plots::ui::installPlotWindows(window.mdiArea());
        plots::ui::installGridWindows(window.mdiArea());
        scripting::ui::installUserFormWindows(window.mdiArea());
        host = std::make_unique<shell::ScriptHost>(session, window);
        window.scriptHost = host.get();
    }
    void TearDown() override {
        window.scriptHost = nullptr;
        host.reset();
        scripting::ui::installUserFormWindows(nullptr);
        plots::setTextWinWindowFactory(nullptr);
        plots::setTableWindowFactory(nullptr);
        plots::setWindowFactory(nullptr);
        window.hide();
        MainWindowSession::TearDown();
    }
    // A quiet run hides the main window, as /Q does.
    void runQuietly(bool quiet) {
        session.state.command.quietMode = quiet;
        window.setVisible(!quiet);
        QApplication::processEvents();
    }
    // Runs a script from the event loop, as a menu command or a timer of
    // the program does; atEnd runs as soon as the script has returned,
    // before the loop goes on.
    void run(const std::string& body, const std::function<void()>& atEnd = nullptr) {
        runModule("Sub Main()\r\n" + body + "End Sub\r\n", atEnd);
    }
    void runModule(const std::string& text, const std::function<void()>& atEnd = nullptr) {
        const fs::path file = home / "run.bas";
        std::ofstream(file, std::ios::binary) << text;
        bool ran = false;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            ran = host->RunScript(file.string());
            if (atEnd)
                atEnd();
            loop.quit();
        });
        loop.exec();
        ASSERT_TRUE(ran);
    }
    Footprint footprint() {
        Footprint f;
        const struct mallinfo2 heap = mallinfo2();
        f.allocated = (long long)(heap.uordblks + heap.hblkhd);
        long pages = 0, resident = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(statm);
        }
        f.residentKb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
        f.handles = keloapiLiveHandleCount();
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
            ++f.descriptors;
        f.windows = int(window.mdiArea()->subWindowList().size());
        f.widgets = int(QApplication::allWidgets().size());
        f.surfaces = gdi::liveSurfaceCount();
        return f;
    }
    std::string errors() const {
        std::string text;
        for (const auto& m : ui.shown)
            text += m.title + ": " + m.text + "\n";
        return text;
    }

    std::unique_ptr<shell::ScriptHost> host;
};

// One cycle: a text window and a plot of one channel, each made, shown and
// removed again; with letPaint each is painted before it goes, as a user
// would see it.
std::string cycles(int count, bool letPaint = true) {
    const std::string paint = letPaint ? "        DoEvents\r\n" : "";
    return "    Dim i As Long, t As Object, p As Object\r\n"
           "    For i = 1 To " +
           std::to_string(count) +
           "\r\n"
           "        Application.TextWins.Add\r\n"
           "        Set t = Application.TextWins.Active\r\n"
           "        t.Show\r\n"
           "        t.ShowText \"line \" & i\r\n" +
           paint +
           "        Application.TextWins.Remove 1\r\n"
           "        Set p = Application.Plots.Add(0)\r\n"
           "        p.Channels.Add ChannelsList.Item(1)\r\n"
           "        p.Show\r\n" +
           paint +
           "        Application.Plots.Remove 1\r\n"
           "    Next i\r\n"
           "    Set t = Nothing\r\n"
           "    Set p = Nothing\r\n";
}

TEST_F(ScriptWindowsTest, WindowsAScriptClosesAreFreedWhileItRuns) {
    session.app->ChannelsList->AddFile(kExample);
    ASSERT_GT(session.app->ChannelsList->Count(), 0);
    constexpr int kCycles = 200;
    for (bool quiet : {false, true}) {
        const char* mode = quiet ? "quiet run" : "windows shown";
        SCOPED_TRACE(mode);
        runQuietly(quiet);
        // Caches that the first windows fill (fonts, styles, the kernel's
        // classes) are not what is measured.
        run(cycles(10) + "    DoEvents\r\n");
        const Footprint before = footprint();
        // Taken as the script returns, before the event loop runs again:
        // what a script still running holds after its DoEvents.
        Footprint after;
        run(cycles(kCycles) + "    DoEvents\r\n", [&] { after = footprint(); });
        EXPECT_EQ(errors(), "");
        EXPECT_EQ(session.app->TextWins->Count(), 0);
        EXPECT_EQ(session.app->Plots->Count(), 0);
        EXPECT_EQ(after.windows, before.windows);
        EXPECT_EQ(after.widgets, before.widgets);
        EXPECT_EQ(after.surfaces, before.surfaces);
        EXPECT_EQ(after.handles, before.handles);
        // Fewer is no leak: under load a descriptor the warm-up opened (a
        // watcher, a worker's pipe) can be closed before the measurement.
        EXPECT_LE(after.descriptors, before.descriptors);
        // A text window held about 300 kB and a plot window about 150 kB. A
        // frame painted with an icon of its own left a scaled copy in Qt's
        // picture cache, about 4.6 kB a cycle; under 1 kB remains, which
        // fills caches that stop growing (the kernel's handles of borrowed
        // channels until their sweep, the recording's index of records).
        const long long perCycle = (after.allocated - before.allocated) / kCycles;
        EXPECT_LT(perCycle, 2 * 1024);
        std::printf("[ figures  ] %s, %d cycles: windows %d -> %d, widgets %d -> %d, heap %+lld "
                    "bytes (%+lld a cycle), resident %+lld kB, kernel handles %d -> %d, "
                    "descriptors %d -> %d\n",
                    mode, kCycles, before.windows, after.windows, before.widgets, after.widgets,
                    after.allocated - before.allocated, perCycle,
                    after.residentKb - before.residentKb, before.handles, after.handles,
                    before.descriptors, after.descriptors);
    }
    // A script that never lets events run, with its windows shown: the
    // windows of the cycles since its last statement pump are still there
    // when it returns, the plot it removed last among them, though without
    // their pictures. Two windows are made a cycle, and a pump comes every
    // few dozen of them.
    runQuietly(false);
    constexpr int kNightCycles = 100;
    const Footprint nightBefore = footprint();
    Footprint nightAfter;
    run(cycles(kNightCycles, false) + "    Set p = Application.Plots.Add(0)\r\n"
                                      "    p.Channels.Add ChannelsList.Item(1)\r\n"
                                      "    p.Show\r\n"
                                      "    Application.Plots.Remove 1\r\n",
        [&] { nightAfter = footprint(); });
    const int windowsLeft = nightAfter.windows - nightBefore.windows;
    EXPECT_LT(windowsLeft, kNightCycles);
    EXPECT_EQ(nightAfter.surfaces, nightBefore.surfaces);
    std::printf("[ figures  ] windows shown without DoEvents, %d cycles: %d windows left as it "
                "returns, heap %+lld bytes\n",
                kNightCycles, windowsLeft, nightAfter.allocated - nightBefore.allocated);
}

// Forms a script shows in the work area and removes go while it runs, not
// when it ends; one whose own button's sub removes it (and lets events run)
// waits until that sub has returned, for the button is still on the stack.
TEST_F(ScriptWindowsTest, FormsAScriptClosesAreFreedWhileItRuns) {
    auto formCycles = [](int count) {
        return "    Dim i As Long, uf As Object\r\n"
               "    For i = 1 To " +
               std::to_string(count) +
               "\r\n"
               "        Set uf = UserForms.Add()\r\n"
               "        uf.UserDialog 200, 120\r\n"
               "        uf.PushButton 5, 5, 40, 14, \"Go\", \"Go\"\r\n"
               "        uf.TextBox 5, 25, 60, 12, \"Entry\"\r\n"
               "        uf.Show\r\n"
               "        DoEvents\r\n"
               "        UserForms.Remove 1\r\n"
               "    Next i\r\n"
               "    Set uf = Nothing\r\n";
    };
    runQuietly(false);
    run(formCycles(5));
    const Footprint before = footprint();
    Footprint after;
    run(formCycles(100), [&] { after = footprint(); });
    std::printf("[ figures  ] 100 forms shown and removed: windows %d -> %d, widgets %d -> %d, "
                "heap %+lld bytes\n",
                before.windows, after.windows, before.widgets, after.widgets,
                after.allocated - before.allocated);
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_EQ(after.widgets, before.widgets);

    // The user presses each form's Close, whose sub removes the form.
    QTimer presser;
    int pressed = 0;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w);
                b && b->isVisible() && b->text() == "Close") {
                ++pressed;
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
    });
    presser.start(20);
    constexpr int kForms = 20;
    runModule("Dim uf As Object, gone As Boolean\r\n"
              "Sub Main()\r\n"
              "    Dim i As Long, t As Single\r\n"
              "    For i = 1 To " +
                  std::to_string(kForms) +
                  "\r\n"
                  "        gone = False\r\n"
                  "        Set uf = UserForms.Add()\r\n"
                  "        uf.UserDialog 200, 120\r\n"
                  "        uf.PushButton 5, 5, 40, 14, \"Close\", \"Closer\"\r\n"
                  "        uf.Show\r\n"
                  "        t = Timer\r\n"
                  "        Do While Not gone And Timer - t < 10\r\n"
                  "            DoEvents\r\n"
                  "        Loop\r\n"
                  "    Next i\r\n"
                  "End Sub\r\n"
                  "Sub Closer_Click()\r\n"
                  "    UserForms.Remove 1\r\n"
                  "    DoEvents\r\n"
                  "    gone = True\r\n"
                  "End Sub\r\n",
              [&] { after = footprint(); });
    presser.stop();
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(pressed, kForms);
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_LE(after.widgets, before.widgets);
}

TEST_F(ScriptWindowsTest, ARemovedPlotLeavesNoChannelInTheSelection) {
    session.app->ChannelsList->AddFile(kExample);
    window.show();
    QApplication::processEvents();
    const struct Case {
        const char* name;
        bool byScript; // else the user's close box and the close tick
    } cases[] = {{"removed by a script", true}, {"closed by the user", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("    Dim p As Object\r\n"
            "    Set p = Application.Plots.Add(0)\r\n"
            "    p.Channels.Add ChannelsList.Item(1)\r\n"
            "    p.Channels.Add ChannelsList.Item(2)\r\n"
            "    p.Show\r\n"
            "    p.SetSelectedItems\r\n");
        auto& selected = *session.app->SelectedChannels;
        ASSERT_EQ(selected.Count(), 2) << "the plot's channels are the selection";
        const std::string key = session.app->Plots->Item(vb::Variant(1))->Key;
        EXPECT_EQ(selected.SelectionSource, key);

        testing::internal::CaptureStdout();
        if (c.byScript) {
            run("    Application.Plots.Remove 1\r\n");
        } else {
            plots::Plot& plot = *session.app->Plots->Item(vb::Variant(1));
            plots::ui::windowOf(plot)->subWindow()->close();
            window.tickPendingClose();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(session.app->Plots->Count(), 0);
        // Every later window opened or closed runs the menu tick, which reads
        // the selection.
        run("    Application.TextWins.Add\r\n"
            "    Application.TextWins.Active.Show\r\n"
            "    DoEvents\r\n"
            "    Application.TextWins.Remove 1\r\n");
        window.tickMenuState();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("is unknown, deleted or no longer valid"), std::string::npos)
            << printed;
        EXPECT_EQ(selected.Count(), 0);
        EXPECT_EQ(errors(), "");
    }
}

TEST_F(ScriptWindowsTest, APlotMadeWithNewIsRefusedWithAReasonAndAPlotWithoutChannelsShows) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet run" : "windows shown");
        runQuietly(quiet);
        ui.shown.clear();
        const int windowsBefore = int(window.mdiArea()->subWindowList().size());
        run("    Dim p As New Plot\r\n"
            "    p.Show\r\n"
            "    Debug.Print \"not reached\"\r\n");
        ASSERT_EQ(ui.shown.size(), 1u) << errors();
        EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
        EXPECT_NE(ui.shown[0].text.find("Error 91"), std::string::npos) << ui.shown[0].text;
        EXPECT_NE(ui.shown[0].text.find("no plot object to show"), std::string::npos)
            << ui.shown[0].text;
        EXPECT_EQ(int(window.mdiArea()->subWindowList().size()), windowsBefore);

        // A plot object without channels shows as an empty plot.
        ui.shown.clear();
        run("    Application.Plots.Add(0).Show\r\n");
        EXPECT_EQ(errors(), "");
        ASSERT_EQ(session.app->Plots->Count(), 1);
        plots::ui::frmPlot* shown = plots::ui::windowOf(*session.app->Plots->Item(vb::Variant(1)));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->subWindow()->isVisible(), !quiet);
        session.app->Plots->Clear();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A form a script shows in the work area takes the keyboard from the window
// that had it, and the keys reach it: Enter presses its OK button, Escape
// its Cancel button, as in a dialog.
TEST_F(ScriptWindowsTest, AFormShownTakesTheKeyboardAndEnterAndEscapeReachItsButtons) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Another child window holds the focus first, as the channel list does.
    auto* other = new QLineEdit;
    QMdiSubWindow* otherFrame = window.mdiArea()->addSubWindow(other);
    otherFrame->show();
    const fs::path out = home / "pressed.txt";
    const struct {
        Qt::Key key;
        const char* outcome;
    } cases[] = {{Qt::Key_Return, "OK pressed"}, {Qt::Key_Escape, "Cancel pressed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        window.mdiArea()->setActiveSubWindow(otherFrame);
        other->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), other);
        std::string focusedOn;
        int seen = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            scripting::ui::UserFormWindow* form = nullptr;
            for (QWidget* w : QApplication::allWidgets())
                if (auto* f = qobject_cast<scripting::ui::UserFormWindow*>(w);
                    f && f->isVisible() && f->isEnabled())
                    form = f;
            // Past its Initialize, which runs a moment after the form shows.
            if (!form || ++seen < 10)
                return;
            driver.stop();
            QWidget* focused = QApplication::focusWidget();
            focusedOn = !focused                      ? "nothing"
                        : form->isAncestorOf(focused) ? focused->metaObject()->className()
                                                      : "a window outside the form";
            QTest::keyClick(focused ? focused : &window, c.key);
        });
        driver.start(20);
        fs::remove(out);
        runModule("Dim outcome As String\r\n"
                  "Sub Main()\r\n"
                  "    Dim uf As Object, t As Single\r\n"
                  "    Set uf = UserForms.Add()\r\n"
                  "    uf.UserDialog 200, 80, \"Keys\"\r\n"
                  "    uf.TextBox 5, 5, 100, 12, \"Entry\"\r\n"
                  "    uf.OKButton 5, 30, 40, 14\r\n"
                  "    uf.CancelButton 60, 30, 40, 14\r\n"
                  "    uf.Show\r\n"
                  "    t = Timer\r\n"
                  "    Do While outcome = \"\" And Timer - t < 10\r\n"
                  "        DoEvents\r\n"
                  "    Loop\r\n"
                  "    Open \"" +
                  out.string() +
                  "\" For Output As #1\r\n"
                  "    Print #1, outcome\r\n"
                  "    Close #1\r\n"
                  "    UserForms.Clear\r\n"
                  "End Sub\r\n"
                  "Sub OKButton_Click()\r\n"
                  "    outcome = \"OK pressed\"\r\n"
                  "End Sub\r\n"
                  "Sub Form_Unload(Cancel As Integer)\r\n"
                  "    If outcome = \"\" Then outcome = \"Cancel pressed\"\r\n"
                  "End Sub\r\n");
        driver.stop();
        EXPECT_EQ(focusedOn, "QLineEdit") << "the form's text box, its first control";
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        EXPECT_EQ(line, c.outcome);
        EXPECT_EQ(errors(), "");
    }
}

} // namespace
