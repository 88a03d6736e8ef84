// The status and progress display: the flags every long operation shares,
// what the display must offer, and the three progress wrappers Begin, Update
// (once per step, until it answers false) and End.
#pragma once

#include <cstdint>
#include <string>

#include "keloapi.h"
#include "services/ui_services.h"

namespace shell {

// Program-wide flags of the progress display and the callback messages.
struct DisplayFlags {
    bool cancelRequested = false;  // set by the Cancel buttons and the progress box
    bool suppressProgress = false; // one-shot: the next operation shows no progress
    bool ignoreCallbackProgress = false;
    bool debugMessages = false; // INFO and WARN messages are shown only while set
    bool captureMessages = false;
    std::string capturedMessages;
    // The warnings among them: what a write that succeeded still has to say.
    std::string capturedWarnings;
    // The errors among them: what is shown without debug messages.
    std::string capturedErrors;
    // While a file is written under a name of the program's own (a result's
    // running file), messages name the user's file instead, and a name they
    // give in the folder it is written in (another name a format proposes)
    // names the user's folder.
    std::string writtenAs, shownAs;
    std::string writtenIn, shownIn;
    int32_t lastProgressPermille = -1;
    // A progress message was answered "cancel": the operation that fails now
    // was cancelled, not broken. Cleared by the one who asks.
    bool cancelAnswered = false;
};

// The status strip of the main window, or the separate progress window in
// quiet mode.
class ProgressDisplay {
  public:
    virtual ~ProgressDisplay() = default;
    // Shows the progress box and its Cancel button; the caller clears the
    // cancel request.
    virtual void OpenProgress() = 0;
    // percent is whole (halves to even); above 100 the box is left as it is.
    virtual void ShowProgress(const std::string& task, int percent) = 0;
    virtual void CloseProgress() = 0;
    virtual void ShowStatusBox(const std::string& text) = 0;
    // Hides the status-bar progress box and its Cancel button only.
    virtual void HideProgressControls() = 0;
};

// What a progress box shows: the task text and how much of the bar is
// filled. A value above the maximum leaves it unchanged.
struct ProgressBarModel {
    std::string text;
    int maximum = 100;
    int value = 0;
    bool visible = false;
    // false: nothing drawn.
    bool draw(int maximumUnits, int valueUnits, const std::string& task);
    void clear();
};

class Progress {
  public:
    // progressHandle: the Kelo progress object; reports that are not drawn on
    // the main window go through it and come back as PROGRESS messages.
    Progress(DisplayFlags& flags, ProgressDisplay& display, UiServices& ui,
             KeloHandle progressHandle)
        : flags_(flags), display_(display), ui_(ui), progressHandle_(progressHandle) {}

    void BeginProgress();
    bool UpdateProgress(const std::string& task, double done, double total, bool noAsk,
                        bool onMainWindow);
    void EndProgress();
    // The Cancel buttons and a click on the progress box.
    void RequestCancel() { flags_.cancelRequested = true; }
    void setProgressHandle(KeloHandle handle) { progressHandle_ = handle; }

  private:
    DisplayFlags& flags_;
    ProgressDisplay& display_;
    UiServices& ui_;
    KeloHandle progressHandle_;
};

} // namespace shell
