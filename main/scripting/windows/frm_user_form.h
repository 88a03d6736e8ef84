// The host windows of the user forms: frmUserFormMDI, a child window of the
// main window, and frmUserForm, a window of its own. Both carry the same
// control arrays (a push button, the switch LED, check box, text boxes,
// label, option button, combo boxes, frame, list box and timers); the
// elements a form loads are copies of each array's hidden template, and
// their events go to the form that owns the window.
#pragma once

#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

#include "scripting/user_forms.h"

namespace scripting::ui {

class UserFormWindow;

// The live control of one loaded element.
class QtLiveControl : public LiveControl {
  public:
    QtLiveControl(ControlType type, QWidget* widget, QTimer* timer, UserFormWindow* host);
    std::optional<vb::Variant> get(const std::string& member) override;
    bool set(const std::string& member, const vb::Variant& value) override;
    bool clearList() override;
    bool addItem(const std::string& text) override;

    ControlType type() const { return type_; }
    QWidget* widget() const { return widget_; }
    QTimer* timer() const { return timer_; }
    // Place on its parent, twips.
    QRect twipsGeometry;

  private:
    bool alive() const { return type_ == ctlTimer ? bool(timer_) : bool(widget_); }
    void applyTimer();
    ControlType type_;
    QPointer<QWidget> widget_;
    QPointer<QTimer> timer_;
    QPointer<UserFormWindow> host_;
    std::string tag_;
    bool timerEnabled_ = false;
    int timerInterval_ = 0;
    int16_t appearance_ = 1, borderStyle_ = 0, alignment_ = 0;
};

// The form's window, as the user sees it: its client area holds the controls.
class UserFormWindow : public QWidget {
    Q_OBJECT
  public:
    UserFormWindow(UserForm& owner, bool child);
    UserForm* owner() const { return owner_; }
    bool child() const { return child_; }
    // The program closes it (any unload but the user's).
    bool unloading = false;
    // The element of a live control, for the dispatch.
    std::shared_ptr<QtLiveControl> element(QObject* control) const;
    void addElement(QObject* control, std::shared_ptr<QtLiveControl> live);
    QWidget* frame(int element) const;
    void fire(QObject* control, void (UserForm::*dispatch)());
    QTimer Timer1;
    // The keyboard's focus to the form: its first control that takes Tab,
    // else the form itself, so Enter and Escape reach its buttons.
    void focusFirstControl();
    // Whether the focus is on the form or one of its controls.
    bool holdsFocus() const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The child-window host sees every key press before its controls.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    UserForm* owner_;
    bool child_;
    std::map<QObject*, std::weak_ptr<QtLiveControl>> elements_;
    std::map<int, QPointer<QWidget>> frames_;
    void keyDown(int qtKey);
    QObject* keyOwner() const;
    // Presses the push button of the form's control at `index` (from 1);
    // false when there is none.
    bool pressButton(int index);
    friend class UserFormHostWindow;
};

// User forms open their windows in this MDI area (their own windows over
// its main window) from now on; nullptr takes the factory back.
void installUserFormWindows(QMdiArea* area);

} // namespace scripting::ui
