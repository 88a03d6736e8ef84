// frmIcon: a shortcut's tile, a borderless child window of the main window
// with the description on top and the document type and hot key along the
// bottom. The left button drags it, a double click plays the shortcut, the
// right button opens its menu. Geometry is kept in twips at its edge.
#pragma once

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "scripting/user_icons.h"

namespace scripting::ui {

class FrmIcon : public QWidget {
    Q_OBJECT
  public:
    FrmIcon(UserIcon& owner, QWidget* parent = nullptr);
    QLabel* scriptName() const { return scriptName_; }
    QLabel* hotLabel() const { return hotLabel_; }
    // The tile's twips per pixel.
    double twips() const;
    void setTexts(const std::string& description, const std::string& hotLabel);
    void setColors(int32_t fore, int32_t back);
    // Set before the tile is closed by its shortcut; any other close is the
    // user's and is deferred to the main window.
    bool closeAccepted = false;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::weak_ptr<UserIcon> owner_;
    std::string key_;
    QLabel* scriptName_;
    QLabel* hotLabel_;
    QPoint pressedAt_;
};

// Shortcuts open their tiles in this MDI area from now on.
void installIconWindows(QMdiArea* area);

} // namespace scripting::ui
