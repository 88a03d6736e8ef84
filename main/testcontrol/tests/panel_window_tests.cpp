// The test-control panel's form, offscreen, through its own buttons and LEDs
// against the unit simulator: the unit's setup loaded, a post-run transfer
// added, the test initialised, a run recorded and stopped, and the run's
// file arriving in the channel list.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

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

// The LEDs that do not fit on the toolbar are in its overflow menu, where
// they look and work as on the toolbar.
TEST_F(PanelWithUnit, LedsBeyondThePanelsWidthAreInTheToolbarsOverflow) {
    frmTCN form(net, ui);
    form.show(); // its design width
    ui.inputAnswers = {std::vector<std::string>{"127.0.0.1"}};
    form.toolbarAction("OpenFromIP")->trigger();
    auto* more = form.Toolbar1->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(more, nullptr);
    // Narrower still, F5 goes too; F5 Status is usable with a setup loaded.
    for (int width : {form.width(), 420}) {
        SCOPED_TRACE(width);
        form.resize(width, form.height());
        QApplication::processEvents();
        std::vector<int> hidden;
        for (int i = 0; i < 5; ++i)
            if (!form.ledButton[std::size_t(i)]->isVisible())
                hidden.push_back(i);
        ASSERT_FALSE(hidden.empty()) << "every LED fits: nothing to look for";
        ASSERT_TRUE(more->isVisible() && more->isEnabled());
        // The menu runs its own event loop: it is looked at from there.
        struct Seen {
            bool opened = false, pressed = false;
            std::vector<std::string> problems;
        } seen;
        QTimer::singleShot(100, [&, width] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen.opened = true;
            picture(*menu, width == 420 ? "panel_overflow_narrow.png" : "panel_overflow.png");
            displays::LedSwitch* status = nullptr;
            for (int i : hidden) {
                displays::LedSwitch* inMenu = nullptr;
                for (auto* led : menu->findChildren<displays::LedSwitch*>())
                    if (led->isVisible() && led->caption() == TCNPanel::kLedCaptions[i])
                        inMenu = led;
                const auto* onBar = form.ledButton[std::size_t(i)];
                if (!inMenu) {
                    std::string shown;
                    for (auto* led : menu->findChildren<displays::LedSwitch*>())
                        shown += led->caption().toStdString() +
                                 (led->isVisible() ? "; " : " (hidden); ");
                    seen.problems.push_back(std::string(TCNPanel::kLedCaptions[i]) +
                                            " missing among " + shown);
                } else if (inMenu->isEnabled() != onBar->isEnabled() ||
                           inMenu->bodyColour() != onBar->bodyColour())
                    seen.problems.push_back(std::string(TCNPanel::kLedCaptions[i]) + " differs");
                else if (i == 0 && inMenu->isEnabled())
                    status = inMenu;
            }
            // Pressed last: the command redraws the toolbar and its menu.
            if (status) {
                form.TabStrip1->setCurrentIndex(1);
                press(status);
                seen.pressed = true;
                if (menu->isVisible())
                    seen.problems.push_back("the menu stays open after a press");
            }
            menu->close();
        });
        picture(form, width == 420 ? "panel_narrow.png" : "panel_design_width.png");
        press(more);
        EXPECT_TRUE(seen.opened) << "the overflow did not open";
        EXPECT_EQ(seen.problems, std::vector<std::string>{});
        if (std::find(hidden.begin(), hidden.end(), 0) != hidden.end()) {
            ASSERT_TRUE(seen.pressed) << "F5 Status was not usable in the menu";
            EXPECT_EQ(form.model().CurrentTabKey, "Nodes") << "Status ends on the Nodes tab";
        }
    }
}

TEST_F(PanelWithUnit, EachTabsCaptionShowsWholeAtTheFirstSize) {
    frmTCN form(net, ui);
    form.resize(form.sizeHint());
    form.show();
    const struct {
        int tab;
        const char* caption;
    } tabs[] = {
        {0, "Click here to select all nodes. Click row checkboxes to select individual nodes."},
        {1, "Checked channels can be used in live monitors."},
        {3, "Checked live monitors are shown during monitor mode. Click here to select or "
            "deselect all."},
        {4, "Checked tasks are performed at end of run. Click here to select or deselect all."},
        {0, "Click here to select all nodes. Click row checkboxes to select individual nodes."},
    };
    for (const auto& t : tabs) {
        QTest::mouseClick(form.TabStrip1, Qt::LeftButton, {},
                          form.TabStrip1->tabRect(t.tab).center());
        ASSERT_EQ(form.TabStrip1->currentIndex(), t.tab);
        EXPECT_EQ(form.AllCheckBox->text().toStdString(), t.caption);
        EXPECT_GE(form.AllCheckBox->width(), form.AllCheckBox->sizeHint().width()) << t.caption;
        EXPECT_LT(form.AllCheckBox->geometry().right(), form.AddButton->x()) << t.caption;
        if (t.tab == 3)
            picture(form, "panel_live_monitors_caption.png");
    }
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
