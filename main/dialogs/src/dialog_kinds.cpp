// The analysis dialog kinds this folder provides, made known by their form
// names; the type table of the framework maps each analysis type to one.
#include <QPointer>

#include "dialogs/analysis_form.h"
#include "dialogs/calculator_dialog.h"
#include "dialogs/fatigue_dialogs.h"
#include "dialogs/filter_dialog.h"
#include "dialogs/history_dialogs.h"
#include "dialogs/material_editor.h"
#include "dialogs/pv_matrix_dialog.h"
#include "dialogs/rate_dialogs.h"
#include "dialogs/rosette_dialog.h"
#include "dialogs/spectral_dialogs.h"
#include "dialogs/table_dialogs.h"
#include "dialogs/time_at_level_dialog.h"

namespace dialogs {

namespace {
// Registers a factory for one dialog class under the given name. Nothing is built here; each run
// of the factory makes a new dialog and hands its ownership to whoever called it.
template <class Dialog> void registerKind(const char* kind, QMdiArea* area) {
    // The factory may run long after this call, when the area could be gone. A QPointer turns null
    // when its widget is destroyed, so the dialog would then get a null area rather than a
    // dangling pointer.
    QPointer<QMdiArea> place(area);
    analysis::registerDialogKind(kind, [place] { return std::make_unique<Dialog>(place.data()); });
}
} // namespace

// Each name here must match, letter for letter, the one used to look the dialog up. A new dialog
// class needs its own line, as nothing finds the classes by itself.
void registerAnalysisDialogs(QMdiArea* area) {
    registerKind<anPVMatrix>("anPVMatrix", area);
    registerKind<anPeakValley>("anPeakValley", area);
    registerKind<anTimeHistory>("anTimeHistory", area);
    registerKind<anBurstHistory>("anBurstHistory", area);
    registerKind<anTimeAtLevel>("anTimeAtLevel", area);
    registerKind<anCalculator>("anCalculator", area);
    registerKind<anStatistics>("anStatistics", area);
    registerKind<anWriteFile>("anWriteFile", area);
    registerKind<anRelativeDamage>("anRelativeDamage", area);
    registerKind<anStrainLife>("anStrainLife", area);
    registerKind<anStressLife>("anStressLife", area);
    registerKind<anLoadLife>("anLoadLife", area);
    registerKind<anCrackGrowth>("anCrackGrowth", area);
    registerKind<anWeldLife>("anWeldLife", area);
    registerKind<anMaterial>("anMaterial", area);
    registerKind<anAutoPower>("anAutoPower", area);
    registerKind<anFRF>("anFRF", area);
    registerKind<anFFT>("anFFT", area);
    registerKind<anIFFT>("anIFFT", area);
    registerKind<anFilter>("anFilter", area);
    registerKind<anResample>("anResample", area);
    registerKind<anUpsample>("anUpsample", area);
    registerKind<anRosette>("anRosette", area);
}

} // namespace dialogs
