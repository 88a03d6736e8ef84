// Pictures of the scripting windows as a user meets them: the Script Player
// collapsed and expanded over a folder of documents, a user form with one
// control of each kind, and the main window after the player ran a typed
// script that left its form open, as PNGs in the folder
// named by TZ_SCREENSHOT_DIR. Runs the program's start-up like tazmero, so it
// needs a display (xvfb-run) and a scratch HOME.
#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "an_playback.h"
#include "main_window.h"
#include "program.h"
#include "scripting/user_forms.h"
#include "shell/application.h"

namespace {

void touch(const std::string& path) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write("Sub Main()\r\nEnd Sub\r\n");
}

} // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("TZ_SCREENSHOT_DIR");
    if (!folder) {
        std::fprintf(stderr, "scripting_screenshots: set TZ_SCREENSHOT_DIR to the output folder\n");
        return 2;
    }
    const QString dir = QString::fromUtf8(folder);
    int written = 0;
    const int wanted = 4;
    int rc = shell::ui::runProgram(argc, argv, [&](shell::ui::MainWindow& window) {
        QTimer::singleShot(300, &window, [&] {
            shell::Session* session = window.session();
            const std::string scripts = session->state.vbScriptsDir;
            for (const char* name : {"WeeklyReport.bas", "LowPass.ANA", "Strain.plt", "Gauges.chl",
                                     "Bench.wrk", "notes.txt"})
                touch(scripts + "/" + name);
            window.DispatchToolCommand("Playback");
            QApplication::processEvents();
            auto* form = window.mdiArea()->findChild<scripting::ui::PlaybackForm*>();
            if (form) {
                QWidget* frame = form->parentWidget();
                written += frame->grab().save(dir + "/script-player-collapsed.png");
                form->ExpandButton->click();
                QApplication::processEvents();
                if (form->ListView1->topLevelItemCount() > 1)
                    form->ListView1->setCurrentItem(form->ListView1->topLevelItem(1));
                QApplication::processEvents();
                written += frame->grab().save(dir + "/script-player-expanded.png");
                frame->close();
            }
            // A user form as a script builds it (the generator's adders).
            using namespace scripting;
            auto userForm = session->app->UserForms->Add(ufMDIChild);
            if (userForm) {
                // Sizes as a script author gives them at this scale: a
                // character of the 8-point dialog font is about 8 units
                // across, a line of text about 14 units down.
                userForm->UserDialog(420, 230, "Test Setup");
                // Controls on the form first: a control added after a group
                // box goes into it.
                userForm->AddUserControl(ctldroplistbox, 8, 102, 100, 60, "", "Rate");
                userForm->AddUserControl(ctlcombobox, 116, 102, 100, 60, "", "Scheme");
                userForm->AddUserControl(ctlLEDButton, 224, 102, 110, 18, "Recording", "Led");
                userForm->AddUserControl(ctlPushButton, 342, 102, 70, 18, "Start", "Start");
                userForm->AddUserControl(ctlmultbox, 8, 128, 404, 60, "", "Notes");
                userForm->AddUserControl(ctlPushButton, 272, 200, 64, 20, "OK", "OKButton");
                userForm->AddUserControl(ctlPushButton, 348, 200, 64, 20, "Cancel", "CancelButton");
                userForm->AddUserControl(ctlFrame, 8, 4, 200, 90, "Channel", "Box");
                userForm->AddUserControl(ctlLabel, 16, 24, 40, 14, "Name", "NameLabel");
                userForm->AddUserControl(ctltextbox, 60, 22, 140, 18, "", "ChanName");
                userForm->AddUserControl(ctlCheckBox, 16, 46, 120, 14, "Scaled", "Scaled");
                userForm->AddUserControl(ctlOptionButton, 16, 68, 85, 14, "Low pass", "Low");
                userForm->AddUserControl(ctlOptionButton, 105, 68, 95, 14, "High pass", "High");
                userForm->AddUserControl(ctlFrame, 216, 4, 196, 90, "Units", "Box2");
                userForm->AddUserControl(ctllistbox, 224, 22, 180, 64, "", "Units");
                auto controls = userForm->Controls();
                auto item = [&](const char* name) {
                    return controls->Item(vb::Variant(std::string(name)));
                };
                item("ChanName")->setLive("Text", vb::Variant(std::string("FRONT@SG1")));
                item("Scaled")->setLive("value", vb::Variant(int16_t(1)));
                item("Low")->setLive("value", vb::Variant(true));
                for (const char* unit : {"microstrain", "kN", "m/s^2", "V"})
                    item("Units")->AddItem(unit);
                item("Units")->setLive("ListIndex", vb::Variant(int16_t(1)));
                for (const char* rate : {"100 Hz", "1000 Hz"})
                    item("Rate")->AddItem(rate);
                item("Rate")->setLive("ListIndex", vb::Variant(int16_t(1)));
                item("Scheme")->setLive("Text", vb::Variant(std::string("RunAlias")));
                item("Led")->setLive("Active", vb::Variant(true));
                item("Notes")->setLive(
                    "Text", vb::Variant(std::string("Front axle gauges,\nsecond shift")));
                userForm->Show(vb::Variant(int16_t(0)));
                QApplication::processEvents();
                for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
                    if (sub->windowTitle() == "Test Setup")
                        written += sub->grab().save(dir + "/user-form.png");
            }
            // The player runs a script typed into its box that leaves a form open.
            const std::string formScript = scripts + "/LeftOpen.bas";
            {
                QFile file(QString::fromStdString(formScript));
                file.open(QIODevice::WriteOnly);
                file.write("Dim uf As Object\r\nSub Main()\r\n"
                           "    Set uf = UserForms.Add(1)\r\n"
                           "    uf.UserDialog 200, 60, \"Left open\"\r\n"
                           "    uf.PushButton 10, 10, 80, 16, \"Hello\", \"Hello\"\r\n"
                           "    uf.Show\r\nEnd Sub\r\n");
            }
            window.DispatchToolCommand("Playback");
            QApplication::processEvents();
            if (auto* player = window.mdiArea()->findChild<scripting::ui::PlaybackForm*>()) {
                player->CurrentScript->setEditText(QString::fromStdString(formScript));
                player->Analyze->click();
                QApplication::processEvents();
                written += window.grab().save(dir + "/script-player-played-form.png");
            }
            window.close();
        });
    });
    if (written != wanted)
        std::fprintf(stderr, "scripting_screenshots: %d of %d pictures written\n", written, wanted);
    return written == wanted ? rc : 1;
}
