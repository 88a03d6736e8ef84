/*
 * Holds the forms for autopower, frequency response, FFT and inverse FFT analyses, with helpers
 * for number formatting, named combos and check lists. The two block-wise forms share a base that
 * derives the frequency read-outs from the first selected channel and the block size, and
 * refreshes them as either changes. The FFT forms share a base with three read-outs and compute
 * them from the channel's length and rate. After a run, results are opened from the result file,
 * by preferred plot where one exists.
 */
#include "dialogs/spectral_dialogs.h"

#include <cmath>

#include "analysis/control_binders.h"
#include "displays/plain_text.h"
#include "plots/plot_commands.h"
#include "services/twips.h"
#include "vbrt/conversions.h"

namespace dialogs {

using shell::ui::twips;

// Scales, rounds to a whole number and scales back. Ties go to the even neighbour, so 0.125 at two
// decimals becomes 12.5, then 12, and gives 0.12, while 0.375 gives 0.38.
double roundDecimals(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return vb::roundHalfEven(x * scale) / scale;
}

std::string numberText(double x) {
    return vb::CStr(vb::Variant(x));
}

// Powers of two mixed with round decimal sizes, in rising order. They are suggestions for an
// editable box, so other sizes can be typed.
QStringList blockSizeRows() {
    return {"50",   "64",    "100",   "128",   "250",   "256",   "500",
            "512",  "1024",  "2000",  "2048",  "4000",  "4096",  "8000",
            "8192", "16000", "16384", "32000", "32768", "64000", "65536"};
}

// A combo's object name doubles as the property name, so renaming a widget also changes which
// property it reads and writes. The pointers must not be null.
void LoadNamedCombos(objects::keloObject& obj, const std::vector<QComboBox*>& combos) {
    for (QComboBox* combo : combos)
        analysis::LoadCombo(*combo, obj, combo->objectName().toStdString());
}

void StoreNamedCombos(objects::keloObject& obj, const std::vector<QComboBox*>& combos) {
    for (QComboBox* combo : combos)
        analysis::StoreCombo(*combo, obj, combo->objectName().toStdString());
}

// Replaces the rows and leaves them all unticked, so a caller that wants stored ticks has to load
// them afterwards. The key goes into the user data of the row and the text is what the user sees.
void FillCheckList(QListWidget& list,
                   const std::vector<std::pair<const char*, const char*>>& keysAndTexts) {
    list.clear();
    for (auto [key, text] : keysAndTexts) {
        auto* item = new QListWidgetItem(text, &list);
        item->setData(Qt::UserRole, QString(key));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// The highest frequency is half the sample rate, and the line spacing is the rate divided by the
// block size. At 1000 Hz and a block of 4096 that gives 500 and 0.244140625, shown as 0.244141.
std::optional<FrequencyLabels> blockFrequencies(double fs, const std::string& blocksize) {
    const double n = vb::Val(blocksize);
    // A block size that reads as 0 would divide by zero, and it can occur while the user is still
    // typing. The empty result tells the caller there is nothing to show.
    if (n == 0 || !std::isfinite(n) || !std::isfinite(fs))
        return std::nullopt;
    return FrequencyLabels{numberText(roundDecimals(fs / 2, 3)),
                           numberText(roundDecimals(fs / n, 6))};
}

namespace {

double sampleRateOf(const objects::Channel& channel) {
    return vb::CDbl(channel.property("SampleRate"));
}

// Returns the label it was given, so a label can be created and named in one expression.
QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(name);
    return label;
}

// A labelled read-out: the caption in column 0, the value in column 1.
QLabel* addReadout(QWidget* parent, QGridLayout* grid, int row, const char* name,
                   const QString& caption, const char* captionName = nullptr) {
    auto* text = displays::PlainLabel(caption, parent);
    // Captions are named on request, as some forms leave them without an object name.
    if (captionName)
        text->setObjectName(captionName);
    auto* value = named(displays::PlainLabel(parent), name);
    // The value starts out empty, and the minimum width keeps its column from collapsing until
    // there is text.
    value->setMinimumWidth(twips(parent, 1200));
    grid->addWidget(text, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

// The result's channels (the first `limit`) each by its preferred plot; those
// the engine gave none (frequency responses, coherences, single spectra)
// together in one multi plot, so a run never ends without its result shown.
void showResultChannels(const std::string& file, std::size_t limit) {
    // The first collection holds what the file contains, and the second gathers the channels that
    // have no preferred plot. Both are local to this call and are emptied and deleted at the end.
    objects::ChannelsCollection channels, plain;
    channels.Init();
    plain.Init();
    // If the file cannot be added, nothing is plotted, but the clean-up below still runs.
    if (channels.AddFile(file)) {
        const auto members = channels.members();
        // The limit counts channels of both kinds, and SIZE_MAX amounts to no limit.
        for (std::size_t i = 0; i < members.size() && i < limit; ++i) {
            if (!plots::PreferredCommand(*members[i]).empty())
                plots::PreferredPlot(members[i]);
            else
                plain.Add(vb::Variant(vb::ObjectRef(members[i])));
        }
        // The multi plot waits until the loop is over so that the gathered channels share one
        // window, and it is skipped when there are none.
        if (plain.Count() > 0)
            plots::MultiPlotChannels(plain);
    }
    plain.Clear();
    plain.Delete();
    channels.Clear();
    channels.Delete();
}

// The caption must already be in column 0 of that row, so this has to follow the addCombo call for
// it. An empty cell would give a null item.
void labelCombo(QGridLayout* grid, int row, const char* name) {
    grid->itemAtPosition(row, 0)->widget()->setObjectName(name);
}

} // namespace

// ---- the block-wise spectra ---------------------------------------------------

BlockSpectrumForm::BlockSpectrumForm(QMdiArea* area, const char* formName, const QString& caption)
    : AnalysisForm(area, formName, caption) {}

// Blocksize must have been created by the derived constructor. The sizes are filled in before
// LoadControls, because clearing afterwards would wipe the stored value. Filling the box already
// triggers the read-outs, and the last step of LoadControls sets them for the loaded size.
void BlockSpectrumForm::FormLoad() {
    Blocksize->clear();
    Blocksize->addItems(blockSizeRows());
    LoadControls();
}

// Uses the first selected channel alone, even if the others have different rates. With no channel
// the read-outs are emptied.
void BlockSpectrumForm::UpdateFrequencyLabels() {
    const auto channels = selectedChannels();
    if (channels.empty()) {
        MaxFrequency->clear();
        DeltaFrequency->clear();
        return;
    }
    const auto labels =
        blockFrequencies(sampleRateOf(*channels.front()), Blocksize->currentText().toStdString());
    // An unusable block size keeps the last good figures on show, so they do not flicker away
    // while a new size is typed.
    if (!labels)
        return;
    MaxFrequency->setText(QString::fromStdString(labels->maxFrequency));
    DeltaFrequency->setText(QString::fromStdString(labels->deltaFrequency));
}

void BlockSpectrumForm::PlotResults(const std::string& filename) {
    showResultChannels(filename, SIZE_MAX);
}

// ---- autopower --------------------------------------------------------------

anAutoPower::anAutoPower(QMdiArea* area)
    : BlockSpectrumForm(area, "anAutoPower", "Frequency Analysis") {
    // Blocksize, MaxFrequency and DeltaFrequency are used by the base class, so this constructor
    // has to set them before the form is loaded.
    auto* row = new QHBoxLayout;
    auto* parameters = new QGroupBox("Parameters", form());
    parameters->setObjectName("Frame1");
    auto* grid = new QGridLayout(parameters);
    Blocksize = addCombo(parameters, grid, 0, "Blocksize", "&Blocksize", true);
    labelCombo(grid, 0, "Label5");
    Overlap = addCombo(parameters, grid, 1, "Overlap", "Overlap", true);
    labelCombo(grid, 1, "Label1");
    Window = addCombo(parameters, grid, 2, "Window", "Window", true);
    labelCombo(grid, 2, "Label2");
    Weighting = addCombo(parameters, grid, 3, "Weighting", "Weighting", true);
    labelCombo(grid, 3, "Label3");
    AverageType = addCombo(parameters, grid, 4, "AverageType", "Average Type", true);
    labelCombo(grid, 4, "Label4");
    IntDiff = addCombo(parameters, grid, 5, "IntDiff", "Integ / Diff.", true);
    labelCombo(grid, 5, "Label6");
    row->addWidget(parameters);

    auto* right = new QVBoxLayout;
    auto* readouts = new QGridLayout;
    MaxFrequency = addReadout(form(), readouts, 0, "MaxFrequency", "Maximum Frequency", "Maximun");
    DeltaFrequency = addReadout(form(), readouts, 1, "DeltaFrequency", "Delta Frequency", "Label8");
    right->addLayout(readouts);
    auto* units = new QGroupBox("Spectrum Type / Units", form());
    units->setObjectName("Frame2");
    auto* unitsGrid = new QGridLayout(units);
    SpectralUnits = new QComboBox(units);
    SpectralUnits->setObjectName("SpectralUnits");
    SpectralUnits->setEditable(true);
    // Typed units stay in the edit field and are not added to the list when Enter is pressed.
    SpectralUnits->setInsertPolicy(QComboBox::NoInsert);
    unitsGrid->addWidget(SpectralUnits, 0, 0, 1, 2);
    RMS = new QCheckBox("RMS", units);
    RMS->setObjectName("RMS");
    unitsGrid->addWidget(RMS, 1, 0, 1, 2);
    dBRefCheck = new QCheckBox("dB Ref", units);
    dBRefCheck->setObjectName("dBRefCheck");
    dBRef = new QLineEdit(units);
    dBRef->setObjectName("dBRef");
    unitsGrid->addWidget(dBRefCheck, 2, 0);
    unitsGrid->addWidget(dBRef, 2, 1);
    right->addWidget(units);
    right->addStretch();
    row->addLayout(right);
    body()->addLayout(row);

    // Fires for typed text as well as for a picked row. It is connected after the read-outs exist,
    // as the handler writes to them.
    QObject::connect(Blocksize, &QComboBox::currentTextChanged, form(),
                     [this] { UpdateFrequencyLabels(); });
    // The clicked signal comes from the user alone, so LoadControls sets the enabled state of the
    // box itself.
    QObject::connect(dBRefCheck, &QCheckBox::clicked, form(),
                     [this] { dBRef->setEnabled(dBRefCheck->checkState() == Qt::Checked); });
    // Leaving the box shows the value as the object holds it.
    QObject::connect(dBRef, &QLineEdit::editingFinished, form(), [this] {
        // Editing can also finish by a mere loss of focus, when the form may have no object to
        // store into.
        if (!hasObject())
            return;
        StoreControls();
        LoadControls();
    });
}

// The tick is not a stored property but follows from the reference value: above 0 it is set and
// the box can be edited, while 0 leaves it unticked and greyed. The read-outs come last, once the
// block size is loaded.
void anAutoPower::LoadControls() {
    objects::keloObject& obj = object();
    LoadNamedCombos(obj, combos());
    analysis::LoadCheck(*RMS, obj, "RMS");
    analysis::LoadText(*dBRef, obj, "dBRef");
    const bool reference = vb::CDbl(obj.value("dBRef", -1)) > 0;
    dBRefCheck->setCheckState(reference ? Qt::Checked : Qt::Unchecked);
    dBRef->setEnabled(reference);
    UpdateFrequencyLabels();
}

// Unticking the reference overwrites the typed number, so ticking it again does not bring the old
// value back. Setting the text in code does not raise editingFinished, so this does not call
// itself again through that handler.
void anAutoPower::StoreControls() {
    objects::keloObject& obj = object();
    StoreNamedCombos(obj, combos());
    analysis::StoreCheck(*RMS, obj, "RMS");
    // An unticked reference always stores 0.
    if (dBRefCheck->checkState() != Qt::Checked)
        dBRef->setText("0");
    analysis::StoreText(*dBRef, obj, "dBRef");
}

// ---- frequency response -----------------------------------------------------

anFRF::anFRF(QMdiArea* area) : BlockSpectrumForm(area, "anFRF", "Frequency Response Analysis") {
    // The texts given to these two labels are placeholders until UpdateSelectedChannels fills in
    // the channel names.
    auto* channels = new QGroupBox(form());
    channels->setObjectName("Frame3");
    auto* channelsBox = new QVBoxLayout(channels);
    Reference = named(displays::PlainLabel("Refernece:", channels), "Reference");
    Response = named(displays::PlainLabel("Response:", channels), "Response");
    // The response line names all the channels after the first and can grow long.
    Response->setWordWrap(true);
    channelsBox->addWidget(Reference);
    channelsBox->addWidget(Response);
    body()->addWidget(channels);

    auto* row = new QHBoxLayout;
    auto* parameters = new QGroupBox("Parameters", form());
    parameters->setObjectName("Frame1");
    auto* grid = new QGridLayout(parameters);
    Blocksize = addCombo(parameters, grid, 0, "Blocksize", "&Blocksize", true);
    Overlap = addCombo(parameters, grid, 1, "Overlap", "Overlap", true);
    Window = addCombo(parameters, grid, 2, "Window", "Window", true);
    Weighting = addCombo(parameters, grid, 3, "Weighting", "Weighting", true);
    IntDiff = addCombo(parameters, grid, 4, "IntDiff", "Integ / Diff.", true);
    // There is no tick box for the reference here, so the text goes to the object as it stands.
    dBRef = new QLineEdit(parameters);
    dBRef->setObjectName("dBRef");
    grid->addWidget(displays::PlainLabel("dB Reference", parameters), 5, 0);
    grid->addWidget(dBRef, 5, 1);
    row->addWidget(parameters);

    auto* right = new QVBoxLayout;
    auto* frequencies = new QGroupBox(form());
    frequencies->setObjectName("Frame2");
    auto* readouts = new QGridLayout(frequencies);
    MaxFrequency = addReadout(frequencies, readouts, 0, "MaxFrequency", "Max. Frequency:");
    DeltaFrequency = addReadout(frequencies, readouts, 1, "DeltaFrequency", "Delta Frequency:");
    right->addWidget(frequencies);
    Options = new QListWidget(form());
    Options->setObjectName("Options");
    FillCheckList(*Options, {{"StoreAutoPwr", "Save AutoPowers"},
                             {"StoreXPwr", "Save Cross Power"},
                             {"StoreCoherence", "Save Coherence"},
                             {"StoreFRF", "Save Frequency Response (FRF)"},
                             {"StoreODSFRF", "Save Operating Deflection Shape (ODS) FRF"}});
    Options->setMinimumWidth(twips(form(), 4600));
    // Five rows for the five outputs above, which must be in the list before its row height is
    // asked for.
    Options->setMinimumHeight(Options->sizeHintForRow(0) * 5 + 2 * Options->frameWidth() + 4);
    right->addWidget(Options);
    row->addLayout(right);
    body()->addLayout(row);

    QObject::connect(Blocksize, &QComboBox::currentTextChanged, form(),
                     [this] { UpdateFrequencyLabels(); });
}

// The check rows are filled once in the constructor, so this only has to set their ticks.
void anFRF::LoadControls() {
    objects::keloObject& obj = object();
    LoadNamedCombos(obj, combos());
    analysis::LoadText(*dBRef, obj, "dBRef");
    analysis::LoadCheckedItems(*Options, obj);
    UpdateFrequencyLabels();
}

void anFRF::StoreControls() {
    objects::keloObject& obj = object();
    StoreNamedCombos(obj, combos());
    analysis::StoreText(*dBRef, obj, "dBRef");
    analysis::StoreCheckedItems(*Options, obj);
}

// The first selected channel is the reference and the rest are responses, so the order of
// selection matters. Both captions are reset first, so a smaller selection leaves no old names
// behind. With a single channel the response stays a bare caption.
void anFRF::UpdateSelectedChannels() {
    UpdateFrequencyLabels();
    Reference->setText("Reference: ");
    Response->setText("Response: ");
    const auto channels = selectedChannels();
    if (channels.empty())
        return;
    Reference->setText(QString::fromStdString("Reference: " + channels[0]->text("filename") + "-" +
                                              channels[0]->text("ChanName")));
    if (channels.size() < 2)
        return;
    std::string names;
    // Starts at 1 to leave out the reference. With channels A, B and C the line reads "Response:
    // (2) B, C".
    for (std::size_t i = 1; i < channels.size(); ++i)
        names += (i > 1 ? ", " : "") + channels[i]->text("ChanName");
    Response->setText(
        QString::fromStdString("Response: (" + std::to_string(channels.size() - 1) + ") " + names));
}

// ---- FFT and inverse FFT ------------------------------------------------------

FftLabelsForm::FftLabelsForm(QMdiArea* area, const char* formName, const QString& caption)
    : AnalysisForm(area, formName, caption) {
    // The read-outs start at row 1 and leave row 0 free for a control of the derived form. The
    // grid is kept as a member so that form can reach it.
    auto* frame = addSettingsFrame("");
    frame->setObjectName("Frame1");
    grid_ = new QGridLayout(frame);
    FFTSize = addReadout(frame, grid_, 1, "FFTSize", "FFT Size:");
    MaxFrequency = addReadout(frame, grid_, 2, "MaxFrequency", "Maximum Frequency");
    DeltaFrequency = addReadout(frame, grid_, 3, "DeltaFrequency", "Delta Frequency");
}

anFFT::anFFT(QMdiArea* area) : FftLabelsForm(area, "anFFT", "FFT Analysis") {
    // The frame is found by the name the base constructor gave it, so the two must stay the same.
    Window = addCombo(form()->findChild<QGroupBox*>("Frame1"), grid_, 0, "Window", "Window", true);
}

// The window is loaded even when no channel is selected, and the read-outs are then emptied.
void anFFT::LoadControls() {
    analysis::LoadCombo(*Window, object(), "Window");
    const auto channels = selectedChannels();
    if (channels.empty()) {
        for (QLabel* label : {FFTSize, MaxFrequency, DeltaFrequency})
            label->clear();
        return;
    }
    const auto points = vb::CLng(channels.front()->property("NumPoints"));
    // The rate is rounded before it is used, so both frequencies follow from the rounded figure.
    // With 4096 points at 1000 Hz they are 500 and 0.244140625, as the spacing itself is not
    // rounded.
    const double fs = roundDecimals(sampleRateOf(*channels.front()), 3);
    FFTSize->setText(QString::number(points));
    MaxFrequency->setText(QString::fromStdString(numberText(fs / 2)));
    // The transform of N points at fs has its lines fs / N apart.
    DeltaFrequency->setText(points > 0 ? QString::fromStdString(numberText(fs / points)) : "NA");
}

void anFFT::StoreControls() {
    analysis::StoreCombo(*Window, object(), "Window");
}

// Opens the first result channel and leaves the others in the file unplotted.
void anFFT::PlotResults(const std::string& filename) {
    showResultChannels(filename, 1);
}

anIFFT::anIFFT(QMdiArea* area) : FftLabelsForm(area, "anIFFT", "Inverse FFT Analysis") {}

// This form has no settings of its own, so it just describes the selected spectrum and does not
// touch the analysis object.
void anIFFT::LoadControls() {
    const auto channels = selectedChannels();
    if (channels.empty()) {
        for (QLabel* label : {FFTSize, MaxFrequency, DeltaFrequency})
            label->clear();
        return;
    }
    // A spectrum's channel holds its lines 1 / rate Hz apart; the inverse of
    // L lines is a record of 2 (L - 1) points.
    const auto lines = vb::CLng(channels.front()->property("NumPoints"));
    // For a spectrum this property is the number of lines per Hz, so a value of 4 means a spacing
    // of 0.25 Hz. A rate of 0 or less gives a spacing of 0, which stands for unknown below.
    const double rate = sampleRateOf(*channels.front());
    const double spacing = rate > 0 ? 1 / rate : 0;
    // With 2049 lines the record has 4096 points, and fewer than two lines give 0. The count is
    // widened before it is doubled, since a very long spectrum would overflow 32 bits.
    FFTSize->setText(QString::number(lines > 1 ? 2 * (int64_t(lines) - 1) : 0));
    // The first line lies at 0 Hz, so the last of 2049 lines at 0.25 Hz is at 0.25 * 2048 = 512.
    // The lower bound of 0 keeps an empty spectrum from giving a negative frequency.
    MaxFrequency->setText(
        QString::fromStdString(numberText(roundDecimals(spacing * std::max(lines - 1, 0), 3))));
    DeltaFrequency->setText(lines > 0 && spacing > 0
                                ? QString::fromStdString(numberText(roundDecimals(spacing, 6)))
                                : "NA");
}

} // namespace dialogs
