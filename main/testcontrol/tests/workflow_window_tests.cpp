// The workflows' windows through their own buttons, offscreen: the run
// prompt starts a run or not, the upload dialog's options, and the generic
// dialogs as the setup editors fill and read them.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/control_host.h"
#include "controls/input_box_dialog.h"
#include "controls/ordered_list_dialog.h"
#include "fake_drivers.h"
#include "services/ui_services.h"
#include "testcontrol/setup_editors.h"
#include "windows_only.h"

using namespace testcontrol;

namespace {

// A radio button answers clicks on its circle and caption only.
void clickOption(QRadioButton* option) {
    // Without a position, mouseClick aims at the centre of the widget, which on a wide button can
    // lie to the right of the caption. Six pixels from the left at half height lands on the
    // circle.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// Gives each test a network with one stand-alone unit, "front", that offers both file types and
// stands at run number 4.
class WorkflowWindowTest : public testing::Test {
  protected:
    // The host gets its ui before it is installed, so a dialog opened by a test finds the scripted
    // answers.
    void SetUp() override {
        host.ui = &ui;
        controls::installHost(&host);
        net.net.NumSetups = 1;
        front = net.add("front", fcruxa, fcStandAlone);
        front->setFileTypeAvailable("QUV and QUF");
        net.units["front"].runNumber = 4;
    }
    // The host is a member of the fixture, so it is uninstalled here, before the members are
    // destroyed.
    void TearDown() override { controls::installHost(nullptr); }

    shell::ScriptedUi ui;
    controls::ControlHost host;
    fakes::FakeNetwork net;
    std::shared_ptr<FCNode> front;
};

// Follows the typed values from the prompt's fields to the unit's start command, then checks that
// Escape sends no command.
TEST_F(WorkflowWindowTest, RunPromptStartsTheRunWithWhatWasTyped) {
    net.net.Module.SetRunDescriptions("Hot day");
    // Created with new and not deleted by the test: the prompt deletes itself once it closes,
    // which the QPointer below verifies.
    auto* prompt = new frmRunPrompt(net.net);
    prompt->show();
    EXPECT_EQ(prompt->windowTitle(), "Start Test Run");
    EXPECT_TRUE(prompt->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(prompt->RunNum->text(), "4");
    // The list has one entry, yet the field shows "None": the default text is not one of the
    // stored descriptions.
    EXPECT_EQ(prompt->RunDesc->count(), 1);
    EXPECT_EQ(prompt->RunDesc->currentText(), "None");
    prompt->RunNum->setText("7");
    prompt->RunDesc->setEditText("Braking");
    QPointer<frmRunPrompt> alive(prompt);
    // Taking the log also empties it, so the check after the click sees only what the click
    // caused.
    net.takeLog();
    QTest::mouseClick(prompt->Start, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(net.takeLog(), "front.TestStart(Braking,7) ");
    // A description typed for the first time is added behind those already stored.
    EXPECT_EQ(net.net.Module.RunDescriptionList, (std::vector<std::string>{"Hot day", "Braking"}));
    // processEvents does not carry out a deleteLater by itself here, so the deferred deletes are
    // sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the prompt closes";

    auto* again = new frmRunPrompt(net.net);
    again->show();
    QTest::keyClick(again, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(net.takeLog(), "") << "Cancel starts nothing";
}

// Two units with different file types show how the type frame follows the chosen unit.
TEST_F(WorkflowWindowTest, UploadDialogShowsTheChoicesOfTheModel) {
    auto rear = net.add("rear", fcruxa, fcStandAlone);
    rear->setFileTypeAvailable("QUF");
    net.units["rear"].runNumber = 2;
    UploadModel model(net.net);
    // Loaded after both units are set up, so the dialog built from the model lists both.
    model.Load();
    frmUpload dialog(model);
    dialog.show();
    // Two units give three buttons: entry 0 comes first and is checked at the start, front is
    // entry 1 and rear entry 2.
    ASSERT_EQ(dialog.Node.size(), 3u);
    EXPECT_EQ(dialog.Node[1]->text(), "front - QUV");
    EXPECT_TRUE(dialog.Node[0]->isChecked());
    EXPECT_TRUE(dialog.Frame3->isVisible()) << "a node offers both types";
    clickOption(dialog.Node[2]);
    EXPECT_FALSE(dialog.Frame3->isVisible()) << "rear offers Quf only";
    EXPECT_EQ(dialog.Frame1->width(), dialog.Frame2->width()) << "the runs frame covers it";
    clickOption(dialog.Node[1]);
    ASSERT_TRUE(dialog.Frame3->isVisible());
    // Choosing the other type rewrites the caption of the selected unit at once, from "front -
    // QUV" to "front - QUF".
    clickOption(dialog.QUF);
    EXPECT_EQ(dialog.Node[1]->text(), "front - QUF");
    clickOption(dialog.Complete);
    QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
    EXPECT_TRUE(model.OK);
    EXPECT_TRUE(model.CompleteFile);
    // The number is the position of the chosen button, so 1 means front. The file type is stored
    // on the unit itself.
    EXPECT_EQ(model.nodenum, 1);
    EXPECT_EQ(front->FileTypeChosen, "QUF");
}

// Both answers are queued before AddLiveMonitor is called, because it shows its dialogs one after
// the other and returns only when they are done.
TEST_F(WorkflowWindowTest, EditorDialogsAreFilledAndReadBack) {
    for (const char* name : {"Strain_A", "Strain_B"}) {
        auto chan = net.net.TotalChans->Add();
        chan->ChanName = name;
        chan->NodeName = "front";
        chan->NodeType = fcruxa;
        // The two checked channels of "front" are the candidates the picker offers later.
        chan->setChecked(true);
    }
    workflow_test::WindowsOnly windows;
    // The live-monitor type list: its last entry chosen with OK.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        // A cast to a reference throws if another dialog is up, so dialogs in the wrong order fail
        // the test.
        auto& box = dynamic_cast<controls::frmInputBox&>(d);
        EXPECT_EQ(box.windowTitle(), "Select Live Monitor");
        auto* list = dynamic_cast<QListWidget*>(box.rows()[0].control);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 11);
        // Row 0 is the entry that comes back as the kind "StripChart" below.
        list->setCurrentRow(0);
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
    });
    // The channel picker: both candidates taken in order.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& pick = dynamic_cast<controls::frmOrderedList&>(d);
        EXPECT_EQ(pick.windowTitle(), "Pick StripChart Channels");
        for (int i = 0; i < 2; ++i) {
            // Row 0 is taken both times: once the first channel is added it leaves the list, and
            // the second moves up into its place.
            pick.InList->setCurrentRow(0);
            pick.InList->item(0)->setSelected(true);
            QTest::mouseClick(pick.Add, Qt::LeftButton);
        }
        QTest::mouseClick(pick.OKButton, Qt::LeftButton);
    });
    std::string kind;
    ASSERT_TRUE(modTCN::AddLiveMonitor(net.net, windows, kind));
    EXPECT_EQ(kind, "StripChart");
    // Items count from 1, so this is the monitor just added.
    MonitorSettings& monitor = net.net.Monitors->Item(1);
    ASSERT_EQ(monitor.RTChans->Count(), 2);
    EXPECT_EQ(monitor.RTChans->Item(1)->ChanName, "Strain_A");
    EXPECT_EQ(ui.dialogsShown, (std::vector<std::string>{"frmInputBox", "frmOrderedList"}));
}

} // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is made, since Qt picks its platform plugin there. This replaces
    // any value from outside, so the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
