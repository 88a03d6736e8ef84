// anPVMatrix: the dialog of the two cycle counts whose result is a matrix,
// "PVMatrix" (peak-valley matrix) and "Rainflow". Hysteresis and matrix kind
// bind to the analysis object, the bins to its first histogram dimension;
// Edit Bins opens the bin-table editor on that dimension.
#pragma once

#include "dialogs/analysis_form.h"

namespace dialogs {

class anPVMatrix : public AnalysisForm {
  public:
    explicit anPVMatrix(QMdiArea* area);

    void PlotResults(const std::string& filename) override { ShowHistogramPlots(filename); }
    void UpdateSelectedChannels() override;
    void PressEditBins();

    QComboBox *Hysteresis, *MatrixType, *NumBins, *BinType, *LowerBound, *UpperBound;
    QPushButton* EditBins;

  protected:
    void FormLoad() override;
    void FormActivate() override {}
    void LoadControls() override;
    void StoreControls() override;
    bool analyzeNeedsSelection() const override { return true; }
    std::vector<std::string> exportFilters() const override {
        return {kAnalysisFileFilter, kYolFilter, kOstrelFilter};
    }

  private:
    // Histogram dimension 1; none when the object has no dimensions.
    std::shared_ptr<objects::keloObject> dimension() const;
};

} // namespace dialogs
