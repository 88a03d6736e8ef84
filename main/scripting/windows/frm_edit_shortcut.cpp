/*
 * Edits one shortcut through a modal dialog that works on copies of its texts. The fields are
 * loaded from the UserIcon, Browse may replace the file name, and only OK writes the three texts
 * back, so Cancel has nothing to undo. Callers use runModal and then read the OK flag, as the
 * result of exec is not passed on. The dialog keeps a plain pointer to the shortcut, which must
 * outlive it.
 */
#include "frm_edit_shortcut.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "displays/plain_text.h"
#include "scripting/scripting_services.h"

namespace scripting::ui {

FrmEditShortcut::FrmEditShortcut(UserIcon& owner, QWidget* parent)
    : QDialog(parent), owner_(&owner) {
    setObjectName("frmEditShortcut");
    setWindowTitle("Edit Shortcut");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* script = new QGroupBox("Script Information");
    auto* scriptRow = new QHBoxLayout(script);
    scriptRow->addWidget(displays::PlainLabel("Filename"));
    ScriptBox = new QLineEdit;
    ScriptBox->setObjectName("ScriptBox");
    ScriptBox->setMinimumWidth(360);
    scriptRow->addWidget(ScriptBox, 1);
    browseButton = new QPushButton("Browse");
    scriptRow->addWidget(browseButton);
    layout->addWidget(script);

    // The grid has no parent yet; its widgets become children of the dialog when addLayout
    // attaches it.
    auto* fields = new QGridLayout;
    fields->addWidget(displays::PlainLabel("Shortcut Description"), 0, 0);
    DescriptionBox = new QLineEdit;
    DescriptionBox->setObjectName("DescriptionBox");
    fields->addWidget(DescriptionBox, 0, 1);
    fields->addWidget(displays::PlainLabel("Argument String"), 1, 0);
    ArgumentsBox = new QLineEdit;
    ArgumentsBox->setObjectName("ArgumentsBox");
    fields->addWidget(ArgumentsBox, 1, 1);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    helpButton = new QPushButton("&Help");
    // No help page belongs to this dialog.
    helpButton->setEnabled(false);
    buttons->addWidget(helpButton);
    buttons->addStretch(1);
    cancelButton = new QPushButton("Cancel");
    okButton = new QPushButton("OK");
    okButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(browseButton, &QPushButton::clicked, this, &FrmEditShortcut::pressBrowse);
    connect(okButton, &QPushButton::clicked, this, &FrmEditShortcut::pressOK);
    connect(cancelButton, &QPushButton::clicked, this, &FrmEditShortcut::pressCancel);
    activate();
}

// Clears OK as well as reloading the texts, so a dialog run a second time does not report the
// earlier result or show abandoned edits.
void FrmEditShortcut::activate() {
    OK = false;
    ScriptBox->setText(QString::fromStdString(owner_->Fullpath()));
    DescriptionBox->setText(QString::fromStdString(owner_->Description()));
    ArgumentsBox->setText(QString::fromStdString(owner_->Arguments()));
}

void FrmEditShortcut::runModal() {
    activate();
    exec();
}

// The open dialog is given the shortcut's stored path, not what has been typed in ScriptBox since.
std::string FrmEditShortcut::LoadScript() {
    return requireServices().chooseOpenFile(
        "Choose Tazmero Script",
        {"Tazmero Plot Script (*.PLT)|*.plt", "Tazmero Analysis Script (*.ANA)|*.ana",
         "Tazmero Basic Script (*.BAS)|*.bas", "Tazmero Workspace (*.WRK)|*.wrk"},
        owner_->Fullpath());
}

void FrmEditShortcut::pressBrowse() {
    const std::string path = LoadScript();
    // An empty path means that nothing was chosen, and the typed name stays.
    if (!path.empty())
        ScriptBox->setText(QString::fromStdString(path));
}

// The flag and the shortcut are set before accept, which ends exec, so both are up to date when
// runModal returns. The texts are stored as typed, empty ones included.
void FrmEditShortcut::pressOK() {
    OK = true;
    owner_->setFullpath(ScriptBox->text().toStdString());
    owner_->setDescription(DescriptionBox->text().toStdString());
    owner_->setArguments(ArgumentsBox->text().toStdString());
    accept();
}

} // namespace scripting::ui
