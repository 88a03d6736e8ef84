// frmCopyAs: "Copy As", a window of the main window that copies the selected
// channels as data or as a metadata table, and stays open between copies.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "plots/copy_as.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace plots::ui {

class frmCopyAs : public QDialog {
    Q_OBJECT
  public:
    using HelpTopic = std::function<void(const std::string&)>;
    frmCopyAs(QWidget* parent, HelpTopic showHelp);

    CopyAsModel& model() { return model_; }
    QRadioButton *AsData, *AsMetadata;
    QCheckBox *AddHeader, *ByRows, *CreateGrid;
    QPushButton *CopyButton, *OKButton, *CancelButton, *HelpButton;

  protected:
    // OK, Cancel, Esc and the close box all end here: the position is kept.
    void done(int result) override;

  private:
    void takeControls();
    void enableControls();
    CopyAsModel model_;
    HelpTopic showHelp_;
};

// modMain.ShowCopyAs: shows the window without waiting (the open one again
// when there is one).
frmCopyAs* showCopyAs(QWidget* parent, frmCopyAs::HelpTopic showHelp);

} // namespace plots::ui
