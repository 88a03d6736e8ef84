// The Copy As window (Edit > Copy As): the selected channels copied to the
// clipboard as data (tab-separated text) or as a metadata table. Modeless;
// it stays open for further copies until closed.
#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace shell {
class Session;
}

namespace shell::ui {

class frmCopyAs : public QDialog {
  public:
    frmCopyAs(Session& session, QWidget* parent);
    // The Copy button.
    void Copy();

    QRadioButton* optAsData;
    QRadioButton* optAsMetadata;
    QCheckBox* chkAddHeader;
    QCheckBox* chkCreateGrid;

  private:
    Session& session_;
};

} // namespace shell::ui
