// A manual tool: starts the program (under Xvfb), opens the script editor
// from Procedures > Load Macro Editor..., right-clicks its code, picks
// "Tazmero Object Help" from the menu and saves the screen and the help
// window as PNGs into the folder TZ_SCREENSHOT_DIR names.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "about_help.h"
#include "main_window.h"
#include "program.h"

namespace {

// Keeps the program's events running for `ms` milliseconds, where a plain sleep would leave
// windows unpainted and timers unfired. The single-shot timer turns inactive once it fires, which
// ends the loop; 20 caps each pass in milliseconds.
void pump(int ms = 200) {
    QTimer done;
    done.setSingleShot(true);
    done.start(ms);
    while (done.isActive())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Looks one level deep and compares whole texts, so the names must be given with their "&" marks,
// as in "P&rocedures".
QAction* menuCommand(QMainWindow& window, const QString& menu, const QString& item) {
    for (QAction* top : window.menuBar()->actions())
        if (top->text() == menu && top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->text() == item)
                    return a;
    // Also the answer for an entry inside a submenu, which is not searched.
    return nullptr;
}

// Chooses `caption` in the popup menu that is open, as Return on it would.
void choose(const QString& caption) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        if (a->text() == caption) {
            // Return triggers the active entry, so this one is made active before the key is sent.
            menu->setActiveAction(a);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &press);
        }
}

} // namespace

// Returns 2 without a folder, 1 when fewer than three pictures were saved, otherwise the program's
// own code.
int main(int argc, char** argv) {
    const char* dir = std::getenv("TZ_SCREENSHOT_DIR");
    if (!dir) {
        std::fprintf(stderr, "object_help_screenshot: set TZ_SCREENSHOT_DIR to a folder\n");
        return 2;
    }
    int saved = 0;
    int rc = shell::ui::runProgram(argc, argv, [&](shell::ui::MainWindow& window) {
        QTimer::singleShot(300, &window, [&] {
            if (QAction* editor = menuCommand(window, "P&rocedures", "&Load Macro Editor..."))
                editor->trigger();
            pump();
            QPlainTextEdit* code = nullptr;
            // Takes the first visible window, other than the main one, that holds a plain text
            // editor.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != &window && !code)
                    code = top->findChild<QPlainTextEdit*>();
            if (code) {
                // Set before the click is sent: if the menu runs its own event loop, sendEvent
                // returns only after the menu closes, and this timer must fire inside that loop.
                QTimer::singleShot(300, [] { choose("Tazmero Object Help"); });
                const QPoint at(40, 20);
                QContextMenuEvent click(QContextMenuEvent::Mouse, at,
                                        code->viewport()->mapToGlobal(at));
                QApplication::sendEvent(code->viewport(), &click);
                pump(500);
                auto& help = shell::ui::HelpWindow::instance();
                help.resize(900, 700);
                help.move(260, 120);
                pump(400);
                // save() gives a bool, so each picture written adds 1 to the count checked at the
                // end.
                saved += QGuiApplication::primaryScreen()->grabWindow(0).save(
                    QString(dir) + "/object-help-screen.png");
                saved += help.grab().save(QString(dir) + "/object-help.png");
                // A source of only a fragment moves within the page already loaded.
                help.browser()->setSource(QUrl("#class-statistics"));
                pump();
                saved += help.grab().save(QString(dir) + "/object-help-statistics.png");
                help.hide();
            }
            // Reached without an editor too, so that the run ends and the count reports the
            // failure.
            window.close();
        });
    });
    if (saved != 3)
        std::fprintf(stderr, "object_help_screenshot: %d of 3 pictures saved\n", saved);
    return saved == 3 ? rc : 1;
}
