// frmEditShortcut: "Edit Shortcut", the fixed dialog that edits a shortcut's
// document, description and argument string. It is one of the program's
// modal dialogs, so tests and quiet runs answer it through the UI services.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "scripting/user_icons.h"
#include "services/ui_services.h"

namespace scripting::ui {

class FrmEditShortcut : public QDialog, public shell::ModalDialog {
    Q_OBJECT
  public:
    FrmEditShortcut(UserIcon& owner, QWidget* parent = nullptr);

    // shell::ModalDialog
    std::string dialogName() const override { return "frmEditShortcut"; }
    void runModal() override;
    void cancelModal() override { reject(); }

    // The Browse button's open dialog: the chosen path, or "".
    std::string LoadScript();
    void pressBrowse();
    void pressOK();
    void pressCancel() { reject(); }

    QLineEdit* ScriptBox;
    QLineEdit* DescriptionBox;
    QLineEdit* ArgumentsBox;
    QPushButton *browseButton, *helpButton, *cancelButton, *okButton;
    // True when the dialog was closed with OK.
    bool OK = false;

  private:
    void activate();
    UserIcon* owner_;
};

} // namespace scripting::ui
