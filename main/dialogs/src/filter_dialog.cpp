/*
 * Lets the user set up a digital filter, previews its phase and magnitude response, and writes its
 * coefficients out as text. The filter object holds cutoffs as fractions of the Nyquist frequency
 * while the dialog shows them as frequencies, so UpdateSampleRate must set rate_ and nyquist_
 * before anything converts between the two. Edits to the settings put the click prompt back in the
 * preview area. A click there runs DrawFilterResponse, which stores the controls, runs the engine
 * on the object, writes the two response curves to a file, reads them back and hands a plot to the
 * preview. The text boxes and scroll bars drive each other, with guard_ stopping the echo.
 */
#include "dialogs/filter_dialog.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/analysis_services.h"
#include "analysis/binders.h"
#include "analysis/control_binders.h"
#include "dialogs/spectral_dialogs.h"
#include "displays/plain_text.h"
#include "gdi/gdi.h"
#include "objects/object_context.h"
#include "objects/output_run.h"
#include "plots/plot.h"
#include "plots/plot_services.h"
#include "services/twips.h"
#include "tzwin32/entries.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/conversions.h"

namespace dialogs {

using shell::ui::twips;

// Builds one row per coefficient index, autoregressive first, then a tab and the moving average
// value. The longer list sets the row count and the shorter is filled with "0": {1, 2} and {3}
// give the rows 1, 3 and 2, 0. A blank line ends the text, so two empty lists still give one line
// break.
std::string FilterCoefficientText(const std::vector<double>& autoRegressive,
                                  const std::vector<double>& movingAverage) {
    std::string text;
    const std::size_t n = std::max(autoRegressive.size(), movingAverage.size());
    auto entry = [](const std::vector<double>& list, std::size_t i) {
        return i < list.size() ? numberText(list[i]) : std::string("0");
    };
    for (std::size_t i = 0; i < n; ++i)
        text += entry(autoRegressive, i) + "\t" + entry(movingAverage, i) + "\r\n";
    return text + "\r\n";
}

// Only the first selected channel decides the rate, whatever the others hold. With no selection,
// or a first channel that is not SEQUENTIAL, the rate is 2: the Nyquist frequency becomes 1, and
// cutoffs then read directly as fractions.
double FilterDisplayRate() {
    auto* s = analysis::services();
    auto selection = s ? s->selectedChannels() : nullptr;
    const auto channels = selection ? selection->members() : decltype(selection->members()){};
    if (channels.empty() || channels.front()->text("ChanType") != "SEQUENTIAL")
        return 2;
    const double rate = vb::CDbl(channels.front()->property("SampleRate"));
    // A rate that is not finite becomes 0, which UpdateSampleRate treats as no usable rate. A
    // negative one passes through here and is turned down there.
    return std::isfinite(rate) ? rate : 0;
}

// ---- the preview area -------------------------------------------------------

FilterPreviewArea::FilterPreviewArea(QWidget* parent) : QWidget(parent) {
    setObjectName("Plot");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

FilterPreviewArea::~FilterPreviewArea() = default;

// Replaces whatever is showing with centred text. The plot and its cached image are both let go,
// so a stale curve cannot come back on a later repaint.
void FilterPreviewArea::showText(State state, const QString& text) {
    state_ = state;
    text_ = text;
    plot_.reset();
    image_ = QImage();
    update();
}

// Clearing image_ is what forces a new drawing: a null image has size 0 by 0, so the next
// paintEvent finds a mismatch and calls render.
void FilterPreviewArea::showPlot(std::shared_ptr<plots::Plot> plot) {
    state_ = State::Plot;
    text_.clear();
    plot_ = std::move(plot);
    image_ = QImage();
    update();
}

// Releases the plot but leaves state_ and the cached image alone and asks for no repaint. A paint
// that comes in between finds no plot and falls through to text_, which showPlot left empty. The
// caller is expected to follow with showText or showPlot.
void FilterPreviewArea::dropPlot() {
    plot_.reset();
}

void FilterPreviewArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clicked)
        clicked();
}

void FilterPreviewArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (state_ == State::Plot && plot_) {
        // The plot is redrawn only when the widget size differs from the cached image; other
        // repaints just copy the image.
        if (image_.size() != size())
            render();
        painter.drawImage(0, 0, image_);
        return;
    }
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text_);
}

void FilterPreviewArea::render() {
    const gdi::SurfaceId surface = gdi::createImageSurface(width(), height());
    // Without a surface image_ stays as it was, so its size still differs and the next paint tries
    // again.
    if (!surface)
        return;
    plot_->DrawInPicture(surface, width(), height());
    // The deep copy has to be taken before deleteSurface, since the pointer refers to the image of
    // the surface.
    if (const QImage* drawn = gdi::surfaceImage(surface))
        image_ = drawn->copy();
    gdi::deleteSurface(surface);
}

namespace {

const char* const kPrompt = "Click Here to Plot Filter Response!";

QRadioButton* option(QWidget* parent, QLayout* layout, const char* name, const QString& caption) {
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

// Reads an indexed property into a vector, with index -1 addressing the property as a whole. A
// size of zero or less gives an empty list.
std::vector<double> listOf(objects::keloObject& obj, const char* prop) {
    std::vector<double> values;
    const int32_t n = obj.size(prop, -1);
    for (int32_t i = 0; i < n; ++i)
        values.push_back(vb::CDbl(obj.value(prop, i)));
    return values;
}

} // namespace

// ---- the dialog -------------------------------------------------------------

anFilter::anFilter(QMdiArea* area) : AnalysisForm(area, "anFilter", "Digital Filtering") {
    ExportButton->setToolTip("Exit dialog and save changes");
    QWidget* f = form();
    auto* top = new QHBoxLayout;
    auto* typeFrame = new QGroupBox("Filter Type", f);
    typeFrame->setObjectName("Frame1");
    auto* typeBox = new QVBoxLayout(typeFrame);
    FilterType[0] = option(typeFrame, typeBox, "FilterType0", "Butterworth");
    FilterType[1] = option(typeFrame, typeBox, "FilterType1", "Finite Impulse Response (FIR)");
    // The pass types sit inside the type frame: each set needs a group of its own.
    filterTypes_ = new QButtonGroup(typeFrame);
    // Button ids count from 0 in both groups, while the object's limit index counts from 1;
    // LoadControls and StoreControls shift by one between them. The order in which buttons are
    // added therefore has to match the order of the object's options.
    passTypes_ = new QButtonGroup(typeFrame);
    for (int i = 0; i < 2; ++i)
        filterTypes_->addButton(FilterType[i], i);
    // The pass types are a group of their own inside the frame.
    auto* passFrame = new QWidget(typeFrame);
    passFrame->setObjectName("Frame3");
    auto* passBox = new QGridLayout(passFrame);
    passBox->setContentsMargins(twips(f, 200), 0, 0, 0);
    const char* passNames[] = {"PassType0", "PassType1", "PassType2", "PassType3"};
    const char* passCaptions[] = {"Low Pass", "High Pass", "Band Pass", "Band Stop"};
    for (int i = 0; i < 4; ++i) {
        PassType[i] = new QRadioButton(passCaptions[i], passFrame);
        PassType[i]->setObjectName(passNames[i]);
        // Fills two rows of two: id 2, Band Pass, lands in row 1, column 0.
        passBox->addWidget(PassType[i], i / 2, i % 2);
        passTypes_->addButton(PassType[i], i);
    }
    typeBox->addWidget(passFrame);
    ZeroPhase = new QCheckBox("Zero Phase\r\n(Forward and Backward Filter)", typeFrame);
    ZeroPhase->setObjectName("ZeroPhase");
    ZeroPhase->setEnabled(false);
    typeBox->addWidget(ZeroPhase);
    top->addWidget(typeFrame);

    auto* right = new QVBoxLayout;
    auto* parameters = new QGroupBox("Filter Parameters", f);
    parameters->setObjectName("Frame2");
    auto* grid = new QGridLayout(parameters);
    QStringList orders;
    for (int i = 1; i <= 40; ++i)
        orders << QString::number(i);
    Order = addCombo(parameters, grid, 0, "Order", "Order:", true, orders);
    grid->itemAtPosition(0, 0)->widget()->setObjectName("Label2");
    Window = addCombo(parameters, grid, 1, "Window", "Window Type:", false);
    // addCombo puts its label in column 0 of the row. It is kept so that UpdateControlStates can
    // grey it along with the combo, and the cast relies on that widget being a QLabel.
    WindowLabel = static_cast<QLabel*>(grid->itemAtPosition(1, 0)->widget());
    WindowLabel->setObjectName("WindowLabel");
    right->addWidget(parameters);

    auto* cutoffs = new QGroupBox("Filter Cutoff Frequencies", f);
    cutoffs->setObjectName("Frame4");
    auto* cutGrid = new QGridLayout(cutoffs);
    // Digits and one decimal point.
    auto* numeric = new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), f);
    // Creates one text box and its scroll bar and hands both back through the reference
    // parameters. The bar runs from 0 to 100 because it stands for a percentage of the Nyquist
    // frequency, not a frequency. The validator limits typing only; setText can still put in other
    // text, so SyncCutoffScroll checks the range itself.
    auto row = [&](int r, const char* textName, const char* scrollName, QLineEdit*& text,
                   QScrollBar*& scroll) {
        text = new QLineEdit(cutoffs);
        text->setObjectName(textName);
        text->setValidator(numeric);
        text->setMaximumWidth(twips(f, 1100));
        scroll = new QScrollBar(Qt::Horizontal, cutoffs);
        scroll->setObjectName(scrollName);
        scroll->setRange(0, 100);
        scroll->setPageStep(10);
        scroll->setSingleStep(1);
        scroll->setMinimumWidth(twips(f, 2000));
        cutGrid->addWidget(text, r, 0);
        cutGrid->addWidget(scroll, r, 1, 1, 2);
    };
    row(0, "Cutoff1", "HScroll1", Cutoff1, HScroll1);
    row(1, "Cutoff2", "HScroll2", Cutoff2, HScroll2);
    Label4 = displays::PlainLabel("0", cutoffs);
    Label4->setObjectName("Label4");
    NyquistLabel = displays::PlainLabel(cutoffs);
    NyquistLabel->setObjectName("NyquistLabel");
    NyquistLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cutGrid->addWidget(Label4, 2, 1);
    cutGrid->addWidget(NyquistLabel, 2, 2);
    right->addWidget(cutoffs);
    top->addLayout(right);
    body()->addLayout(top);

    auto* frf = new QGroupBox("Filter Design FRF", f);
    frf->setObjectName("FRF");
    auto* frfBox = new QVBoxLayout(frf);
    Plot = new FilterPreviewArea(frf);
    Plot->setMinimumSize(twips(f, 6600), twips(f, 2800));
    Plot->clicked = [this] { DrawFilterResponse(); };
    frfBox->addWidget(Plot);
    body()->addWidget(frf);
    ShowPlotPrompt();

    for (QRadioButton* b :
         {FilterType[0], FilterType[1], PassType[0], PassType[1], PassType[2], PassType[3]})
        QObject::connect(b, &QRadioButton::clicked, f, [this] { UpdateControlStates(); });
    // currentTextChanged also fires when code changes the text, whereas activated below fires only
    // on a choice by the user.
    QObject::connect(Order, &QComboBox::currentTextChanged, f, [this] { ShowPlotPrompt(); });
    QObject::connect(Window, &QComboBox::activated, f, [this] { ShowPlotPrompt(); });
    for (const auto& cutoff : {std::pair{Cutoff1, HScroll1}, std::pair{Cutoff2, HScroll2}}) {
        // Plain copies: a lambda may not capture a structured binding (C++20 before clang 16).
        QLineEdit* text = cutoff.first;
        QScrollBar* scroll = cutoff.second;
        QObject::connect(text, &QLineEdit::textChanged, f, [this, text, scroll] {
            if (guard_)
                return;
            SyncCutoffScroll(text, scroll);
            ShowPlotPrompt();
        });
        QObject::connect(scroll, &QScrollBar::valueChanged, f,
                         [this, text, scroll] { ScrollMoved(text, scroll); });
    }
}

anFilter::~anFilter() = default;

anFilter::Preview anFilter::previewState() const {
    return Plot->state();
}

QString anFilter::previewText() const {
    return Plot->text();
}

void anFilter::FormLoad() {
    LoadControls();
}

// activating_ keeps DrawFilterResponse from running while the controls are being refilled.
// Whatever the preview showed before is replaced by the prompt.
void anFilter::FormActivate() {
    activating_ = true;
    LoadControls();
    activating_ = false;
    ShowPlotPrompt();
}

// Fills the controls from the object. The options come first because UpdateControlStates reads the
// checked buttons, and setChecked does not emit clicked, so that call has to be made explicitly at
// the end.
void anFilter::LoadControls() {
    objects::keloObject& obj = object();
    auto loadOptions = [&](QButtonGroup* group, const char* prop) {
        // A value among none of the options leaves every option clear.
        const int chosen = analysis::LimitIndex(obj, prop) - 1;
        // An exclusive group refuses to uncheck its current button, so exclusivity is lifted while
        // the stored choice is applied. A limit index of 2 gives chosen = 1, the second button.
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(group->id(b) == chosen);
        group->setExclusive(true);
    };
    loadOptions(filterTypes_, "FilterType");
    loadOptions(passTypes_, "PassType");
    // The stored choice is shown; the dialog itself never changes it.
    analysis::LoadCheck(*ZeroPhase, obj, "ZeroPhase");
    analysis::LoadCombo(*Order, obj, "Order");
    analysis::LoadCombo(*Window, obj, "Window");
    UpdateSampleRate();
    UpdateControlStates();
}

// Writes the controls back to the object, for the engine to read. Both cutoffs are converted
// whichever pass type is set, so Cutoff2 is stored even while its box is disabled.
void anFilter::StoreControls() {
    objects::keloObject& obj = object();
    // With no option set nothing is stored.
    for (auto [group, prop] :
         {std::pair{filterTypes_, "FilterType"}, std::pair{passTypes_, "PassType"}})
        if (group->checkedId() >= 0)
            analysis::SetLimitIndex(obj, prop, group->checkedId() + 1);
    analysis::StoreCombo(*Order, obj, "Order");
    analysis::StoreCombo(*Window, obj, "Window");
    // The same rate as the display: a cutoff becomes a fraction of the
    // Nyquist frequency, kept only inside (0, 1).
    if (!(rate_ > 0))
        return;
    for (auto [text, prop] : {std::pair{Cutoff1, "Cutoff1"}, std::pair{Cutoff2, "Cutoff2"}}) {
        // At a rate of 1000, a cutoff of 100 becomes 0.2. An entry of 500 gives exactly 1 and is
        // not stored, which leaves the object's earlier value in place.
        const double n = 2 * vb::Val(text->text().toStdString()) / rate_;
        if (n > 0 && n < 1)
            obj.setValue(prop, -1, vb::Variant(n));
    }
}

// Sets rate_ and nyquist_ together, both 0 when there is no usable rate, so that other methods can
// test either one. It then rewrites the cutoff boxes from the object's fractions.
void anFilter::UpdateSampleRate() {
    rate_ = FilterDisplayRate();
    // The label shows three decimals, so a Nyquist frequency that would round to 0 there counts as
    // unusable: a rate of 0.0008 gives 0.0004 and is turned down.
    const bool usable = rate_ > 0 && roundDecimals(rate_ / 2, 3) > 0;
    nyquist_ = usable ? rate_ / 2 : 0;
    if (!usable)
        rate_ = 0;
    for (QWidget* w : {static_cast<QWidget*>(Cutoff1), static_cast<QWidget*>(Cutoff2),
                       static_cast<QWidget*>(HScroll1), static_cast<QWidget*>(HScroll2)})
        w->setProperty("noRate", !usable);
    if (!usable) {
        // A channel without a rate gives nothing to convert by.
        NyquistLabel->setText("no sample rate");
        // With guard_ set, clearing the boxes does not run the textChanged handler.
        guard_ = true;
        Cutoff1->clear();
        Cutoff2->clear();
        guard_ = false;
        UpdateControlStates();
        return;
    }
    // guard_ is left off here, so a text that changes goes through SyncCutoffScroll and moves its
    // bar too.
    for (auto [text, prop] : {std::pair{Cutoff1, "Cutoff1"}, std::pair{Cutoff2, "Cutoff2"}}) {
        // Rounding the fraction to six decimals keeps conversion noise out of the box. With a
        // Nyquist frequency of 500, a stored 0.2 shows as 100.
        const double c = roundDecimals(vb::CDbl(object().value(prop, -1)), 6);
        text->setText(QString::fromStdString(numberText(c * nyquist_)));
    }
    NyquistLabel->setText(QString::fromStdString(numberText(roundDecimals(nyquist_, 3))));
}

// Window applies to the FIR type only, and the second cutoff to the two band types only. Without a
// rate both cutoffs are disabled. It ends with the prompt, because a changed option makes the
// shown response out of date.
void anFilter::UpdateControlStates() {
    ZeroPhase->setEnabled(false);
    const bool fir = FilterType[1]->isChecked();
    Window->setEnabled(fir);
    WindowLabel->setEnabled(fir);
    const bool band = PassType[2]->isChecked() || PassType[3]->isChecked();
    const bool usable = rate_ > 0;
    Cutoff1->setEnabled(usable);
    HScroll1->setEnabled(usable);
    Cutoff2->setEnabled(band && usable);
    HScroll2->setEnabled(band && usable);
    ShowPlotPrompt();
}

void anFilter::ShowPlotPrompt() {
    Plot->showText(Preview::Prompt, kPrompt);
}

// Moves the bar to match the text and pulls the text back into 0 to nyquist_. Text that does not
// parse leaves the bar where it is, so a half-typed number does no harm.
void anFilter::SyncCutoffScroll(QLineEdit* text, QScrollBar* scroll) {
    // Without the guard, moving the bar would call ScrollMoved and overwrite the typing: with a
    // Nyquist frequency of 500, typing 62 puts the bar at 12, which would turn the text into 60.
    guard_ = true;
    const auto parsed = vb::parseNumber(text->text().toStdString());
    if (parsed && nyquist_ > 0) {
        double f = *parsed;
        if (f > nyquist_) {
            text->setText(QString::fromStdString(numberText(nyquist_)));
            f = nyquist_;
        } else if (f < 0) {
            text->setText("0");
            f = 0;
        }
        // Halves round to the even neighbour: 62.5 of 500 is 12.5 percent and gives 12. An entry
        // of 800 has already been cut to 500 and gives 100.
        scroll->setValue(int(vb::roundHalfEven(f / nyquist_ * 100)));
    }
    guard_ = false;
}

void anFilter::ScrollMoved(QLineEdit* text, QScrollBar* scroll) {
    if (guard_)
        return;
    // guard_ is not set here, so the new text also runs the textChanged handler. That computes the
    // same bar position again, which emits nothing, and brings back the prompt. Position 37 of a
    // Nyquist frequency of 500 gives 185.
    text->setText(QString::fromStdString(numberText(nyquist_ * 0.01 * scroll->value())));
}

// Runs the engine for the response buffers alone and plots them. Since it stores the controls
// first, a click on the preview changes the object even if the user exports nothing afterwards.
void anFilter::DrawFilterResponse() {
    if (activating_ || !hasObject())
        return;
    analysis::SuspendControls(*form(), false);
    // The destructor puts the controls back on every way out, including the early returns below.
    struct Restore {
        QWidget* form;
        ~Restore() { analysis::SuspendControls(*form, true); }
    } restore{form()};
    StoreControls();
    if (!(nyquist_ > 0)) {
        Plot->showText(Preview::Message,
                       "The first selected channel has no sample rate to show a response over.");
        return;
    }
    const std::string path = plots::requireServices().dataFolder() + "/frf.quf";
    // The old plot, built from channels of this same file, is released before WritePreviewFile
    // removes and rewrites it.
    Plot->dropPlot();
    objects::keloObject& obj = object();
    obj.setValue("Output", -1, vb::Variant(path));
    // Set only around the engine run and cleared straight after, so that a later run of the same
    // object is not limited to its buffers.
    obj.setValue("OnlyGetBuffers", -1, vb::Variant(true));
    obj.CallSub("keloObjectRunEngine");
    obj.setValue("OnlyGetBuffers", -1, vb::Variant(false));
    const std::string status = vb::CStr(obj.value("FilterStatus", -1));
    if (status == "DataNotAvailable") {
        Plot->showText(Preview::Message,
                       "No filter can be designed from these settings: check the order and "
                       "the cutoff frequencies.");
        return;
    }
    if (status != "OK") {
        Plot->showText(Preview::Message, "Filter Design Is UnStable!");
        return;
    }
    // WritePreviewFile has already shown its own message when it fails.
    if (!WritePreviewFile(path, nyquist_))
        return;
    auto plot = std::make_shared<plots::Plot>();
    if (!plot->CreatePlotObject("MultiPlot")) {
        Plot->showText(Preview::Message, "The response could not be plotted.");
        return;
    }
    plot->InitChannels();
    objects::ChannelsCollection file;
    file.Init();
    // The file collection is only a carrier: its channels are added to the plot, then it is
    // cleared and deleted.
    if (file.AddFile(path))
        for (const auto& channel : file.members())
            plot->Channels()->Add(vb::Variant(vb::ObjectRef(channel)), vb::Variant(int32_t(1)));
    file.Clear();
    file.Delete();
    // Fixed scales: phase over a full turn, magnitude over 100 dB, 0 to Nyquist.
    const double ranges[][2] = {{-180, 180}, {-100, 0}};
    // Axis 0 is the frequency axis, so the value axes start at 1 and ranges is read at axis - 1.
    // The loop stops early if the plot has fewer axes. The order of ranges has to match the order
    // of the series in WritePreviewFile, phase first.
    for (int32_t axis = 1; axis <= 2 && axis <= plot->NumAxes() - 1; ++axis) {
        plot->setYLower(axis, ranges[axis - 1][0]);
        plot->setYUpper(axis, ranges[axis - 1][1]);
        plot->setAutoscale(axis, "OFF");
    }
    plot->setXLower(1, 0);
    plot->setXUpper(1, nyquist_);
    plot->setAutoscale(0, "OFF");
    plot->DefaultFont = "Courier New|8|False|False|False|False|0";
    plot->AutoscalePlot = false;
    plot->ApplyDefaultFont();
    Plot->showPlot(plot);
}

// Writes the engine's phase and magnitude buffers as two channels of one file and returns whether
// all of it succeeded. nyquist must be above 0, since the sample rate is divided by it.
bool anFilter::WritePreviewFile(const std::string& path, double nyquist) {
    objects::keloObject& obj = object();
    tzwin32::removeFile(path);
    objects::OutputRun run;
    objects::ChannelsCollection channels;
    channels.Init();
    struct Series {
        const char *name, *buffer, *label, *units;
        double low, high;
    } series[] = {{"Phase", "PhaseBuffer", "Phase", "Deg", -180, 180},
                  {"Magnitude", "MagBuffer", "Magnitude", "dB", -100, 0}};
    bool ok = true;
    // The first failure ends the loop, so magnitude is never appended to a file whose phase part
    // failed.
    for (int k = 0; k < 2 && ok; ++k) {
        const Series& s = series[k];
        channels.AddNew("TIMHIS", 2);
        // Item counts from 1, so Count() addresses the channel just added.
        auto c = channels.Item(vb::Variant(channels.Count()));
        c->setProperty("ChanName", vb::Variant(std::string(s.name)));
        c->setProperty("ChanType", vb::Variant(std::string("SEQUENTIAL")));
        // Here a sample rate means points per Hz. With a Nyquist frequency of 500 it is 0.4, a
        // step of 2.5 Hz, so the 200 points run from 0 to 497.5. The 200 here, the array bounds
        // and the count given to PutScaledBuffer have to change together.
        c->setProperty("SampleRate", vb::Variant(200 / nyquist));
        c->setProperty("BaseTime", vb::Variant(0.0));
        const char* labels[] = {"Frequency", s.label};
        const char* units[] = {"Hz", s.units};
        const double lows[] = {0, s.low}, highs[] = {nyquist, s.high};
        for (int32_t d = 1; d <= 2; ++d) {
            c->setDimensionProperty("Labels", d, -1, vb::Variant(std::string(labels[d - 1])));
            c->setDimensionProperty("Units", d, -1, vb::Variant(std::string(units[d - 1])));
            c->setDimensionProperty("UserMin", d, -1, vb::Variant(lows[d - 1]));
            c->setDimensionProperty("UserMax", d, -1, vb::Variant(highs[d - 1]));
        }
        vb::Array values = vb::Array::vector(vb::VarType::Single, 0, 199);
        for (int32_t i = 0; i < 200; ++i)
            values.set(i, vb::Variant(vb::CSng(obj.value(s.buffer, i))));
        // The header must be written before the data. The first series starts the file with WRITE
        // and the second is added with APPEND; a short count from PutScaledBuffer counts as
        // failure.
        ok = c->WriteHeader(path, k == 0 ? "WRITE" : "APPEND") != 0 &&
             c->PutScaledBuffer(values, 200) == 200;
    }
    channels.Clear();
    channels.Delete();
    // The file is read back at once; a half file is dropped.
    ok = run.finish(ok) && ok;
    if (!ok)
        Plot->showText(Preview::Message,
                       QString::fromStdString("The response could not be written to " + path));
    return ok;
}

// Returns false only for a kind this dialog does not handle. A failed write still returns true,
// because the kind was dealt with here and the user has been told the reason.
bool anFilter::exportOwnKind(const std::string& kind, const std::string& file) {
    if (kind != kFilterCoefficientFilter)
        return false;
    objects::keloObject& obj = object();
    // Through the replacement path: the old file stays whole until the new
    // one is, and it is written in the folder judged.
    std::string reason;
    if (!tzwin32::replaceFileSafely(file,
                                    FilterCoefficientText(listOf(obj, "AutoRegressiveCoeff"),
                                                          listOf(obj, "MovingAvgCoeff")),
                                    &reason))
        tell("The filter coefficients were not written to " + file + ": " + reason + ".");
    return true;
}

} // namespace dialogs
