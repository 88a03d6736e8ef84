// Pictures of the scripting windows as a user meets them: the Script Player
// collapsed and expanded over a folder of documents, and a user form with
// one control of each kind, as PNGs in the folder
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
    const int wanted = 3;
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
                userForm->UserDialog(260, 150, "Test Setup");
                // Controls on the form first: a control added after a group
                // box goes into it.
                userForm->AddUserControl(ctldroplistbox, 5, 72, 80, 60, "", "Rate");
                userForm->AddUserControl(ctlcombobox, 92, 72, 80, 60, "", "Scheme");
                userForm->AddUserControl(ctlLEDButton, 178, 73, 80, 12, "Recording", "Led");
                userForm->AddUserControl(ctlmultbox, 5, 90, 167, 30, "", "Notes");
                userForm->AddUserControl(ctlPushButton, 180, 90, 70, 14, "Start", "Start");
                userForm->AddUserControl(ctlPushButton, 140, 128, 50, 14, "OK", "OKButton");
                userForm->AddUserControl(ctlPushButton, 200, 128, 50, 14, "Cancel", "CancelButton");
                userForm->AddUserControl(ctlFrame, 5, 4, 120, 62, "Channel", "Box");
                userForm->AddUserControl(ctlLabel, 10, 16, 30, 10, "Name", "NameLabel");
                userForm->AddUserControl(ctltextbox, 40, 14, 78, 12, "", "ChanName");
                userForm->AddUserControl(ctlCheckBox, 12, 30, 100, 10, "Scaled", "Scaled");
                userForm->AddUserControl(ctlOptionButton, 12, 44, 50, 10, "Low pass", "Low");
                userForm->AddUserControl(ctlOptionButton, 64, 44, 55, 10, "High pass", "High");
                userForm->AddUserControl(ctlFrame, 132, 4, 120, 62, "Units", "Box2");
                userForm->AddUserControl(ctllistbox, 138, 16, 108, 44, "", "Units");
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
            window.close();
        });
    });
    if (written != wanted)
        std::fprintf(stderr, "scripting_screenshots: %d of %d pictures written\n", written, wanted);
    return written == wanted ? rc : 1;
}
