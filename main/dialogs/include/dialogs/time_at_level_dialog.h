// anTimeAtLevel: the time-at-level dialog. Its settings are the histogram
// dimensions of the analysis, one grid row each, named after the selected
// channels (at most six), and the trigger group. A cell edit is written to
// its dimension as soon as it is accepted; a minimum amplitude must stay
// below the row's maximum and the other way round.
#pragma once

#include "controls/grid_control.h"
#include "controls/kelo_matrix.h"
#include "dialogs/analysis_form.h"

namespace dialogs {

class anTimeAtLevel : public AnalysisForm, public controls::GridEvents {
  public:
    static constexpr int32_t kMaxRows = 6;
    explicit anTimeAtLevel(QMdiArea* area);

    void PlotResults(const std::string& filename) override { ShowHistogramPlots(filename); }
    void UpdateSelectedChannels() override;
    // Edit Bins on the grid's current row (a dimension row only).
    void PressEditBins();

    // The grid's events.
    void CellChoices(int32_t row, int32_t col, std::string& choices) override;
    void CellChanged(std::string& errmsg, int32_t row, int32_t col,
                     const std::string& newvalue) override;
    void FormResize() override;

    controls::GridControl* egrid;
    QPushButton* EditBins;

  protected:
    void FormActivate() override;
    void LoadControls() override;
    void StoreControls() override;
    std::vector<std::string> exportFilters() const override {
        return {kAnalysisFileFilter, kYolFilter, kOstrelFilter};
    }
    // OK and Analyze take a cell still in edit and every cell first.
    void beforeSaveOrRun() override;

  private:
    void FillLevelGrid();
    void setColumnWidths();
    controls::keloMatrix matrix_;
};

} // namespace dialogs
