// The dialogs that change the sample rate of time histories: anResample (any
// new rate; it warns once per opening that resampling can ring) and
// anUpsample (a whole factor, or the least common multiple of the rates of
// the selected channels, which the analysis object works out).
#pragma once

#include "dialogs/analysis_form.h"

namespace dialogs {

class anResample : public AnalysisForm {
  public:
    explicit anResample(QMdiArea* area);
    void UpdateSelectedChannels() override { LoadControls(); }

    QLabel* CurrentRate;
    QComboBox* SampleRate;

  protected:
    void FormLoad() override;
    void LoadControls() override;
    void StoreControls() override;
    void beforeAnalyze() override;

  private:
    bool warn_ = true;
};

class anUpsample : public AnalysisForm {
  public:
    explicit anUpsample(QMdiArea* area);
    // The common rate only: the mode and factor stay as the user left them.
    void UpdateSelectedChannels() override { UpdateLCM(); }
    // The object works the common rate out again from the selection.
    void UpdateLCM();

    QComboBox *Mode, *Factor;
    QLabel *Label2, *Label3, *Label4;

  protected:
    void LoadControls() override;
    void StoreControls() override;

  private:
    void ModeSwitch();
    bool commonRateMode() const { return Mode->currentIndex() == 1; }
};

} // namespace dialogs
