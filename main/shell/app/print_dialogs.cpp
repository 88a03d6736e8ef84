/*
 * Lists printers, papers and paper sources, lets the user edit the page settings, and starts a
 * print. frmPrintSetup loads the workspace's settings into model_, its handlers work on that
 * model, and PressOK saves it back. The printer choice drives the rest: its papers and sources
 * refill the boxes, a temporary QPrinter is configured from the choices, and the margins read from
 * it land in device_, which the preview is painted from. frmPrinter works on the workspace
 * directly: it reads the device name again after the setup dialog closes and hands WindowType to
 * printActiveWindow.
 */
#include "print_dialogs.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "displays/plain_text.h"
#include "services/twips.h"
#include "vbrt/conversions.h"

namespace shell::ui {

namespace {

// The code of the one paper source BinEntries offers; choose copies it into the model's paperBin
// when that entry is selected.
constexpr int16_t autoSelect = 7;

// The papers the PDF printer offers.
const QPageSize::PageSizeId pdfPapers[] = {
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid,
    QPageSize::A3,     QPageSize::A4,    QPageSize::A5,        QPageSize::B5,
};

SelectionList::Entry paperEntry(const QPageSize& size) {
    SelectionList::Entry e;
    e.name = size.name().toStdString();
    e.code = int16_t(size.windowsId());
    QSizeF mm = size.size(QPageSize::Millimeter);
    e.width = int32_t(std::lround(mm.width() * 10));
    e.height = int32_t(std::lround(mm.height() * 10));
    return e;
}

} // namespace

// A stored name that is already a PDF path is kept, so a file the user has chosen survives; any
// other name, such as that of a system printer, gives the default file in the output folder.
std::string PdfPrinterName(const std::string& storedName, const std::string& outputFolder) {
    if (IsPdfPrinter(storedName))
        return storedName;
    return (std::filesystem::path(outputFolder) / "Tazmero Print.pdf").string();
}

// The PDF printer is added whatever the system reports, so the list has at least one entry, and
// its front is a system printer whenever there is one.
std::vector<std::string> InstalledPrinters(const std::string& pdfPrinter) {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    names.push_back(pdfPrinter);
    return names;
}

std::vector<SelectionList::Entry> PaperEntries(const std::string& deviceName) {
    std::vector<SelectionList::Entry> entries;
    // The PDF printer is a file path the system knows nothing of, so its papers come from the
    // fixed table instead of QPrinterInfo.
    if (IsPdfPrinter(deviceName)) {
        for (auto id : pdfPapers)
            entries.push_back(paperEntry(QPageSize(id)));
        return entries;
    }
    // Papers without a positive Windows code are left out, because the model stores and finds a
    // paper by that code. A device name the system does not know gives an empty list.
    for (const QPageSize& size :
         QPrinterInfo::printerInfo(QString::fromStdString(deviceName)).supportedPageSizes())
        if (size.isValid() && size.windowsId() > 0)
            entries.push_back(paperEntry(size));
    return entries;
}

std::vector<SelectionList::Entry> BinEntries(const std::string&) {
    // Qt names a printer's paper sources on Windows only; elsewhere the
    // printer's own default feeds the paper.
    return {{"Automatically Select", autoSelect, 0, 0}};
}

// Turns the printer's page layout into device pixels by multiplying inches by the resolution. At
// 600 dpi a page 8.5 inches wide with least margins of 0.25 inch left and right has a physical
// width of 5100, an offset of 150 and a printable width of (8.5 - 0.5) * 600 = 4800. The printer
// must be configured first, as paper and orientation decide the layout.
PrinterMargins GetPrinterMargins(QPrinter& printer) {
    QPageLayout layout = printer.pageLayout();
    // minimumMargins answers in the layout's own units, so they must be inches before it is read.
    // The layout is a copy, and the printer keeps its units.
    layout.setUnits(QPageLayout::Inch);
    const double dpi = printer.resolution();
    const QMarginsF least = layout.minimumMargins();
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    DeviceMetrics d;
    d.dpiX = d.dpiY = dpi;
    d.offsetX = least.left() * dpi;
    d.offsetY = least.top() * dpi;
    d.physicalWidth = full.width() * dpi;
    d.physicalHeight = full.height() * dpi;
    d.printableWidth = (full.width() - least.left() - least.right()) * dpi;
    d.printableHeight = (full.height() - least.top() - least.bottom()) * dpi;
    return shell::GetPrinterMargins(d);
}

// The page as it will be printed: paper, printable area, margins.
class PagePreview : public QWidget {
  public:
    // The size is fixed in twips, the unit the preview geometry is also converted from, so the
    // drawing keeps its proportions to the widget at any screen resolution.
    explicit PagePreview(frmPrintSetup& owner) : QWidget(&owner), owner_(owner) {
        setFixedSize(twips(this, 2600), twips(this, 2600));
    }
    // Stays false until the dialog's layout timer fires; until then paintEvent fills the
    // background and stops.
    bool drawing = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (!drawing)
            return;
        // Asked for anew at each paint, so a change to the model or to device_ needs no more than
        // an update() to show.
        const PreviewGeometry g = owner_.previewGeometry();
        auto px = [this](const PreviewRect& r) {
            return QRect(QPoint(twips(this, r.left), twips(this, r.top)),
                         QPoint(twips(this, r.right), twips(this, r.bottom)));
        };
        // The three rectangles are painted from the back forwards: the page in the button colour,
        // the printable area in white over it, then the dotted, hatched rectangle. In another
        // order the white fill would hide the hatching.
        const QColor face = palette().color(QPalette::Button);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(face);
        p.drawRect(px(g.page));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(px(g.printable));
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(QBrush(face.darker(115), Qt::HorPattern));
        p.drawRect(px(g.margins));
    }

  private:
    frmPrintSetup& owner_;
};

// Builds the controls first, then loads the model and fills them from it. The later steps depend
// on each other: the printer must be selected before its papers and sources can be listed, and all
// of these, with the orientation, must be set before the printer's margins are read.
frmPrintSetup::frmPrintSetup(objects::keloObject& workspace, UiServices& ui,
                             std::string outputFolder, QWidget* parent)
    : QDialog(parent), workspace_(workspace), ui_(ui) {
    setWindowTitle("Print Setup");
    setObjectName("frmPrintSetup");
    preview_ = new PagePreview(*this);

    cboPrinter = new QComboBox;
    cboPaper = new QComboBox;
    cboSource = new QComboBox;
    for (QComboBox* c : {cboPrinter, cboPaper, cboSource}) {
        c->setMinimumWidth(twips(this, 3600));
        // Keeps the width independent of the entries; the PDF printer's name is a whole path and
        // would otherwise stretch the dialog.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    auto* printers = new QGroupBox("Printers");
    auto* printerRow = new QHBoxLayout(printers);
    printerRow->addWidget(displays::PlainLabel("Printer:"));
    printerRow->addWidget(cboPrinter, 1);

    auto* paper = new QGroupBox("Paper");
    auto* paperGrid = new QGridLayout(paper);
    paperGrid->addWidget(displays::PlainLabel("Size:"), 0, 0);
    paperGrid->addWidget(cboPaper, 0, 1);
    paperGrid->addWidget(displays::PlainLabel("Source:"), 1, 0);
    paperGrid->addWidget(cboSource, 1, 1);

    auto* orientation = new QGroupBox("Orientation");
    auto* orientationColumn = new QVBoxLayout(orientation);
    optPortrait = new QRadioButton("Portrait");
    optLandscape = new QRadioButton("Landscape");
    orientationColumn->addWidget(optPortrait);
    orientationColumn->addWidget(optLandscape);

    auto* margins = new QGroupBox("Margins (inches)");
    auto* marginGrid = new QGridLayout(margins);
    const char* names[4] = {"Left", "Right", "Top", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        txtMargin[i] = new QLineEdit;
        txtMargin[i]->setObjectName(names[i]);
        txtMargin[i]->setMaximumWidth(twips(this, 900));
        // Two label and box pairs to a row: Bottom, i = 3, has its label in row 1, column 2 and
        // its box in column 3. The same index is used for model_.margins, so the order of the
        // names must match it.
        marginGrid->addWidget(displays::PlainLabel(names[i]), i / 2, (i % 2) * 2);
        marginGrid->addWidget(txtMargin[i], i / 2, (i % 2) * 2 + 1);
        // Fires on Enter as well as when the box loses the focus.
        connect(txtMargin[i], &QLineEdit::editingFinished, this, [this, i] { MarginLeft(i); });
    }

    auto* buttons = new QDialogButtonBox;
    QPushButton* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, [this] { PressOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        if (showHelpPage)
            showHelpPage("PrintSetup");
    });

    auto* right = new QVBoxLayout;
    right->addWidget(printers);
    right->addWidget(paper);
    auto* lower = new QHBoxLayout;
    lower->addWidget(orientation);
    lower->addWidget(margins);
    right->addLayout(lower);
    auto* top = new QHBoxLayout;
    top->addWidget(preview_, 0, Qt::AlignTop);
    top->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(buttons);
    // Made the default once it is in the dialog: a button box outside one
    // keeps no default, and the dialog would take its first button (Help).
    ok->setDefault(true);

    // Load: the settings, then the printer list and the printer's papers.
    model_.load(workspace_);
    showMargins();
    model_.printers.entries.clear();
    for (const std::string& name :
         InstalledPrinters(PdfPrinterName(model_.deviceName, outputFolder)))
        model_.printers.entries.push_back({name, 0, 0, 0});
    // The filled box is not yet on the stored printer; showSelection does that below, once the
    // model has selected it.
    fillCombo(cboPrinter, model_.printers);
    // textActivated and clicked report the user's actions only, so the selections and setChecked
    // calls made by code do not run these handlers.
    connect(cboPrinter, &QComboBox::textActivated, this, &frmPrintSetup::PrinterChosen);
    connect(cboPaper, &QComboBox::textActivated, this, &frmPrintSetup::PaperChosen);
    connect(cboSource, &QComboBox::textActivated, this, &frmPrintSetup::SourceChosen);
    connect(optPortrait, &QRadioButton::clicked, this, [this] { OrientationClicked(1); });
    connect(optLandscape, &QRadioButton::clicked, this, [this] { OrientationClicked(2); });
    model_.printers.select(model_.deviceName, 0);
    showSelection(cboPrinter, model_.printers);
    RefillPaperAndBins();
    (model_.orientation == 2 ? optLandscape : optPortrait)->setChecked(true);
    model_.setOrientation(model_.orientation, true);
    // From here on OrientationClicked tells the model that the change comes from the user and not
    // from loading.
    loading_ = false;
    refreshPrinterMargins();
    // Fires once, 100 ms after the event loop takes over, and switches the preview on; without
    // single shot it would repaint ten times a second.
    layoutTimer_.setSingleShot(true);
    connect(&layoutTimer_, &QTimer::timeout, this, [this] {
        preview_->drawing = true;
        preview_->update();
    });
    layoutTimer_.start(100);
}

// Nothing to free by hand: the preview and the controls are children of the dialog, and Qt deletes
// them with it.
frmPrintSetup::~frmPrintSetup() = default;

// The names are sorted for display, so a position in the box is not a position in list.entries:
// Letter, Legal, A4 is shown as A4, Legal, Letter. Qt also makes the first item current when an
// empty box is filled, so a call must be followed by showSelection.
void frmPrintSetup::fillCombo(QComboBox* combo, const SelectionList& list) {
    filling_ = true;
    combo->clear();
    QStringList names;
    for (const auto& e : list.entries)
        names << QString::fromStdString(e.name);
    names.sort(Qt::CaseInsensitive);
    combo->addItems(names);
    filling_ = false;
}

// Finds the chosen entry by its text, ignoring case, since the box is sorted differently from the
// list. With nothing chosen, or no equal item, the index stays -1 and the box shows no selection.
void frmPrintSetup::showSelection(QComboBox* combo, const SelectionList& list) {
    int index = -1;
    if (const auto* chosen = list.chosen())
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).compare(QString::fromStdString(chosen->name),
                                           Qt::CaseInsensitive) == 0)
                index = i; // the last equal item, as the dialog always did
    combo->setCurrentIndex(index);
}

// The refill comes before the margins are read, because it may change paperSize and paperBin,
// which go into the printer's configuration.
void frmPrintSetup::PrinterChosen(const QString& name) {
    model_.printers.select(name.toStdString(), 0);
    showSelection(cboPrinter, model_.printers);
    RefillPaperAndBins();
    refreshPrinterMargins();
}

// Passing an empty name makes choose go by the code the model holds, so a paper the new printer
// also has stays selected.
void frmPrintSetup::RefillPaperAndBins() {
    const auto* printer = model_.printers.chosen();
    const std::string device = printer ? printer->name : std::string();
    // A printer without the stored paper or source takes its first one.
    model_.papers.entries = PaperEntries(device);
    fillCombo(cboPaper, model_.papers);
    choose(model_.papers, cboPaper, "", model_.paperSize);
    model_.bins.entries = BinEntries(device);
    fillCombo(cboSource, model_.bins);
    choose(model_.bins, cboSource, "", model_.paperBin);
}

// The code is both input and result: it is what to look for when no name is given, and afterwards
// it holds the code of the entry really selected. When nothing is chosen it keeps its old value.
void frmPrintSetup::choose(SelectionList& list, QComboBox* combo, const std::string& name,
                           int16_t& code) {
    list.select(name, code);
    showSelection(combo, list);
    if (const auto* entry = list.chosen())
        code = entry->code;
}

// The printable area depends on the paper, so the printer's margins are read again.
void frmPrintSetup::PaperChosen(const QString& name) {
    choose(model_.papers, cboPaper, name.toStdString(), model_.paperSize);
    refreshPrinterMargins();
}

// No new margins are read here: BinEntries gives each printer the same single source, so this
// choice leaves the preview as it was.
void frmPrintSetup::SourceChosen(const QString& name) {
    choose(model_.bins, cboSource, name.toStdString(), model_.paperBin);
}

void frmPrintSetup::OrientationClicked(int16_t orientation) {
    (orientation == 2 ? optLandscape : optPortrait)->setChecked(true);
    // A click on the button already chosen ends here, so setOrientation runs only on a real
    // change. The button is checked before this for calls that do not come from a click.
    if (orientation == model_.orientation)
        return;
    model_.setOrientation(orientation, loading_);
    // The boxes are written again from the model, so they show whatever margins it holds after the
    // turn.
    showMargins();
    refreshPrinterMargins();
}

// The model decides: an empty answer means the margin was taken, any other text is the message to
// show. Either way the box is rewritten from the model, so it never keeps text the model does not
// hold. setText also clears the box's modified mark, which PressOK relies on.
void frmPrintSetup::MarginLeft(int which) {
    const std::string text = txtMargin[which]->text().trimmed().toStdString();
    const std::string refusal = model_.enterMargin(which, text);
    if (refusal.empty())
        preview_->update();
    else
        ui_.MessageBox(refusal, Buttons::Ok, "");
    txtMargin[which]->setText(QString::fromStdString(vb::CStr(vb::Variant(model_.margins[which]))));
}

void frmPrintSetup::showMargins() {
    for (int i = 0; i < 4; ++i)
        txtMargin[i]->setText(QString::fromStdString(vb::CStr(vb::Variant(model_.margins[i]))));
}

// Configures a temporary printer with the current choices just to read its layout; nothing is
// printed. With no printer chosen, device_ keeps its last values and only the repaint is
// requested.
void frmPrintSetup::refreshPrinterMargins() {
    const auto* printer = model_.printers.chosen();
    if (printer) {
        QPrinter p(QPrinter::HighResolution);
        ConfigurePrinter(p, printer->name, model_.paperSize, model_.paperBin, model_.orientation);
        device_ = GetPrinterMargins(p);
    }
    preview_->update();
}

PreviewGeometry frmPrintSetup::previewGeometry() const {
    return model_.preview(device_);
}

void frmPrintSetup::PressOK() {
    // A margin typed but not yet left counts, as its box loses the focus.
    for (int i = 0; i < 4; ++i)
        if (txtMargin[i]->isModified()) {
            // Cleared so that a box handled here is not entered again when the dialog stays open
            // and OK is pressed a second time.
            txtMargin[i]->setModified(false);
            MarginLeft(i);
        }
    // A smaller paper or the stored margins may leave no room: the dialog
    // stays, so the user can change them.
    if (const std::string refusal = model_.roomRefusal(); !refusal.empty()) {
        ui_.MessageBox(refusal, Buttons::Ok, "");
        return;
    }
    // The edited settings reach the workspace here; Cancel goes to reject and skips this.
    model_.save(workspace_);
    accept();
}

// The printer label stays empty until ShowCurrentPrinter is called, which the constructor leaves
// to its caller along with the answer whether to go on.
frmPrinter::frmPrinter(objects::keloObject& workspace, UiServices& ui, std::string outputFolder,
                       QWidget* parent)
    : QDialog(parent), workspace_(workspace), ui_(ui), outputFolder_(std::move(outputFolder)) {
    setWindowTitle("Tazmero Print");
    setObjectName("frmPrinter");
    auto* frame = new QGroupBox("Printer");
    lblPrinter = displays::PlainLabel();
    lblPrinter->setMinimumWidth(twips(this, 4800));
    lblPrinter->setWordWrap(true);
    (new QVBoxLayout(frame))->addWidget(lblPrinter);
    auto* buttons = new QDialogButtonBox;
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    QPushButton* setup = buttons->addButton("Page &Setup", QDialogButtonBox::ActionRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    connect(ok, &QPushButton::clicked, this, [this] { PressOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(setup, &QPushButton::clicked, this, [this] { PageSetup(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (showHelpPage)
            showHelpPage("Print");
    });
    auto* all = new QVBoxLayout(this);
    all->addWidget(frame);
    all->addWidget(buttons);
    // The dialog holds buttons only: the keyboard starts on OK, the default,
    // so Enter prints (the first button, Help, would take it otherwise).
    ok->setDefault(true);
    ok->setFocus();
}

bool frmPrinter::ShowCurrentPrinter() {
    std::string name = vb::CStr(workspace_.value("PrinterDeviceName"));
    const auto printers = InstalledPrinters(PdfPrinterName(name, outputFolder_));
    if (printers.empty()) {
        ui_.MessageBox("No Printer Setup on PC!", Buttons::Ok, "");
        return false;
    }
    // Index 0 means the name is not in the list. If a printer named Office is stored but gone, the
    // first system printer takes its place, or the PDF file when the system has none, and is
    // stored at once so that printing uses what is shown.
    if (FindPrinterIndex(printers, name) == 0) {
        name = printers.front();
        workspace_.setValue("PrinterDeviceName", -1, vb::Variant(name));
    }
    // The PDF printer shows the file this print makes: where earlier prints
    // are, the next free name beside them.
    bool systemPrinter = false;
    // Tells a system printer whose name merely looks like a PDF path from the PDF printer; the
    // former is shown under its own name.
    for (const QString& installed : QPrinterInfo::availablePrinterNames())
        systemPrinter = systemPrinter || installed.toStdString() == name;
    // Only the label gets the free name; the workspace keeps the one it has.
    const std::string shown =
        !systemPrinter && IsPdfPrinter(name) ? controls::FreePrintName(name) : name;
    lblPrinter->setText(QFile::decodeName(QByteArray::fromStdString(shown)));
    return true;
}

void frmPrinter::runModal() {
    exec();
}

// The setup dialog lives on the stack, so ShowModal must return only after it has closed. The
// label is refreshed after Cancel too, which simply shows the stored printer again.
void frmPrinter::PageSetup() {
    frmPrintSetup setup(workspace_, ui_, outputFolder_, this);
    setup.showHelpPage = showHelpPage;
    ui_.ShowModal(setup);
    ShowCurrentPrinter();
}

// accept comes first, so the dialog is hidden before the active window is printed; without a
// callback it just closes.
void frmPrinter::PressOK() {
    accept();
    if (!printActiveWindow)
        return;
    // The result is dropped on purpose: a file name left from an earlier print must not be
    // reported as this one's.
    controls::TakePdfPrinted();
    printActiveWindow(WindowType);
    // The PDF printer writes a file: the user is told which one, as each
    // print gets a name of its own.
    const std::string pdf = controls::TakePdfPrinted();
    // With an error code the file check does not throw; a file that cannot be examined counts as
    // absent and no message appears.
    std::error_code ec;
    if (!pdf.empty() && std::filesystem::is_regular_file(pdf, ec))
        ui_.MessageBox("Printed to the file " + pdf + ".", Buttons::Ok, "");
}

} // namespace shell::ui
