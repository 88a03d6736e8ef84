/*
 * Provides two forms that change a channel's sample rate, one to a freely chosen rate and one by a
 * whole factor or to a common rate. Both load and store their combos through the analysis object
 * and add read-outs taken from the selected channels or computed by that object. The resampling
 * form shows a warning before an analysis, and the upsampling form switches its fields with the
 * mode.
 */
#include "dialogs/rate_dialogs.h"

#include "analysis/binders.h"
#include "analysis/control_binders.h"
#include "controls/control_host.h"
#include "dialogs/spectral_dialogs.h"
#include "displays/plain_text.h"
#include "vbrt/conversions.h"

namespace dialogs {

// ---- resampling -------------------------------------------------------------

anResample::anResample(QMdiArea* area) : AnalysisForm(area, "anResample", "Resampling") {
    auto* frame = addSettingsFrame("");
    frame->setObjectName("Frame1");
    auto* grid = new QGridLayout(frame);
    grid->addWidget(displays::PlainLabel("Current Sample Rate", frame), 0, 0);
    CurrentRate = displays::PlainLabel("Unavailable", frame);
    CurrentRate->setObjectName("CurrentRate");
    grid->addWidget(CurrentRate, 0, 1);
    SampleRate = addCombo(frame, grid, 1, "SampleRate", "New Sample Rate", true);
}

// Arms the warning again, so it appears once for each time the form is loaded.
void anResample::FormLoad() {
    warn_ = true;
    LoadControls();
}

void anResample::LoadControls() {
    analysis::LoadCombo(*SampleRate, object(), "SampleRate");
    const auto channels = selectedChannels();
    // The rate comes from the first selected channel, rounded to three decimals, so 2048.0004
    // reads 2048.
    CurrentRate->setText(channels.empty()
                             ? QString("Unavailable")
                             : QString::fromStdString(numberText(roundDecimals(
                                   vb::CDbl(channels.front()->property("SampleRate")), 3))));
}

void anResample::StoreControls() {
    analysis::StoreCombo(*SampleRate, object(), "SampleRate");
}

// The flag is cleared before the box opens, so a second analysis does not repeat the message. The
// box has just an OK button and does not hold the analysis back.
void anResample::beforeAnalyze() {
    if (!warn_)
        return;
    warn_ = false;
    controls::ui().MessageBox("The Resampling analysis tool may, in some cases, introduce\r\n"
                              "ringing noise into the resampled result. This is most apparent\r\n"
                              "with square wave type wave forms. Most continuous type \r\n"
                              "waveforms are unaffected",
                              shell::Buttons::Ok, "Warning");
}

// ---- upsampling -------------------------------------------------------------

anUpsample::anUpsample(QMdiArea* area) : AnalysisForm(area, "anUpsample", "Integer Upsampling") {
    auto* top = new QGridLayout;
    Mode = new QComboBox(form());
    Mode->setObjectName("Mode");
    auto* modeLabel = displays::PlainLabel("Mode", form());
    modeLabel->setBuddy(Mode);
    top->addWidget(modeLabel, 0, 0);
    top->addWidget(Mode, 0, 1);
    body()->addLayout(top);
    auto* frame = addSettingsFrame("");
    frame->setObjectName("Frame1");
    auto* grid = new QGridLayout(frame);
    Factor = addCombo(frame, grid, 0, "Factor", "Upsample Factor", true,
                      {"2", "3", "4", "5", "6", "8", "10", "16"});
    // addCombo returns the combo alone, so its caption is fetched from column 0 of the same row.
    // The cast is unchecked and relies on that cell holding a QLabel.
    Label2 = static_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
    Label2->setObjectName("Label2");
    Label4 = displays::PlainLabel("Least Common Multiple", frame);
    Label4->setObjectName("Label4");
    Label3 = displays::PlainLabel("N/A", frame);
    Label3->setObjectName("Label3");
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(Label3, 1, 1);
    // The activated signal comes from a choice by the user and not from a change made in code,
    // which is why LoadControls calls ModeSwitch itself.
    QObject::connect(Mode, &QComboBox::activated, form(), [this] { ModeSwitch(); });
}

void anUpsample::LoadControls() {
    analysis::LoadCombo(*Mode, object(), "Mode");
    analysis::LoadCombo(*Factor, object(), "Factor");
    // Loading the mode is choosing it.
    ModeSwitch();
}

void anUpsample::StoreControls() {
    analysis::StoreCombo(*Mode, object(), "Mode");
    analysis::StoreCombo(*Factor, object(), "Factor");
}

// The factor and the common rate exclude each other, so one pair of widgets is enabled while the
// other is greyed. Leaving the common mode resets the figure to N/A, because UpdateLCM returns
// early then and would let the old one stand.
void anUpsample::ModeSwitch() {
    const bool common = commonRateMode();
    Label2->setEnabled(!common);
    Factor->setEnabled(!common);
    if (!common)
        Label3->setText("N/A");
    Label3->setEnabled(common);
    Label4->setEnabled(common);
    UpdateLCM();
}

void anUpsample::UpdateLCM() {
    if (!hasObject() || !commonRateMode())
        return;
    objects::keloObject& obj = object();
    // The object needs the current selection before it is asked for the rate.
    analysis::ImportSelectedChannels(obj);
    // Dropping the held value first keeps a figure from an earlier selection from being read back.
    obj.RemoveProperty("LCM");
    const vb::Variant rate = obj.value("LCM", -1);
    // An empty or Byte result counts as no rate and shows as blank.
    Label3->setText(rate.isEmpty() || rate.type() == vb::VarType::Byte
                        ? QString()
                        : QString::fromStdString(vb::CStr(rate)));
}

} // namespace dialogs
