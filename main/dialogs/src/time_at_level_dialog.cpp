/*
 * Edits a time-at-level analysis as a grid with a heading row and one row per histogram dimension,
 * paired in order with the selected channels. FillLevelGrid writes the channel names into the
 * dimensions, has matrix_ build the cell texts from them and loads these into egrid. Edits come
 * back through CellChanged, which checks the amplitudes and hands accepted values to matrix_. The
 * trigger controls follow their own load and store path, so both paths matter when the form is
 * refreshed.
 */
#include "dialogs/time_at_level_dialog.h"

#include <algorithm>

#include "analysis/control_binders.h"
#include "dialogs/bin_editor.h"
#include "vbrt/conversions.h"

namespace dialogs {

namespace {
// Column widths in twips: channel, bins, bin type, minimum and maximum amplitude.
constexpr int32_t kColumnWidths[] = {1425, 510, 1470, 740, 750};
constexpr int32_t kMinColumn = 3, kMaxColumn = 4;
} // namespace

anTimeAtLevel::anTimeAtLevel(QMdiArea* area)
    : AnalysisForm(area, "anTimeAtLevel", "Time At Level DataMode") {
    // Enter also ends a cell edit in the grid, and in a dialog it would press a default button.
    OKButton->setDefault(false);
    addTriggerGroup();
    egrid = new controls::GridControl(form());
    egrid->setObjectName("egrid");
    egrid->events = this;
    egrid->EditAllowed = true;
    egrid->setMinimumSize(360, 150);
    body()->addWidget(egrid);
    EditBins = new QPushButton("Edit &Bins", form());
    EditBins->setObjectName("EditBins");
    EditBins->setAutoDefault(false);
    body()->addWidget(EditBins, 0, Qt::AlignLeft);
    QObject::connect(EditBins, &QPushButton::clicked, form(), [this] { PressEditBins(); });
}

void anTimeAtLevel::FillLevelGrid() {
    auto dims = analysis() ? analysis()->HistDimensions() : nullptr;
    if (!dims)
        return;
    const auto selected = selectedChannels();
    // The shortest of the three limits wins: three channels against two dimensions give at most
    // two rows.
    const int32_t n = std::min<int32_t>({int32_t(selected.size()), kMaxRows, dims->Count()});
    // Dimensions count from 1 and the vector from 0. The names must be set before matrix_ reads
    // the dimensions below.
    for (int32_t i = 1; i <= n; ++i)
        dims->Item(vb::Variant(i))
            ->setValue("ChanName", -1, vb::Variant(selected[std::size_t(i - 1)]->text("ChanName")));
    egrid->InitGrid();
    egrid->FixedRows = n > 0 ? 1 : 0;
    egrid->FixedCols = 1;
    egrid->AutoResizing = false;
    egrid->GetGridFromString(matrix_.GetGridCollection(dims, n));
    egrid->FillGridSheet();
    setColumnWidths();
}

void anTimeAtLevel::setColumnWidths() {
    // Stops at the grid's own column count, so a grid with fewer than five columns is not indexed
    // past its end.
    for (int32_t c = 0; c < int32_t(std::size(kColumnWidths)) && c < egrid->cols(); ++c)
        egrid->setColWidth(c, kColumnWidths[c]);
}

void anTimeAtLevel::FormResize() {
    setColumnWidths();
}

void anTimeAtLevel::CellChoices(int32_t row, int32_t col, std::string& choices) {
    // For the heading row and cells outside the matrix, the caller's text stays as it was.
    if (row >= 1 && row < matrix_.rows() && col >= 0 && col < matrix_.cols())
        choices = matrix_.ChoiceString(row, col);
}

// A non-empty errmsg means refusal, and nothing is stored. Callers must pass it in empty, since
// leftover text would also stop the store.
void anTimeAtLevel::CellChanged(std::string& errmsg, int32_t row, int32_t col,
                                const std::string& newvalue) {
    const double value = vb::Val(newvalue);
    // Equal amplitudes are refused too: a minimum of 5 against a maximum of 5 fails the test.
    if (col == kMinColumn && !(value < vb::Val(egrid->TextMatrix(row, kMaxColumn))))
        errmsg = "New MinAmpl of " + newvalue + " is not less than MaxAmpl of " +
                 egrid->TextMatrix(row, kMaxColumn) + ", restoring previous value.";
    else if (col == kMaxColumn && !(value > vb::Val(egrid->TextMatrix(row, kMinColumn))))
        errmsg = "New MaxAmpl of " + newvalue + " is not more than MinAmpl of " +
                 egrid->TextMatrix(row, kMinColumn) + ", restoring previous value.";
    if (!errmsg.empty())
        return;
    matrix_.setTextMatrix(row, col, newvalue);
    matrix_.SetGridItem(row, col, newvalue);
}

void anTimeAtLevel::FormActivate() {
    egrid->setFocus();
    LoadControls();
}

void anTimeAtLevel::LoadControls() {
    analysis::LoadTriggerGroup(*form(), object());
    FillLevelGrid();
}

void anTimeAtLevel::StoreControls() {
    analysis::StoreTriggerGroup(*form(), object());
}

void anTimeAtLevel::beforeSaveOrRun() {
    egrid->AcceptValues();
    // A matrix with just its heading row, or none, has no dimension values to save.
    if (matrix_.rows() > 1)
        matrix_.SaveWholeGrid();
}

void anTimeAtLevel::UpdateSelectedChannels() {
    if (!hasObject())
        return;
    // The other trigger controls are not reloaded, so settings not yet stored stay on screen.
    analysis::LoadCombo(*TriggerChannel, object(), "TriggerChannelIndex");
    FillLevelGrid();
}

void anTimeAtLevel::PressEditBins() {
    auto dims = analysis() ? analysis()->HistDimensions() : nullptr;
    const int32_t row = egrid->CurrentRow();
    // The header row and rows past the dimensions have no axis to edit.
    if (!dims || !hasObject() || row < 1 || row >= matrix_.rows() || row > dims->Count()) {
        tell("Pick the row of the dimension whose bins you want to edit.");
        return;
    }
    // LoadControls below reads the trigger controls from the object again, so they are stored
    // first or unsaved settings would be lost.
    StoreControls();
    {
        frmBinEdit editor(dims->Item(vb::Variant(row)), row, form());
        editor.ShowModal();
    }
    LoadControls();
}

} // namespace dialogs
