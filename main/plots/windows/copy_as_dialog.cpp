/*
 * Builds a single non-modal window around a CopyAsModel that does the loading, copying and
 * storing. The constructor fills the controls from the model; from then on the controls lead, and
 * takeControls writes them back before the model is asked for anything. Closing goes through done,
 * which saves the place in twips, and the constructor moves the next window to the place the model
 * loads. showCopyAs keeps at most one window open through a shared guarded pointer.
 */
#include "copy_as_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plots::ui {

namespace {

// An inch is 1440 twips, so at 96 dpi a pixel is 15 twips: 310 twips give 20.67, and the added
// half makes that 21 instead of a truncated 20.
int toPixels(const QWidget* w, double twips) {
    return int(twips * w->logicalDpiX() / 1440.0 + 0.5);
}

double toTwips(const QWidget* w, int pixels) {
    return pixels * 1440.0 / w->logicalDpiX();
}

// The window deletes itself on close; QPointer then turns null by itself, so showCopyAs can't
// reach a destroyed dialog.
QPointer<frmCopyAs>& openWindow() {
    static QPointer<frmCopyAs> window;
    return window;
}

} // namespace

frmCopyAs::frmCopyAs(QWidget* parent, HelpTopic showHelp)
    : QDialog(parent), showHelp_(std::move(showHelp)) {
    setObjectName("frmCopyAs");
    setWindowTitle("Copy As");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* typeFrame = new QGroupBox("Copy Type");
    auto* typeLayout = new QVBoxLayout(typeFrame);
    AsData = new QRadioButton("As Data");
    AsMetadata = new QRadioButton("As Metadata");
    // Exclusive, yet none is chosen until the user or the workspace picks one.
    auto* group = new QButtonGroup(this);
    group->addButton(AsData);
    group->addButton(AsMetadata);
    typeLayout->addWidget(AsData);
    typeLayout->addWidget(AsMetadata);

    AddHeader = new QCheckBox("Add Header Information");
    ByRows = new QCheckBox("Export Metadata by Rows");
    CreateGrid = new QCheckBox("Create Grid Window");
    auto* checks = new QVBoxLayout;
    checks->addWidget(AddHeader);
    checks->addWidget(ByRows);
    checks->addWidget(CreateGrid);
    checks->addStretch();

    CopyButton = new QPushButton("&Copy");
    OKButton = new QPushButton("OK");
    CancelButton = new QPushButton("Cancel");
    HelpButton = new QPushButton("&Help");
    OKButton->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {CopyButton, OKButton, CancelButton, HelpButton})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(typeFrame);
    left->addLayout(checks);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    model_.Load();
    AsData->setChecked(model_.asData);
    AddHeader->setChecked(model_.addHeader);
    ByRows->setChecked(model_.byRows);
    CreateGrid->setChecked(model_.createGrid);
    // setChecked doesn't emit clicked, so the first enabling has to be asked for here.
    enableControls();

    connect(AsData, &QRadioButton::clicked, this, [this] { enableControls(); });
    connect(AsMetadata, &QRadioButton::clicked, this, [this] { enableControls(); });
    // The check boxes have no handlers of their own, so their state must be taken just before
    // copying. The window stays open.
    connect(CopyButton, &QPushButton::clicked, this, [this] {
        takeControls();
        model_.Copy();
    });
    connect(OKButton, &QPushButton::clicked, this, [this] {
        takeControls();
        model_.StoreSettings();
        accept();
    });
    // The default Esc of a dialog is Cancel.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [this] {
        if (showHelp_)
            showHelp_("CopyAs");
    });

    setFixedSize(sizeHint());
    move(toPixels(this, model_.left), toPixels(this, model_.top));
}

void frmCopyAs::takeControls() {
    model_.asData = AsData->isChecked();
    model_.asMetadata = AsMetadata->isChecked();
    model_.addHeader = AddHeader->isChecked();
    model_.byRows = ByRows->isChecked();
    model_.createGrid = CreateGrid->isChecked();
}

void frmCopyAs::enableControls() {
    // The enabled rules are answered from the model's fields, so these must match the controls
    // first.
    takeControls();
    AddHeader->setEnabled(model_.addHeaderEnabled());
    ByRows->setEnabled(model_.byRowsEnabled());
    CreateGrid->setEnabled(true);
}

void frmCopyAs::done(int result) {
    const QRect frame = geometry();
    // Read the place while the window still stands, since closing deletes it. The arguments run
    // left, width, top, height.
    CopyAsModel::StorePosition(toTwips(this, pos().x()), toTwips(this, frame.width()),
                               toTwips(this, pos().y()), toTwips(this, frame.height()));
    QDialog::done(result);
    close();
}

// A window that is already open keeps the help handler it was built with; showHelp is used only
// when a new one is made.
frmCopyAs* showCopyAs(QWidget* parent, frmCopyAs::HelpTopic showHelp) {
    QPointer<frmCopyAs>& window = openWindow();
    if (!window)
        window = new frmCopyAs(parent, std::move(showHelp));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace plots::ui
