// Pictures of the user shortcuts as a user meets them: the main window with
// two tiles on its background, Tools > Shortcuts, a tile's right-click menu
// and the "Edit Shortcut" form, as PNGs in the folder named by TZ_SCREENSHOT_DIR. Runs the
// program's start-up like tazmero; the menu and the form are real, so it
// needs a display (xvfb-run) and a scratch HOME.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "main_window.h"
#include "program.h"
#include "shell/application.h"

namespace {

// A script in the per-user scripts folder.
std::string script(shell::Session& session, const std::string& name) {
    const std::string path = session.state.vbScriptsDir + "/" + name;
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write("Sub Main()\r\n    MsgBox \"Hello\"\r\nEnd Sub\r\n");
    return path;
}

// The window with a popup or dialog drawn over it where it stands.
QImage over(QWidget& window, QWidget* shown) {
    QImage image = window.grab().toImage();
    if (shown) {
        QPainter painter(&image);
        painter.drawPixmap(window.mapFromGlobal(shown->mapToGlobal(QPoint(0, 0))), shown->grab());
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("TZ_SCREENSHOT_DIR");
    if (!folder) {
        std::fprintf(stderr, "shortcut_screenshots: set TZ_SCREENSHOT_DIR to the output folder\n");
        return 2;
    }
    const QString dir = QString::fromUtf8(folder);
    int written = 0;
    int rc = shell::ui::runProgram(argc, argv, [&](shell::ui::MainWindow& window) {
        QTimer::singleShot(300, &window, [&] {
            shell::Session* session = window.session();
            auto& icons = *session->app->UserIcons;
            auto report = icons.Add();
            report->setFullpath(script(*session, "WeeklyReport.bas"));
            report->setDescription("Weekly strain report");
            report->setHotKey(1);
            report->Show();
            report->setLeft(9000);
            report->setTop(600);
            auto filter = icons.Add();
            filter->setFullpath(session->state.vbScriptsDir + "/LowPass.ana");
            filter->setDescription("Low-pass filter of the selected channels");
            filter->setBackColor(0x80FFFF);
            filter->setHotKey(12);
            filter->Show();
            filter->setLeft(9000);
            filter->setTop(2200);
            window.ApplyFeatureVisibility();
            QApplication::processEvents();
            written += window.grab().save(dir + "/shortcuts-main.png");

            // Tools > Shortcuts open: the entries carry the descriptions.
            if (QMenu* tools = window.topMenu("&Tools")) {
                QMenuBar* bar = window.menuBar();
                tools->popup(
                    bar->mapToGlobal(bar->actionGeometry(tools->menuAction()).bottomLeft()));
                QApplication::processEvents();
                QMenu* shortcuts = window.shortcutsMenu();
                shortcuts->popup(
                    tools->mapToGlobal(tools->actionGeometry(shortcuts->menuAction()).topRight()));
                QApplication::processEvents();
                QImage image = over(window, tools);
                QPainter painter(&image);
                painter.drawPixmap(window.mapFromGlobal(shortcuts->pos()), shortcuts->grab());
                painter.end();
                written += image.save(dir + "/shortcuts-menu-bar.png");
                shortcuts->hide();
                tools->hide();
            }

            QMdiSubWindow* tile = nullptr;
            for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
                if (sub->property("key").toString() == "Icon2")
                    tile = sub;
            // The tile's menu, grabbed while it is open.
            QTimer::singleShot(200, [&] {
                QWidget* popup = QApplication::activePopupWidget();
                written += over(window, popup).save(dir + "/shortcut-menu.png");
                if (popup)
                    popup->close();
            });
            QCursor::setPos(tile->mapToGlobal(QPoint(40, 20)));
            filter->ShowPopup();
            // The edit form, grabbed while it is open.
            QTimer::singleShot(200, [&] {
                QWidget* form = QApplication::activeModalWidget();
                if (form) {
                    written += form->grab().save(dir + "/edit-shortcut.png");
                    form->close();
                }
            });
            session->app->scriptingShell().editShortcut(*report);
            // The collection holds the shortcuts to the end; the program's
            // shutdown deletes their objects.
            report.reset();
            filter.reset();
            window.close();
        });
    });
    if (written != 4)
        std::fprintf(stderr, "shortcut_screenshots: %d of 4 pictures written\n", written);
    return written == 4 ? rc : 1;
}
