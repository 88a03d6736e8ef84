// Runs the program's start-up with the given arguments and saves the main
// window to the PNG named by TZ_SCREENSHOT, then closes the program normally.
// Run it from the stage folder with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include <string>

#include "about_help.h"

#include <cstdio>
#include <cstdlib>

#include "main_window.h"
#include "program.h"

int main(int argc, char** argv) {
    const char* target = std::getenv("TZ_SCREENSHOT");
    if (!target) {
        std::fprintf(stderr, "tazmero_screenshot: set TZ_SCREENSHOT to the PNG to write\n");
        return 2;
    }
    bool saved = false;
    int rc = shell::ui::runProgram(argc, argv, [&](shell::ui::MainWindow& window) {
        // TZ_SCREENSHOT_KEY: a toolbar key pressed first ("TestControl" ...).
        if (const char* key = std::getenv("TZ_SCREENSHOT_KEY"))
            window.DispatchToolCommand(key);
        // Windows that settle before they draw (plots) need a longer wait.
        const char* delay = std::getenv("TZ_SCREENSHOT_DELAY_MS");
        QTimer::singleShot(delay ? std::atoi(delay) : 300, &window, [&] {
            saved = window.grab().save(target);
            // With TZ_SCREENSHOT_MENUS: each menu open over the window, the
            // About box and the main help page, as PNGs in that folder.
            if (const char* folder = std::getenv("TZ_SCREENSHOT_MENUS")) {
                const std::string dir = folder;
                int n = 0;
                for (QAction* top : window.menuBar()->actions()) {
                    QMenu* menu = top->menu();
                    if (!menu || !top->isVisible())
                        continue;
                    const QRect at = window.menuBar()->actionGeometry(top);
                    menu->popup(window.menuBar()->mapToGlobal(at.bottomLeft()));
                    QApplication::processEvents();
                    QImage image = window.grab().toImage();
                    QPainter painter(&image);
                    painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
                    painter.end();
                    image.save(
                        QString::fromStdString(dir + "/menu-" + std::to_string(++n) + ".png"));
                    menu->hide();
                }
                shell::ui::AboutBox about(&window);
                about.show();
                QApplication::processEvents();
                about.grab().save(QString::fromStdString(dir + "/about.png"));
                about.hide();
                window.ShowHelpTopic("TazmeroMainHelp");
                QApplication::processEvents();
                shell::ui::HelpWindow::instance().grab().save(
                    QString::fromStdString(dir + "/help.png"));
                shell::ui::HelpWindow::instance().hide();
            }
            window.close();
        });
    });
    if (!saved)
        std::fprintf(stderr, "tazmero_screenshot: no screenshot written\n");
    return saved ? rc : 1;
}
