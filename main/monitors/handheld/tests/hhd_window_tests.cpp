// The hand-held display's window offscreen, through its own buttons and
// touches: against logging fake units, and against the unit simulator while
// it streams (TZ_SCREENSHOT_DIR=<folder> saves a picture of every page).
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "displays/strip_chart.h"
#include "handheld_fixture.h"
#include "hhd_window.h"
#include "monitors/controls/annunciator.h"
#include "monitors/controls/tz_button.h"
#include "monitors/controls/tz_gauge.h"
#include "panel_window.h"
#include "program_hand_held.h"
#include "testcontrol/panel.h"
#include "unit_fixture.h"

using namespace handheld_test;

namespace {

void touch(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(w, button, {}, w->rect().center());
    QTest::mouseRelease(w, button, {}, w->rect().center());
}

// The list entry with that text, clicked.
bool clickEntry(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.back()).center());
    return true;
}

void picture(QWidget& w, const std::string& name) {
    const QByteArray dir = qgetenv("TZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name));
}

struct LoggedPanel : HandHeldSurroundings {
    std::vector<std::string> log;
    void SetPanelVisible(bool v) override { log.push_back(v ? "panel shown" : "panel hidden"); }
    void SetMainFrmState(bool e) override { log.push_back(e ? "menus on" : "menus off"); }
};

class HandHeldForm : public HandHeldModel {
  protected:
    HandHeldForm() { showInSetUp = false; }
    void SetUp() override {
        HandHeldModel::SetUp();
        form = std::make_unique<frmHHD>(net, ui);
        form->model().Sound = &sound;
        hhd.OpenWindow = [this] { return &form->model(); };
        hhd.Surroundings = &around;
    }
    void TearDown() override {
        form.reset();
        HandHeldModel::TearDown();
    }
    std::unique_ptr<frmHHD> form;
    LoggedPanel around;
};

} // namespace

TEST_F(HandHeldForm, ThroughItsOwnButtons) {
    auto load = channel("Load");
    channel("Strain", -5, 5);
    hhd.Show();
    frmHHD& w = *form;
    HandHeldDisplay& m = w.model();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(around.log, (std::vector<std::string>{"panel hidden", "menus off"}));
    EXPECT_EQ(w.btn[1]->Caption(), "DIGI 1");
    EXPECT_EQ(w.btn[10]->XLabel(), "Memory%");
    EXPECT_EQ(w.btn[11]->Caption(), "7"); // the status fields from node 1
    EXPECT_TRUE(w.contain[1]->isVisible());

    // Each page button brings its page to the front.
    for (int p = 1; p <= 5; ++p) {
        touch(w.btn[std::size_t(p)]);
        EXPECT_EQ(m.CurrentPage, p);
        EXPECT_TRUE(w.contain[std::size_t(p)]->isVisible());
    }
    EXPECT_TRUE(w.Checks->isVisible());
    ASSERT_EQ(w.Options->count(), 9);
    EXPECT_EQ(w.Options->item(2)->text(), "Audible Alarms");
    w.Options->item(2)->setCheckState(Qt::Checked); // ticked by the operator
    EXPECT_EQ(hhd.CheckValue(3), 1);

    // Annunciator 3 touched: the pick frame on the right half of page 1 with
    // a yellow frame around the annunciator; an entry binds the slot.
    touch(w.btn[1]);
    touch(w.an[3]);
    ASSERT_TRUE(w.PickFrame->isVisible());
    EXPECT_GT(w.PickFrame->x(), w.contain[1]->width() / 2);
    EXPECT_TRUE(w.highlight[0]->isVisible());
    EXPECT_FALSE(w.OK->isVisible());
    EXPECT_FALSE(w.ComboPick->isVisible());
    picture(w, "hhd_pick_frame.png");
    ASSERT_TRUE(clickEntry(w.Pick, "Load"));
    EXPECT_FALSE(w.PickFrame->isVisible());
    EXPECT_FALSE(w.highlight[0]->isVisible());
    EXPECT_EQ(hhd.RTChans().Item(3)->SourceChan(), load);
    EXPECT_EQ(w.an[3]->model().lbChanName.face.Caption, "Load   ");
    // Cancel leaves the slot.
    touch(w.an[3]);
    touch(w.Cancel);
    EXPECT_FALSE(w.PickFrame->isVisible());
    EXPECT_EQ(hhd.RTChans().Item(3)->ChanName, "Load");

    // The TRACE page's chart and the GAUGE page's gauges take touches too.
    touch(w.btn[3]);
    touch(w.strip);
    EXPECT_EQ(m.EditSlot, 14);
    ASSERT_TRUE(clickEntry(w.Pick, "Strain"));
    EXPECT_EQ(w.strip->model().plot().Title, "Strain");
    touch(w.btn[4]);
    touch(w.ang[5]);
    EXPECT_EQ(m.EditSlot, 24);
    ASSERT_TRUE(clickEntry(w.Pick, "Load"));
    EXPECT_EQ(w.ang[5]->ChanName(), "Load");

    // Live values in alarm: red digits, a red gauge, one alarm sound.
    load->AddXYPair(0, 250, 1);
    update(700000);
    EXPECT_EQ(w.an[3]->model().lbValue.face.Caption, "250.00");
    EXPECT_EQ(w.an[3]->model().lbValue.face.TextColour, kRed);
    EXPECT_EQ(w.ang[5]->Position(), 250);
    EXPECT_EQ(sound.plays, 1);

    // UPLOAD opens the upload options (cancelled here) and keeps the display
    // up; Edit Run Descriptions refills the list.
    ASSERT_TRUE(w.btn[6]->Enabled());
    touch(w.btn[6]);
    EXPECT_EQ(ui.uploadDialogs, 1);
    EXPECT_TRUE(w.isVisible());
    touch(w.btn[5]);
    ui.textAnswers = {"Cold start\r\nHot lap"};
    QTest::mouseClick(w.EditRuns, Qt::LeftButton);
    EXPECT_EQ(ui.textEdits.back(), "Edit Run Descriptions:");
    ASSERT_EQ(w.RunList->count(), 2);
    EXPECT_EQ(w.RunList->item(1)->text(), "Hot lap");

    // PREVIEW while initialised; a disabled RECORD raises nothing.
    f.takeLog();
    touch(w.btn[8]);
    EXPECT_EQ(f.takeLog(), "U1.SetBaseTime U1.StartStream U1.TestPreview ");
    unit().status = 3;
    net.Monitors->HandHeldUpdateStatus(1);
    EXPECT_FALSE(w.btn[8]->Enabled());
    EXPECT_FALSE(w.EditAlarms->isEnabled());
    touch(w.btn[8]);
    EXPECT_EQ(f.takeLog(), "");

    // EXIT gives the panel back; the close box only hides.
    around.log.clear();
    touch(w.btn[7]);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(around.log, (std::vector<std::string>{"panel shown", "menus on"}));
    hhd.Show();
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_FALSE(w.isVisible());
}

// A command that fails on a touch is said in a message box; the display
// stays up, and the next touch works.
TEST_F(HandHeldForm, AFailingCommandIsSaidAndTheDisplayStays) {
    hhd.Show();
    frmHHD& w = *form;
    figures.refusesPreview = true;
    touch(w.btn[8]); // PREVIEW
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "The unit refused the preview.");
    EXPECT_EQ(ui.messages.back().title, "Tazmero Error");
    EXPECT_TRUE(w.isVisible());
    touch(w.btn[5]);
    EXPECT_EQ(w.model().CurrentPage, 5);
    around.log.clear();
    touch(w.btn[7]); // EXIT
    EXPECT_EQ(around.log, (std::vector<std::string>{"panel shown", "menus on"}));
}

namespace {

class HandHeldWithUnit : public workflow_test::WorkflowsWithUnit {
  protected:
    HandHeldWithUnit() { withPanel = true; }
};

} // namespace

TEST_F(HandHeldWithUnit, EveryPageWhileTheUnitStreams) {
    TCNPanel panel(net, ui);
    net.Panel = &panel;
    panel.Load();
    workflow_test::WriteFile(folder / "RunDescriptions.txt",
                             "Road test, loaded\r\nBrake test\r\nIdle\r\n");
    HHDPlot hhd;
    frmHHD form(net, ui);
    RecordingSound sound;
    form.model().Sound = &sound;
    hhd.OpenWindow = [&] { return &form.model(); };
    net.Monitors->SetHandHeld(&hhd);
    struct Forget {
        FCNodesCollection& net;
        ~Forget() {
            net.setStreaming(false);
            net.Monitors->SetHandHeld(nullptr);
            net.useDefaultPanel();
        }
    } forget{net};

    ui.inputAnswers = {std::vector<std::string>{"127.0.0.1"}};
    panel.ToolbarButtonClick("OpenFromIP");
    ASSERT_EQ(workflow_test::FCChanNames(*net.TotalChans),
              (std::vector<std::string>{"ch1", "ch2"}));
    ASSERT_NE(lastDriver, nullptr);
    lastDriver->TestInit();
    panel.ToolbarButtonClick("Initialize");
    ASSERT_EQ(net.CurrentStatus(), 1);
    // The simulator's setup names no scan rate; a live stream needs one.
    net.Item(1)->ScanRate = 100;
    // ch2 swings past these limits: it shows its alarm colours.
    net.TotalChans->Item(2)->setLowerLimit(-7);
    net.TotalChans->Item(2)->setUpperLimit(7);

    // The panel's HHD button opens the display in its place.
    panel.ToolbarButtonClick("HHD");
    ASSERT_TRUE(form.isVisible());
    HandHeldDisplay& m = form.model();
    EXPECT_TRUE(m.Buttons[8].Enabled);

    // Slots bound by touching their displays.
    const std::pair<QWidget*, const char*> bindings[] = {
        {form.an[1], "ch1"}, {form.an[2], "ch2"}, {form.an[6], "ch2"}};
    for (auto [display, name] : bindings) {
        touch(display);
        ASSERT_TRUE(clickEntry(form.Pick, name)) << name;
    }
    touch(form.btn[2]);
    touch(form.an[11]);
    ASSERT_TRUE(clickEntry(form.Pick, "ch2"));
    touch(form.btn[3]);
    touch(form.strip);
    ASSERT_TRUE(clickEntry(form.Pick, "ch1"));
    touch(form.btn[4]);
    for (int g : {1, 4, 5}) {
        touch(form.ang[std::size_t(g)]);
        ASSERT_TRUE(clickEntry(form.Pick, g == 4 ? "ch2" : "ch1")) << g;
    }
    // A second trace, bound as a setup file would.
    auto slot15 = hhd.RTChans().Item(15);
    slot15->setSourceChan(net.TotalChans->Item(2));
    net.TotalChans->Item(2)->Copy(*slot15);
    m.LoadControls();

    // PREVIEW starts the stream and the preview; the data fill every page.
    touch(form.btn[8]);
    ASSERT_TRUE(pumpUntil(
        [&] {
            return m.Buttons[8].Running && m.Annunciators[1].Data && m.Annunciators[11].Data &&
                   hhd.RTChans().Item(14)->CurrentCount(0) > 200 && m.Gauges[4].Color;
        },
        20000))
        << "status " << net.CurrentStatus() << ", samples "
        << hhd.RTChans().Item(14)->CurrentCount(0);
    EXPECT_EQ(form.btn[8]->model().RimFill, kGreen); // lit: previewing
    EXPECT_FALSE(form.btn[6]->Enabled());
    EXPECT_NE(m.Buttons[10].Caption, "");
    EXPECT_FALSE(form.strip->model().plot().Title.empty());
    ASSERT_EQ(form.RunList->count(), 3);
    EXPECT_EQ(form.an[1]->model().lbValue.face.TextColour, kGreen);
    EXPECT_EQ(form.an[3]->model().lbValue.face.Caption, "---"); // an empty slot
    // The pictures at the size of a wide screen's display.
    form.showNormal();
    form.resize(1280, 800);
    for (int p = 1; p <= 5; ++p) {
        touch(form.btn[std::size_t(p)]);
        PumpEventsUntil([] { return false; }, 300);
        picture(form, "hhd_page" + std::to_string(p) + ".png");
    }

    // PREVIEW again stops it; EXIT gives the panel back.
    touch(form.btn[8]);
    EXPECT_TRUE(
        pumpUntil([&] { return net.CurrentStatus() == 2 || net.CurrentStatus() == 1; }, 15000));
    touch(form.btn[7]);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(hhd.Visible());
}

TEST_F(HandHeldModel, TheProgramsDisplayOpensFromThePanelInItsPlace) {
    hhd.Hide();
    view.visible = false;
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* tcn = new frmTCN(net, ui);
    QMdiSubWindow* tcnFrame = area.addSubWindow(tcn);
    net.Panel = &tcn->model();
    tcnFrame->showMaximized();
    net.RuxaPresent = true;
    bool menus = true;
    {
        ProgramHandHeld program(
            net, ui, area, [tcn] { return tcn->frame(); }, [&menus](bool on) { menus = on; });
        EXPECT_EQ(program.Window(), nullptr); // made when it first opens
        tcn->model().ToolbarButtonClick("HHD");
        ASSERT_NE(program.Window(), nullptr);
        frmHHD& w = *program.Window();
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.frame()->isMaximized());
        EXPECT_EQ(area.activeSubWindow(), w.frame());
        EXPECT_FALSE(tcnFrame->isVisible());
        EXPECT_FALSE(menus);
        EXPECT_TRUE(net.Monitors->HandHeldVisible());
        // EXIT: the panel comes back maximised, as it was, with the menus.
        touch(w.btn[7]);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(tcnFrame->isVisible());
        EXPECT_TRUE(tcnFrame->isMaximized());
        EXPECT_TRUE(menus);
    }
    EXPECT_FALSE(net.Monitors->HandHeldVisible());
}

// The program's display over the real panel window against the unit
// simulator: a PREVIEW that cannot stream (no scan rate), a unit that
// stopped answering and the user's close each leave the operator a display
// in front or the panel back, never a covered display with the menus off.
TEST_F(HandHeldWithUnit, AfterAnErrorTheOperatorCanGoOnOrLeave) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* tcn = new frmTCN(net, ui);
    QMdiSubWindow* tcnFrame = area.addSubWindow(tcn);
    net.Panel = &tcn->model();
    tcnFrame->show();
    struct Forget {
        FCNodesCollection& net;
        ~Forget() {
            net.setStreaming(false);
            net.useDefaultPanel();
        }
    } forget{net};
    bool menus = true;
    ProgramHandHeld program(
        net, ui, area, [tcn] { return tcn->frame(); }, [&menus](bool on) { menus = on; });
    ui.inputAnswers = {std::vector<std::string>{"127.0.0.1"}};
    tcn->model().ToolbarButtonClick("OpenFromIP");
    ASSERT_NE(lastDriver, nullptr);
    lastDriver->TestInit();
    tcn->model().ToolbarButtonClick("Initialize");
    ASSERT_EQ(net.CurrentStatus(), 1);
    // A setup that gives the unit no frame rate: PREVIEW cannot stream.
    net.Item(1)->ScanRate = 0;

    tcn->model().ToolbarButtonClick("HHD");
    ASSERT_NE(program.Window(), nullptr);
    frmHHD& w = *program.Window();
    // The display is up and in front, or it is gone and the panel and the
    // menus are back.
    auto inFront = [&] {
        return w.Visible() && area.activeSubWindow() == w.frame() && !tcnFrame->isVisible() &&
               !menus;
    };
    auto leftFor = [&] { return !w.Visible() && tcnFrame->isVisible() && menus; };
    ASSERT_TRUE(inFront());

    // PREVIEW cannot stream: it says why and the display stays in front.
    touch(w.btn[8]);
    PumpEventsUntil([] { return false; }, 500);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{
                  "The scan rate of 127.0.0.1 must be above 0 to stream live data."});
    EXPECT_TRUE(inFront()) << "display " << w.Visible() << ", panel " << tcnFrame->isVisible();
    // EXIT gives the panel and the menus back, and the panel opens the
    // display again.
    touch(w.btn[7]);
    EXPECT_TRUE(leftFor());
    tcn->model().ToolbarButtonClick("HHD");
    EXPECT_TRUE(inFront());

    // The unit stops answering: PREVIEW reports it, and the display stays.
    sim.Stop();
    host.messages.clear();
    ui.messages.clear();
    touch(w.btn[8]);
    EXPECT_FALSE(host.messages.empty() && ui.messages.empty()) << "the failure was said";
    EXPECT_TRUE(inFront()) << "display " << w.Visible() << ", panel " << tcnFrame->isVisible();

    // Closed by the user, the display gives the panel and the menus back.
    w.frame()->close();
    EXPECT_TRUE(leftFor());
}
