/*
 * Lets the user set up a strain rosette analysis: gage and material data, a range of angles, and a
 * check list of the strain and stress outputs wanted. The combos travel to and from the analysis
 * object by their object names, and the check rows by the keys in kRosetteOutputs. Loading
 * rebuilds the check list before it ticks the rows the object asks for.
 */
#include "dialogs/rosette_dialog.h"

#include "analysis/control_binders.h"
#include "dialogs/spectral_dialogs.h"
#include "displays/plain_text.h"
#include "services/twips.h"

namespace dialogs {

using shell::ui::twips;

namespace {

// The outputs in the order the list shows them: von Mises between the
// strains and the stresses.
const std::vector<std::pair<const char*, const char*>> kRosetteOutputs = {
    {"OutputAxialStrain", "Axial Strains Exx, Eyy, Gxy"},
    {"OutputPrincipalStrain", "Principal Strains E1, E2, THETA"},
    {"OutputTensileStrain", "Strain Rotations Etheta"},
    {"OutputShearStrain", "Shear Strains Gtheta"},
    {"OutputVonMisesStress", "Von Mises Stress Seq"},
    {"OutputAxialStress", "Axial Stresses Sxx, Syy, Txy, Ezz"},
    {"OutputPrincipalStress", "Principal S1, S2, THETA"},
    {"OutputTensileStress", "Stress Rotations Stheta"},
    {"OutputShearStress", "Shear Stresses Ttheta"},
};

} // namespace

anRosette::anRosette(QMdiArea* area) : AnalysisForm(area, "anRosette", "Rosette Analysis") {
    QWidget* f = form();
    auto* top = new QHBoxLayout;
    auto* gage = new QGroupBox("Gage and Material Information", f);
    gage->setObjectName("Frame1");
    auto* gageGrid = new QGridLayout(gage);
    RosetteType = addCombo(gage, gageGrid, 0, "RosetteType", "Rosette Type", false);
    ModulusUnits = addCombo(gage, gageGrid, 1, "ModulusUnits", "Modulus Units", false);
    Modulus = addCombo(gage, gageGrid, 2, "Modulus", "Elastic Modulus, E", true);
    PoissonRatio = addCombo(gage, gageGrid, 3, "PoissonRatio", "Poisson's Ratio", true);
    top->addWidget(gage);
    auto* angles = new QGroupBox("Angles", f);
    angles->setObjectName("Frame2");
    auto* angleGrid = new QGridLayout(angles);
    BeginAngle = addCombo(angles, angleGrid, 0, "BeginAngle", "Start", true);
    EndAngle = addCombo(angles, angleGrid, 1, "EndAngle", "End", true);
    AngleIncrement = addCombo(angles, angleGrid, 2, "AngleIncrement", "Increment", true);
    // The width is given in twips, 1440 to the inch, so 1000 is about 0.7 inch.
    for (QComboBox* c : {BeginAngle, EndAngle, AngleIncrement})
        c->setMinimumWidth(twips(f, 1000));
    // The empty fourth row takes up the spare height, which keeps the three angle fields together
    // at the top beside the taller gage box.
    angleGrid->setRowStretch(3, 1);
    top->addWidget(angles);
    body()->addLayout(top);
    body()->addWidget(displays::PlainLabel("Rosette Output Options", f));
    Options = new QListWidget(f);
    Options->setObjectName("Options");
    body()->addWidget(Options);
    // The list must have rows before its height is worked out, since sizeHintForRow gives -1 for a
    // row that does not exist.
    RebuildOptions();
    // Room for all nine outputs without scrolling. With rows 17 pixels high and a frame of 1, that
    // is 17 * 9 + 2 + 4 = 159. The 9 has to follow the length of kRosetteOutputs.
    Options->setMinimumHeight(Options->sizeHintForRow(0) * 9 + 2 * Options->frameWidth() + 4);
}

void anRosette::RebuildOptions() {
    FillCheckList(*Options, kRosetteOutputs);
}

// Starting from unticked rows keeps the ticks of an earlier load from showing through.
void anRosette::LoadControls() {
    RebuildOptions();
    objects::keloObject& obj = object();
    LoadNamedCombos(obj, {RosetteType, ModulusUnits, Modulus, PoissonRatio, BeginAngle, EndAngle,
                          AngleIncrement});
    analysis::LoadCheckedItems(*Options, obj);
}

// The combos here must be the same as in LoadControls. One missing from this list would show its
// value but drop the user's change.
void anRosette::StoreControls() {
    objects::keloObject& obj = object();
    StoreNamedCombos(obj, {RosetteType, ModulusUnits, Modulus, PoissonRatio, BeginAngle, EndAngle,
                           AngleIncrement});
    analysis::StoreCheckedItems(*Options, obj);
}

} // namespace dialogs
