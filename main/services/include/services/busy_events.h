// A long operation on the UI thread (a script, an analysis) lets the windows
// repaint now and then, while user input reaches only the controls that stop
// it: widgets whose property "stopControl" is true (the status strip's
// Cancel, the Script Player's Stop, the script editor's Pause and End), and
// a message box or a box marked "answersWhileBusy" that was up before the
// operation began.
// Ctrl+Break anywhere asks every running operation to stop. Input meant for
// other windows is dropped, as under a modal dialog, so no second command
// starts inside the running one. One UI thread: nothing here is thread-safe.
#pragma once

#include <chrono>
#include <functional>

class QObject;

namespace shell {

inline constexpr const char* stopControlProperty = "stopControl";
// A top-level window whose close box still works while an operation runs
// (the main window: closing the program stops the operation first).
inline constexpr const char* closesWhileBusyProperty = "closesWhileBusy";
// A modal box that starts no work of its own (the file box): an operation
// behind it that lets events run (a plot redrawn meanwhile) leaves it its
// keys and clicks, which answer the box and start nothing until it closes.
inline constexpr const char* answersWhileBusyProperty = "answersWhileBusy";

// Makes a stop action known to Ctrl+Break while it lives; an action asks
// its operation to stop and must do nothing when the operation is not running.
class BreakScope {
  public:
    explicit BreakScope(std::function<void()> stop);
    ~BreakScope();
    BreakScope(const BreakScope&) = delete;
    BreakScope& operator=(const BreakScope&) = delete;
};

// While one lives, Ctrl+Break is taken (RequestBreak) also where the event
// loop runs outside the two pumps below: a wait that runs it itself.
class BreakKeyWatch {
  public:
    BreakKeyWatch();
    ~BreakKeyWatch();
    BreakKeyWatch(const BreakKeyWatch&) = delete;
    BreakKeyWatch& operator=(const BreakKeyWatch&) = delete;
};

// While one lives, a box that a script shows to wait for its user's answer
// waits as the script runs: it takes its own keys and clicks, the stop
// controls (the Script Player's Stop and close box) and Ctrl+Break theirs,
// and no other window any. A stop asked for meanwhile ends the script when
// the box has closed. The box is modal to no window of the program, so
// that Qt's modality does not hold back the stop controls too
// (StopControlsReachable tells the boxes so).
class ScriptBoxWait {
  public:
    ScriptBoxWait();
    ~ScriptBoxWait();
    ScriptBoxWait(const ScriptBoxWait&) = delete;
    ScriptBoxWait& operator=(const ScriptBoxWait&) = delete;
};
// True while a ScriptBoxWait lives.
bool StopControlsReachable();

// Lets pending events run, input only to stop controls, when `interval` has
// passed since events last ran this way; true when they ran. Does nothing
// inside another pump or without an application object.
bool PumpBusyEvents(std::chrono::milliseconds interval = std::chrono::milliseconds(50));
// Lets every pending event run (a script's DoEvents); Ctrl+Break still stops.
void PumpAllEvents();
// True while one of the two pumps runs.
bool PumpingEvents();
// True while PumpBusyEvents runs: the operation stands in mid-step, and work
// that could remove what it uses (a deferred window close) waits.
bool InputHeldBack();
// What Ctrl+Break does: every stop action of a BreakScope, latest first.
void RequestBreak();

// A window closed for good is deleted when the event loop next runs, since
// its own event may still be on the stack. A script keeps the loop from
// running until it ends, so the windows it closes would stay until then:
// the script host calls DeleteClosedWindows between statements, where none
// of them is on the stack. It does nothing inside a pump or under a modal
// window, whose nested loop may be one of those windows' own. A window
// whose own code may still be on the stack (a form's sub that closed it)
// gives `mayDeleteNow`, and waits on the list while it answers false.
void DeleteWhenClosed(QObject* window, std::function<bool()> mayDeleteNow = {});
void DeleteClosedWindows();

} // namespace shell
