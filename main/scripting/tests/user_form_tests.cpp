// User forms as a script builds them, on the main window offscreen, over a
// real session and the program's script engine: placement in twips, the
// controls' events reaching the script's subs through the buttons a user
// presses, the close protocol with Form_Unload and the main window's
// deferred close, the LED, timers and many controls.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "displays/led_switch.h"
#include "form_windows_fixture.h"
#include "scripting/user_icons.h"
#include "services/twips.h"

namespace {

using namespace scripting_test;
using scripting::UserForm;
using scripting::ui::QtLiveControl;

class UserFormWindows : public FormWindowsTest {
  protected:
    // Runs a script whose subs log through Note "text" into the log file.
    void run(const std::string& body) {
        const fs::path file = home / "form.bas";
        writeBytes(file, "Dim uf As Object\r\n" + noteSub() + body);
        ASSERT_TRUE(scriptHost->RunScript(file.string()));
        for (const auto& shown : ui.shown)
            ADD_FAILURE() << "the script said: " << shown.text;
        ui.shown.clear();
        QApplication::processEvents();
    }
    // The shown widget of a control.
    template <class W> W* widget(UserForm& f, const std::string& name) {
        auto control = f.Controls()->Item(vb::Variant(name));
        auto live = std::dynamic_pointer_cast<QtLiveControl>(control->Live);
        return live ? qobject_cast<W*>(live->widget()) : nullptr;
    }
    QRect twipsOf(UserForm& f, const std::string& name) {
        auto live =
            std::dynamic_pointer_cast<QtLiveControl>(f.Controls()->Item(vb::Variant(name))->Live);
        return live ? live->twipsGeometry : QRect();
    }
};

TEST_F(UserFormWindows, ControlsLandInTwipsWithHalvesRoundedToEven) {
    run("Sub Main()\r\n"
        "    Set uf = UserForms.Add()\r\n"
        "    uf.UserDialog 200, 100, \"Places\"\r\n"
        "    uf.PushButton 1, 1, 1, 1, \"a\", \"One\"\r\n"
        "    uf.PushButton 3, 3, 20, 10, \"b\", \"Three\"\r\n"
        "    uf.GroupBox 10, 10, 100, 60, \"Frame\", \"Box\"\r\n"
        "    uf.CheckBox 20, 30, 40, 10, \"Tick\", \"Tick\"\r\n"
        "    uf.GroupBox 120, 10, 60, 60, \"Second\", \"Box2\"\r\n"
        "    uf.OptionButton 130, 20, 40, 10, \"Opt\", \"Opt\"\r\n"
        "    uf.Show\r\n"
        "End Sub\r\n");
    ASSERT_EQ(forms(), 1);
    UserForm& f = *form();
    EXPECT_EQ(f.Key(), "UserForm1");
    EXPECT_EQ(f.StoredWidth(), 2415);
    EXPECT_EQ(f.StoredHeight(), 2080);
    struct Case {
        const char* name;
        QRect twips;
    } cases[] = {
        {"One", QRect(12, 16, 12, 16)},
        {"Three", QRect(34, 48, 230, 160)},
        {"Box", QRect(115, 160, 1150, 960)},
        {"Tick", QRect(230 - 115, 480 - 160, 460, 160)}, // inside the first frame
        {"Box2", QRect(1380, 160, 690, 960)},
        {"Opt", QRect(1495 - 1380, 320 - 160, 460, 160)}, // inside the second
    };
    for (const Case& c : cases)
        EXPECT_EQ(twipsOf(f, c.name), c.twips) << c.name;
    auto* box = widget<QGroupBox>(f, "Box");
    EXPECT_EQ(widget<QCheckBox>(f, "Tick")->parentWidget(), box);
    EXPECT_EQ(widget<QRadioButton>(f, "Opt")->parentWidget(), widget<QGroupBox>(f, "Box2"));
    EXPECT_EQ(widget<QGroupBox>(f, "Box2")->parentWidget(), box->parentWidget());
    // The window: the stored size within a pixel, at the top left.
    QWidget* frame = frameOf(f);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    const double pixel = shell::ui::pixelsToTwips(frame, 1);
    EXPECT_NEAR(f.Width(), 2415, pixel);
    EXPECT_NEAR(f.Height(), 2080, pixel);
    EXPECT_EQ(widget<QPushButton>(f, "One")->text().toStdString(), "a");
}

TEST_F(UserFormWindows, ClicksReachTheScriptsSubsAndOnlyTheKindsThatRaiseThem) {
    run("Sub Main()\r\n"
        "    Set uf = UserForms.Add(ufModeless)\r\n"
        "    uf.UserDialog 200, 120\r\n"
        "    uf.PushButton 5, 5, 40, 14, \"Press\", \"MyButton\"\r\n"
        "    uf.CheckBox 5, 25, 40, 10, \"Tick\", \"Tick\"\r\n"
        "    uf.OptionButton 5, 40, 40, 10, \"Opt\", \"Opt\"\r\n"
        "    uf.TextBox 5, 55, 40, 12, \"Entry\"\r\n"
        "    uf.ListBox 60, 5, 60, 40, \"\", \"Pick\"\r\n"
        "    uf.Controls(\"Pick\").AddItem \"first\"\r\n"
        "    uf.Controls(\"Pick\").AddItem \"second\"\r\n"
        "    uf.Show\r\n"
        "End Sub\r\n"
        "Sub MyButton_Click()\r\n    Note \"button\"\r\nEnd Sub\r\n"
        "Sub Tick_Click()\r\n    Note \"tick \" & uf.Controls(\"Tick\").value\r\nEnd Sub\r\n"
        "Sub Opt_Click()\r\n    Note \"option\"\r\nEnd Sub\r\n"
        "Sub Entry_Click()\r\n    Note \"text\"\r\nEnd Sub\r\n"
        "Sub Pick_Click()\r\n    Note \"pick \" & uf.Controls(\"Pick\").Text\r\nEnd Sub\r\n");
    ASSERT_EQ(forms(), 1);
    UserForm& f = *form();
    EXPECT_EQ(f.Caption(), "UserForm");
    QTest::mouseClick(widget<QPushButton>(f, "MyButton"), Qt::LeftButton);
    QTest::mouseClick(widget<QCheckBox>(f, "Tick"), Qt::LeftButton);
    QTest::mouseClick(widget<QRadioButton>(f, "Opt"), Qt::LeftButton);
    QTest::mouseClick(widget<QLineEdit>(f, "Entry"), Qt::LeftButton);
    auto* list = widget<QListWidget>(f, "Pick");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(played(), (std::vector<std::string>{"button", "tick 1", "pick second"}));
    // A new text box shows its template's text.
    EXPECT_EQ(widget<QLineEdit>(f, "Entry")->text().toStdString(), "Text1");
    // A removed entry keeps its button, which still calls its sub.
    f.Controls()->Remove(vb::Variant(std::string("MyButton")));
    EXPECT_EQ(f.Controls()->Count(), 4);
}

TEST_F(UserFormWindows, CancelAsksFormUnloadWhichMayKeepTheFormAndTheCloseBoxIsDeferred) {
    run("Dim keep As Boolean\r\n"
        "Sub Main()\r\n"
        "    keep = True\r\n"
        "    Set uf = UserForms.Add()\r\n"
        "    uf.UserDialog 150, 60, \"Ask\"\r\n"
        "    uf.OKButton 5, 5, 40, 14\r\n"
        "    uf.CancelButton 50, 5, 40, 14\r\n"
        "    uf.Show\r\n"
        "End Sub\r\n"
        "Sub CancelButton_Click()\r\n    Note \"cancel click\"\r\nEnd Sub\r\n"
        "Sub OKButton_Click()\r\n    Note \"ok\"\r\n    keep = False\r\nEnd Sub\r\n"
        "Sub Form_Unload(Cancel As Integer)\r\n"
        "    Note \"unload \" & keep\r\n"
        "    If keep Then Cancel = 1\r\n"
        "End Sub\r\n");
    UserForm& f = *form();
    EXPECT_EQ(f.CancelIndex(), 2);
    QWidget* frame = frameOf(f);
    ASSERT_TRUE(frame);
    QTest::mouseClick(widget<QPushButton>(f, "CancelButton"), Qt::LeftButton);
    EXPECT_TRUE(frame->isVisible()); // kept by Form_Unload
    // The close box asks again and is refused again.
    frame->close();
    window.tickPendingClose();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(forms(), 1);
    QTest::mouseClick(widget<QPushButton>(f, "OKButton"), Qt::LeftButton);
    // Now the close box goes through on the main window's next tick.
    frame->close();
    EXPECT_EQ(forms(), 1);
    window.tickPendingClose();
    EXPECT_EQ(forms(), 0);
    QApplication::processEvents();
    EXPECT_EQ(played(),
              (std::vector<std::string>{"unload True", "unload True", "ok", "unload False"}));
}

TEST_F(UserFormWindows, TwoFormsClosedInOneTickBothCloseAndARemovedKeyIsIgnored) {
    run("Sub Main()\r\n"
        "    Dim i As Integer\r\n"
        "    For i = 1 To 3\r\n"
        "        Set uf = UserForms.Add()\r\n"
        "        uf.UserDialog 80, 40, \"Form\" & i\r\n"
        "        uf.Show\r\n"
        "    Next i\r\n"
        "End Sub\r\n");
    ASSERT_EQ(forms(), 3);
    frameOf(*form(1))->close();
    frameOf(*form(2))->close();
    frameOf(*form(3))->close();
    // The script takes the third away before the timer gets to it.
    session->app->UserForms->Remove(vb::Variant(std::string("UserForm3")));
    for (int tick = 0; tick < 3; ++tick)
        window.tickPendingClose();
    EXPECT_EQ(forms(), 0);
    // Keys count up over the whole run; 4 is no form type.
    run("Sub Main()\r\n"
        "    Note TypeName(UserForms.Add(4))\r\n"
        "    Note UserForms.Add(ufDesign).Caption\r\n"
        "End Sub\r\n");
    EXPECT_EQ(played(), (std::vector<std::string>{"Nothing", "UserForm4"}));
}

TEST_F(UserFormWindows, InitializeTimersAndTheLedCallTheirSubsWithTheirGuards) {
    session->state.flags.debugMessages = true;
    run("Sub Main()\r\n"
        "    Set uf = UserForms.Add()\r\n"
        "    uf.UserDialog 150, 60, \"Live\"\r\n"
        "    uf.ledButton 5, 5, 60, 12, \"Power\", \"Led\"\r\n"
        "    uf.Timer \"Tick\"\r\n"
        "    uf.Controls(\"Tick\").Interval = 20\r\n"
        "    uf.Controls(\"Tick\").Enabled = True\r\n"
        "    uf.Show\r\n"
        "End Sub\r\n"
        "Sub Initialize(uform as UserForm)\r\n"
        "    Note \"init \" & uform.Caption\r\n"
        "End Sub\r\n"
        "Sub Tick_Timer()\r\n"
        "    Note \"tick\"\r\n"
        "    uf.Controls(\"Tick\").Enabled = False\r\n"
        "    If FileLen(\"" +
        log().string() +
        "\") > 20 Then uf.Controls(\"Tick\").Interval = 0\r\n"
        "End Sub\r\n"
        "Sub Led_OnChange(state As Boolean)\r\n"
        "    Note \"led \" & state & \" \" & uf.Controls(\"Led\").Active\r\n"
        "    If uf.Controls(\"Led\").Caption = \"Veto\" Then state = Not state\r\n"
        "End Sub\r\n");
    UserForm& f = *form();
    auto* led = widget<displays::LedSwitch>(f, "Led");
    ASSERT_TRUE(led);
    QTest::qWait(300);
    std::vector<std::string> log = played();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "init Live"), 1);
    // Enabled = False inside the sub does not stop the timer; Interval = 0 does.
    const std::size_t ticks = std::count(log.begin(), log.end(), "tick");
    EXPECT_GE(ticks, 2u);
    QTest::qWait(100);
    log = played();
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), long(ticks));
    EXPECT_TRUE(f.Controls()->Item(vb::Variant(std::string("Tick")))->Enabled());

    // The LED: the sub sees the new state while the lamp shows the old one.
    QTest::mouseClick(led, Qt::LeftButton);
    EXPECT_TRUE(led->lit());
    led->setCaption("Veto");
    QTest::mouseClick(led, Qt::LeftButton);
    EXPECT_TRUE(led->lit()); // the sub turned the switch back on
    log = played();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"led True False", "led False True"}));

    // While debug messages are on, the status box shows each timer dispatch
    // (the timer is control 2) and, on a child-window form, the code of each
    // key pressed, also of a key that the control with the focus takes.
    QLabel* status = window.statusStrip()->statusBox();
    EXPECT_EQ(status->text().toStdString(), "UserTimer   2");
    led->activateWindow();
    led->setFocus();
    QTest::keyClick(led, Qt::Key_B); // a key the LED leaves to the form
    EXPECT_EQ(status->text().toStdString(), "66");
    QTest::keyClick(led, Qt::Key_Space); // the LED's own key
    EXPECT_EQ(status->text().toStdString(), "32");
    EXPECT_TRUE(led->lit()); // the Veto caption has the sub turn it back on
    session->state.flags.debugMessages = false;
    QTest::keyClick(led, Qt::Key_A);
    EXPECT_EQ(status->text().toStdString(), "32");
}

TEST_F(UserFormWindows, MoreThanAHundredControlsStillCallTheirSubs) {
    run("Sub Main()\r\n"
        "    Dim i As Integer\r\n"
        "    Set uf = UserForms.Add()\r\n"
        "    uf.UserDialog 300, 200, \"Many\"\r\n"
        "    For i = 1 To 105\r\n"
        "        uf.PushButton (i Mod 10) * 25, (i \\ 10) * 15, 24, 14, CStr(i), \"B\" & i\r\n"
        "    Next i\r\n"
        "    uf.Show\r\n"
        "End Sub\r\n"
        "Sub B1_Click()\r\n    Note \"1\"\r\nEnd Sub\r\n"
        "Sub B105_Click()\r\n    Note \"105\"\r\nEnd Sub\r\n");
    UserForm& f = *form();
    ASSERT_EQ(f.Controls()->Count(), 105);
    widget<QPushButton>(f, "B105")->click();
    widget<QPushButton>(f, "B1")->click();
    EXPECT_EQ(played(), (std::vector<std::string>{"105", "1"}));
}

} // namespace
