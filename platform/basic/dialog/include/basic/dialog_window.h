// The window of a dialog of the dialog language: a thin Qt form over
// basic::UserDialog. It shows the model's controls at their dialog-unit
// places, reports what the user does to the model (which asks the script's
// dialog function) and shows what the script changes.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "basic/show_dialog_window.h"
#include "basic/user_dialog.h"

class QTimer;

namespace basic {

class DialogWindow : public QDialog {
    Q_OBJECT
  public:
    explicit DialogWindow(UserDialog& dialog, QWidget* parent = nullptr);
    ~DialogWindow() override;
    // The widget of a control (by its index in the model); for tests.
    QWidget* control(int index) const { return widgets_[std::size_t(index)]; }
    // A dialog written with a place goes there from the owner's corner (the
    // screen's without an owner); without one it opens centred.
    void placeOnOwner(QWidget* owner);
    // While the script is stopped in its debugger, the dialog steps aside
    // (hidden, its idle action held) so the editor and the program take
    // input, and its function is not run again inside the stop; it comes
    // back when the script goes on. A dialog that closes meanwhile ends.
    void suspend(bool suspended);

  protected:
    void reject() override;

  private:
    void build();
    void refresh();
    // After each report to the model: close when it closed.
    void settle();
    // Dialog units are an eighth of the dialog font's average character
    // width across and a twelfth of its height down, so texts fit the
    // controls their scripts sized for them.
    QRect place(int x, int y, int width, int height) const;

    UserDialog& dialog_;
    std::vector<QWidget*> widgets_;
    QTimer* idle_ = nullptr;
    bool refreshing_ = false;
    bool suspended_ = false;
    bool idleWasActive_ = false;
};

} // namespace basic
