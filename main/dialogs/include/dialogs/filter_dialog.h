// anFilter, "Digital Filtering": a Butterworth or FIR filter of a chosen
// order, pass type and cutoffs. The cutoffs are typed in Hz of the first
// selected channel while the analysis keeps them as fractions of the Nyquist
// frequency; one rate converts both ways. A click on the preview area asks
// the kernel's filter engine for the design's response only and draws it as
// a plot of magnitude and phase over frequency. Export writes the analysis
// or the coefficients of the last run (*.FLT).
#pragma once

#include <QButtonGroup>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <functional>
#include <memory>

#include "dialogs/analysis_form.h"

namespace plots {
class Plot;
}

namespace dialogs {

inline const std::string kFilterCoefficientFilter = "Filter Coefficient File (*.FLT)|*.flt";

// The coefficient file: "a<TAB>b" CR LF per index (a missing entry of the
// shorter list is "0"), then one more CR LF. Numbers always with a '.'.
std::string FilterCoefficientText(const std::vector<double>& autoRegressive,
                                  const std::vector<double>& movingAverage);

// The rate the cutoffs are shown in: the first selected channel's rate when
// it is a sequential channel; 2 without one (cutoffs then show as fractions
// of a Nyquist frequency of 1). Zero or less when that channel has no usable
// rate: the dialog then refuses to convert.
double FilterDisplayRate();

// The preview area: a prompt, a message or the drawn response plot; a click
// asks for a preview.
class FilterPreviewArea : public QWidget {
  public:
    enum class State { Prompt, Plot, Message };
    explicit FilterPreviewArea(QWidget* parent);
    ~FilterPreviewArea() override;
    void showText(State state, const QString& text);
    void showPlot(std::shared_ptr<plots::Plot> plot);
    void dropPlot();
    State state() const { return state_; }
    const QString& text() const { return text_; }
    std::function<void()> clicked;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The plot draws itself on a surface of the area's size.
    void render();

    State state_ = State::Prompt;
    QString text_;
    std::shared_ptr<plots::Plot> plot_;
    QImage image_;
};

class anFilter : public AnalysisForm {
  public:
    explicit anFilter(QMdiArea* area);
    ~anFilter() override;
    void UpdateSelectedChannels() override { UpdateSampleRate(); }

    // The preview area's click: designs and draws the response.
    void DrawFilterResponse();
    using Preview = FilterPreviewArea::State;
    Preview previewState() const;
    QString previewText() const;

    QRadioButton *FilterType[2], *PassType[4];
    QCheckBox* ZeroPhase;
    QComboBox *Order, *Window;
    QLabel *WindowLabel, *Label4, *NyquistLabel;
    QLineEdit *Cutoff1, *Cutoff2;
    QScrollBar *HScroll1, *HScroll2;
    FilterPreviewArea* Plot;

  protected:
    void FormLoad() override;
    void FormActivate() override;
    void LoadControls() override;
    void StoreControls() override;
    std::vector<std::string> exportFilters() const override {
        return {kAnalysisFileFilter, kFilterCoefficientFilter};
    }
    bool exportOwnKind(const std::string& kind, const std::string& file) override;

  private:
    void UpdateSampleRate();
    void UpdateControlStates();
    void ShowPlotPrompt();
    void SyncCutoffScroll(QLineEdit* text, QScrollBar* scroll);
    void ScrollMoved(QLineEdit* text, QScrollBar* scroll);
    // The preview's design, written as a file of two channels; false after
    // showing why not.
    bool WritePreviewFile(const std::string& path, double nyquist);

    QButtonGroup *filterTypes_, *passTypes_;
    double rate_ = 2, nyquist_ = 1;
    bool activating_ = false, guard_ = false;
};

} // namespace dialogs
