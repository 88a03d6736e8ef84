/*
 * Takes the comma-separated key=value texts a running operation sends, and turns each into a box,
 * a status line, a progress step or a captured line. Both entry points, OnCallbackText and
 * DispatchMessage, go through HandleCallbackMessage, whose true result means the user wants to
 * cancel; they differ in how they pass that on. The shared DisplayFlags decide the route: while
 * captureMessages is set, errors, warnings and infos collect there, for RunWithMessagesHeld to
 * hand back to its caller.
 */
#include "services/callback_messages.h"

#include "vbrt/conversions.h"

#include <algorithm>
#include <iterator>

namespace shell {

// The key must match whole and in case. The value ends at the next comma, so free text needs
// GetMessageText; a missing key and an empty value both give "".
std::string GetMessageField(const std::string& text, const std::string& key) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        std::string pair =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.compare(0, eq, key) == 0 && eq == key.size())
            return pair.substr(eq + 1);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "";
}

// The message may hold commas itself: it ends only at a comma followed by a known key, or at the
// text's last character. "Type=INFO,Message=a, b,Percent=5," gives "a, b".
std::string GetMessageText(const std::string& text) {
    static const char* const keys[] = {"Callback", "Type", "Category", "Message", "Percent"};
    const std::string key = "Message=";
    std::size_t start = 0;
    while (start < text.size() && text.compare(start, key.size(), key) != 0) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return "";
        start = comma + 1;
    }
    if (start >= text.size())
        return "";
    start += key.size();
    std::size_t end = text.size();
    for (std::size_t comma = text.find(',', start); comma != std::string::npos;
         comma = text.find(',', comma + 1)) {
        const bool last = comma + 1 == text.size();
        const bool pair = std::any_of(std::begin(keys), std::end(keys), [&](const char* k) {
            const std::string next = std::string(k) + "=";
            return text.compare(comma + 1, next.size(), next) == 0;
        });
        if (last || pair) {
            end = comma;
            break;
        }
    }
    return text.substr(start, end - start);
}

namespace {
std::string withoutTrailingLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
} // namespace

HeldMessages RunWithMessagesHeld(DisplayFlags& flags, const std::function<bool()>& work) {
    HeldMessages held;
    // An outer hold is already collecting: the texts stay in its buffers and the result here
    // carries only success or failure.
    if (flags.captureMessages) {
        held.succeeded = work();
        return held;
    }
    // Ends the capture even when `work` throws; otherwise later errors would be collected and not
    // shown.
    struct Hold {
        DisplayFlags& flags;
        ~Hold() { flags.captureMessages = false; }
    } hold{flags};
    flags.capturedMessages.clear();
    flags.capturedWarnings.clear();
    flags.capturedErrors.clear();
    flags.captureMessages = true;
    held.succeeded = work();
    flags.captureMessages = false;
    held.messages = withoutTrailingLineEnds(std::move(flags.capturedMessages));
    held.warnings = withoutTrailingLineEnds(std::move(flags.capturedWarnings));
    held.errors = withoutTrailingLineEnds(std::move(flags.capturedErrors));
    flags.capturedMessages.clear();
    flags.capturedWarnings.clear();
    flags.capturedErrors.clear();
    return held;
}

bool WriteTellingOnce(DisplayFlags& flags, UiServices* ui,
                      const std::function<bool(std::string& reason)>& write,
                      const std::string& notWritten, bool withoutReason) {
    std::string reason;
    const HeldMessages held = RunWithMessagesHeld(flags, [&] { return write(reason); });
    // What the writer reported itself wins over the sentence built here, so a failure shows one
    // box. With "Not saved" and reason "disk full" that sentence is "Not saved: disk full."
    std::string failure = held.messages;
    if (failure.empty() && !notWritten.empty() && (withoutReason || !reason.empty()))
        failure = notWritten + (reason.empty() ? "." : ": " + reason + ".");
    if (ui && !held.succeeded && !failure.empty())
        ui->MessageBox(failure, Buttons::Ok, titleError);
    else if (ui && held.succeeded && !held.warnings.empty())
        ui->MessageBox(held.warnings, Buttons::Ok, titleWarning);
    return held.succeeded;
}

bool CallbackHandler::HandleCallbackMessage(const std::string& received) {
    // The added comma closes the last field, which is where GetMessageText ends a message that no
    // further key follows.
    std::string text = received + ",";
    std::string callback = GetMessageField(text, "Callback");
    std::string type = GetMessageField(text, "Type");
    std::string message = GetMessageText(text);
    // The search resumes behind the inserted text, so a shown name that contains the written one
    // is not replaced again without end.
    for (const auto& [written, shown] :
         {std::pair{&flags_.writtenAs, &flags_.shownAs}, {&flags_.writtenIn, &flags_.shownIn}})
        if (!written->empty())
            for (std::size_t at = message.find(*written); at != std::string::npos;
                 at = message.find(*written, at + shown->size()))
                message.replace(at, written->size(), *shown);
    std::string percentText = GetMessageField(text, "Percent");

    if (callback != "MESSAGE")
        ui_.MessageBox(text, Buttons::Ok, titleDefault);
    if (flags_.captureMessages && (type == "ERROR" || type == "INFO" || type == "WARN")) {
        flags_.capturedMessages += message + "\r\n";
        if (type == "WARN")
            flags_.capturedWarnings += message + "\r\n";
        if (type == "ERROR")
            flags_.capturedErrors += message + "\r\n";
        // A captured message does not report a cancel; the request stays set for a later message
        // to answer.
        return false;
    }
    if (type == "STATUS") {
        display_.ShowStatusBox(message);
    } else if (type == "ERROR") {
        ui_.MessageBox(message, Buttons::Ok, titleError);
        display_.HideProgressControls();
    } else if (type == "INFO" || type == "WARN") {
        if (flags_.debugMessages)
            ui_.MessageBox(message, Buttons::Ok, type == "INFO" ? titleInfo : titleWarning);
        display_.HideProgressControls();
    } else if (type == "PROGRESS") {
        if (flags_.ignoreCallbackProgress)
            return false;
        if (message.empty()) {
            display_.CloseProgress();
        } else {
            // Halves go to the even number: "42.5" shows 42, "43.5" shows 44.
            int percent = int(vb::roundHalfEven(vb::Val(percentText)));
            display_.ShowProgress(message, percent);
        }
    }
    return flags_.cancelRequested;
}

// Answers 1 to go on and 0 to cancel.
int32_t CallbackHandler::OnCallbackText(const std::string& text) {
    if (text.empty())
        return 1;
    if (!HandleCallbackMessage(text))
        return 1;
    // The writer runs on this thread and gets the reply straight back, so the
    // cancel travels as the reply; "WinCancelFlag" is for senders that cannot
    // receive one (the automation path).
    flags_.cancelRequested = false;
    // The request is used up by this one reply; cancelAnswered keeps the fact that it was given.
    flags_.cancelAnswered = true;
    return 0;
}

std::string CallbackHandler::DispatchMessage(const std::string& msg) {
    if (!HandleCallbackMessage(msg))
        return "";
    if (setCancelFlag_)
        setCancelFlag_();
    flags_.cancelRequested = false;
    flags_.cancelAnswered = true;
    return "Cancel";
}

} // namespace shell
