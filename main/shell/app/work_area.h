// The main window's work area: the MDI area that holds every child window.
#pragma once

#include <QMdiArea>

namespace shell::ui {

class WorkArea : public QMdiArea {
    Q_OBJECT
  public:
    explicit WorkArea(QWidget* parent = nullptr);

  protected:
    bool viewportEvent(QEvent* event) override;

  private:
    // Scrolls back to the windows' own places when they all fit the room
    // there, so the scroll bars go.
    void scrollHomeWhenAllFits();
};

} // namespace shell::ui
