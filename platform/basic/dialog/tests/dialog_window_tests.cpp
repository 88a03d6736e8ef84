// The window of the dialog language, driven offscreen as a user drives it:
// a script shows its dialog, the test types, ticks, picks and presses the
// window's own buttons, and the script reads the answers.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "basic/dialog_window.h"
#include "basic/engine.h"

namespace {

using basic::DialogWindow;

// Shows dialogs in the real window; `user` acts on it once it is up.
struct WindowHost : basic::HostUi {
    // Must be set before the script runs, since Dialog calls it without a check.
    std::function<void(DialogWindow&)> user;
    int MsgBox(const std::string&, int, const std::string&) override { return 1; }
    std::optional<std::string> InputBox(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    void Dialog(basic::UserDialog& dialog, std::uintptr_t owner) override {
        // showDialogWindow does not return until the dialog closes, so the user's actions are
        // queued first and run from the dialog's own event loop. A failed ASSERT leaves just this
        // lambda, so user is not called without a window.
        QTimer::singleShot(0, [this] {
            auto* window = qobject_cast<DialogWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            user(*window);
        });
        basic::showDialogWindow(dialog, owner);
    }
};

// The tests address controls by their order here, from 0 and without counting OptionGroup: Name is
// 2, Scaled 3, the list 5, the option buttons 6 and 7, OK 8, Cancel 9 and Reset 10. Check disables
// the options at the start (action 1), enables them when Scaled is ticked, and returns True for
// Reset, which keeps the dialog open.
const char* channelDialog = R"(
Sub Main()
    Dim units(2) As String
    units(0) = "mV": units(1) = "V": units(2) = "kV"
    Begin Dialog UserDialog 280, 150, "Channel", .Check
        GroupBox 5, 5, 270, 110, "Channel"
        Text 15, 22, 60, 14, "Name:"
        TextBox 80, 20, 180, 18, .Name
        CheckBox 15, 45, 120, 14, "Scaled", .Scaled
        Text 15, 65, 60, 14, "Unit:"
        ListBox 80, 65, 80, 44, units(), .Unit
        OptionGroup .Filter
            OptionButton 170, 65, 100, 14, "No filter"
            OptionButton 170, 82, 100, 14, "Low pass"
        OKButton 90, 122, 55, 21
        CancelButton 150, 122, 55, 21
        PushButton 210, 122, 60, 21, "Reset", .Reset
    End Dialog
    Dim dlg As UserDialog
    dlg.Name = "Strain 1"
    result = Dialog(dlg)
    Debug.Print result; "|"; dlg.Name; "|"; dlg.Scaled; dlg.Unit; dlg.Filter
End Sub

Function Check(item As String, action As Integer, value As Long) As Boolean
    If action = 2 And item = "Reset" Then
        DlgText "Name", "Strain 1"
        DlgValue "Scaled", 0
        Check = True
    ElseIf action = 2 And item = "Scaled" Then
        DlgEnable "Filter", value = 1
    ElseIf action = 1 Then
        DlgEnable "Filter", False
    End If
End Function
)";

TEST(DialogWindow, AScriptShowsItsDialogAndReadsWhatTheUserAnswered) {
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& text) { output += text; });
    WindowHost host;
    // Runs inside the script's Dialog call; the script prints its line after this has pressed OK,
    // so the output is checked once runSource has returned.
    host.user = [](DialogWindow& window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.windowTitle(), "Channel");
        auto* name = qobject_cast<QLineEdit*>(window.control(2));
        auto* scaled = qobject_cast<QCheckBox*>(window.control(3));
        auto* unit = qobject_cast<QListWidget*>(window.control(5));
        auto* lowPass = qobject_cast<QRadioButton*>(window.control(7));
        ASSERT_TRUE(name && scaled && unit && lowPass);
        EXPECT_EQ(name->text(), "Strain 1");
        EXPECT_FALSE(lowPass->isEnabled()); // the dialog function's start
        // Selects the old name so that the typed one replaces it instead of being added to it.
        name->selectAll();
        QTest::keyClicks(name, "Load 7");
        QTest::mouseClick(scaled, Qt::LeftButton);
        EXPECT_TRUE(lowPass->isEnabled()); // enabled by the function on the tick
        // Set by code, yet it reaches the model as a user's choice would, because the list reports
        // any change of row outside a refresh.
        unit->setCurrentRow(2);
        QTest::mouseClick(lowPass, Qt::LeftButton);

        // Reset: the function puts the name back and keeps the dialog open.
        QTest::mouseClick(qobject_cast<QPushButton*>(window.control(10)), Qt::LeftButton);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(name->text(), "Strain 1");
        EXPECT_FALSE(scaled->isChecked());
        // Reset has cleared the tick, so the box is ticked again to have Scaled come back as 1.
        QTest::mouseClick(scaled, Qt::LeftButton);
        // save does not create directories, so the path has to exist before the picture is
        // written.
        QDir().mkpath(QStringLiteral(TZ_IDE_TEST_OUTPUT));
        EXPECT_TRUE(window.grab().save(QStringLiteral(TZ_IDE_TEST_OUTPUT "/dialog_window.png")));
        QTest::mouseClick(qobject_cast<QPushButton*>(window.control(8)), Qt::LeftButton);
    };
    engine.setHostUi(&host);
    ASSERT_TRUE(engine.runSource(channelDialog)) << engine.ErrorText();
    // -1 is the result for OK. The name is the one Reset put back, Scaled is 1, row 2 is kV and
    // option 1 is Low pass. Print puts a space for the sign before a positive number and a space
    // after each number.
    EXPECT_EQ(output, "-1 |Strain 1| 1  2  1 \n");

    // Escape is the Cancel button: the record keeps what the script gave.
    output.clear();
    host.user = [](DialogWindow& window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* name = qobject_cast<QLineEdit*>(window.control(2));
        QTest::keyClicks(name, " changed");
        // Sent to the window and not to the text box, so it goes through the dialog's reject to
        // the model's cancel.
        QTest::keyClick(&window, Qt::Key_Escape);
    };
    ASSERT_TRUE(engine.runSource(channelDialog)) << engine.ErrorText();
    // The result is 0 for Cancel, and the typed " changed" is gone; the other fields still have
    // their starting value of 0.
    EXPECT_EQ(output, " 0 |Strain 1| 0  0  0 \n");
}

} // namespace
