// The test-control panel's form, offscreen, through its own buttons and LEDs
// against the unit simulator: the unit's setup loaded, a post-run transfer
// added, the test initialised, a run recorded and stopped, and the run's
// file arriving in the channel list.
#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "controls/grid_control.h"
#include "controls/list_view.h"
#include "displays/led_switch.h"
#include "panel_window.h"
#include "unit_fixture.h"

using namespace workflow_test;
namespace fs = std::filesystem;

namespace {

class PanelWithUnit : public WorkflowsWithUnit {
  protected:
    PanelWithUnit() { withPanel = true; }
    void press(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // A picture of the panel when TZ_SCREENSHOT_DIR names a folder.
    void picture(QWidget& w, const char* name) {
        const QByteArray dir = qgetenv("TZ_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w.grab().save(QString::fromUtf8(dir) + "/" + name);
    }
};

TEST_F(PanelWithUnit, LoadInitialiseRecordStopAndTheRunFileArrives) {
    frmTCN form(net, ui);
    form.resize(1000, 320);
    form.show();
    TCNPanel& panel = form.model();
    EXPECT_EQ(form.windowTitle(), "Test Control Module [No File]");
    EXPECT_EQ(form.lv[1]->list().count(), 0);
    for (displays::LedSwitch* led : form.ledButton)
        EXPECT_FALSE(led->isEnabled());

    // The unit's own setup through the toolbar.
    ui.inputAnswers = {std::vector<std::string>{"127.0.0.1"}};
    form.toolbarAction("OpenFromIP")->trigger();
    EXPECT_EQ(form.windowTitle().toStdString(), "Test Control Module [" + path("sim.yol") + "]");
    ASSERT_EQ(form.lv[1]->list().count(), 1);
    EXPECT_EQ(form.lv[1]->list().row(1).checked, true);
    EXPECT_EQ(form.list(2).Count(), 2);

    // A post-run transfer, added on its tab.
    form.TabStrip1->setCurrentIndex(4);
    EXPECT_EQ(panel.CurrentTab, 5);
    EXPECT_TRUE(form.lv[5]->isVisible());
    EXPECT_FALSE(form.lv[1]->isVisible());
    ASSERT_TRUE(form.AddButton->isEnabled());
    // The unit's setup brings a task of its own.
    ASSERT_EQ(form.list(5).Count(), 1);
    ui.inputAnswers = {std::vector<std::string>{"Transfer"}};
    press(form.AddButton);
    ASSERT_EQ(form.list(5).Count(), 2);
    EXPECT_EQ(form.list(5).TextMatrix(2, 1), "Transfer");
    EXPECT_TRUE(form.list(5).checked(2));

    // The unit has no test yet: its driver does what YOL would; then the
    // panel's Initialize does the rest.
    ASSERT_NE(lastDriver, nullptr);
    lastDriver->TestInit();
    form.toolbarAction("Initialize")->trigger();
    EXPECT_EQ(panel.StatusText.rfind("Initialized, Next Run = ", 0), 0u) << panel.StatusText;
    displays::LedSwitch* record = form.ledButton[2];
    ASSERT_TRUE(record->isVisible());
    ASSERT_TRUE(record->isEnabled());
    EXPECT_EQ(record->bodyColour(), kLedUsableColour);
    EXPECT_FALSE(record->lit());
    picture(form, "panel_initialised.png");

    // F7 Record starts the run; once the unit records, F5 Status shows it.
    press(record);
    ASSERT_TRUE(pumpUntil([&] { return net.CurrentStatus() == 3; }, 15000));
    press(form.ledButton[0]);
    EXPECT_EQ(panel.StatusText.rfind("Recording, Run = ", 0), 0u) << panel.StatusText;
    EXPECT_TRUE(record->lit());
    picture(form, "panel_recording.png");

    // F7 again stops it and leaves the stop-of-run processing to the launch
    // timer, which transfers the run file into the channel list.
    press(record);
    ASSERT_TRUE(bool(ui.pendingTimer));
    EXPECT_EQ(ui.timerMs, 100);
    ui.fireTimer();
    EXPECT_EQ(ChannelNames(ui.list), (std::vector<std::string>{"TH@ch1", "TH@ch2"}));
    ASSERT_EQ(ui.list.Count(), 2);
    const fs::path file = ui.list.Item(vb::Variant(int32_t(1)))->text("FilePath");
    EXPECT_EQ(file.filename(), "test_00000_Node_1.QUF");
    EXPECT_TRUE(fs::exists(file));
    press(form.ledButton[0]);
    EXPECT_FALSE(record->lit());
}

TEST_F(PanelWithUnit, KeysTabsAndTheCloseBox) {
    frmTCN form(net, ui);
    form.show();
    TCNPanel& panel = form.model();
    // Space steps to the next tab; Ctrl+T shows the channel grid in front.
    QTest::keyClick(form.lv[1], Qt::Key_Space);
    EXPECT_EQ(panel.CurrentTabKey, "InputChannels");
    EXPECT_EQ(form.TabStrip1->currentIndex(), 1);
    EXPECT_TRUE(form.lv[2]->isVisible());
    QTest::keyClick(form.lv[2], Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(form.grid->isVisible());
    QTest::keyClick(form.lv[2], Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(form.grid->isVisible());
    // Help opens its page; the close box only hides the panel.
    form.toolbarAction("Help")->trigger();
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"TestControlList"});
    form.close();
    EXPECT_FALSE(form.isVisible());
    panel.SetPanelVisible(true);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
