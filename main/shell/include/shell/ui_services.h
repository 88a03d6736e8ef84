// Every message box and question of the program goes through this one
// interface: the main window shows real dialogs; tests and quiet runs answer
// from a script and collect what would have been shown, so nothing modal
// blocks a run without a user.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace shell {

inline const std::string titleError = "Tazmero Error";
inline const std::string titleWarning = "Tazmero Warning";
inline const std::string titleInfo = "Tazmero Info Message";
inline const std::string titleOperation = "Tazmero Operation";
inline const std::string titleDefault = "Tazmero";

// The button sets scripts' MsgBox offers too.
enum class Buttons { Ok, YesNo, OkCancel, AbortRetryIgnore, YesNoCancel, RetryCancel };
enum class Answer { Ok, Yes, No, Cancel, Abort, Retry, Ignore };

// One item of a popup menu; the caption "-" is a separator with the empty key.
struct PopupItem {
    std::string key, caption;
};

class UiServices {
  public:
    virtual ~UiServices() = default;
    // A modal box; an empty title shows "Tazmero".
    virtual Answer MessageBox(const std::string& text, Buttons buttons,
                              const std::string& title) = 0;
    // An open-file dialog; filter as "Description|*.ext". The chosen path, or
    // "" on cancel.
    virtual std::string ChooseOpenFile(const std::string& title, const std::string& filter,
                                       const std::string& initialFolder) = 0;
    // A popup menu at the mouse position; the chosen item's key, "" when the
    // menu closed without a choice.
    virtual std::string ShowPopupMenu(const std::vector<PopupItem>& items) = 0;
    // A one-line text question; nullopt on cancel.
    virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& defaultText) = 0;
};

struct FileRequest {
    std::string title, filter, initialFolder;
};

struct ShownMessage {
    std::string text, title;
    Buttons buttons;
};

// Answers from queues (Ok for an OK box, else the next scripted answer, No
// when the script has run out; a cancel for a dialog or popup whose queue is
// empty) and records everything it was asked to show.
class ScriptedUi : public UiServices {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;
    std::string ChooseOpenFile(const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override;
    std::string ShowPopupMenu(const std::vector<PopupItem>& items) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;

    std::deque<Answer> answers;
    std::vector<ShownMessage> shown;
    std::deque<std::string> fileAnswers, popupAnswers;
    std::vector<FileRequest> fileRequests;
    std::vector<std::vector<PopupItem>> popups;
    std::deque<std::optional<std::string>> inputAnswers;
    std::vector<std::string> inputPrompts;
};

} // namespace shell
