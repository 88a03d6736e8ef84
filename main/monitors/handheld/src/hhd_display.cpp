// The hand-held display's frame: buttons, pages, status fields, the test
// commands of its buttons, the alarm sound, options and run descriptions.
#include <cmath>
#include <exception>

#include "handheld/hhd_display.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/post_run_workflows.h"
#include "testcontrol/run_prompt.h"
#include "testcontrol/setup_editors.h"
#include "testcontrol/workflow_services.h"
#include "vbrt/conversions.h"
#include "vbrt/format.h"

namespace handheld {

using testcontrol::FCNodesCollection;

// The network and the services are held by reference and must outlive the display. Owner, View,
// Strip and Sound start as null and are set from outside, so the methods here test them before
// use.
HandHeldDisplay::HandHeldDisplay(FCNodesCollection& net, testcontrol::WorkflowServices& ui)
    : net_(net), ui_(ui) {}

// The owner keeps a plain pointer to this window, which would dangle after this. WindowGone clears
// it only if it still points here.
HandHeldDisplay::~HandHeldDisplay() {
    if (Owner)
        Owner->WindowGone(this);
}

// The count is 32 bits wide and wraps round, so times are compared by unsigned difference and not
// by size.
uint32_t HandHeldDisplay::tick() const {
    return net_.Host->TickCount();
}

void HandHeldDisplay::changed(int parts) {
    if (View)
        View->Changed(parts);
}

// The module reads the descriptions from the data folder first; the second call only copies its
// list into RunList, so their order matters.
void HandHeldDisplay::Load() {
    net_.Module.LoadRunDescriptions(net_.Host->AppDataDir());
    LoadRunDescriptions();
    HighlightVisible = false;
    AlarmColors = {kGreen, kYellow, kRed, kBlue};
    buildButtons();
    LoadControls();
    CurrentPage = 1;
    changed(HandHeldView::Page);
}

// Resets the twelve buttons, so captions, lit states and colours written by earlier status updates
// are lost. Index 0 of the array is unused, while the table counts from 0.
void HandHeldDisplay::buildButtons() {
    for (int i = 1; i <= kButtonCount; ++i) {
        ButtonState& b = Buttons[std::size_t(i)];
        b = ButtonState{};
        b.Caption = ButtonTable()[std::size_t(i - 1)].caption;
    }
    for (int i = 1; i <= 4; ++i)
        Buttons[std::size_t(i)].BackColor = kBlue;
    Buttons[7].FontColor = kRed;
    changed(HandHeldView::Buttons);
}

// A test may already be recording (3) or previewing (4) when the window comes up, so the network
// is asked first and the live stream joined if needed. Options are then read afresh from the
// owner, and the display starts on page 1 with no slot being edited.
void HandHeldDisplay::Activate() {
    net_.TestStatus();
    const int16_t status = net_.CurrentStatus();
    if (status == 3 || status == 4)
        startLiveStream();
    Resize();
    updateStatus(1);
    // Option i is stored at position i - 1. Without an owner the list stays empty, and
    // OptionsItemCheck then ignores every item.
    OptionItems.clear();
    if (Owner)
        for (int16_t i = 1; i <= 9; ++i)
            OptionItems.emplace_back(Owner->CheckStr(i), Owner->CheckValue(i) == 1);
    changed(HandHeldView::Options);
    fillPickLists();
    EditSlot = 0;
    showPage(1);
}

bool HandHeldDisplay::QueryUnload(int unloadMode) {
    if (!Owner)
        return false;
    // The position is recorded before hiding, because the window's own geometry is taken only
    // while it is shown.
    Owner->RecordPosition();
    if (View)
        View->HideWindow();
    // The user's close only hides the window; the program's own close ends it.
    return unloadMode == 0;
}

void HandHeldDisplay::showPage(int16_t page) {
    CurrentPage = page;
    changed(HandHeldView::Page);
}

// Raises the window and announces the current page again, so the form redraws it without a page
// change.
void HandHeldDisplay::ShowMe() {
    if (View)
        View->BringToFront();
    showPage(CurrentPage);
}

// The module counts its items from 1, RunList from 0. The selection is dropped because an old
// index could stand for another text in the new list; until a new choice is made, recording goes
// through the prompt.
void HandHeldDisplay::LoadRunDescriptions() {
    RunList.clear();
    const int32_t count = int32_t(net_.Module.RunDescriptionList.size());
    for (int32_t i = 1; i <= count; ++i)
        RunList.push_back(net_.Module.RunDescriptionItem(i));
    RunListSelected = -1;
    changed(HandHeldView::RunList);
}

void HandHeldDisplay::HHDEntry() {
    clearTraces();
    // The display was hidden: what the slots hold now is where it starts, not
    // where it stopped when it was last shown.
    SampleIndexesValid = false;
}

// The sample indexes become invalid even for a hidden window. Traces, controls and layout are
// rebuilt only when there is a visible one.
void HandHeldDisplay::Reset() {
    SampleIndexesValid = false;
    if (View && View->Visible()) {
        clearTraces();
        UnloadControls();
        LoadControls();
        Resize();
    }
}

// Without a chart the call goes to a sink that does nothing, so the indexes are zeroed either way.
void HandHeldDisplay::clearTraces() {
    LastSampleIndex.fill(0);
    (Strip ? *Strip : noStrip_).Clear();
}

// ---- buttons and the test commands ----

void HandHeldDisplay::Touch(const std::function<void()>& work) {
    // Anything derived from std::exception ends in the message box. KeepInPlace stands after the
    // handler, so it runs after success and after a reported failure alike.
    try {
        work();
    } catch (const std::exception& e) {
        ui_.MessageBox(e.what(), 16, "Tazmero Error");
    }
    if (Owner)
        Owner->KeepInPlace();
}

// The command is chosen by the button's caption and not by its index, so captions in the button
// table must match the texts here exactly. Disabled buttons and captions without a command, such
// as the memory share, do nothing.
void HandHeldDisplay::ButtonClick(int index) {
    if (index < 1 || index > kButtonCount || !Buttons[std::size_t(index)].Enabled)
        return;
    // A copy, since the work below can rewrite the button's caption while the comparisons still
    // need the one that was touched.
    const std::string caption = Buttons[std::size_t(index)].Caption;
    // A test command of the display, as the panel's: the units' drivers
    // leave their watch to its own requests meanwhile.
    const testcontrol::FCNodesCollection::CommandScope running(net_);
    static const char* const pages[] = {"DIGI 1", "DIGI 2", "TRACE", "GAUGE", "CONFIG"};
    for (int16_t p = 1; p <= kPageCount; ++p)
        if (caption == pages[p - 1]) {
            showPage(p);
            return;
        }
    if (caption == "EXIT") {
        // The run and the live stream go on; only the panel comes back.
        if (Owner)
            Owner->Hide();
        if (View)
            View->HideWindow();
    } else if (caption == "UPLOAD") {
        testcontrol::modTCN::UploadDataFiles(net_, ui_);
        ShowMe();
        if (View)
            View->ShowMaximized();
    } else if (caption == "PREVIEW") {
        hidePickFrame();
        // The status is asked for before deciding, so the touch acts on the present state, and
        // again at the end so that the panel shows the result. State 1 starts a preview and state
        // 4 ends it.
        net_.TestStatus();
        const int16_t s = net_.CurrentStatus();
        if (s == 1) {
            net_.SetBaseTime();
            startPreview();
        } else if (s == 4) {
            // With streaming switched off, the next startLiveStream does its full setup again
            // instead of returning early.
            net_.setStreaming(false);
            stopRun();
            refreshStatusButtons();
        }
        net_.TestStatus();
        net_.Panel->SetTCNState();
    } else if (caption == "RECORD") {
        hidePickFrame();
        net_.TestStatus();
        const int16_t s = net_.CurrentStatus();
        // From state 1 the stream is started before the recording. In state 3 the same button
        // stops the run and launches the follow-up work by its name.
        if (s == 1) {
            startLiveStream();
            startRecording();
        } else if (s == 3) {
            stopRun();
            testcontrol::modTCN::LaunchDeferred(net_, ui_, "ProcessStopRun");
        } else if (s == 4) {
            startRecording(); // the stream is on already
        }
        net_.TestStatus();
        net_.Panel->SetTCNState();
    }
}

void HandHeldDisplay::startPreview() {
    LastAlarmSound = 0;
    // The stream comes first so that slots, time base and traces are reset before the preview is
    // requested.
    startLiveStream();
    net_.TestPreview();
}

// With run descriptions in use and one selected, the run starts at once under that text. Otherwise
// the operator is asked through the prompt.
void HandHeldDisplay::startRecording() {
    if (Owner && Owner->HandHeld().UseRunDescriptions && RunListSelected >= 0 &&
        RunListSelected < int32_t(RunList.size())) {
        net_.RunDescription = RunList[std::size_t(RunListSelected)];
        int16_t run = 0;
        net_.TestStart("", run);
    } else {
        ui_.ShowRunPrompt(net_);
        LastAlarmSound = 0;
    }
}

void HandHeldDisplay::stopRun() {
    net_.TestStop();
}

// Does nothing while the stream is on, so activating the window again keeps the traces already
// drawn. On a fresh start the slots and the time base are reset before streaming is switched on.
void HandHeldDisplay::startLiveStream() {
    if (net_.Streaming())
        return;
    if (Owner)
        Owner->ResetSlots();
    net_.ResetTimeBase(true);
    net_.setStreaming(true);
    clearTraces();
}

void HandHeldDisplay::refreshStatusButtons() {
    net_.TestStatus();
    setStatusButtons(net_.CurrentStatus());
}

void HandHeldDisplay::setRunButton(int index, bool running, bool enabled) {
    ButtonState& b = Buttons[std::size_t(index)];
    b.Running = running;
    b.Enabled = enabled;
}

// Button 6 and the two edit buttons of the CONFIG page are switched together, so setup is open or
// closed as a whole.
void HandHeldDisplay::enableSetupButtons(bool enabled) {
    EditAlarmsEnabled = EditRunsEnabled = enabled;
    Buttons[6].Enabled = enabled;
}

void HandHeldDisplay::setStatusButtons(int16_t status) {
    struct Look {
        int16_t status;
        // Lit becomes the button's running look and On its enabled state. In state 3, for example,
        // RECORD is lit and can be touched to stop, while PREVIEW and the setup buttons are off.
        bool recordLit, recordOn, previewLit, previewOn, setupOn;
    };
    // Offline (or nodes that disagree), no test, initialised, stopped,
    // recording, previewing. Any other state passes and changes nothing.
    static const Look looks[] = {
        {-1, false, false, false, false, false}, {0, false, false, false, false, true},
        {1, false, true, false, true, true},     {2, false, true, false, true, true},
        {3, true, true, false, false, false},    {4, false, true, true, true, false}};
    for (const Look& look : looks)
        if (look.status == status) {
            setRunButton(9, look.recordLit, look.recordOn);   // RECORD
            setRunButton(8, look.previewLit, look.previewOn); // PREVIEW
            enableSetupButtons(look.setupOn);
            changed(HandHeldView::Buttons);
            return;
        }
}

namespace {

// A share of used memory, or none when the figures cannot be read or the
// total is zero.
template <class Used, class Total> std::optional<double> share(Used used, Total total) {
    // The figures come as callables so that a failure while reading them is caught here. A zero
    // total gives infinity or NaN, which isfinite rejects; 48 of 64 gives 0.75.
    try {
        const double u = double(used()), t = double(total());
        const double r = u / t;
        if (std::isfinite(r))
            return r;
    } catch (const std::exception&) {
        // An unreadable figure gives no share.
    }
    return std::nullopt;
}

} // namespace

void HandHeldDisplay::updateStatus(int16_t node) {
    if (node == 0)
        return;
    // Nodes count from 1. An unknown number returns before StatusCount moves, so it does not
    // disturb the flashing below.
    if (node < 1 || node > net_.Count())
        return; // no such node: nothing to show, and no failure
    auto n = net_.Item(node);
    ++StatusCount;
    const std::optional<double> ram =
        share([&] { return n->RAMUsed(); }, [&] { return n->RAMTotal(); });
    const std::optional<double> card =
        share([&] { return n->PCCardUsed(); }, [&] { return n->PCCardTotal(); });
    // Each step below that fails is passed over, and the next one runs.
    try {
        std::string t = n->RunTime();
        // Brackets go only round a real text, so an empty run time leaves the button blank.
        if (!t.empty())
            t = "[" + t + "]";
        Buttons[12].Caption = t;
    } catch (const std::exception&) {
    }
    try {
        setStatusButtons(n->CurrentStatus());
    } catch (const std::exception&) {
    }
    try {
        Buttons[11].Caption = vb::CStr(vb::Variant(n->RunNumber()));
    } catch (const std::exception&) {
    }
    // Takes the fuller of the two memories, or the only one that could be read. With 0.40 and 0.93
    // the result is 0.93.
    std::optional<double> m = ram;
    if (card && (!m || *card > *m))
        m = card;
    bool warning = false;
    if (m && Owner) {
        const testcontrol::HandHeldSettings& o = Owner->HandHeld();
        const float percent = float(*m * 100);
        // The options speak of memory left, the figure is memory used, so 10 percent left becomes
        // more than 90 used. At 93 percent used the 10, 25 and 50 options warn, but the 5 option
        // does not.
        warning =
            (o.WarnMemBelow5Percent && percent > 95) || (o.WarnMemBelow10Percent && percent > 90) ||
            (o.WarnMemBelow25Percent && percent > 75) || (o.WarnMemBelow50Percent && percent > 50);
    }
    ButtonState& memory = Buttons[10];
    if (warning) {
        // The text flashes from one status update to the next.
        memory.BackColor = kRed;
        memory.FontColor = StatusCount % 2 != 0 ? kBlack : kWhite;
    } else {
        memory.BackColor = kBlack;
        memory.FontColor = kWhite;
    }
    // The percent sign in the format multiplies by 100, so the fraction itself is passed: 0.934
    // shows as "93.4%".
    memory.Caption = m ? vb::Format(vb::Variant(*m), "##0.0%") : "---";
    changed(HandHeldView::Buttons);
}

// ---- alarm sound ----

void HandHeldDisplay::noteAlarmState(int16_t state) {
    // Only sets the flag, so one sample in state 2 is enough and later samples in other states do
    // not take it back.
    if (state == 2)
        AlarmNow = true;
}

void HandHeldDisplay::playAlarmSound() {
    if (!Owner || !Owner->HandHeld().AudibleAlarm)
        return;
    (Sound ? *Sound : silent_).Play(AlarmWave());
}

void HandHeldDisplay::ShowNewData(int16_t) {
    FullRefresh = false;
    const uint32_t t = tick();
    // More than 500 ticks must pass between full refreshes. The unsigned difference stays right
    // when the counter wraps: from 0xFFFFFF00 to 0x100 it is 512.
    if (LastFullRefresh == 0 || uint32_t(t - LastFullRefresh) > 500) {
        FullRefresh = true;
        LastFullRefresh = t;
    }
    // Must be cleared before drawing, since noteAlarmState never clears it and an old alarm would
    // sound again.
    AlarmNow = false;
    drawNewData();
    // The wait of more than 1000 ticks keeps a lasting alarm from restarting the tone with every
    // update.
    if (AlarmNow && (LastAlarmSound == 0 || uint32_t(tick() - LastAlarmSound) > 1000)) {
        playAlarmSound();
        // The time is noted even when the audible option is off and nothing was played.
        LastAlarmSound = tick();
    }
}

// ---- CONFIG page ----

void HandHeldDisplay::EditAlarmsClick() {
    if (EditAlarmsEnabled)
        testcontrol::modTCN::EditChannelLimits(net_, ui_);
}

void HandHeldDisplay::EditRunsClick() {
    if (!EditRunsEnabled)
        return;
    testcontrol::modTCN::EditRunDescriptions(net_, ui_);
    // The edited texts are in the module, so the shown list is copied again, which also drops the
    // selection.
    LoadRunDescriptions();
}

// The owner's setting is changed first and the shown copy after it, so both agree. Items count
// from 1, positions from 0.
void HandHeldDisplay::OptionsItemCheck(int item, bool checked) {
    if (!Owner || item < 1 || item > int(OptionItems.size()))
        return;
    Owner->SetCheckOption(int16_t(item), checked);
    OptionItems[std::size_t(item - 1)].second = checked;
}

void HandHeldDisplay::RunListSelect(int32_t index) {
    // An index outside the list becomes -1, so the stored selection is a valid position or none.
    RunListSelected = index >= 0 && index < int32_t(RunList.size()) ? index : -1;
}

} // namespace handheld
