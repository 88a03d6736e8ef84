/*
 * Runs a modal dialog that sends one plot to a file or the clipboard in one of three formats. The
 * stored settings fill the controls, and each export works on its own copy of them, which is
 * stored only after the export went through. A refused size, a cancelled save box or a failed file
 * export therefore leaves the dialog open and the stored settings as they were. The button ids 0
 * to 2 tie the radio buttons, their labels and the type names together.
 */
#include "export_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/control_host.h"
#include "displays/plain_text.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "plots/plot_export.h"
#include "plots/plot_services.h"
#include "vbrt/conversions.h"

namespace plots::ui {

namespace {

// Indexed by radio button id, in the same order as the labels in runExportDialog; reordering one
// without the other would export the wrong format.
const char* const kTypes[] = {"EMF", "BMP", "PLT"};

QString qt(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

void runExportDialog(Plot& plot, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Export Active Plot");
    auto* layout = new QVBoxLayout(&dialog);
    auto* formatBox = new QGroupBox("Export Format");
    auto* formatLayout = new QVBoxLayout(formatBox);
    QButtonGroup formats;
    const char* labels[] = {"Scalable Vector Graphics (SVG)", "Windows Bitmap",
                            "Tazmero Plot Script"};
    ExportSettings settings = storedExportSettings();
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(labels[i]);
        option->setObjectName(QString("Format%1").arg(i));
        formats.addButton(option, i);
        formatLayout->addWidget(option);
        // A stored type that matches no entry leaves all three unchecked, and checkedId() then
        // returns -1, a case both export handlers have to cover.
        option->setChecked(settings.type == kTypes[i]);
    }
    auto* sizeBox = new QGroupBox("Size");
    auto* sizeLayout = new QFormLayout(sizeBox);
    auto* widthBox = new QLineEdit(qt(vb::CStr(vb::Variant(settings.width))));
    auto* heightBox = new QLineEdit(qt(vb::CStr(vb::Variant(settings.height))));
    widthBox->setObjectName("WidthBox");
    heightBox->setObjectName("HeightBox");
    sizeLayout->addRow("Width (inches)", widthBox);
    sizeLayout->addRow("Height (inches)", heightBox);
    auto* buttons = new QHBoxLayout;
    auto* toFile = new QPushButton("&Export to File ...");
    auto* toClipboard = new QPushButton("&Copy To Clipboard");
    toClipboard->setObjectName("ClipboardButton");
    auto* cancel = new QPushButton("Cancel");
    auto* help = new QPushButton("&Help");
    help->setToolTip("Get Help on this analysis option.");
    buttons->addWidget(toFile);
    buttons->addWidget(toClipboard);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addWidget(formatBox);
    layout->addWidget(sizeBox);
    layout->addLayout(buttons);

    // Only the plot script (id 2) turns off the sizes and the clipboard. With nothing chosen the
    // id is -1, so they stay enabled.
    auto enable = [&] {
        const bool sized = formats.checkedId() != 2;
        toClipboard->setEnabled(sized);
        widthBox->setEnabled(sized);
        heightBox->setEnabled(sized);
    };
    enable();
    // idClicked comes from user clicks, not from setChecked, which is why enable() is also called
    // once directly above.
    QObject::connect(&formats, &QButtonGroup::idClicked, &dialog, enable);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [] { controls::ShowHelpTopic("ExportPlot"); });

    // Sizes are checked where a picture is made; a plot script has no size.
    auto readSizes = [&](ExportSettings& s) {
        if (s.type == "PLT")
            return true;
        std::string message;
        if (!readExportSize(widthBox->text().toStdString(), s.width, message) ||
            !readExportSize(heightBox->text().toStdString(), s.height, message)) {
            displays::PlainMessageBox(&dialog, QMessageBox::Warning, "Tazmero", qt(message));
            return false;
        }
        return true;
    };
    QObject::connect(toClipboard, &QPushButton::clicked, &dialog, [&] {
        ExportSettings s = settings;
        const int id = formats.checkedId();
        // With no format chosen nothing is copied and the stored type stays;
        // the sizes are kept when they are sizes at all.
        if (id != 0 && id != 1) {
            // Both sizes must be readable before either is stored, and a bad one is dropped
            // without a message because the dialog closes anyway.
            double width = 0, height = 0;
            std::string unused;
            if (readExportSize(widthBox->text().toStdString(), width, unused) &&
                readExportSize(heightBox->text().toStdString(), height, unused))
                storeExportSize(width, height);
            dialog.accept();
            return;
        }
        s.type = id == 1 ? "BMP" : "EMF";
        if (!readSizes(s))
            return;
        if (s.type == "EMF")
            plot.MetaFileToClipboard(s.width, s.height, "Inches");
        else
            plot.BitmapToClipboard(s.width, s.height, "Inches");
        storeExportSettings(s);
        dialog.accept();
    });
    QObject::connect(toFile, &QPushButton::clicked, &dialog, [&] {
        ExportSettings s = settings;
        const int id = formats.checkedId();
        // Unlike the clipboard button, this one goes on with no format chosen: id -1 falls through
        // to PLT, and so needs no size.
        s.type = id == 0 ? "EMF" : id == 1 ? "BMP" : "PLT";
        if (!readSizes(s))
            return;
        // The program's own save box: the file's name stays the bytes the
        // user picked, also where they are no UTF-8. The replace question
        // comes from exportToFile, after the plot's own files are refused.
        shell::FileDialogRequest request;
        request.DialogTitle = exportTitle(s.type);
        request.Filters = {exportFilter(s.type)};
        // An empty name means no file was picked; the export dialog stays open for another try.
        const std::string file = controls::ui().ShowSaveDialog(request);
        if (file.empty())
            return;
        auto confirm = [&](const std::string& question) {
            return displays::PlainMessageBox(&dialog, QMessageBox::Question, "Tazmero",
                                             qt(question), QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        };
        if (!exportToFile(plot, s, file, confirm))
            return;
        storeExportSettings(s);
        dialog.accept();
    });
    // The handlers hold references to locals of this function. That works because exec() returns
    // only once the dialog is finished, so they can't run after those locals are gone.
    dialog.exec();
}

} // namespace plots::ui
