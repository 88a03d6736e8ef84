// The print dialogs: "Print Setup" (frmPrintSetup) edits the workspace's
// print settings with a small page preview; "Tazmero Print" (frmPrinter)
// shows the chosen printer and prints the active window.
//
// The printers are the system's printers followed by one PDF printer: its
// device name is the path of the PDF file it writes (the stored name when
// that ends in ".pdf", else "Tazmero Print.pdf" in OutputFiles), so a
// machine without printers still prints, and the plot and grid printing
// that read "PrinterDeviceName" write that file.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "controls/print_page.h"
#include "objects/kelo_object.h"
#include "services/ui_services.h"
#include "shell/print_setup.h"

class QPrinter;

namespace shell::ui {

// The printers in the system's order, the PDF printer last.
std::vector<std::string> InstalledPrinters(const std::string& pdfPrinter);
// The PDF printer's device name for these settings.
std::string PdfPrinterName(const std::string& storedName, const std::string& outputFolder);
using controls::IsPdfPrinter;
// Papers (QPageSize, with their Windows paper codes) and sources of a printer.
std::vector<SelectionList::Entry> PaperEntries(const std::string& deviceName);
std::vector<SelectionList::Entry> BinEntries(const std::string& deviceName);
using controls::ConfigurePrinter;
// modPrinter.GetPrinterMargins of a configured printer.
PrinterMargins GetPrinterMargins(QPrinter& printer);

class PagePreview;

class frmPrintSetup : public QDialog, public ModalDialog {
    Q_OBJECT
  public:
    frmPrintSetup(objects::keloObject& workspace, UiServices& ui, std::string outputFolder,
                  QWidget* parent = nullptr);
    ~frmPrintSetup() override;

    std::string dialogName() const override { return "frmPrintSetup"; }
    void runModal() override { exec(); }
    void cancelModal() override { reject(); }

    // The controls' events, as the user's clicks make them.
    void PrinterChosen(const QString& name);
    void PaperChosen(const QString& name);
    void SourceChosen(const QString& name);
    void OrientationClicked(int16_t orientation);
    void MarginLeft(int which);
    void PressOK();

    PrintSetupModel& model() { return model_; }
    PreviewGeometry previewGeometry() const;

    QComboBox *cboPrinter, *cboPaper, *cboSource;
    QRadioButton *optPortrait, *optLandscape;
    std::array<QLineEdit*, 4> txtMargin{}; // left, right, top, bottom
    std::function<void(const std::string&)> showHelpPage;

  private:
    void fillCombo(QComboBox* combo, const SelectionList& list);
    void showSelection(QComboBox* combo, const SelectionList& list);
    void RefillPaperAndBins();
    // Selects by name (or, without one, by code) and takes the entry's code.
    void choose(SelectionList& list, QComboBox* combo, const std::string& name, int16_t& code);
    void showMargins();
    void refreshPrinterMargins();

    objects::keloObject& workspace_;
    UiServices& ui_;
    PrintSetupModel model_;
    PrinterMargins device_;
    PagePreview* preview_;
    QTimer layoutTimer_;
    bool loading_ = true;
    bool filling_ = false;
};

class frmPrinter : public QDialog, public ModalDialog {
    Q_OBJECT
  public:
    frmPrinter(objects::keloObject& workspace, UiServices& ui, std::string outputFolder,
               QWidget* parent = nullptr);

    std::string dialogName() const override { return "frmPrinter"; }
    void runModal() override;
    void cancelModal() override { reject(); }

    // The dialog's load: shows the stored printer, or stores and shows the
    // first one; false (after the message) when there is no printer at all.
    bool ShowCurrentPrinter();
    void PageSetup();
    void PressOK();

    std::string WindowType;
    QLabel* lblPrinter;
    // modPlot.PrintActiveWindow with WindowType.
    std::function<void(const std::string&)> printActiveWindow;
    std::function<void(const std::string&)> showHelpPage;

  private:
    objects::keloObject& workspace_;
    UiServices& ui_;
    std::string outputFolder_;
};

} // namespace shell::ui
