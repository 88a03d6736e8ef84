/*
 * Three analysis option forms share a base that builds the trigger group, the settings frame and
 * the elapsed-time box. Each form adds its own combos and boxes to the frame's grid. LoadControls
 * copies properties of the kelo object into the widgets and StoreControls copies them back under
 * the same names, so a new setting has to go into both. When the channel selection changes, only
 * the channel combos are read again.
 */
#include "dialogs/history_dialogs.h"

#include "analysis/control_binders.h"

namespace dialogs {

HistoryForm::HistoryForm(QMdiArea* area, const char* formName, const QString& caption)
    : AnalysisForm(area, formName, caption) {
    ExportButton->setToolTip("Exit dialog and save changes");
    addTriggerGroup();
    // The frame comes first because the grid installs itself as its layout and the check box takes
    // it as parent.
    settings_ = addSettingsFrame();
    grid_ = new QGridLayout(settings_);
    // The box is created here but not placed: peak valley and burst history put it in grid row 3,
    // time history in row 0.
    AddElapsedTime = new QCheckBox("Add Elasped Time Channel", settings_);
    AddElapsedTime->setObjectName("AddElapsedTime");
}

void HistoryForm::UpdateSelectedChannels() {
    if (hasObject())
        analysis::LoadCombo(*TriggerChannel, object(), "TriggerChannelIndex");
}

// ---- peak valley ------------------------------------------------------------

anPeakValley::anPeakValley(QMdiArea* area)
    : HistoryForm(area, "anPeakValley", "Peak Valley DataMode ") {
    MasterChannel = addCombo(settings_, grid_, 0, "MasterChannel", "&Master Channel", false);
    MasterChannel->setMinimumWidth(MasterChannel->minimumWidth() * 2);
    Hysteresis = addCombo(settings_, grid_, 1, "Hysteresis", "&Hysteresis", true);
    Slice = new QCheckBox("PV Slice Mode", settings_);
    Slice->setObjectName("Slice");
    grid_->addWidget(Slice, 2, 0, 1, 2);
    grid_->addWidget(AddElapsedTime, 3, 0, 1, 2);
    // clicked fires for the user's clicks only, not for setCheckState, so LoadControls has to call
    // UpdateSliceControls itself. With form() as context the connection ends when the form is
    // destroyed.
    QObject::connect(Slice, &QCheckBox::clicked, form(), [this] { UpdateSliceControls(); });
    QObject::connect(AddElapsedTime, &QCheckBox::clicked, form(),
                     [this] { UpdateSliceControls(); });
}

// Elapsed time depends on slice mode. Turning slice off clears the box as well as disabling it, so
// turning slice on again enables it but leaves it unchecked.
void anPeakValley::UpdateSliceControls() {
    if (Slice->checkState() != Qt::Checked)
        AddElapsedTime->setCheckState(Qt::Unchecked);
    AddElapsedTime->setEnabled(Slice->checkState() == Qt::Checked);
}

void anPeakValley::LoadControls() {
    objects::keloObject& obj = object();
    analysis::LoadTriggerGroup(*form(), obj);
    analysis::LoadCombo(*MasterChannel, obj, "MasterChannelIndex");
    analysis::LoadCombo(*Hysteresis, obj, "Hysteresis");
    analysis::LoadCheck(*AddElapsedTime, obj, "AddElapsedTime");
    analysis::LoadCheck(*Slice, obj, "Slice");
    // Must follow both LoadCheck calls: an object with AddElapsedTime set and Slice clear then
    // shows the elapsed box unchecked and disabled.
    UpdateSliceControls();
}

void anPeakValley::StoreControls() {
    // An elapsed-time channel is never stored without slice mode.
    UpdateSliceControls();
    objects::keloObject& obj = object();
    analysis::StoreTriggerGroup(*form(), obj);
    analysis::StoreCombo(*MasterChannel, obj, "MasterChannelIndex");
    analysis::StoreCombo(*Hysteresis, obj, "Hysteresis");
    analysis::StoreCheck(*AddElapsedTime, obj, "AddElapsedTime");
    analysis::StoreCheck(*Slice, obj, "Slice");
}

// The base reloads the trigger channel and this adds the master channel; the other settings do not
// depend on the channel list and stay as they are.
void anPeakValley::UpdateSelectedChannels() {
    HistoryForm::UpdateSelectedChannels();
    if (hasObject())
        analysis::LoadCombo(*MasterChannel, object(), "MasterChannelIndex");
}

// ---- time history -----------------------------------------------------------

anTimeHistory::anTimeHistory(QMdiArea* area)
    : HistoryForm(area, "anTimeHistory", "Time History DataMode") {
    grid_->addWidget(AddElapsedTime, 0, 0);
    UseTrigger->setEnabled(false);
}

void anTimeHistory::LoadControls() {
    analysis::LoadTriggerGroup(*form(), object());
    analysis::LoadCheck(*AddElapsedTime, object(), "AddElapsedTime");
    // Repeated after loading, so the box ends up disabled whatever LoadTriggerGroup did to it.
    UseTrigger->setEnabled(false);
}

void anTimeHistory::StoreControls() {
    analysis::StoreTriggerGroup(*form(), object());
    analysis::StoreCheck(*AddElapsedTime, object(), "AddElapsedTime");
}

// ---- burst history ----------------------------------------------------------

anBurstHistory::anBurstHistory(QMdiArea* area)
    : HistoryForm(area, "anBurstHistory", "Burst History DataMode") {
    Label1->setText("Trigger Mode");
    Label2->setText("Trigger Channel");
    const QStringList seconds = {"0.2", "0.5", "1.0", "2.0"};
    NumBursts =
        addCombo(settings_, grid_, 0, "NumBursts", "Number of Bursts", true, {"1", "2", "3", "4"});
    PostTrigger =
        addCombo(settings_, grid_, 1, "PostTrigger", "Post Trigger Time (secs)", true, seconds);
    PreTrigger =
        addCombo(settings_, grid_, 2, "PreTrigger", "Pre Trigger Time (secs)", true, seconds);
    grid_->addWidget(AddElapsedTime, 3, 0, 1, 2);
    UseTrigger->setEnabled(false);
}

void anBurstHistory::LoadControls() {
    objects::keloObject& obj = object();
    analysis::LoadTriggerGroup(*form(), obj);
    // Property names differ from the widget names here: NumBursts goes with MaxNumBursts,
    // PostTrigger with PostTriggerLength and PreTrigger with PreTriggerLength. StoreControls has
    // to use the same pairs.
    analysis::LoadCombo(*NumBursts, obj, "MaxNumBursts");
    analysis::LoadCombo(*PostTrigger, obj, "PostTriggerLength");
    analysis::LoadCombo(*PreTrigger, obj, "PreTriggerLength");
    analysis::LoadCheck(*AddElapsedTime, obj, "AddElapsedTime");
    UseTrigger->setEnabled(false);
}

void anBurstHistory::StoreControls() {
    objects::keloObject& obj = object();
    analysis::StoreTriggerGroup(*form(), obj);
    analysis::StoreCombo(*NumBursts, obj, "MaxNumBursts");
    analysis::StoreCombo(*PostTrigger, obj, "PostTriggerLength");
    analysis::StoreCombo(*PreTrigger, obj, "PreTriggerLength");
    analysis::StoreCheck(*AddElapsedTime, obj, "AddElapsedTime");
}

} // namespace dialogs
