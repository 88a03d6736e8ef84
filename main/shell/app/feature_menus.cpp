// The viewer interface and the Shortcuts menu on the main window's menus and
// toolbars (the tables are in shell/feature_visibility), and the channel-list
// visibility that Application.ChanListVisible reads and sets.
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolButton>

#include "main_window.h"
#include "services/twips.h"

namespace shell::ui {

namespace {

// The entry with this caption (or separator with this name) anywhere below
// `menu`, submenus included; the last one found wins.
QAction* findBelow(QMenu* menu, const QString& caption, bool separator) {
    QAction* found = nullptr;
    for (QAction* action : menu->actions()) {
        if (separator ? action->isSeparator() && action->objectName() == caption
                      : !action->isSeparator() && action->text() == caption)
            found = action;
        if (QMenu* sub = action->menu())
            if (QAction* inner = findBelow(sub, caption, separator))
                found = inner;
    }
    return found;
}

} // namespace

void MainWindow::ApplyFeatureVisibility() {
    const bool viewerOn = viewer();
    setWindowTitle(
        QString::fromStdString(MainCaption(session_ ? session_->state.userName : std::string())));
    if (QAction* about = menuEntry({"&Help", "&About Tazmero"}))
        about->setText("About Tazmero");

    auto entryOf = [this](const FeatureEntry& e) -> QAction* {
        if (!*e.menu)
            return menuEntry({e.caption});
        QMenu* menu = topMenu(e.menu);
        return menu ? findBelow(menu, e.caption, e.separator) : nullptr;
    };
    for (const FeatureEntry& e : FeatureEntries())
        if (QAction* action = entryOf(e)) {
            action->setVisible(true);
            if (!e.separator)
                action->setEnabled(!viewerOn);
        }
    for (const FeatureEntry& e : AlwaysOfferedEntries())
        if (QAction* action = entryOf(e)) {
            action->setVisible(true);
            action->setEnabled(true);
        }

    auto button = [this](int bar, const char* key) {
        return allToolbar_[bar]->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
    };
    for (const FeatureButtonGroup& group : FeatureButtonGroups()) {
        bool any = false;
        for (const char* key : group.buttons)
            if (QAction* b = button(group.toolbar, key)) {
                b->setVisible(!viewerOn);
                any = any || !viewerOn;
            }
        if (group.separator)
            if (QAction* sep = button(group.toolbar, group.separator))
                sep->setVisible(any);
    }

    // Widths in twips from each button's own width, hidden ones left out.
    bool optionsShown = false;
    for (int bar = 0; bar < 2; ++bar) {
        std::vector<ToolbarButtonWidth> widths;
        for (QAction* action : allToolbar_[bar]->actions()) {
            QWidget* w = allToolbar_[bar]->widgetForAction(action);
            const double px = w ? w->sizeHint().width() : 0;
            widths.push_back({pixelsToTwips(this, px), action->isVisible()});
            if (bar == 1 && action->isVisible() && !action->isSeparator())
                optionsShown = true;
        }
        toolbars_[bar].width = FitToolbarWidth(widths);
    }
    SetToolbarAllowed(0, true);
    SetToolbarAllowed(1, optionsShown);
    SetToolbarAllowed(2, !viewerOn);
    SetViewChecks();
    RebuildShortcutsMenu();
}

void MainWindow::disableFeatureEntries() {
    // The enabling tick turns plot entries on by the active window; the
    // viewer interface keeps its commands off all the same.
    if (!viewer())
        return;
    for (const FeatureEntry& e : FeatureEntries()) {
        if (e.separator || !*e.menu)
            continue;
        if (QMenu* menu = topMenu(e.menu))
            if (QAction* action = findBelow(menu, e.caption, false))
                action->setEnabled(false);
    }
}

void MainWindow::RebuildShortcutsMenu() {
    const ShortcutsMenuState plan = PlanShortcutsMenu(userShortcuts);
    for (int i = 0; i < 19; ++i) {
        shortcut_[i]->setVisible(plan.visible[std::size_t(i)]);
        if (!plan.caption[std::size_t(i)].empty())
            shortcut_[i]->setText(QString::fromStdString(plan.caption[std::size_t(i)]));
    }
    shortcutsMenu_->menuAction()->setVisible(plan.shown);
    shortcutsSpace_->setVisible(plan.shown);
}

bool MainWindow::chanListVisible() {
    return chanListWindow_ && chanListWindow_->isVisible();
}

void MainWindow::setChanListVisible(bool visible) {
    if (!chanListWindow_)
        return;
    if (visible)
        DispatchToolCommand("ChannelsList");
    else
        chanListWindow_->hide();
    SetViewChecks();
}

void MainWindow::RunShortcut(int code) {
    if (userShortcuts)
        userShortcuts->Run(code);
}

} // namespace shell::ui
