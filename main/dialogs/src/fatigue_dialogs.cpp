/*
 * Runs five kinds of fatigue analysis through one shared form, plus a separate relative damage
 * form. A constant table per kind says which boxes, buttons, curves, files and reports the form
 * has and which material constants a run needs. Values pass from the controls to the analysis
 * object, the engine works on that object, and the result text is read back from it and shown as a
 * table. An optional property sheet edits the same object, so edits are forwarded to it and the
 * form is reloaded when activated.
 */
#include "dialogs/fatigue_dialogs.h"

#include <QHBoxLayout>
#include <QMdiSubWindow>

#include <cctype>
#include <filesystem>

#include "analysis/analysis_services.h"
#include "analysis/control_binders.h"
#include "analysis/listed_properties.h"
#include "controls/control_host.h"
#include "controls/property_sheet.h"
#include "displays/plain_text.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "services/twips.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace dialogs {

using shell::ui::twips;

namespace {

// Analyze uses the first entry and the constant amplitude button the second.
const std::string kAmplitudeModes[] = {"VariableAmplitude", "ConstantAmplitude"};

// Puts a text box in column 1 of the row. Without a label column 0 stays empty, so the boxes still
// line up.
QLineEdit* addText(QWidget* parent, QGridLayout* grid, int row, const char* name,
                   const QString& label) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMinimumWidth(twips(parent, 1100));
    if (!label.isEmpty()) {
        auto* text = displays::PlainLabel(label, parent);
        text->setBuddy(box);
        grid->addWidget(text, row, 0);
    }
    grid->addWidget(box, row, 1);
    return box;
}

// An empty variant becomes an empty string here and does not go through CStr.
std::string strValue(objects::keloObject& obj, const std::string& prop) {
    const vb::Variant v = obj.StrValue(prop, -1);
    return v.isEmpty() ? std::string() : vb::CStr(v);
}

const std::string kLlfFilter = "Tazmero Load Life Component File (*.LLF)|*.llf";

// A constant reads this until it is given (the kernel's "not given").
constexpr double kNotGiven = 1e49;

// Each need pairs the words for the message with the property names to test, and it counts as
// missing as soon as one of them is not given. These constants must stand above the kinds that use
// them, because objects at namespace scope are initialised from top to bottom.
const FatigueNeed kElasticModulus{"elastic modulus", {"E"}};
const FatigueNeed kUltimateStrength{"ultimate strength", {"SU"}};
const FatigueNeed kStrainLifeConstants{"strain-life constants", {"E", "SFP", "B", "EFP", "C"}};
const FatigueNeed kCyclicConstants{"cyclic stress-strain constants", {"E", "KP", "NP"}};
const FatigueNeed kStressLifeCurve{"S-N curve", {"SLI", "SLS"}};
const FatigueNeed kLoadLifeCurve{"load-life curve", {"LLI", "LLS"}};
const FatigueNeed kWeldCurve{"S-N curve", {"BS5400Constant", "BS5400Slope", "BS5400Delta"}};

// Fields left out of a kind switch the matching feature off: with no saveTitle the form has no
// Save button. This is the only kind with editMark, which puts a star before the material name
// once listed values differ from the loaded ones. Each curve lists its button name, caption, plot
// mode, file stem and needs.
const FatigueKind kStrainLife{
    .formName = "anStrainLife",
    .caption = "Strain Life Fatigue",
    .nameProperty = "MaterialName",
    .listProperty = "MatPropList",
    .materialFrame = "Material",
    .noun = "material",
    .needs = {kStrainLifeConstants, kCyclicConstants},
    .parameter = "KF",
    .parameterLabel = "Notch Factor",
    .curves = {{"eNPlot", "eN Plot", "StrainLifePlot", "eNPlot", {kStrainLifeConstants}},
               {"sePlot", "se Plot", "StressStrainPlot", "sePlot", {kCyclicConstants}}},
    .loadFilter = kMaterialFileFilter,
    .constantReport = "Constant Amplitude Strain Life Report",
    .variableReport = "Strain Life Report",
    .editMark = true};

// A run needs the elastic modulus as well as the curve, but the plot needs the curve alone, so it
// can be drawn for a material that cannot be run yet.
const FatigueKind kStressLife{
    .formName = "anStressLife",
    .caption = "Stress Life Fatigue",
    .nameProperty = "MaterialName",
    .listProperty = "MatPropList",
    .materialFrame = "Material",
    .noun = "material",
    .needs = {kElasticModulus, kStressLifeCurve},
    .parameter = "KF",
    .parameterLabel = "Notch Factor",
    .curves = {{"sNPlot", "sN Plot", "StressLifePlot", "sNPlot", {kStressLifeCurve}}},
    .loadFilter = "Tazmero Material File (*.SLF)|*.slf",
    .saveTitle = "Save Material",
    .saveFilter = "Tazmero Stress Life Material File (*.SLF)|*.slf",
    .saveClass = "Analysis::SLFMaterial",
    .constantReport = "Constant Amplitude Stress Life Report",
    .variableReport = "Stress Life Report"};

// There is no parameter here, so the form leaves out that box, and the amplitude boxes get load
// labels of their own. Load and Save share one filter.
const FatigueKind kLoadLife{
    .formName = "anLoadLife",
    .caption = "Load Life Fatigue",
    .nameProperty = "ComponentName",
    .listProperty = "MatPropList",
    .materialFrame = "Component",
    .noun = "component",
    .needs = {kLoadLifeCurve},
    .minLabel = "Min. Load",
    .maxLabel = "Max. Load",
    .curves = {{"pNPlot", "pN Plot", "LoadLifePlot", "pNPlot", {kLoadLifeCurve}}},
    .loadFilter = kLlfFilter,
    .saveTitle = "Save Material",
    .saveFilter = kLlfFilter,
    .saveClass = "Analysis::LLFComponent",
    .constantReport = "Constant Amplitude Load Life Report",
    .variableReport = "Load Life Report"};

// crackGrowth adds the geometry box and also changes how the form reacts to being activated and
// deactivated.
const FatigueKind kCrackGrowth{
    .formName = "anCrackGrowth",
    .caption = "Crack Growth Fatigue",
    .nameProperty = "MaterialName",
    .listProperty = "MatPropList",
    .materialFrame = "Material",
    .noun = "material",
    .needs = {kElasticModulus, {"crack-growth constants", {"CGI", "CGE", "TSI", "CSI"}}},
    .parameter = "AI",
    .parameterLabel = "Init. Crack Length",
    // The rate curve stops at the threshold: no toughness needed.
    .curves = {{"dAdNPlot",
                "da/dN Plot",
                "dAdNPlot",
                "dAdNPlot",
                {kElasticModulus, {"crack-growth constants", {"CGI", "CGE", "TSI"}}}}},
    .loadFilter = kMaterialFileFilter,
    .constantReport = "Constant Amplitude Crack Growth Report",
    .variableReport = "Crack Growth Report",
    .crackGrowth = true};

// The constants are listed under WeldPropList here, not MatPropList, and Load starts in the
// UtilityFiles folder of the installation.
const FatigueKind kWeldLife{
    .formName = "anWeldLife",
    .caption = "Weld Life Fatigue",
    .nameProperty = "WeldName",
    .listProperty = "WeldPropList",
    .materialFrame = "Weld Class",
    .noun = "weld class",
    .needs = {kWeldCurve, kElasticModulus, kUltimateStrength},
    .parameter = "STDEV",
    .parameterLabel = "Design Criterion",
    .curves = {{"sNPlot", "sN Plot", "WeldLifePlot", "sNPlot", {kWeldCurve, kUltimateStrength}}},
    .loadTitle = "Load Weld Class",
    .loadFilter = "Weld Class File (*.WLD)|*.wld",
    .loadFromUtilityFiles = true,
    .saveTitle = "Save Weld Class",
    .saveFilter = "Tazmero Weld Class File (*.WLD)|*.wld",
    .saveClass = "Analysis::WeldClass",
    .constantReport = "Constant Amplitude Weld Life Report",
    .variableReport = "Weld Life Report"};

} // namespace

// Autodefault is turned off so that Enter pressed elsewhere in a dialog does not trigger the
// button.
QPushButton* DialogButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Returns the label inside the new frame. The frame is not yet in a layout, so the caller has to
// add it, reaching it as the label's parent.
QLabel* LabelFrame(AnalysisForm& dialog, const QString& title, const char* frameName,
                   const char* labelName) {
    auto* frame = new QGroupBox(title, dialog.form());
    frame->setObjectName(frameName);
    auto* row = new QHBoxLayout(frame);
    auto* label = displays::PlainLabel(frame);
    label->setObjectName(labelName);
    row->addWidget(label);
    return label;
}

// Joins file and channel name with a dash, as in "run1-Load". The result is empty when there are
// no services, no selection or no channel in it.
std::string FirstChannelText() {
    auto* s = analysis::services();
    auto selection = s ? s->selectedChannels() : nullptr;
    if (!selection || selection->Count() == 0)
        return {};
    const auto first = selection->members().front();
    return first->text("filename") + "-" + first->text("ChanName");
}

// If the sheet sits in an MDI subwindow, that window is deleted and takes the sheet with it as its
// child; otherwise the sheet itself is deleted. The pointer is dead afterwards, so the caller must
// clear its own. Null is accepted.
void UnloadSheet(controls::PrpSheetMDI* sheet) {
    if (!sheet)
        return;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(sheet->parentWidget());
    sheet->Unload();
    delete (frame ? frame : sheet);
}

// ---- the fatigue form ---------------------------------------------------------

FatigueForm::FatigueForm(QMdiArea* area, const FatigueKind& kind)
    : AnalysisForm(area, kind.formName, kind.caption), kind_(kind) {
    QWidget* f = form();
    ChannelDesc = LabelFrame(*this, "Channel", "Frame4", "ChannelDesc");
    body()->addWidget(ChannelDesc->parentWidget());

    auto* parameters = new QGroupBox("Parameters", f);
    parameters->setObjectName("Frame1");
    auto* grid = new QGridLayout(parameters);
    ScaleFactor = addText(parameters, grid, 0, "ScaleFactor", "Scale Factor");
    if (kind.parameter)
        Parameter = addText(parameters, grid, 1, kind.parameter, kind.parameterLabel);
    if (kind.crackGrowth)
        Geom = addCombo(parameters, grid, 2, "Geom", "Crack Geometry", true);
    Properties = DialogButton(parameters, "Properties", "Details");
    Properties->setToolTip("Edit full set of analysis properties ");
    grid->addWidget(Properties, 0, 2);
    grid->setColumnStretch(1, 1);
    body()->addWidget(parameters);

    auto* lower = new QHBoxLayout;
    auto* material = new QGroupBox(kind.materialFrame, f);
    material->setObjectName("Frame3");
    auto* materialGrid = new QGridLayout(material);
    MaterialName = new QLineEdit(material);
    MaterialName->setObjectName(kind.nameProperty);
    materialGrid->addWidget(MaterialName, 0, 0, 1, 2);
    LoadButton = DialogButton(material, "LoadButton", "Load");
    materialGrid->addWidget(LoadButton, 1, 0);
    if (kind.saveTitle) {
        Save = DialogButton(material, "Save", "Save");
        materialGrid->addWidget(Save, 1, 1);
    }
    // The cells are counted through a grid two columns wide whose first row starts with Load. With
    // a Save button the first curve has place 2, which is row 2, column 0. Without one it has
    // place 1, beside Load in row 1, and a second curve starts row 2.
    int place = kind.saveTitle ? 2 : 1;
    for (const FatigueCurve& curve : kind.curves) {
        QPushButton* b = DialogButton(material, curve.button, curve.caption);
        materialGrid->addWidget(b, place / 2 + 1, place % 2);
        ++place;
        Curves.push_back(b);
    }
    lower->addWidget(material);

    auto* constant = new QGroupBox("Constant Amplitude", f);
    constant->setObjectName("Frame2");
    auto* constantGrid = new QGridLayout(constant);
    MinInput = addText(constant, constantGrid, 0, "MinInput", kind.minLabel);
    MaxInput = addText(constant, constantGrid, 1, "MaxInput", kind.maxLabel);
    DoConstant = DialogButton(constant, "DoConstant", "CA Prediction");
    constantGrid->addWidget(DoConstant, 2, 0, 1, 2);
    lower->addWidget(constant);
    body()->addLayout(lower);

    // Edits of these boxes reach an open sheet at once; the others wait for
    // the next store.
    const std::pair<QLineEdit*, const char*> forwarded[] = {
        {ScaleFactor, "SCALE"}, {Parameter, kind.parameter}, {MaterialName, kind.nameProperty}};
    // Kinds without a parameter leave that pointer null, and such entries are skipped. The
    // property name is captured by value because the array ends with the constructor.
    for (const auto& box : forwarded)
        if (box.first)
            QObject::connect(
                box.first, &QLineEdit::textChanged, f,
                [this, property = box.second](const QString& text) { forward(property, text); });
    if (Geom)
        QObject::connect(Geom, qOverload<int>(&QComboBox::activated), f,
                         [this] { forward("GEOM", Geom->currentText()); });
    // The index into Curves equals the one into the kind's curve list, since the buttons were
    // added in that order. PressCurve relies on this.
    for (std::size_t i = 0; i < Curves.size(); ++i)
        QObject::connect(Curves[i], &QPushButton::clicked, f, [this, i] { PressCurve(i); });
    QObject::connect(DoConstant, &QPushButton::clicked, f, [this] { PressConstant(); });
    QObject::connect(Properties, &QPushButton::clicked, f, [this] { PressDetails(); });
    QObject::connect(LoadButton, &QPushButton::clicked, f, [this] { PressLoad(); });
    if (Save)
        QObject::connect(Save, &QPushButton::clicked, f, [this] { PressSave(); });
}

// The sheet holds a pointer to this form in OwnerFrm, so it must go before the form does. The call
// names the class because a destructor does not dispatch to a derived override.
FatigueForm::~FatigueForm() {
    FatigueForm::unload();
}

void FatigueForm::unload() {
    UnloadSheet(sheet_);
    // unload can run twice, once on its own and once from the destructor. With the pointer cleared
    // the second run finds no sheet to delete.
    sheet_ = nullptr;
    AnalysisForm::unload();
}

void FatigueForm::LoadControls() {
    objects::keloObject& obj = object();
    // setText fires textChanged just as typing does. The flag keeps forward from sending values
    // that were only just read from the object on to the sheet.
    filling_ = true;
    analysis::LoadText(*ScaleFactor, obj, "SCALE");
    if (Parameter)
        analysis::LoadText(*Parameter, obj, kind_.parameter);
    if (Geom)
        analysis::LoadCombo(*Geom, obj, "GEOM");
    analysis::LoadText(*MinInput, obj, "MinInput");
    analysis::LoadText(*MaxInput, obj, "MaxInput");
    analysis::LoadText(*MaterialName, obj, kind_.nameProperty);
    filling_ = false;
}

void FatigueForm::StoreControls() {
    objects::keloObject& obj = object();
    analysis::StoreText(*ScaleFactor, obj, "SCALE");
    if (Parameter)
        analysis::StoreText(*Parameter, obj, kind_.parameter);
    if (Geom)
        analysis::StoreCombo(*Geom, obj, "GEOM");
    analysis::StoreText(*MinInput, obj, "MinInput");
    analysis::StoreText(*MaxInput, obj, "MaxInput");
    analysis::StoreText(*MaterialName, obj, kind_.nameProperty);
}

// The snapshot is the baseline for the edit mark, so it is taken before the user can change
// anything.
void FatigueForm::FormLoad() {
    LoadControls();
    if (kind_.editMark)
        takeSnapshot();
}

void FatigueForm::FormActivate() {
    // Crack growth reloads through the main window's selection poll only.
    if (kind_.crackGrowth)
        return;
    LoadControls();
    // The mark shows at once, not only from the next activation.
    if (kind_.editMark && markEdited())
        LoadControls();
}

void FatigueForm::FormDeactivate() {
    // Crack growth does not run the base class handler here; it only asks the analysis to keep a
    // modal window on top.
    if (kind_.crackGrowth) {
        if (analysis())
            analysis()->KeepModalOnTop();
        return;
    }
    AnalysisForm::FormDeactivate();
}

// The channel text is refreshed even without an analysis object, as it comes from the selection
// and not from the object.
void FatigueForm::UpdateSelectedChannels() {
    if (hasObject())
        LoadControls();
    ChannelDesc->setText(QString::fromStdString(FirstChannelText()));
}

// Passes one edit on to the open sheet. Nothing is sent while the form fills its own boxes, or
// when there is no sheet or no object.
void FatigueForm::forward(const char* property, const QString& text) {
    if (filling_ || !sheet_ || !hasObject())
        return;
    try {
        sheet_->ChangeProperty(property, text.toStdString());
    } catch (const std::exception&) {
        // A value the sheet cannot take waits for the next store.
    }
}

void FatigueForm::refreshPropertySheet() {
    if (sheet_ && hasObject())
        sheet_->LoadPropSheet(analysis()->KeloObjectRef());
}

// The list property holds the names of other properties, so each entry takes two steps: read the
// name, then read that property as text. The texts are kept in list order, and markEdited compares
// them by position.
void FatigueForm::takeSnapshot() {
    objects::keloObject& obj = object();
    const int32_t n = obj.size(kind_.listProperty, -1);
    // A size below zero would become an enormous count when cast to size_t, so it is raised to 0
    // first.
    snapshot_.assign(std::size_t(std::max(n, 0)), std::string());
    for (int32_t i = 0; i < n; ++i)
        snapshot_[std::size_t(i)] = strValue(obj, vb::CStr(obj.value(kind_.listProperty, i)));
}

// Compares the listed values with the snapshot and, if one differs, writes the starred name into
// the object. "Steel" becomes "*Steel", and a name that already has its star is left alone. True
// means the object holds a marked name, so the caller has to reload the boxes to show it.
bool FatigueForm::markEdited() {
    objects::keloObject& obj = object();
    const int32_t n = obj.size(kind_.listProperty, -1);
    bool edited = false;
    for (int32_t i = 0; i < n; ++i) {
        const std::string now = strValue(obj, vb::CStr(obj.value(kind_.listProperty, i)));
        // An entry past the end of the snapshot counts as an edit; the index is tested before the
        // comparison so that nothing is read out of range.
        edited = edited || std::size_t(i) >= snapshot_.size() || now != snapshot_[std::size_t(i)];
    }
    if (!edited)
        return false;
    std::string name = strValue(obj, kind_.nameProperty);
    if (name.empty() || name.front() != '*')
        name = "*" + name;
    obj.setValue(kind_.nameProperty, -1, vb::Variant(name));
    return true;
}

// Runs a job with the form's controls switched off and the analysis marked as running. A vb::Error
// is shown as a message and goes no further, so the controls are switched on again after a failed
// run too.
void RunSuspended(AnalysisForm& dialog, const std::function<void()>& run) {
    if (!dialog.hasObject() || !dialog.analysis() || !dialog.form())
        return;
    analysis::Analysis::RunningScope running(*dialog.analysis());
    // The form may be closed and destroyed while the job runs. The QPointer then turns null and
    // the controls are not touched again.
    QPointer<QWidget> alive(dialog.form());
    analysis::SuspendControls(*alive, false);
    try {
        run();
    } catch (const vb::Error& error) {
        if (auto* s = analysis::services())
            s->messageBox(error.description());
    }
    if (alive)
        analysis::SuspendControls(*alive, true);
}

// Reports all missing needs in one message and returns false so that the caller does not start the
// run. It reads the analysis object, so callers must first make sure there is one.
bool FatigueForm::hasWhatTheRunNeeds(const std::vector<FatigueNeed>& needs) {
    objects::keloObject& obj = object();
    std::vector<std::string> missing;
    for (const FatigueNeed& need : needs)
        for (const char* name : need.names)
            if (vb::CDbl(obj.value(name, -1)) > kNotGiven) {
                missing.push_back(need.what);
                break;
            }
    if (missing.empty())
        return true;
    std::string list = missing.front();
    // Commas go between the entries and "and" before the last: three missing needs read "S-N
    // curve, elastic modulus and ultimate strength".
    for (std::size_t i = 1; i < missing.size(); ++i)
        list += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
    const std::string noun = kind_.noun;
    // An empty name box is taken to mean that no file was chosen yet, so the message points to
    // Load. With a name present it says what that material lacks.
    if (MaterialName->text().trimmed().isEmpty())
        tell("Choose a " + noun + " file (" + kind_.materialFrame +
             " > Load) first: the run needs its " + list + ".");
    else
        tell("This " + noun + " has no " + list + ". Load another " + noun +
             ", or enter the values under Details.");
    return false;
}

void FatigueForm::PressCurve(std::size_t curve) {
    if (curve >= kind_.curves.size())
        return;
    const FatigueCurve& c = kind_.curves[curve];
    // The curve's own needs are tested, not those of a full run. Without an object the test is
    // skipped, and RunSuspended then returns without doing anything.
    if (hasObject() && !hasWhatTheRunNeeds(c.needs))
        return;
    RunSuspended(*this, [&] {
        analysis::RunCurvePlot(object(), c.mode, c.stem, [this] { StoreControls(); });
    });
}

void FatigueForm::PressConstant() {
    if (hasObject() && !hasWhatTheRunNeeds(kind_.needs))
        return;
    RunSuspended(*this, [&] {
        objects::keloObject& obj = object();
        // The mode must be in the object before the engine is called, as the engine is given
        // nothing but the object. StoreControls then adds the current contents of the boxes.
        obj.setValue("AnalysisMode", -1, vb::Variant(kAmplitudeModes[1]));
        StoreControls();
        if (!obj.CallSub("keloObjectRunEngine"))
            return;
        ShowTable(strValue(obj, "ResultString"), kind_.constantReport, 0, 1);
    });
}

void FatigueForm::PressAnalyze() {
    if (hasObject() && !hasWhatTheRunNeeds(kind_.needs))
        return;
    // PressConstant leaves its own mode in the same object, so the variable mode has to be set
    // again before each normal run.
    if (hasObject())
        object().setValue("AnalysisMode", -1, vb::Variant(kAmplitudeModes[0]));
    AnalysisForm::PressAnalyze();
}

void FatigueForm::PlotResults(const std::string&) {
    if (hasObject())
        ShowTable(strValue(object(), "ResultString"), kind_.variableReport, 0, 0);
}

void FatigueForm::PressDetails() {
    if (!hasObject())
        return;
    // The boxes are stored first so that a sheet opened now starts with the values on the form. An
    // existing sheet is only brought forward, since forward and refreshPropertySheet keep it up to
    // date.
    StoreControls();
    if (!sheet_) {
        sheet_ = new controls::PrpSheetMDI;
        sheet_->OwnerFrm = this;
        sheet_->LoadPropSheet(analysis()->KeloObjectRef());
    }
    sheet_->ShowInMainWindow();
}

void FatigueForm::PressLoad() {
    if (!hasObject())
        return;
    std::string folder;
    if (kind_.loadFromUtilityFiles)
        folder = (std::filesystem::path(objects::modKELOapi::GetPropString(
                      objects::context().root, "KELOInstallDir", "", -1, "")) /
                  "UtilityFiles")
                     .string();
    const std::string file =
        controls::ui().ChooseOpenFile(kind_.loadTitle, kind_.loadFilter, folder);
    if (!file.empty()) {
        objects::keloObject loaded;
        // Only what the file holds is copied: a property it lacks keeps its value.
        if (loaded.Load(file)) {
            analysis::CopyListedProperties(object(), kind_.listProperty, loaded, object());
            loaded.Delete();
        } else {
            tell(analysis::NotLoadedMessage(file));
        }
        // The loaded values become the new baseline, otherwise they would count as edits at the
        // next activation and the name would get a star.
        if (kind_.editMark)
            takeSnapshot();
    }
    // The copy changed the object behind both views, so the sheet and the boxes are each filled
    // again from it.
    refreshPropertySheet();
    LoadControls();
}

void FatigueForm::PressSave() {
    if (!hasObject() || !kind_.saveClass)
        return;
    shell::FileDialogRequest request;
    request.DialogTitle = kind_.saveTitle;
    request.Filters = {kind_.saveFilter};
    const std::string file = controls::ui().ShowSaveDialog(request);
    if (file.empty())
        return;
    // The listed properties are copied into a temporary object of the kind's save class, and that
    // is what gets written. Only what the list names ends up in the file. The temporary object is
    // deleted at the end, while the analysis object stays as it was.
    objects::keloObject saved;
    if (!saved.Create(kind_.saveClass)) {
        tell("Cannot create a " + std::string(kind_.saveClass) + " object: " + file +
             " was not written.");
        return;
    }
    analysis::CopyListedProperties(object(), kind_.listProperty, object(), saved);
    // "Save Material" names what is saved: "The material".
    std::string what = kind_.saveTitle + 5;
    // tolower is undefined for negative values other than EOF, and plain char may be signed, hence
    // the cast. "Save Weld Class" ends up as "The weld class".
    for (char& c : what)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    objects::modKELOapi::SaveObjectTelling(saved.Handle(), file, "The " + what);
    saved.Delete();
}

// The five dialogs differ only in the table they pass on; their behaviour comes from FatigueForm.
anStrainLife::anStrainLife(QMdiArea* area) : FatigueForm(area, kStrainLife) {}
anStressLife::anStressLife(QMdiArea* area) : FatigueForm(area, kStressLife) {}
anLoadLife::anLoadLife(QMdiArea* area) : FatigueForm(area, kLoadLife) {}
anCrackGrowth::anCrackGrowth(QMdiArea* area) : FatigueForm(area, kCrackGrowth) {}
anWeldLife::anWeldLife(QMdiArea* area) : FatigueForm(area, kWeldLife) {}

// ---- relative damage ----------------------------------------------------------

anRelativeDamage::anRelativeDamage(QMdiArea* area)
    : AnalysisForm(area, "anRelativeDamage", "Relative Damage") {
    QWidget* f = form();
    Reference = LabelFrame(*this, "Reference Channel", "Frame1", "Label2");
    body()->addWidget(Reference->parentWidget());
    auto* grid = new QGridLayout;
    TimeToUse = addCombo(f, grid, 0, "TimeToUse", "Time Calculation", true);
    // Renames the label that stands in column 0 of the row addCombo has just filled. It depends on
    // that cell being taken, because itemAtPosition returns null for an empty one.
    grid->itemAtPosition(0, 0)->widget()->setObjectName("TTU");
    ByRows = new QCheckBox("Relative Fatigue Life as  Rows", f);
    ByRows->setObjectName("ByRows");
    grid->addWidget(ByRows, 1, 0, 1, 2);
    body()->addLayout(grid);
}

void anRelativeDamage::LoadControls() {
    analysis::LoadCombo(*TimeToUse, object(), "TimeToUse");
    // The reference is the first selected channel, so the order of the selection matters. With
    // none selected the label reads "N/A".
    const std::string first = FirstChannelText();
    Reference->setText(QString::fromStdString(first.empty() ? "N/A" : first));
    analysis::LoadCheck(*ByRows, object(), "ByRows");
}

void anRelativeDamage::StoreControls() {
    analysis::StoreCombo(*TimeToUse, object(), "TimeToUse");
    analysis::StoreCheck(*ByRows, object(), "ByRows");
}

// The report is read from the object's result text, so it shows what the last run left there. The
// string argument is not used.
void anRelativeDamage::PlotResults(const std::string&) {
    if (hasObject())
        ShowTable(strValue(object(), "ResultString"), "Relative Damage Report", 1, 1);
}

} // namespace dialogs
