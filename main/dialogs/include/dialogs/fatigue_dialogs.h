// The fatigue dialogs: strain life, stress life, load life, crack growth and
// weld life share one form, FatigueForm, set up by the kind's table
// (FatigueKind). The button pressed chooses the run: a curve button plots
// the material's life curve from a fresh file in OutputFiles, CA Prediction
// shows the life of one constant-amplitude cycle, Analyze the life of the
// selected channel, both as report grids. The material (component, weld
// class) comes from a Kelo object file: the properties the analysis lists in
// "MatPropList" ("WeldPropList") are copied, and the three file dialogs
// that save one write the same list. Details opens a property sheet of the
// dialog's own that stays in step with the text boxes both ways.
//
// anRelativeDamage: the relative damage of the selected channels against
// the first, as a table after every run.
#pragma once

#include <QLineEdit>

#include <functional>

#include <vector>

#include "controls/prop_object.h"
#include "controls/property_sheet.h"
#include "dialogs/analysis_form.h"

namespace dialogs {

// The report texts and files of the Load and Save buttons.
inline const std::string kMaterialFileFilter = "Tazmero Material File (*.MAT)|*.mat";

// Properties a run cannot go without, under the name the user knows them by
// ("crack-growth constants").
struct FatigueNeed {
    const char* what;
    std::vector<const char*> names;
};

struct FatigueCurve {
    const char* button; // the button's name
    const char* caption;
    const char* mode; // "AnalysisMode"
    const char* stem; // OutputFiles/<stem>_NNNNN.quf
    std::vector<FatigueNeed> needs{};
};

struct FatigueKind {
    const char* formName;
    const char* caption;
    const char* nameProperty; // the text box of the material's name
    const char* listProperty; // what a material file holds
    const char* materialFrame;
    const char* noun; // what the Load button loads: "material", "component", "weld class"
    // What the constant- and variable-amplitude runs need of it.
    std::vector<FatigueNeed> needs{};
    // The box between the scale factor and Details: "KF", "STDEV", "AI", or none.
    const char* parameter = nullptr;
    const char* parameterLabel = "";
    const char* minLabel = "Min. Strain";
    const char* maxLabel = "Max. Strain";
    std::vector<FatigueCurve> curves{};
    const char* loadTitle = "Load Material";
    std::string loadFilter{};
    bool loadFromUtilityFiles = false;
    const char* saveTitle = nullptr; // none: no Save button
    std::string saveFilter{};
    const char* saveClass = nullptr;
    const char* constantReport;
    const char* variableReport;
    bool editMark = false;    // strain life marks an edited material with "*"
    bool crackGrowth = false; // the geometry list; no Activate, no store on Deactivate
};

class FatigueForm : public AnalysisForm, public controls::SheetOwner {
  public:
    FatigueForm(QMdiArea* area, const FatigueKind& kind);
    ~FatigueForm() override;

    // The variable-amplitude report; the file is not read.
    void PlotResults(const std::string& filename) override;
    void UpdateSelectedChannels() override;
    // The property sheet changed the object.
    void UpdateControls() override { LoadControls(); }
    void unload() override;
    // Analyze: the variable-amplitude run of the selected channels.
    void PressAnalyze() override;

    // The buttons, as a user presses them.
    void PressCurve(std::size_t curve);
    void PressConstant();
    void PressDetails();
    void PressLoad();
    void PressSave();

    const FatigueKind& kind() const { return kind_; }
    controls::PrpSheetMDI* sheet() const { return sheet_; }

    QLabel* ChannelDesc;
    QLineEdit *ScaleFactor, *Parameter = nullptr, *MaterialName, *MinInput, *MaxInput;
    QComboBox* Geom = nullptr;
    QPushButton *Properties, *LoadButton, *Save = nullptr, *DoConstant;
    std::vector<QPushButton*> Curves;

  protected:
    void LoadControls() override;
    void StoreControls() override;
    void FormLoad() override;
    void FormActivate() override;
    void FormDeactivate() override;
    bool resultShownAlways() const override { return true; }

  private:
    // A text box's edit goes to the open sheet (never while LoadControls fills).
    void forward(const char* property, const QString& text);
    void takeSnapshot();
    // True when the material differs from the snapshot (and is marked).
    bool markEdited();
    void refreshPropertySheet();
    // False, having said what is missing in the dialog's words, when the
    // material (component, weld class) lacks something the run needs.
    bool hasWhatTheRunNeeds(const std::vector<FatigueNeed>& needs);

    const FatigueKind& kind_;
    QPointer<controls::PrpSheetMDI> sheet_;
    bool filling_ = false;
    std::vector<std::string> snapshot_;
};

class anStrainLife : public FatigueForm {
  public:
    explicit anStrainLife(QMdiArea* area);
};
class anStressLife : public FatigueForm {
  public:
    explicit anStressLife(QMdiArea* area);
};
class anLoadLife : public FatigueForm {
  public:
    explicit anLoadLife(QMdiArea* area);
};
class anCrackGrowth : public FatigueForm {
  public:
    explicit anCrackGrowth(QMdiArea* area);
};
class anWeldLife : public FatigueForm {
  public:
    explicit anWeldLife(QMdiArea* area);
};

class anRelativeDamage : public AnalysisForm {
  public:
    explicit anRelativeDamage(QMdiArea* area);

    // The result table in a new grid window, first row and column fixed.
    void PlotResults(const std::string& filename) override;
    void UpdateSelectedChannels() override { LoadControls(); }

    QLabel* Reference; // named "Label2"
    QComboBox* TimeToUse;
    QCheckBox* ByRows;

  protected:
    void LoadControls() override;
    void StoreControls() override;
    bool resultShownAlways() const override { return true; }
};

// "file-channel" of the first selected channel, "" without a selection.
std::string FirstChannelText();
// A run from one of the dialog's buttons: its controls disabled meanwhile,
// a close of the dialog waiting for it; an error of the run is shown.
void RunSuspended(AnalysisForm& dialog, const std::function<void()>& run);
// A button of a dialog's own controls (not the default button).
QPushButton* DialogButton(QWidget* parent, const char* name, const QString& caption);
// A frame of the dialog holding one label, which is returned.
QLabel* LabelFrame(AnalysisForm& dialog, const QString& title, const char* frameName,
                   const char* labelName);
// Closes a dialog's own property sheet for good.
void UnloadSheet(controls::PrpSheetMDI* sheet);

} // namespace dialogs
