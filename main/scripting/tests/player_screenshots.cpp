// Pictures of the scripting windows as a user meets them: the Script Player
// collapsed and expanded over a folder of documents, as PNGs in the folder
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
        std::fprintf(stderr, "player_screenshots: set TZ_SCREENSHOT_DIR to the output folder\n");
        return 2;
    }
    const QString dir = QString::fromUtf8(folder);
    int written = 0;
    const int wanted = 2;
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
            }
            window.close();
        });
    });
    if (written != wanted)
        std::fprintf(stderr, "player_screenshots: %d of %d pictures written\n", written, wanted);
    return written == wanted ? rc : 1;
}
