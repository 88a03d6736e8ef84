// The keys every window of the program answers alike: F1 opens the help
// topic of the window it is pressed in, as its Help button or toolbar button
// does, Alt+F4 closes the window it is pressed in and Ctrl+F4 the child
// window of the work area. In a child window of the work area, Alt and a
// letter press the child's own button of that letter (its "&Run"), as in a
// dialog, before the main window's menu of the letter ("P&rocedures").
#pragma once

#include <QObject>

class QWidget;

namespace shell::ui {

class WindowCommandKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The Help command of the window `widget` lies in (its MDI child, or its own
// window): a shown, enabled button or toolbar button named "Help". None for
// the main window, whose F1 is Help > Contents.
QObject* HelpCommandOf(QWidget* widget);

} // namespace shell::ui
