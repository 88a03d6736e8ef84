/*
 * Builds two analysis forms on the AnalysisForm base: one whose result is a text table of
 * statistics, and one that picks an output type for file writing. Each constructor makes the
 * widgets, LoadControls copies the analysis object's fields into them, and StoreControls copies
 * them back. The statistics list is the exception: its widget only displays, and the ordered-list
 * editor writes straight into the object, after which the form is loaded again. After a run,
 * PlotResults reads the finished table text from the object and opens it in a table window.
 */
#include "dialogs/table_dialogs.h"

#include "analysis/control_binders.h"
#include "controls/ordered_list_dialog.h"
#include "displays/plain_text.h"
#include "services/twips.h"
#include "vbrt/conversions.h"

namespace dialogs {

using shell::ui::twips;

// ---- statistics -------------------------------------------------------------

anStatistics::anStatistics(QMdiArea* area) : AnalysisForm(area, "anStatistics", "Statistics") {
    ExportButton->setToolTip("Exit dialog and save changes");
    auto* grid = new QGridLayout;
    auto* label = displays::PlainLabel("Output Statistics", form());
    label->setObjectName("Output");
    OutputTemplate = new QListWidget(form());
    OutputTemplate->setObjectName("OutputTemplate");
    OutputTemplate->setMinimumSize(twips(form(), 2600), twips(form(), 2400));
    grid->addWidget(label, 0, 0);
    // The list spans three rows of column 0, so the digits box, the check box and the button in
    // rows 1 to 3 of column 1 stand beside it.
    grid->addWidget(OutputTemplate, 1, 0, 3, 1);
    // The digits' label stands above their box, beside the list.
    SignificantDigits = new QComboBox(form());
    SignificantDigits->setObjectName("SignificantDigits");
    SignificantDigits->setEditable(true);
    // An editable combo box otherwise adds text confirmed with Enter to its own choices.
    SignificantDigits->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(displays::PlainLabel("Significant Digits", form()), 0, 1);
    grid->addWidget(SignificantDigits, 1, 1);
    ByRows = new QCheckBox("Stats as  Rows", form());
    ByRows->setObjectName("ByRows");
    grid->addWidget(ByRows, 2, 1);
    Properties = new QPushButton("Edit Statistics List", form());
    Properties->setObjectName("Properties");
    Properties->setToolTip("Edit full set of analysis properties ");
    Properties->setAutoDefault(false);
    grid->addWidget(Properties, 3, 1);
    body()->addLayout(grid);
    QObject::connect(Properties, &QPushButton::clicked, form(), [this] {
        EditStatisticsList();
        LoadControls();
    });
}

void anStatistics::LoadControls() {
    objects::keloObject& obj = object();
    analysis::LoadCombo(*SignificantDigits, obj, "SignificantDigits");
    analysis::LoadCheck(*ByRows, obj, "ByRows");
    // Loading runs again after each use of the editor, so old rows must go first or the list would
    // show them twice.
    OutputTemplate->clear();
    const int32_t n = obj.size("OutputTemplate", -1);
    for (int32_t i = 0; i < n; ++i)
        OutputTemplate->addItem(QString::fromStdString(vb::CStr(obj.value("OutputTemplate", i))));
}

// The statistics list is left out here because EditStatisticsList has already written it to the
// object.
void anStatistics::StoreControls() {
    analysis::StoreCombo(*SignificantDigits, object(), "SignificantDigits");
    analysis::StoreCheck(*ByRows, object(), "ByRows");
}

void anStatistics::EditStatisticsList() {
    if (!hasObject())
        return;
    objects::keloObject& obj = object();
    controls::frmOrderedList editor(form());
    editor.setWindowTitle("Edit Stastistics List");
    editor.frmHelpTopic = "EditStatisticsList";
    editor.Mode = controls::olMove;
    editor.ResetOrderedList();
    // Candidates are numbered from 1, while the stored elements read below are numbered from 0.
    const int32_t candidates = obj.DisplayChoices("OutputTemplate");
    for (int32_t n = 1; n <= candidates; ++n)
        editor.AddCandidate(obj.DisplayChoice("OutputTemplate", n));
    const int32_t chosen = obj.size("OutputTemplate", -1);
    for (int32_t i = 0; i < chosen; ++i)
        editor.AddChoice(obj.DisplayChoiceFromLimits("OutputTemplate",
                                                     vb::CStr(obj.value("OutputTemplate", i))));
    editor.StartOrderedList();
    editor.ShowModal();
    if (!editor.OKSelected)
        return;
    // Cleared before writing, so that cutting five statistics to three leaves no old elements 3
    // and 4 behind.
    obj.Clear("OutputTemplate");
    // Choice 1 goes to element 0. The display text is turned back into its stored form, the
    // reverse of DisplayChoiceFromLimits above.
    for (int32_t i = 1; i <= editor.NumChoices; ++i)
        obj.setValue(
            "OutputTemplate", i - 1,
            vb::Variant(obj.LimitsFromDisplayChoice("OutputTemplate", editor.GetChoice(i))));
}

void anStatistics::PlotResults(const std::string&) {
    if (!hasObject())
        return;
    objects::keloObject& obj = object();
    const std::string text = vb::CStr(obj.value("TableString", -1));
    const bool byRows = vb::CBool(obj.value("ByRows", -1));
    // Exactly one of the last two arguments is 1: 0 and 1 by rows, otherwise 1 and 0.
    ShowTable(text, "Statistics Table", byRows ? 0 : 1, byRows ? 1 : 0);
}

// ---- file writing -----------------------------------------------------------

anWriteFile::anWriteFile(QMdiArea* area) : AnalysisForm(area, "anWriteFile", "File Writing") {
    ExportButton->setToolTip("Exit dialog and save changes");
    auto* frame = new QGroupBox("Output", form());
    frame->setObjectName("OutputTypeFrame");
    auto* grid = new QGridLayout(frame);
    OutputType = addCombo(frame, grid, 0, "OutputType", "Output Type", false);
    // addCombo returns the combo box alone, so its neighbour is fetched from the grid. This relies
    // on cell 0, 0 being filled, as itemAtPosition gives null for an empty cell.
    grid->itemAtPosition(0, 0)->widget()->setObjectName("Label1");
    body()->addWidget(frame);
}

void anWriteFile::LoadControls() {
    analysis::LoadCombo(*OutputType, object(), "OutputType");
}

void anWriteFile::StoreControls() {
    analysis::StoreCombo(*OutputType, object(), "OutputType");
}

} // namespace dialogs
