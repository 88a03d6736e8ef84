// AnalysisForm: the frame every analysis dialog is built on. It is the
// framework's dialog of one Analysis (Init, CloseForm, PlotResults,
// UpdateSelectedChannels, key) and the window around the dialog's own
// controls: the bottom row of buttons (OK, Cancel, Analyze, Export, Help),
// the trigger group for the dialogs that have one, the MDI sub-window whose
// close box defers the close, and activation that loads and deactivation
// that stores the controls.
//
// A dialog derives from it, builds its controls into body(), and overrides
// LoadControls and StoreControls (and what its kind does differently:
// PlotResults, the export kinds, the data-mode writers). The frame never
// computes: Analyze is the framework's RunAnalysis.
//
// Ownership: the Analysis owns this object; the object owns its form (held
// by an MDI sub-window when an area is given, else a window of its own). The
// form may go first (the main window's area ends before the analyses): the
// object then has no window. The analysis object is shared with the
// Analysis and released by CloseForm.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/framed_dialog.h"
#include "analysis/run_flows.h"

namespace dialogs {

// The export file kinds, as the Export dialog lists them.
inline const std::string kAnalysisFileFilter = "Tazmero Analysis Object (*.ANA)|*.ana";
inline const std::string kYolFilter = "YOL DataMode File (*.YOL)|*.yol";
inline const std::string kOstrelFilter = "Ostrel DataMode File (*.INI)|*.ini";

class AnalysisForm : public analysis::FramedDialog {
  public:
    // formName: the window kind ("anPVMatrix"); caption: the designed caption.
    AnalysisForm(QMdiArea* area, const char* formName, const QString& caption);
    ~AnalysisForm() override;

    // The framework's members.
    void Init(analysis::Analysis& analysis) override;
    void CloseForm() override;
    // Default: one multi plot of every channel of the result file.
    void PlotResults(const std::string& filename) override;
    void UpdateSelectedChannels() override {}
    void setKey(const std::string& key) override;
    void show() override;
    void unload() override;
    void setCaption(const std::string& caption) override;

    // The buttons, as a user presses them.
    void PressOK();
    void PressCancel();
    // The fatigue dialogs choose their run mode first; the material editor
    // exports a material, not the analysis.
    virtual void PressAnalyze();
    virtual void PressExport();
    void PressHelp();
    // The window's activation (the first one is the form's load).
    void Activate();
    void Deactivate();

    const std::string& key() const { return key_; }
    analysis::Analysis* analysis() const { return analysis_; }
    objects::keloObject& object() { return *object_; }
    bool hasObject() const { return object_ && object_->Handle() != 0; }
    // The form: the dialog's controls are its children, found by name.
    QWidget* form() const { return form_; }

    QPushButton *OKButton, *CancelButton, *Analyze, *ExportButton, *HelpButton;

    // The shared result displays: each channel of the file as a histogram
    // plot; every channel in one multi plot; a table text in a grid window.
    static void ShowHistogramPlots(const std::string& file);
    static void ShowMultiPlot(const std::string& file);
    static void ShowTable(const std::string& text, const std::string& caption, int fixedRows,
                          int fixedCols);

  protected:
    // Object to controls, controls to object.
    virtual void LoadControls() = 0;
    virtual void StoreControls() = 0;
    // Form_Load: LoadControls, then the dialog's particulars.
    virtual void FormLoad() { LoadControls(); }
    // Form_Activate; the matrix dialog has none.
    virtual void FormActivate() { LoadControls(); }
    // Form_Deactivate: keeps a modal analysis in front, then stores.
    virtual void FormDeactivate();
    // After StoreControls before OK, Analyze and Export: edits kept
    // elsewhere than in bound controls go into the object.
    virtual void beforeSaveOrRun() {}
    // First of Analyze, before anything is checked or stored.
    virtual void beforeAnalyze() {}
    // The matrix dialog does nothing at all without a selection.
    virtual bool analyzeNeedsSelection() const { return false; }
    // Table dialogs show their result after every run, whatever the option.
    virtual bool resultShownAlways() const { return false; }
    // The Export dialog's file kinds after the analysis file (kYolFilter ...).
    virtual std::vector<std::string> exportFilters() const { return {kAnalysisFileFilter}; }
    // An export kind of the dialog's own (neither the analysis file nor a
    // data-mode text): true when it wrote the file.
    virtual bool exportOwnKind(const std::string& /*kind*/, const std::string& /*file*/) {
        return false;
    }
    virtual void WriteYOLDataMode(const std::string& file);
    virtual void WriteOstrelDataMode(const std::string& file);
    // The help page without ".htm": the analysis type name.
    virtual std::string helpTopic() const;

    // Where the dialog puts its controls (above the buttons).
    QVBoxLayout* body() const { return body_; }
    // The trigger group: a "Triggering" frame with UseTrigger, TriggerType
    // (label Label1) and TriggerChannel (label Label2).
    QGroupBox* addTriggerGroup(const QString& modeLabel = "&Trigger Mode",
                               const QString& channelLabel = "Trigger &Channel");
    // The frame "DataMode Properties" most dialogs hold their settings in.
    QGroupBox* addSettingsFrame(const QString& title = "DataMode Properties");
    // A labelled combo box named as its property; editable ones take rows.
    QComboBox* addCombo(QWidget* parent, QGridLayout* grid, int row, const char* name,
                        const QString& label, bool editable,
                        const QStringList& rows = QStringList());
    // The selected channels, an empty list when none.
    static std::vector<std::shared_ptr<objects::Channel>> selectedChannels();
    // A message box titled "Tazmero".
    static void tell(const std::string& text);
    // The OK box of the data-mode text, then the text written.
    void writeDataMode(analysis::DataModeTarget target, const std::string& file);

    QCheckBox* UseTrigger = nullptr;
    QComboBox *TriggerType = nullptr, *TriggerChannel = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;

  private:
    // Saves the analysis (to file, or to where it came from); false after
    // telling the user why not.
    bool saveAnalysis(const std::string& file);
    void queueClose();

    QPointer<QWidget> form_;
    QVBoxLayout* body_;
    analysis::Analysis* analysis_ = nullptr;
    std::shared_ptr<objects::keloObject> object_;
    std::string key_;
    bool loaded_ = false, active_ = false;
};

// Makes every analysis dialog kind known to the framework; their windows go
// into area (none: windows of their own).
void registerAnalysisDialogs(QMdiArea* area);

} // namespace dialogs
