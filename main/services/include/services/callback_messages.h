// Callback messages: comma-separated key=value lines that the kernel (and
// programs of the test-control drivers) write into the main window's hidden
// callback box. Each is shown as its Type says and answered 1 (go on) or
// 0 (cancel).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "services/progress.h"
#include "services/ui_services.h"

namespace shell {

// The value of `key` in a callback line: pairs are read in order and the
// first pair named exactly `key` wins; its value ends at the next comma. A
// "key=" inside another pair's value is not taken for the key.
std::string GetMessageField(const std::string& text, const std::string& key);
// The "Message" value of a callback line, read as GetMessageField finds it,
// but running over commas up to the next pair of a key the line has
// ("Callback", "Type", "Category", "Message", "Percent") or its last comma:
// the kernel's sentences keep their commas.
std::string GetMessageText(const std::string& text);

// The kernel's messages of one piece of work, held back while it ran so
// that they can be told in one box after it.
struct HeldMessages {
    bool succeeded = false;
    std::string messages; // every error, information and warning, a line each
    std::string warnings; // the warnings among them
    std::string errors;   // the errors among them
};
// Runs `work` with the messages held. Work that runs inside other work whose
// messages are held already leaves them to it (both texts stay empty).
HeldMessages RunWithMessagesHeld(DisplayFlags& flags, const std::function<bool()>& work);
// Runs a write with the messages held and tells them in one box after it:
// its errors when it failed, its warnings when it went through. A write that
// failed without a message is told as `notWritten` followed by the reason
// the write gave itself ("<notWritten>: <reason>."); without a reason only
// when `withoutReason` says so (a writer whose every failure the kernel
// tells, where it may have told it elsewhere, adds nothing).
// Answers what `write` answered.
bool WriteTellingOnce(DisplayFlags& flags, UiServices* ui,
                      const std::function<bool(std::string& reason)>& write,
                      const std::string& notWritten = {}, bool withoutReason = true);

class CallbackHandler {
  public:
    // setCancelFlag sets the root's "WinCancelFlag" when a cancel answer
    // cannot travel back as the reply.
    CallbackHandler(DisplayFlags& flags, ProgressDisplay& display, UiServices& ui,
                    std::function<void()> setCancelFlag)
        : flags_(flags), display_(display), ui_(ui), setCancelFlag_(std::move(setCancelFlag)) {}

    // true: the sender is to cancel.
    bool HandleCallbackMessage(const std::string& text);
    // The callback box: the reply for the writer, 1 go on, 0 cancel. An empty
    // text is not a message and is answered 1 without being handled.
    int32_t OnCallbackText(const std::string& text);
    // The automation entry: "Cancel" or "".
    std::string DispatchMessage(const std::string& msg);

  private:
    DisplayFlags& flags_;
    ProgressDisplay& display_;
    UiServices& ui_;
    std::function<void()> setCancelFlag_;
};

} // namespace shell
