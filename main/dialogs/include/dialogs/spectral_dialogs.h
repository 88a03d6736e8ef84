// The dialogs of the block-wise frequency analyses: anAutoPower (averaged
// autopower and PSD spectra), anFRF (frequency response of a reference and
// its responses), anFFT (one transform of each channel) and anIFFT (spectra
// back to time histories). Each shows what the first selected channel gives:
// the maximum frequency and the line spacing of the chosen block size (or of
// the whole record for the FFT).
#pragma once

#include <QLineEdit>
#include <QListWidget>

#include <optional>

#include "dialogs/analysis_form.h"

namespace dialogs {

// x rounded to the given decimals, halves to the even neighbour.
double roundDecimals(double x, int decimals);
// A number as the program shows one: up to 15 significant digits, no
// trailing zeros, no point for whole values.
std::string numberText(double x);

// Each combo box loads (stores) the property it is named after, in order.
void LoadNamedCombos(objects::keloObject& obj, const std::vector<QComboBox*>& combos);
void StoreNamedCombos(objects::keloObject& obj, const std::vector<QComboBox*>& combos);
// Rows with check marks, each keyed by the Boolean property its mark is.
void FillCheckList(QListWidget& list,
                   const std::vector<std::pair<const char*, const char*>>& keysAndTexts);

// The block sizes offered: decimal sizes merged with the powers of two.
QStringList blockSizeRows();
// The maximum frequency (fs / 2 to 3 decimals) and the line spacing (fs / N
// to 6 decimals) of a block-size text at sample rate fs; nothing when the
// text gives no block size to divide by.
struct FrequencyLabels {
    std::string maxFrequency, deltaFrequency;
};
std::optional<FrequencyLabels> blockFrequencies(double fs, const std::string& blocksize);

// What the block-wise dialogs share: the block-size list, the frequency
// read-outs that follow it, and a preferred plot of every result channel.
class BlockSpectrumForm : public AnalysisForm {
  public:
    BlockSpectrumForm(QMdiArea* area, const char* formName, const QString& caption);
    void UpdateSelectedChannels() override { UpdateFrequencyLabels(); }
    void PlotResults(const std::string& filename) override;
    // Both labels emptied without a selection; kept when the block size
    // gives nothing to divide by.
    void UpdateFrequencyLabels();

    QComboBox* Blocksize = nullptr;
    QLabel *MaxFrequency, *DeltaFrequency;

  protected:
    void FormLoad() override;
};

class anAutoPower : public BlockSpectrumForm {
  public:
    explicit anAutoPower(QMdiArea* area);

    QComboBox *Overlap, *Window, *Weighting, *AverageType, *IntDiff, *SpectralUnits;
    QCheckBox *RMS, *dBRefCheck;
    QLineEdit* dBRef;

  protected:
    std::vector<QComboBox*> combos() const {
        return {Blocksize, Overlap, Window, Weighting, AverageType, IntDiff, SpectralUnits};
    }
    void LoadControls() override;
    void StoreControls() override;
};

class anFRF : public BlockSpectrumForm {
  public:
    explicit anFRF(QMdiArea* area);
    // The frequency labels, then which channel is the reference and which
    // are the responses: the selection's order decides.
    void UpdateSelectedChannels() override;

    QComboBox *Overlap, *Window, *Weighting, *IntDiff;
    QLineEdit* dBRef;
    QListWidget* Options;
    QLabel *Reference, *Response;

  protected:
    std::vector<QComboBox*> combos() const {
        return {Blocksize, Overlap, Window, Weighting, IntDiff};
    }
    void LoadControls() override;
    void StoreControls() override;
};

// The whole record in one transform: its size, maximum frequency and line
// spacing for the first selected channel.
class FftLabelsForm : public AnalysisForm {
  public:
    FftLabelsForm(QMdiArea* area, const char* formName, const QString& caption);
    void UpdateSelectedChannels() override { LoadControls(); }

    QLabel *FFTSize, *MaxFrequency, *DeltaFrequency;

  protected:
    QGridLayout* grid_;
};

class anFFT : public FftLabelsForm {
  public:
    explicit anFFT(QMdiArea* area);
    // The preferred plot of the file's first channel.
    void PlotResults(const std::string& filename) override;

    QComboBox* Window;

  protected:
    void LoadControls() override;
    void StoreControls() override;
};

class anIFFT : public FftLabelsForm {
  public:
    explicit anIFFT(QMdiArea* area);

  protected:
    void LoadControls() override;
    // The inverse transform has no parameter.
    void StoreControls() override {}
};

} // namespace dialogs
