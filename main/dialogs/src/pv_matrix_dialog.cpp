/*
 * Runs the settings form for a peak-valley matrix or rainflow analysis. Its values live in two
 * places: trigger, hysteresis and mode belong to the analysis object, while bin count, bin type
 * and bounds belong to its first histogram dimension. LoadControls and StoreControls move both
 * groups between objects and widgets and pass over the second when there is no dimension. The bin
 * editor works on that same dimension, so PressEditBins stores before opening it and reloads
 * afterwards.
 */
#include "dialogs/pv_matrix_dialog.h"

#include "analysis/control_binders.h"
#include "dialogs/bin_editor.h"
#include "objects/channel.h"
#include "vbrt/conversions.h"

namespace dialogs {

anPVMatrix::anPVMatrix(QMdiArea* area)
    : AnalysisForm(area, "anPVMatrix", "Peak Valley Matrix Data Mode") {
    // The mnemonic is P because H is used by the Hysteresis label below.
    HelpButton->setText("Hel&p");
    ExportButton->setToolTip("Exit dialog and save changes");
    addTriggerGroup();
    QGroupBox* frame = addSettingsFrame();
    auto* grid = new QGridLayout(frame);
    Hysteresis = addCombo(frame, grid, 0, "Hysteresis", "&Hysteresis", true);
    MatrixType = addCombo(frame, grid, 1, "MatrixType", "Mode", false);
    NumBins = addCombo(frame, grid, 2, "NumBins", "Number of Bins", true,
                       {"5", "10", "16", "32", "50", "64", "100", "128", "256"});
    BinType = addCombo(frame, grid, 3, "BinType", "Bin Type", false);
    LowerBound = addCombo(frame, grid, 4, "LowerBound", "Min. Amplitude", true);
    UpperBound = addCombo(frame, grid, 5, "UpperBound", "Max. Amplitude", true);
    EditBins = new QPushButton("Edit &Bins", frame);
    EditBins->setObjectName("EditBins");
    // In a dialog, an auto-default button can be pressed by Enter in another field, which would
    // open the bin editor by surprise.
    EditBins->setAutoDefault(false);
    grid->addWidget(EditBins, 6, 1);
    QObject::connect(EditBins, &QPushButton::clicked, form(), [this] { PressEditBins(); });
}

// Gives null when there is no analysis, no dimension collection or an empty one, so callers test
// the result before using it. Items are counted from 1.
std::shared_ptr<objects::keloObject> anPVMatrix::dimension() const {
    auto dims = analysis() ? analysis()->HistDimensions() : nullptr;
    return dims && dims->Count() >= 1 ? dims->Item(vb::Variant(int32_t(1))) : nullptr;
}

// The same form serves two analysis types, told apart by ObjectName. Another name, or no analysis,
// keeps the title given in the constructor.
void anPVMatrix::FormLoad() {
    const std::string type = analysis() ? analysis()->ObjectName : std::string();
    if (type == "PVMatrix")
        form()->setWindowTitle("Peak Valley Matrix DataMode");
    else if (type == "Rainflow")
        form()->setWindowTitle("Rainflow DataMode");
    LoadControls();
}

void anPVMatrix::LoadControls() {
    objects::keloObject& obj = object();
    analysis::LoadTriggerGroup(*form(), obj);
    analysis::LoadCombo(*Hysteresis, obj, "Hysteresis");
    analysis::LoadCombo(*MatrixType, obj, "MatrixType");
    auto dim = dimension();
    if (dim) {
        analysis::LoadCombo(*NumBins, *dim, "NumBins");
        analysis::LoadCombo(*BinType, *dim, "BinType");
    }
    const auto selected = selectedChannels();
    // The first selected channel's own limits are offered as list entries when it has them. This
    // must come before the bounds are loaded below, as clear also wipes the text of an editable
    // combo.
    if (!selected.empty()) {
        LowerBound->clear();
        UpperBound->clear();
        if (selected.front()->UserMaxMin(2)) {
            LowerBound->addItem(QString::fromStdString(
                vb::CStr(selected.front()->dimensionProperty("UserMin", 2))));
            UpperBound->addItem(QString::fromStdString(
                vb::CStr(selected.front()->dimensionProperty("UserMax", 2))));
        }
    }
    if (dim) {
        analysis::LoadCombo(*LowerBound, *dim, "LowerBound");
        analysis::LoadCombo(*UpperBound, *dim, "UpperBound");
    }
}

void anPVMatrix::StoreControls() {
    objects::keloObject& obj = object();
    analysis::StoreTriggerGroup(*form(), obj);
    analysis::StoreCombo(*Hysteresis, obj, "Hysteresis");
    analysis::StoreCombo(*MatrixType, obj, "MatrixType");
    if (auto dim = dimension()) {
        analysis::StoreCombo(*NumBins, *dim, "NumBins");
        analysis::StoreCombo(*BinType, *dim, "BinType");
        analysis::StoreCombo(*LowerBound, *dim, "LowerBound");
        analysis::StoreCombo(*UpperBound, *dim, "UpperBound");
    }
}

// Reloads the trigger channel alone, so entries not yet stored in the other fields survive a
// change of selection.
void anPVMatrix::UpdateSelectedChannels() {
    if (hasObject())
        analysis::LoadCombo(*TriggerChannel, object(), "TriggerChannelIndex");
}

void anPVMatrix::PressEditBins() {
    auto dim = dimension();
    if (!dim || !hasObject())
        return;
    // Storing first lets the editor start from what the form shows, including edits not yet saved.
    StoreControls();
    {
        frmBinEdit editor(dim, 1, form());
        editor.ShowModal();
    }
    // The editor is already destroyed here, and reloading brings its changes to the dimension into
    // the form. Without it, the next StoreControls would write the old values back.
    LoadControls();
}

} // namespace dialogs
