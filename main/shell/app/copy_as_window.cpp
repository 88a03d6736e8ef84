/*
 * Builds a modeless dialog whose Copy button hands the session's selected channels to one of two
 * routines, picked by the radio buttons. The controls and the selection are read at each press, so
 * changes made while the window stays open count for the next copy.
 */
#include "copy_as_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analysis/run_flows.h"
#include "shell/file_save_as.h"
#include "shell/session.h"

namespace shell::ui {

// The session is held by reference, so it must outlive this window.
frmCopyAs::frmCopyAs(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("frmCopyAs");
    setWindowTitle("Copy As");
    setModal(false);
    setMinimumWidth(260);
    auto* kind = new QGroupBox("Copy", this);
    optAsData = new QRadioButton("As Data", kind);
    optAsMetadata = new QRadioButton("As Metadata", kind);
    // Checked before the toggled handler is connected, so the handler does not run here; the check
    // boxes start enabled, which already fits this choice.
    optAsData->setChecked(true);
    auto* kindLayout = new QVBoxLayout(kind);
    kindLayout->addWidget(optAsData);
    kindLayout->addWidget(optAsMetadata);
    chkAddHeader = new QCheckBox("Add Header Information", this);
    chkAddHeader->setChecked(true);
    chkCreateGrid = new QCheckBox("Create Grid Window", this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* copy = buttons->addButton("Copy", QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    copy->setDefault(true);
    connect(copy, &QPushButton::clicked, this, [this] { Copy(); });
    // Hiding keeps the window and its choices for the next time it is shown.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // The data options mean nothing for a metadata table.
    connect(optAsData, &QRadioButton::toggled, this, [this](bool data) {
        chkAddHeader->setEnabled(data);
        chkCreateGrid->setEnabled(data);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kind);
    layout->addWidget(chkAddHeader);
    layout->addWidget(chkCreateGrid);
    layout->addStretch();
    layout->addWidget(buttons);
}

void frmCopyAs::Copy() {
    // The order matters: each pointer is tested before it is followed. A null one gets the same
    // message as an empty selection.
    if (!session_.app || !session_.app->SelectedChannels ||
        session_.app->SelectedChannels->Count() == 0) {
        session_.ui->MessageBox("No selected channels!", Buttons::Ok, "");
        return;
    }
    if (optAsData->isChecked())
        modMain::CopyChannelsAsData(session_, chkAddHeader->isChecked(),
                                    chkCreateGrid->isChecked());
    else
        analysis::RunMetaDataTable(false, true, "");
}

} // namespace shell::ui
