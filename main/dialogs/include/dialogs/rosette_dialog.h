// anRosette, "Rosette Analysis": the gauge type, the material's elastic
// modulus and Poisson's ratio, the angles of the rotated components, and which
// of nine strain and stress outputs the run writes.
#pragma once

#include <QListWidget>

#include "dialogs/analysis_form.h"

namespace dialogs {

class anRosette : public AnalysisForm {
  public:
    explicit anRosette(QMdiArea* area);
    // The dialog shows no channel: only the settings reload.
    void UpdateSelectedChannels() override { LoadControls(); }

    QComboBox *RosetteType, *ModulusUnits, *Modulus, *PoissonRatio, *BeginAngle, *EndAngle,
        *AngleIncrement;
    QListWidget* Options;

  protected:
    void LoadControls() override;
    void StoreControls() override;

  private:
    void RebuildOptions();
};

} // namespace dialogs
