/*
 * Shows a material database as a list and lets the user pick, rename, inspect, plot, import and
 * export the current material. The kelo object keeps the row number, the column setup, the table
 * text and the material itself, while material_ only wraps that material's handle. Picking a row
 * writes its number to the object, has the object recalculate, and then reloads the name box and
 * the property sheet if that is visible. Edits in the form reach the object only through
 * StoreControls, so actions that read the material store first.
 */
#include "dialogs/material_editor.h"

#include <QHBoxLayout>

#include "analysis/control_binders.h"
#include "analysis/listed_properties.h"
#include "controls/control_host.h"
#include "controls/ordered_list_dialog.h"
#include "controls/property_sheet.h"
#include "dialogs/fatigue_dialogs.h"
#include "displays/plain_text.h"
#include "objects/kelo_api.h"
#include "services/twips.h"
#include "vbrt/conversions.h"

namespace dialogs {

using objects::modKELOapi::GetPropObject;
using shell::ui::twips;

namespace {

// Index -1 asks for the number of entries; a count of zero or less gives an empty vector.
std::vector<std::string> textList(objects::keloObject& obj, const char* prop) {
    std::vector<std::string> items;
    const int32_t n = obj.size(prop, -1);
    for (int32_t i = 0; i < n; ++i)
        items.push_back(vb::CStr(obj.value(prop, i)));
    return items;
}

// The entry of `values` at the last position where `names` holds item; "" for none.
std::string lastMatch(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      const std::string& item, bool& found) {
    // A later match overwrites an earlier one: names A, B, A with values 1, 2, 3 give 3 for A. The
    // loop ends with the shorter list, and found is only ever set to true, so the caller must
    // start it as false.
    std::string key;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i] == item)
            key = values[i], found = true;
    return key;
}

} // namespace

anMaterial::anMaterial(QMdiArea* area)
    : AnalysisForm(area, "anMaterial", "Material Property Editor"),
      material_(std::make_shared<objects::keloObject>()) {
    QWidget* f = form();
    SkippedLines = displays::PlainLabel(f);
    SkippedLines->setObjectName("SkippedLines");
    SkippedLines->setWordWrap(true);
    SkippedLines->setStyleSheet("color: #a00000;");
    SkippedLines->hide();
    body()->addWidget(SkippedLines);
    lv = new controls::ListView(f);
    lv->setObjectName("lv");
    lv->setMinimumSize(twips(f, 6200), twips(f, 3000));
    body()->addWidget(lv);
    Timer1 = new QTimer(f);
    Timer1->setObjectName("Timer1");

    Frame1 = new QGroupBox("Selected Material", f);
    Frame1->setObjectName("Frame1");
    auto* grid = new QGridLayout(Frame1);
    MaterialName = new QLineEdit(Frame1);
    MaterialName->setObjectName("MaterialName");
    grid->addWidget(MaterialName, 0, 0, 1, 3);
    Properties = DialogButton(Frame1, "Properties", "Details");
    Properties->setToolTip("Edit full set of analysis properties ");
    grid->addWidget(Properties, 0, 3);
    eNPlot = DialogButton(Frame1, "eNPlot", "eN Plot");
    sePlot = DialogButton(Frame1, "sePlot", "se Plot");
    dAdNPlot = DialogButton(Frame1, "dAdNPlot", "da/dN Plot");
    grid->addWidget(eNPlot, 1, 0);
    grid->addWidget(sePlot, 1, 1);
    grid->addWidget(dAdNPlot, 1, 2);
    body()->addWidget(Frame1);

    // The row of buttons: Help, Export, Import, OK, Cancel.
    Analyze->hide();
    Import = DialogButton(f, "Import", "Import");
    // The button row is recognised by holding ExportButton, since indexOf gives -1 for the other
    // rows. Items that are not horizontal layouts come out of the cast as null and are passed
    // over.
    for (int i = 0; i < f->layout()->count(); ++i)
        if (auto* row = qobject_cast<QHBoxLayout*>(f->layout()->itemAt(i)->layout()))
            if (row->indexOf(ExportButton) >= 0)
                row->insertWidget(row->indexOf(ExportButton) + 1, Import);

    // The view counts rows from 0 and ItemClick from 1, so a click on the top row passes 1.
    QObject::connect(lv, &QAbstractItemView::clicked, f,
                     [this](const QModelIndex& index) { ItemClick(index.row() + 1); });
    QObject::connect(Properties, &QPushButton::clicked, f, [this] { PressDetails(); });
    QObject::connect(eNPlot, &QPushButton::clicked, f,
                     [this] { PressCurve("StrainLifePlot", "eNPlot"); });
    QObject::connect(sePlot, &QPushButton::clicked, f,
                     [this] { PressCurve("StressStrainPlot", "sePlot"); });
    QObject::connect(dAdNPlot, &QPushButton::clicked, f,
                     [this] { PressCurve("dAdNPlot", "dAdNPlot"); });
    QObject::connect(Import, &QPushButton::clicked, f, [this] { PressImport(); });
}

// Virtual calls no longer reach derived classes during destruction; the qualified name makes plain
// which unload runs.
anMaterial::~anMaterial() {
    anMaterial::unload();
}

// The sheet goes first because it was loaded with material_, whose handle is dropped next.
// Clearing sheet_ keeps a second unload, such as the one from the destructor, from using the old
// pointer.
void anMaterial::unload() {
    UnloadSheet(sheet_);
    sheet_ = nullptr;
    // The material belongs to the list: the wrapper lets go without deleting it.
    material_->setHandle(0);
    AnalysisForm::unload();
}

void anMaterial::show() {
    AnalysisForm::show();
    QWidget* frame = window();
    // A form without a separate frame keeps its limits. Otherwise the designed size is cut to the
    // frame's present size and then raised to the layout's hint: designed 350, present 300 and
    // hint 320 give 320.
    if (!frame || frame == form())
        return;
    // Never smaller than the designed least size, or than the controls need.
    frame->setMinimumSize(frame->minimumSizeHint().expandedTo(
        QSize(twips(frame, 5265), twips(frame, 5910)).boundedTo(frame->size())));
    // Lifts any upper limit, so the user can enlarge the frame.
    frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Has to run again whenever the object's material may have been replaced, as after an import;
// otherwise the wrapper keeps the earlier handle.
void anMaterial::wrapListMaterial() {
    material_->setHandle(GetPropObject(object().Handle(), "Material", "", -1, 0));
}

// The order matters: the list gets its view, timer and form before InitList, the table text is
// made before UpdateMatList shows it, and the material is wrapped before LoadControls, which does
// nothing while the handle is 0.
void anMaterial::FormLoad() {
    list.lv = lv;
    list.tmr = Timer1;
    list.frm = this;
    list.InitList();
    FormMatListString();
    UpdateMatList();
    wrapListMaterial();
    LoadControls();
    currentRow_ = 1;
}

void anMaterial::LoadControls() {
    if (material_->Handle() != 0)
        analysis::LoadText(*MaterialName, *material_, "MaterialName");
}

void anMaterial::StoreControls() {
    if (material_->Handle() != 0)
        analysis::StoreText(*MaterialName, *material_, "MaterialName");
    // The widths the user dragged, column by column after the row numbers.
    const int columns = lv->list().columnCount();
    for (int k = 1; k < columns; ++k)
        object().setValue("ColumnWidths", k - 1, vb::Variant(float(lv->columnWidthTwips(k))));
}

// Call this after changing MaterialRow or ColumnKeys, because the table text comes from the
// recalculation. If there is no object or the calculation fails, the earlier text and message
// stay.
void anMaterial::FormMatListString() {
    if (!hasObject() || !object().CallSub("CalculateMaterial"))
        return;
    list.ListString = vb::CStr(object().value("TableString", -1));
    // Lines of the database that could not be used are named above the list,
    // so a user who misses a material sees why.
    const std::vector<std::string> skipped = textList(object(), "SkippedLines");
    // Stays empty when nothing was skipped, which hides the label. Two skipped lines give a
    // heading that starts with 2, then each line on its own row.
    std::string text;
    for (const auto& line : skipped)
        text += (text.empty() ? "" : "\n") + line;
    if (!text.empty())
        text = (skipped.size() == 1 ? "One line of the material database was left out:\n"
                                    : std::to_string(skipped.size()) +
                                          " lines of the material database were left out:\n") +
               text;
    SkippedLines->setText(QString::fromStdString(text));
    SkippedLines->setVisible(!text.empty());
}

// Only the headers are read from the object here; the rows come from list.ListString, so
// FormMatListString has to run first. Old headers are cleared before the new ones are added.
void anMaterial::UpdateMatList() {
    objects::keloObject& obj = object();
    list.ClearColumnHeaders();
    const int32_t n = obj.size("ColumnKeys", -1);
    for (int32_t i = 0; i < n; ++i)
        list.AddColumnHeader(vb::CStr(obj.value("ColumnHeadings", i)), "",
                             vb::CLng(obj.value("ColumnWidths", i)));
    list.UpdateList();
    list.SetFocus();
}

// A hidden sheet is not reloaded; PressDetails makes up for that by showing it before it calls
// refresh.
void anMaterial::refresh() {
    LoadControls();
    if (sheet_ && sheet_->isVisible())
        sheet_->LoadPropSheet(material_);
}

void anMaterial::selectRow(int32_t row) {
    // The object counts rows from 0 and gets a 16-bit number: row 1 is stored as 0, and row 32768
    // is the last that fits.
    object().setValue("MaterialRow", -1, vb::Variant(int16_t(row - 1)));
    FormMatListString();
    refresh();
}

void anMaterial::ItemClick(int32_t row) {
    if (!hasObject())
        return;
    // Kept for PressDetails, which selects this row again before it first creates the sheet.
    currentRow_ = row;
    selectRow(row);
}

void anMaterial::ShowPopup() {
    const std::string key =
        controls::ui().ShowPopupMenu({{"Setup", "Con&figure"}, {"Load", "Load Current Row"}});
    if (key == "Setup")
        Configure();
    else if (key == "Load")
        LoadPickedRows();
}

void anMaterial::LoadPickedRows() {
    if (!hasObject() || list.NumPicked() == 0)
        return;
    // Picks are counted from 1 and selected one after another, so the last one stays current: rows
    // 2 and 5 set MaterialRow to 1 and then to 4.
    for (int32_t i = 1; i <= list.NumPicked(); ++i) {
        const int32_t row = list.OriginalPickIndex(i);
        selectRow(row);
    }
}

void anMaterial::Configure() {
    if (!hasObject())
        return;
    objects::keloObject& obj = object();
    controls::frmOrderedList chooser(form());
    chooser.setWindowTitle("Edit Materials List Columns");
    chooser.frmHelpTopic = "EditMaterialsListColumns";
    chooser.ResetOrderedList();
    // The chooser handles display texts while the object wants keys, so the lists are read in
    // pairs by position: templates with templateKeys, and headings with keys.
    const auto templates = textList(obj, "ColumnTemplateDisplayChoices");
    const auto templateKeys = textList(obj, "ColumnTemplateLimits");
    const auto headings = textList(obj, "ColumnHeadings");
    const auto keys = textList(obj, "ColumnKeys");
    for (const std::string& t : templates)
        chooser.AddCandidate(t);
    for (const std::string& h : headings)
        chooser.AddChoice(h);
    chooser.StartOrderedList();
    chooser.ShowModal();
    // No column chosen keeps the columns there are.
    if (!chooser.OKSelected || chooser.NumChoices == 0)
        return;
    std::vector<std::string> chosen;
    for (int32_t i = 1; i <= chooser.NumChoices; ++i) {
        const std::string item = chooser.GetChoice(i);
        bool found = false;
        // An item may match both a template and a present heading. The present heading's key then
        // wins, so a column the user keeps retains the key it has.
        std::string key = lastMatch(templates, templateKeys, item, found);
        bool current = false;
        const std::string currentKey = lastMatch(headings, keys, item, current);
        chosen.push_back(current ? currentKey : key);
    }
    // Without clearing, a shorter choice would leave old keys behind: three new keys written over
    // five would keep the last two.
    obj.Clear("ColumnKeys");
    for (std::size_t i = 0; i < chosen.size(); ++i)
        obj.setValue("ColumnKeys", int32_t(i), vb::Variant(chosen[i]));
    FormMatListString();
    UpdateMatList();
}

void anMaterial::PressDetails() {
    if (!hasObject())
        return;
    // refresh below reloads the name box from the material, so a typed name has to be stored
    // before that.
    StoreControls();
    if (!sheet_) {
        selectRow(currentRow_);
        sheet_ = new controls::PrpSheetMDI;
        sheet_->LoadPropSheet(material_);
    }
    // The sheet is shown before refresh because refresh skips a sheet that is not visible.
    sheet_->ShowInMainWindow();
    refresh();
}

void anMaterial::PressImport() {
    if (!hasObject())
        return;
    const std::string file =
        controls::ui().ChooseOpenFile("Load Material", kMaterialFileFilter, "");
    if (!file.empty()) {
        objects::keloObject loaded;
        if (loaded.Load(file)) {
            // The list keeps the material; the loaded handle goes.
            keloObjectSetObject(object().Handle(), "Material", nullptr, -1, loaded.Handle());
            loaded.Delete();
            // The object may now hold its material under another handle, so the wrapper takes it
            // afresh before anything is reloaded.
            wrapListMaterial();
        } else {
            tell(analysis::NotLoadedMessage(file));
        }
    }
    // Also reached after a cancelled dialog or a failed load; the name box is then filled again
    // from the material still in place.
    refresh();
    LoadControls();
}

void anMaterial::PressExport() {
    if (!hasObject() || !analysis())
        return;
    // Stored before saving, so the file carries the name now in the box.
    StoreControls();
    shell::FileDialogRequest request;
    request.DialogTitle = "Export " + analysis()->ObjectName + " Analysis";
    request.Filters = {kMaterialFileFilter};
    const std::string file = controls::ui().ShowSaveDialog(request);
    // An empty name means the dialog was cancelled. Filter numbers start at 1, and the material
    // filter is the only one offered.
    if (file.empty() || request.FilterIndex != 1 || material_->Handle() == 0)
        return;
    objects::modKELOapi::SaveObjectTelling(material_->Handle(), file, "The material");
}

// StoreControls is handed over as a callback, so the form's values are stored when RunCurvePlot
// asks for them rather than before the call.
void anMaterial::PressCurve(const char* mode, const char* stem) {
    RunSuspended(
        *this, [&] { analysis::RunCurvePlot(object(), mode, stem, [this] { StoreControls(); }); });
}

} // namespace dialogs
