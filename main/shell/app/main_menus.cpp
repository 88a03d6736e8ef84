// The main window's menu bar and the window side of the script host.
#include <QMenuBar>
#include <QToolBar>
#include <QWindow>

#include "main_window.h"

namespace shell::ui {

void MainWindow::createMenus() {
    // Menus whose commands belong to later parts of the program stay empty.
    QMenuBar* bar = menuBar();
    QMenu* procedures = nullptr;
    QMenu* display = nullptr;
    for (const char* title :
         {"&File", "&Edit", "&View", "&Display", "P&rocedures", "&Tools", "&Window", "&Help"}) {
        QMenu* menu = bar->addMenu(title);
        mainMenus_.push_back(menu);
        if (QString(title) == "P&rocedures")
            procedures = menu;
        if (QString(title) == "&Display")
            display = menu;
    }
    createPlotMenu(display);
    connect(procedures->addAction("Execute &Macro File..."), &QAction::triggered, this, [this] {
        if (scriptHost)
            scriptHost->ExecuteMacroFile();
    });
    connect(procedures->addAction("&Load Macro Editor..."), &QAction::triggered, this, [this] {
        if (scriptHost)
            scriptHost->ShowBasic();
    });
}

QMenu* MainWindow::menu(const QString& title) const {
    for (QMenu* m : mainMenus_)
        if (m->title() == title)
            return m;
    return nullptr;
}

void MainWindow::setMenusAndToolbarsEnabled(bool enabled) {
    for (QMenu* menu : mainMenus_)
        menu->menuAction()->setEnabled(enabled);
    for (QToolBar* toolbar : findChildren<QToolBar*>())
        for (QAction* button : toolbar->actions())
            button->setEnabled(enabled);
}

void MainWindow::showMainWindow() {
    if (isMinimized())
        QMainWindow::setWindowState(Qt::WindowNoState);
    raise();
    activateWindow();
}

void MainWindow::bringToForeground(std::uintptr_t nativeWindow) {
    if (QWidget* widget = QWidget::find(WId(nativeWindow))) {
        widget->window()->raise();
        widget->window()->activateWindow();
    }
}

} // namespace shell::ui
