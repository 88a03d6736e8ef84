// A test run made from the program's windows, as a user makes it: the
// simulated unit and the YOL stand-in started beside the program the way
// `TZ_RUXA_SIM=1 scripts/run` starts them, then only the panel's buttons, the
// F keys and the boxes that come up. Nothing here calls a driver or sets a
// rate; what the windows show and what the run left behind are checked.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>

#include "channels/chan_list_window.h"
#include "controls/input_box_dialog.h"
#include "displays/angular_gauge.h"
#include "displays/live_plot.h"
#include "displays/strip_chart.h"
#include "frm_plot.h"
#include "hhd_window.h"
#include "keloapi.h"
#include "main_window.h"
#include "monitors/controls/annunciator.h"
#include "monitors/controls/tz_button.h"
#include "monitorwindows/frm_rt_plot.h"
#include "objects/channel.h"
#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "open_box.h"
#include "panel_window.h"
#include "plots/plots_collection.h"
#include "program.h"
#include "program_driver.h"
#include "shell/application.h"
#include "shell/session.h"
#include "shell/workspace.h"
#include "test_run_support.h"
#include "testcontrol/setup_management.h"
#include "workflow_windows.h"

namespace {

using namespace test_run;
using program_driver::WaitUntil;

// The samples of a channel of the channel list.
std::vector<double> SamplesOf(objects::Channel& channel) {
    int32_t points = vb::CLng(channel.property("NumPoints"));
    std::vector<double> values(std::size_t(std::max(points, 0)));
    auto handle = KeloHandle(channel.Handle());
    if (points > 0 && keloChannelDataSeek(handle, 0, "POSITION_ABSOLUTE") == 1)
        values.resize(
            std::size_t(std::max(0, keloChannelGetDataDouble(handle, points, values.data()))));
    return values;
}

// Whether `values` are a run the simulator recorded for channel `c`: scan k
// of the unit carries 10 sin(0.05 k + c), and a run holds every scan from its
// start to its stop (the live stream leaves some out, the recording none).
::testing::AssertionResult AreRecordedScans(const std::vector<double>& values, int c) {
    auto value = [c](int64_t k) { return float(std::sin(double(k) * 0.05 + c) * 10); };
    auto matchesFrom = [&](int64_t k) {
        for (std::size_t i = 0; i < values.size(); ++i, ++k)
            if (std::fabs(values[i] - value(k)) > 1e-3)
                return false;
        return true;
    };
    if (values.empty())
        return ::testing::AssertionFailure() << "no samples";
    // Several minutes of scans at most go by before a test run.
    for (int64_t k = 0; k < 1000000; ++k)
        if (std::fabs(values[0] - value(k)) <= 1e-3 && matchesFrom(k))
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << values.size() << " samples, first " << values[0] << ", not a run of recorded scans";
}

size_t PointsOf(displays::LivePlot& plot) {
    size_t points = 0;
    for (int t = 0; t < plot.TraceCount(); ++t)
        points += plot.Trace(t).Data.size();
    return points;
}

// The last plot, a post-run task's, lies where the monitors leave room for
// it, whole in the work area: the monitors that came back to the front for
// the preview after the run cover none of it.
::testing::AssertionResult ClearOfTheMonitors(shell::ui::MainWindow& window) {
    auto& plots = *window.session()->app->Plots;
    if (plots.Count() == 0)
        return ::testing::AssertionFailure() << "no plot";
    QMdiSubWindow* plot = plots::ui::windowOf(*plots.members().back())->subWindow();
    if (!plot->isVisible())
        return ::testing::AssertionFailure() << "the plot is hidden";
    if (!window.mdiArea()->viewport()->rect().contains(plot->geometry()))
        return ::testing::AssertionFailure() << "the plot reaches past the work area";
    int shown = 0;
    for (QMdiSubWindow* w : window.mdiArea()->subWindowList())
        if (w->isVisible() && dynamic_cast<monitors::frmRTPlot*>(w->widget())) {
            ++shown;
            if (w->geometry().intersects(plot->geometry()))
                return ::testing::AssertionFailure()
                       << w->windowTitle().toStdString() << " covers part of the plot";
        }
    if (shown != 2)
        return ::testing::AssertionFailure() << shown << " monitors show, not 2";
    return ::testing::AssertionSuccess();
}

TEST(TestRunFromTheWindows, RecordsAndUploadsARunWithLiveMonitorsAndAPostRunTask) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    // Made once the program has its event loop.
    std::optional<program_driver::ModalAnswers> boxes;
    int unitsOffered = 0;
    std::string unitChosen, uploadAsked;
    std::vector<std::string> refusals;

    bool reachedEnd = false;
    int rc = RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        boxes.emplace();
        boxes->add(ChooseFirstUnit(&unitsOffered, &unitChosen));
        // The run prompt's refusals, read and closed.
        boxes->add(
            NoteMessage(refusals, [](const QString& text) { return text.startsWith("The run "); }));
        // Transfer: the upload options as they come, then the file to write.
        boxes->add(UploadOk());
        boxes->add(SaveTo(user.home.path() + "/upload.QUF", &uploadAsked));
        QTimer::singleShot(0, &window, [&] {
            CloseAtEnd closeAtEnd{window};
            shell::Session& session = *window.session();
            testcontrol::FCNodesCollection& net = *session.app->FCNodes;
            // The main window as it is maximised on a 1024 x 768 screen.
            window.showNormal();
            window.setGeometry(0, 0, 1024, 740);
            testcontrol::frmTCN* panel = OpenThePanel(window);
            ASSERT_NE(panel, nullptr);

            // Ruxa: discovery lists the unit where it answers; its setup loads.
            Press(*panel, "OpenFromIP");
            ASSERT_TRUE(WaitUntil([&] { return net.NumSetups == 1; }, 20000))
                << "no setup loaded; units offered " << unitsOffered << ", boxes "
                << ::testing::PrintToString(boxes->unexpected);
            EXPECT_EQ(unitsOffered, 1);
            EXPECT_NE(unitChosen.find("(127.0.0.1)"), std::string::npos) << unitChosen;
            ASSERT_EQ(net.Count(), 1);
            EXPECT_EQ(net.Item(1)->IP, "127.0.0.1");
            EXPECT_GT(net.Item(1)->ScanRate, 0) << "the setup gives no frame rate";
            ASSERT_EQ(net.Monitors->Count(), 2);
            ASSERT_EQ(net.Tasks->Count(), 1);

            // Init: YOL's stand-in programs the unit with the loaded setup.
            Press(*panel, "Initialize");
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 30000))
                << "the unit is not initialised: " << panel->model().StatusText;
            EXPECT_TRUE(net.Initialized());
            EXPECT_TRUE(net.SetupsMatch());
            // A second Init finds the unit initialised with this setup.
            EXPECT_EQ(panel->model().StatusText.find("Improperly"), std::string::npos);

            // F6 Preview, F8 the live monitors: both show the unit's samples.
            PressKey(*panel, Qt::Key_F6);
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 10000))
                << panel->model().StatusText;
            PressKey(*panel, Qt::Key_F8);
            ASSERT_TRUE(WaitUntil([&] { return net.Streaming(); }, 10000));
            auto plots = [&] { return window.mdiArea()->findChildren<displays::LivePlot*>(); };
            auto gauges = [&] { return window.mdiArea()->findChildren<displays::AngularGauge*>(); };
            ASSERT_TRUE(WaitUntil(
                [&] {
                    for (displays::LivePlot* p : plots())
                        if (p->isVisible() && PointsOf(*p) >= 50)
                            return true;
                    return false;
                },
                15000))
                << "no strip chart shows samples";
            std::vector<double> needle;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    for (displays::AngularGauge* g : gauges())
                        if (g->isVisible()) {
                            if (needle.empty() || needle.back() != g->Position())
                                needle.push_back(g->Position());
                        }
                    return needle.size() >= 3;
                },
                15000))
                << "no gauge follows the samples";
            for (double v : needle) {
                EXPECT_GE(v, -10);
                EXPECT_LE(v, 10);
            }
            // The main window with the panel and the monitors showing samples.
            program_driver::Picture(window, "test_run_preview.png");

            // F7 Record (the run prompt's Start), then F7 again to stop.
            auto channel = net.TotalChans->Item(1);
            PressKey(*panel, Qt::Key_F7);
            testcontrol::frmRunPrompt* prompt = RunPrompt();
            ASSERT_NE(prompt, nullptr) << "no run prompt";
            // What the prompt does not take it refuses, naming its limit;
            // what was typed stays and no run starts.
            const std::string runNumber = prompt->RunNum->text().toStdString();
            auto type = [](QLineEdit* field, const std::string& text) {
                field->selectAll();
                QTest::keyClicks(field, QString::fromStdString(text));
            };
            const struct {
                const char* number;
                std::string description;
                const char* says;
            } refused[] = {
                {"abc", "Braking", "takes a whole number from 0 to 32767: \"abc\""},
                {"40000", "Braking", "takes a whole number from 0 to 32767: \"40000\""},
                {"7", std::string(64, 'b'), "takes at most 63 characters: this one has 64"},
            };
            for (const auto& r : refused) {
                type(prompt->RunNum, r.number);
                type(prompt->RunDesc->lineEdit(), r.description);
                refusals.clear();
                QTest::mouseClick(prompt->Start, Qt::LeftButton);
                ASSERT_EQ(refusals.size(), 1u) << r.number;
                EXPECT_NE(refusals[0].find(r.says), std::string::npos) << refusals[0];
                EXPECT_TRUE(prompt->isVisible()) << r.number;
                EXPECT_EQ(prompt->RunNum->text().toStdString(), r.number);
                EXPECT_EQ(prompt->RunDesc->currentText().toStdString(), r.description);
                EXPECT_EQ(net.CurrentStatus(), 4) << "a refused prompt starts no run";
            }
            // At its limits it takes them.
            type(prompt->RunNum, runNumber);
            type(prompt->RunDesc->lineEdit(), std::string(63, 'b'));
            refusals.clear();
            QTest::mouseClick(prompt->Start, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000))
                << panel->model().StatusText;
            EXPECT_EQ(refusals, std::vector<std::string>{});
            const int32_t atStart = channel->CurrentCount(0);
            ASSERT_TRUE(WaitUntil([&] { return channel->CurrentCount(0) >= atStart + 150; }, 15000))
                << "the recording streams no samples";
            const int32_t received = channel->CurrentCount(0) - atStart;
            program_driver::Picture(window, "test_run_recording.png");
            program_driver::Picture(*panel->frame(), "test_run_panel_recording.png");
            for (displays::LivePlot* p : plots())
                for (QWidget* w = p; w; w = w->parentWidget())
                    if (auto* frame = qobject_cast<QMdiSubWindow*>(w); frame && p->isVisible()) {
                        program_driver::Picture(*frame, "test_run_strip_chart.png");
                        break;
                    }
            PressKey(*panel, Qt::Key_F7);

            // The post-run task uploads the run into the channel list and
            // plots it.
            auto list = session.app->ChannelsList;
            std::shared_ptr<objects::Channel> ch1, ch2;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    for (const auto& c : list->members()) {
                        std::string n = c->text("ChanName");
                        if (n == "TH@ch1")
                            ch1 = c;
                        if (n == "TH@ch2")
                            ch2 = c;
                    }
                    return ch1 && ch2;
                },
                30000))
                << "the run is not in the channel list (" << list->Count() << " channels)";
            // The run interrupted a preview, which goes on after it.
            EXPECT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 4; }, 10000))
                << panel->model().StatusText;
            EXPECT_TRUE(ClearOfTheMonitors(window));
            program_driver::Picture(window, "test_run_post_run_plot.png");
            EXPECT_TRUE(net.DataAvailable()) << "the first run is not there to upload";
            std::vector<double> first = SamplesOf(*ch1), second = SamplesOf(*ch2);
            EXPECT_GE(first.size(), size_t(received) * 9 / 10);
            EXPECT_EQ(first.size(), second.size());
            EXPECT_TRUE(AreRecordedScans(first, 0));
            EXPECT_TRUE(AreRecordedScans(second, 1));
            EXPECT_DOUBLE_EQ(vb::CDbl(ch1->property("SampleRate")), 100);

            // F6 ends the preview; Transfer uploads the unit's run again,
            // with the same samples.
            PressKey(*panel, Qt::Key_F6);
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 10000))
                << panel->model().StatusText;
            const int32_t before = list->Count();
            Press(*panel, "Transfer");
            ASSERT_TRUE(WaitUntil([&] { return list->Count() >= before + 2; }, 20000))
                << "nothing uploaded; asked " << uploadAsked;
            EXPECT_EQ(uploadAsked, "Get Current Run from All FC Nodes");
            std::shared_ptr<objects::Channel> uploaded = list->members()[std::size_t(before)];
            EXPECT_EQ(uploaded->text("ChanName"), "TH@ch1");
            EXPECT_NE(uploaded->text("FilePath").find("upload"), std::string::npos)
                << uploaded->text("FilePath");
            EXPECT_EQ(SamplesOf(*uploaded), first);
            reachedEnd = true;
        });
    });
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->unexpected, std::vector<std::string>{});
}

// The same unit, its setup loaded and Init done from the panel, run from the
// hand-held display's own buttons: PREVIEW, RECORD (the run prompt's Start),
// RECORD to stop, PREVIEW to end the preview, UPLOAD and EXIT.
TEST(TestRunFromTheWindows, TheSameRunFromTheHandHeldDisplay) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    std::optional<program_driver::ModalAnswers> boxes;
    // UPLOAD: the upload options as they open, then the file to write.
    int uploadOptions = 0;
    const QString uploaded = user.home.path() + "/handheld_run";

    bool reachedEnd = false;
    int rc = RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        boxes.emplace();
        boxes->add(ChooseFirstUnit());
        boxes->add(UploadOk(&uploadOptions));
        boxes->add(SaveTo(uploaded));
        QTimer::singleShot(0, &window, [&] {
            CloseAtEnd closeAtEnd{window};
            shell::Session& session = *window.session();
            testcontrol::FCNodesCollection& net = *session.app->FCNodes;
            testcontrol::frmTCN* panel = OpenTheUnitInitialised(window, boxes->unexpected);
            ASSERT_NE(panel, nullptr);

            // The panel's Handheld button: the display in the panel's place.
            Press(*panel, "HHD");
            auto* hhd = program_driver::FindChild<handheld::frmHHD>(window);
            ASSERT_NE(hhd, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return hhd->Visible(); }, 5000));
            EXPECT_FALSE(panel->frame()->isVisible());
            EXPECT_FALSE(session.state.mainFrmEnabled);
            handheld::HandHeldDisplay& m = hhd->model();
            // Slot 1 (DIGI 1) and slot 14 (TRACE) bound by touching them.
            Touch(hhd->an[1]);
            ASSERT_TRUE(Pick(*hhd, "ch1"));
            Touch(hhd->btn[3]);
            Touch(hhd->strip);
            ASSERT_TRUE(Pick(*hhd, "ch2"));
            auto slot1 = m.Owner->RTChans().Item(1), slot14 = m.Owner->RTChans().Item(14);
            ASSERT_EQ(slot1->ChanName, "ch1");
            ASSERT_EQ(slot14->ChanName, "ch2");

            // PREVIEW: the unit previews and the display shows its samples.
            Touch(hhd->btn[8]);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return net.CurrentStatus() == 4 && m.Buttons[8].Running &&
                           m.Annunciators[1].Data && slot14->CurrentCount(0) > 50;
                },
                15000))
                << "status " << net.CurrentStatus() << ", trace samples " << slot14->CurrentCount(0)
                << ", boxes " << ::testing::PrintToString(boxes->unexpected);
            EXPECT_LE(std::fabs(*m.Annunciators[1].Data), 10);
            EXPECT_GT(hhd->strip->model().plot().Title.size(), 0u);

            // RECORD: the run prompt starts the run; RECORD again stops it.
            Touch(hhd->btn[9]);
            testcontrol::frmRunPrompt* prompt = RunPrompt();
            ASSERT_NE(prompt, nullptr) << "no run prompt";
            QTest::mouseClick(prompt->Start, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return m.Buttons[9].Running; }, 10000))
                << "RECORD is not lit: status " << net.CurrentStatus();
            EXPECT_FALSE(m.Buttons[6].Enabled) << "no UPLOAD while recording";
            const int32_t atStart = slot1->CurrentCount(0);
            ASSERT_TRUE(WaitUntil([&] { return slot1->CurrentCount(0) >= atStart + 150; }, 15000));
            Touch(hhd->btn[9]);
            // The stop's processing (the setup's post-run task) brings the
            // preview back, and the display stays up.
            ASSERT_TRUE(
                WaitUntil([&] { return !m.Buttons[9].Running && net.CurrentStatus() == 4; }, 30000))
                << "status " << net.CurrentStatus();
            EXPECT_TRUE(hhd->Visible());
            EXPECT_TRUE(net.DataAvailable());

            // PREVIEW ends the preview; UPLOAD writes the run.
            Touch(hhd->btn[8]);
            ASSERT_TRUE(WaitUntil([&] { return m.Buttons[6].Enabled; }, 15000))
                << "UPLOAD stays disabled: status " << net.CurrentStatus();
            auto list = session.app->ChannelsList;
            const int32_t listed = list->Count();
            Touch(hhd->btn[6]);
            EXPECT_EQ(uploadOptions, 1);
            ASSERT_TRUE(WaitUntil([&] { return list->Count() > listed; }, 30000))
                << "the upload added no channels; boxes "
                << ::testing::PrintToString(boxes->unexpected);
            // The uploaded run's channels come after those already listed.
            std::shared_ptr<objects::Channel> ch1;
            const auto members = list->members();
            for (std::size_t i = std::size_t(listed); i < members.size(); ++i)
                if (members[i]->text("ChanName") == "TH@ch1")
                    ch1 = members[i];
            ASSERT_NE(ch1, nullptr) << "no ch1 of the uploaded run in the channel list";
            EXPECT_TRUE(AreRecordedScans(SamplesOf(*ch1), 0));
            EXPECT_TRUE(hhd->Visible()) << "UPLOAD keeps the display up";

            // EXIT: the panel and the menus come back.
            Touch(hhd->btn[7]);
            EXPECT_FALSE(hhd->Visible());
            EXPECT_TRUE(panel->frame()->isVisible());
            EXPECT_TRUE(session.state.mainFrmEnabled);
            reachedEnd = true;
        });
    });
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->unexpected, std::vector<std::string>{});
}

// The unit's setup loaded, then its file rewritten with a value the reader
// refuses and the panel's watch asked to reload it: the refusal leaves the
// loaded setup, and Init hands that one to YOL.
TEST(TestRunFromTheWindows, InitAfterARefusedReloadProgramsTheLoadedSetup) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    std::optional<program_driver::ModalAnswers> boxes;
    int reloadsAsked = 0;
    std::vector<std::string> refusals;

    bool reachedEnd = false;
    int rc = RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        boxes.emplace();
        boxes->add(ChooseFirstUnit());
        // Reload: yes the first time; no once the file was refused.
        boxes->add([&](QWidget& box) {
            auto* message = qobject_cast<QMessageBox*>(&box);
            if (!message || message->windowTitle() != "Reload Setup File")
                return false;
            QTest::mouseClick(
                message->button(++reloadsAsked == 1 ? QMessageBox::Yes : QMessageBox::No),
                Qt::LeftButton);
            return true;
        });
        boxes->add(
            NoteMessage(refusals, [](const QString& text) { return text.contains("NumIDs"); }));
        QTimer::singleShot(0, &window, [&] {
            CloseAtEnd closeAtEnd{window};
            testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
            testcontrol::frmTCN* panel = OpenTheUnitsSetup(window, boxes->unexpected);
            ASSERT_NE(panel, nullptr);
            const std::string file(net.Xml(0)->INIfilename);
            const std::string loaded(net.Xml(0)->INIFileString);
            ASSERT_NE(loaded.find("NumIDs=1\r\n"), std::string::npos);
            ASSERT_EQ(net.TotalChans->Count(), 2);

            std::string refused = loaded;
            for (std::size_t at; (at = refused.find("NumIDs=1\r\n")) != std::string::npos;)
                refused.replace(at, 8, "NumIDs=40000");
            {
                QFile out(QString::fromStdString(file));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                out.write(refused.data(), qint64(refused.size()));
            }
            ASSERT_TRUE(WaitUntil([&] { return !refusals.empty(); }, 15000))
                << "asked to reload " << reloadsAsked << " times; boxes "
                << ::testing::PrintToString(boxes->unexpected);
            // The watch asks once more about the file it did not load (No).
            WaitUntil([&] { return reloadsAsked >= 2; }, 6000);
            ASSERT_EQ(refusals.size(), 1u) << ::testing::PrintToString(refusals);
            EXPECT_NE(refusals[0].find(file), std::string::npos) << refusals[0];
            EXPECT_EQ(net.Xml(0)->INIFileString, loaded);
            EXPECT_EQ(net.TotalChans->Count(), 2);

            Press(*panel, "Initialize");
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 30000))
                << "the unit is not initialised: " << panel->model().StatusText << "; boxes "
                << ::testing::PrintToString(boxes->unexpected);
            // YOL programmed the unit with the setup that stayed loaded.
            QFile starts(QString::fromStdString(net.Host->AppDataDir() + "/yol_starts.log"));
            EXPECT_TRUE(starts.exists()) << "YOL was not started";
            const std::string programmed = testcontrol::modTCN::ReadSetupFromUnit(net, "127.0.0.1");
            EXPECT_NE(programmed.find("ID_1=ch2"), std::string::npos) << programmed;
            EXPECT_EQ(programmed.find("NumIDs=40000"), std::string::npos) << programmed;
            EXPECT_TRUE(net.SetupsMatch());
            reachedEnd = true;
        });
    });
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->unexpected, std::vector<std::string>{});
}

// A recording whose unit's link is cut past the silence and the status
// request's time-out, in the program: the status line tells the silence,
// a warning tells the loss, F7 given then is sent once the link is back, and
// the run is uploaded once, after it ended, with no failed upload.
TEST(TestRunFromTheWindows, AStopGivenWhileTheUnitIsOutOfReachGoesWhenItAnswers) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    std::optional<program_driver::ModalAnswers> boxes;
    struct Told {
        std::string text;
        QMessageBox::Icon icon;
    };
    std::vector<Told> told;
    std::vector<std::string> silenceSaid, lines;

    bool reachedEnd = false;
    int rc = RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        boxes.emplace();
        boxes->add(ChooseFirstUnit());
        boxes->add([&](QWidget& box) {
            auto* message = qobject_cast<QMessageBox*>(&box);
            if (!message || !message->text().contains("Ruxa unit"))
                return false;
            told.push_back({message->text().toStdString(), message->icon()});
            message->accept();
            return true;
        });
        QTimer::singleShot(0, &window, [&] {
            CloseAtEnd closeAtEnd{window};
            shell::Session& session = *window.session();
            testcontrol::FCNodesCollection& net = *session.app->FCNodes;
            testcontrol::frmTCN* panel = OpenTheUnitInitialised(window, boxes->unexpected);
            ASSERT_NE(panel, nullptr);
            // A time-out of a few seconds, so that the loss comes soon.
            objects::modKELOapi::SetPropLong(session.workspace->TestControlObject->Handle(),
                                             "Timeout", "", -1, 3000);
            PressKey(*panel, Qt::Key_F7);
            testcontrol::frmRunPrompt* prompt = RunPrompt();
            ASSERT_NE(prompt, nullptr) << "no run prompt";
            QTest::mouseClick(prompt->Start, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000))
                << panel->model().StatusText;
            const std::string recording = panel->model().StatusText;

            ::kill(pid_t(unit.process.processId()), SIGUSR1); // the link cut
            auto statusLine = [&] {
                return window.statusStrip()->statusBox()->text().toStdString();
            };
            QTimer look;
            look.setInterval(100);
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (lines.empty() || lines.back() != statusLine())
                    lines.push_back(statusLine());
                if (statusLine().find("nothing received") != std::string::npos &&
                    (silenceSaid.empty() || silenceSaid.back() != statusLine()))
                    silenceSaid.push_back(statusLine());
            });
            look.start();
            ASSERT_TRUE(WaitUntil([&] { return !told.empty(); }, 30000))
                << "no loss told: " << statusLine();
            look.stop();
            ASSERT_FALSE(silenceSaid.empty())
                << "the silence never reached the status line: " << ::testing::PrintToString(lines);
            EXPECT_EQ(silenceSaid.front(),
                      "Test Status : " + recording + " - 127.0.0.1: nothing received for 5 s");
            EXPECT_NE(told[0].text.find("was lost while it recorded run 1"), std::string::npos)
                << told[0].text;
            EXPECT_EQ(told[0].icon, QMessageBox::Warning);
            EXPECT_EQ(net.CurrentStatus(), -1);
            program_driver::Picture(window, "unit_lost_while_recording.png");

            // F7 now: the stop cannot reach the unit.
            PressKey(*panel, Qt::Key_F7);
            ASSERT_TRUE(WaitUntil([&] { return told.size() >= 2; }, 20000)) << statusLine();
            EXPECT_NE(told[1].text.find("The stop of run 1 was not confirmed"), std::string::npos)
                << told[1].text;
            EXPECT_EQ(told[1].icon, QMessageBox::Warning);
            QTest::qWait(500);
            EXPECT_EQ(RunPrompt(), nullptr) << "F7 offered a new run";

            ::kill(pid_t(unit.process.processId()), SIGUSR2); // the link back
            auto list = session.app->ChannelsList;
            auto named = [&](const char* name) {
                int n = 0;
                for (const auto& c : list->members())
                    n += c->text("ChanName") == name ? 1 : 0;
                return n;
            };
            ASSERT_TRUE(WaitUntil([&] { return named("TH@ch1") > 0; }, 30000))
                << "the run was not uploaded; told " << (told.empty() ? "" : told.back().text)
                << "; boxes " << ::testing::PrintToString(boxes->unexpected);
            QTest::qWait(2000);
            EXPECT_EQ(named("TH@ch1"), 1);
            EXPECT_EQ(named("TH@ch2"), 1);
            ASSERT_GE(told.size(), 3u);
            EXPECT_NE(told[2].text.find("The stop was sent again and the unit stopped"),
                      std::string::npos)
                << told[2].text;
            EXPECT_NE(net.CurrentStatus(), 3) << panel->model().StatusText;
            EXPECT_EQ(net.CurrentStatus(), 1) << panel->model().StatusText;
            reachedEnd = true;
        });
    });
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->unexpected, std::vector<std::string>{});
}

// A setup's post-run Script task, as a unit's setup or a colleague's file
// may hold it: first naming a script in a folder any user writes in (another
// user can put anything there), then the user's own script in the user's own
// folder. The first run plays nothing and one box names the script and why;
// the second run plays the script, which leaves its mark.
TEST(TestRunFromTheWindows, APostRunScriptPlaysOnlyWhenItIsTheUsersOwn) {
    program_driver::FreshUser user;
    SimulatedUnitBeside unit;
    ASSERT_EQ(unit.error, "");
    const QString home = user.home.path();
    const std::string marker = (home + "/played.txt").toStdString();
    const std::string script = "Sub Main()\r\n    Open \"" + marker +
                               "\" For Output As #1\r\n    Print #1, \"played \" & "
                               "Application.GetParam(1)\r\n    Close #1\r\nEnd Sub\r\n";
    auto writeFile = [](const QString& path, const std::string& text) {
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(text.data(), qint64(text.size()));
    };
    // Any user may write in "drop", as in /tmp, and so replace what is there.
    QDir(home).mkpath("drop");
    QFile::setPermissions(home + "/drop", QFileDevice::Permissions(0x7777));
    const std::string dropped = (home + "/drop/127.0.0.2.bas").toStdString();
    writeFile(QString::fromStdString(dropped), script);
    QDir(home).mkpath("scripts");
    const std::string own = (home + "/scripts/brake.bas").toStdString();
    writeFile(QString::fromStdString(own), script);

    std::optional<program_driver::ModalAnswers> boxes;
    std::vector<std::string> told;
    bool reachedEnd = false;
    int rc = RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        boxes.emplace();
        boxes->add(ChooseFirstUnit());
        boxes->add([](QWidget& box) {
            auto* message = qobject_cast<QMessageBox*>(&box);
            if (!message || message->windowTitle() != "Reload Setup File")
                return false;
            QTest::mouseClick(message->button(QMessageBox::Yes), Qt::LeftButton);
            return true;
        });
        boxes->add([&told](QWidget& box) {
            auto* message = qobject_cast<QMessageBox*>(&box);
            if (!message ||
                !(message->text().contains("post-run") || message->text().contains("Post Run")))
                return false;
            program_driver::Picture(*message, "post_run_script_box.png");
            EXPECT_EQ(message->standardButtons(), QMessageBox::Ok);
            told.push_back(message->text().toStdString());
            message->accept();
            return true;
        });
        QTimer::singleShot(0, &window, [&] {
            CloseAtEnd closeAtEnd{window};
            testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
            testcontrol::frmTCN* panel = OpenTheUnitsSetup(window, boxes->unexpected);
            ASSERT_NE(panel, nullptr);
            const std::string file(net.Xml(0)->INIfilename);
            const std::string loaded(net.Xml(0)->INIFileString);
            // The setup's task made a Script task naming `document`, the file
            // reloaded through the panel's watch.
            auto taskNaming = [&](const std::string& document) {
                std::string text = loaded;
                const std::string task = "Type=OverPlot\r\nChecked=True\r\nFilePath=\r\n";
                const std::size_t at = text.find(task);
                EXPECT_NE(at, std::string::npos);
                text.replace(at, task.size(),
                             "Type=Script\r\nChecked=True\r\nFilePath=" + document + "\r\n");
                writeFile(QString::fromStdString(file), text);
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        return net.Tasks->Count() == 1 && net.Tasks->Item(1).FilePath == document;
                    },
                    15000))
                    << "the setup was not reloaded; boxes "
                    << ::testing::PrintToString(boxes->unexpected);
                // The Post Run Tasks tab names the script by its whole path.
                if (auto* tabs = panel->frame()->findChild<QTabBar*>())
                    for (int t = 0; t < tabs->count(); ++t)
                        if (tabs->tabText(t) == "Post Run Tasks")
                            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
                EXPECT_EQ(panel->model().Lists[5].cells.at(0).at(0), document);
                program_driver::Picture(*panel->frame(), "post_run_tasks_tab.png");
            };
            // Init, then F7 (the run prompt's Start) and F7 to stop: the
            // post-run task follows the stop.
            auto recordARun = [&] {
                Press(*panel, "Initialize");
                ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 1; }, 30000))
                    << "the unit is not initialised: " << panel->model().StatusText;
                PressKey(*panel, Qt::Key_F7);
                testcontrol::frmRunPrompt* prompt = RunPrompt();
                ASSERT_NE(prompt, nullptr) << "no run prompt";
                QTest::mouseClick(prompt->Start, Qt::LeftButton);
                ASSERT_TRUE(WaitUntil([&] { return net.CurrentStatus() == 3; }, 10000))
                    << panel->model().StatusText;
                // A second and a half of the unit's scans.
                QTest::qWait(1500);
                PressKey(*panel, Qt::Key_F7);
            };

            taskNaming(dropped);
            recordARun();
            ASSERT_TRUE(WaitUntil([&] { return !told.empty(); }, 30000))
                << "no box after the run; boxes " << ::testing::PrintToString(boxes->unexpected);
            program_driver::Picture(window, "post_run_script_refused.png");
            WaitUntil([&] { return told.size() > 1; }, 2000);
            ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
            EXPECT_EQ(told[0], "The post-run document " + dropped + " was not played: other " +
                                   "users can write in the folder '" +
                                   (home + "/drop").toStdString() +
                                   "' (mode 0777). Post Run Tasks Cancelled");
            EXPECT_FALSE(QFile::exists(QString::fromStdString(marker))) << "the script was played";

            told.clear();
            taskNaming(own);
            recordARun();
            ASSERT_TRUE(
                WaitUntil([&] { return QFile::exists(QString::fromStdString(marker)); }, 30000))
                << "the user's own script was not played; told " << ::testing::PrintToString(told);
            QFile mark(QString::fromStdString(marker));
            ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
            EXPECT_EQ(mark.readAll().trimmed().toStdString(), "played POSTRUN");
            EXPECT_EQ(told, std::vector<std::string>{});
            reachedEnd = true;
        });
    });
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->unexpected, std::vector<std::string>{});
}

// The panel's Open box, with no setup loaded: it opens in the user's data
// folder, not in the folder the program runs in (the install folder after a
// test run, here one holding a setup); once the user chose a file in
// another folder, it opens there, also when the file was no setup.
TEST(TestRunFromTheWindows, TheSetupBoxOpensInTheDataFolderThenWhereTheUserChoseLast) {
    program_driver::FreshUser user;
    const QString home = user.home.path();
    ASSERT_TRUE(QDir(home).mkpath("installed") && QDir(home).mkpath("setups"));
    QFile(home + "/installed/factory.tcn").open(QIODevice::WriteOnly);
    {
        QFile broken(home + "/setups/broken.tcn");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("no setup\n");
    }
    const QString startedFrom = QDir::currentPath();
    std::vector<QString> openedIn;
    std::vector<std::string> told;
    bool reachedEnd = false;
    int rc = RunProgramWithoutAFile([&](shell::ui::MainWindow& window) {
        QTimer::singleShot(0, &window, [&] {
            CloseAtEnd closeAtEnd{window};
            program_driver::ModalAnswers boxes;
            boxes.add([&](QWidget& box) {
                auto* open = dynamic_cast<shell::ui::OpenBox*>(&box);
                if (!open || open->windowTitle() != "Open Test Setup Files")
                    return false;
                openedIn.push_back(open->lookIn->text());
                open->fileName->setText(home + "/setups/broken.tcn");
                QTest::keyClick(open->fileName, Qt::Key_Return);
                if (open->isVisible())
                    open->reject();
                return true;
            });
            boxes.add(NoteMessage(
                told, [](const QString& text) { return text.startsWith("Cannot load"); }));
            testcontrol::frmTCN* panel = OpenThePanel(window);
            ASSERT_NE(panel, nullptr);
            QDir::setCurrent(home + "/installed");
            for (std::size_t press = 1; press <= 2; ++press) {
                Press(*panel, "Open");
                ASSERT_TRUE(WaitUntil([&] { return openedIn.size() == press; }, 10000))
                    << ::testing::PrintToString(boxes.unexpected);
            }
            EXPECT_EQ(boxes.unexpected, std::vector<std::string>{});
            reachedEnd = true;
        });
    });
    QDir::setCurrent(startedFrom);
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(openedIn.size(), 2u);
    EXPECT_EQ(openedIn[0], home + "/Documents/Kavro/Tazmero");
    EXPECT_EQ(openedIn[1], home + "/setups");
    EXPECT_EQ(told.size(), 2u);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
