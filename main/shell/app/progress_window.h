// frmProgress: the small always-on-top progress window of quiet mode.
#pragma once

#include <QDialog>
#include <QPushButton>

#include "status_strip.h"

namespace shell::ui {

class ProgressWindow : public QDialog {
    Q_OBJECT
  public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    // Shows the window centred on the screen without taking the focus.
    void showCentred();
    // Draws, then lets pending events run so a click on Cancel is seen.
    void FloodUpdateText(int percent, const std::string& task);
    ProgressBox* progressBox() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    ProgressBox* progress_;
    QPushButton* cancel_;
};

} // namespace shell::ui
