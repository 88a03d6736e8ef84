// The program's main window (offscreen) with the user-form windows in its
// MDI area, over a real session and the program's script engine: scripts
// build forms whose controls and timers call their subs.
#pragma once

#include <QMdiSubWindow>

#include "frm_user_form.h"
#include "main_window_fixture.h"
#include "scripting/user_forms.h"

namespace scripting_test {

class FormWindowsTest : public MainWindowTest {
  protected:
    void installWindows() override { scripting::ui::installUserFormWindows(window.mdiArea()); }
    void TearDown() override {
        session->app->UserForms->Clear();
        scripting::ui::installUserFormWindows(nullptr);
        MainWindowTest::TearDown();
    }
    // A sub that appends a line to the log file, for the scripts' own account.
    std::string noteSub() {
        return "Sub Note(text As String)\r\n"
               "    Open \"" +
               log().string() +
               "\" For Append As #9\r\n"
               "    Print #9, text\r\n"
               "    Close #9\r\n"
               "End Sub\r\n";
    }
    std::shared_ptr<scripting::UserForm> form(int32_t i = 1) {
        return session->app->UserForms->Item(vb::Variant(i));
    }
    QWidget* frameOf(scripting::UserForm& f) {
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            if (sub->windowTitle().toStdString() == f.Caption())
                return sub;
        return nullptr;
    }
    int32_t forms() { return session->app->UserForms->Count(); }
};

} // namespace scripting_test
