// The dialogs of the analyses that write sequential result channels, each
// shown as one multi plot: anPeakValley (reversals, hysteresis, slice mode),
// anTimeHistory (triggered time history) and anBurstHistory (bursts around a
// trigger). The two triggered ones always trigger: their "Use Trigger" box
// shows the stored value and cannot be changed.
#pragma once

#include "dialogs/analysis_form.h"

namespace dialogs {

// What the three share: the trigger group first, the settings frame, the
// elapsed-time box and the three data-mode file kinds.
class HistoryForm : public AnalysisForm {
  public:
    HistoryForm(QMdiArea* area, const char* formName, const QString& caption);
    void UpdateSelectedChannels() override;

    QCheckBox* AddElapsedTime;

  protected:
    std::vector<std::string> exportFilters() const override {
        return {kAnalysisFileFilter, kYolFilter, kOstrelFilter};
    }
    QGroupBox* settings_;
    QGridLayout* grid_;
};

class anPeakValley : public HistoryForm {
  public:
    explicit anPeakValley(QMdiArea* area);
    void UpdateSelectedChannels() override;
    // Slice mode alone allows an elapsed-time channel.
    void UpdateSliceControls();

    QComboBox *MasterChannel, *Hysteresis;
    QCheckBox* Slice;

  protected:
    void LoadControls() override;
    void StoreControls() override;
};

class anTimeHistory : public HistoryForm {
  public:
    explicit anTimeHistory(QMdiArea* area);

  protected:
    void LoadControls() override;
    void StoreControls() override;
};

class anBurstHistory : public HistoryForm {
  public:
    explicit anBurstHistory(QMdiArea* area);

    QComboBox *NumBursts, *PostTrigger, *PreTrigger;

  protected:
    void LoadControls() override;
    void StoreControls() override;
};

} // namespace dialogs
