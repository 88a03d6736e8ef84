// Every message box and question of the program goes through this one
// interface: the main window shows real dialogs; tests and quiet runs answer
// from a script and collect what would have been shown, so nothing modal
// blocks a run without a user.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
    bool checked = false;
};

// One of the program's own modal dialogs (ordered choice, input box, grid
// editor ...): the real services run it; the scripted ones answer it from
// their queue, or cancel it when nobody answers.
class ModalDialog {
  public:
    virtual ~ModalDialog() = default;
    virtual std::string dialogName() const = 0;
    // Shows the dialog and returns when the user has closed it.
    virtual void runModal() = 0;
    // Closes it as the Cancel button does.
    virtual void cancelModal() = 0;
};

// A file dialog request; a confirmed dialog writes FilterIndex and InitDir
// back, a cancelled one leaves the request as it was.
struct FileDialogRequest {
    std::string DialogTitle;
    std::vector<std::string> Filters; // each "Description|patterns"
    int32_t FilterIndex = 1;          // 1-based: the entry shown, then the entry chosen
    std::string InitDir;              // the folder shown, then the folder of the choice
    std::string FileName;             // the name proposed in the name box
    bool MultiSelect = false;         // open dialog only: several files may be chosen
    bool OverwritePrompt = false;     // save dialog only: ask before replacing a file
    std::string Note;                 // a line the dialog shows under its lists, or none
};

// A path cut into its folder (with its trailing slash), its name and its
// type: the text after the name's last dot ("run.2026.12.bas" is "bas").
struct PathParts {
    std::string Dir, Name, Ext;
};
void SplitPath(const std::string& path, PathParts& parts);
PathParts SplitPath(const std::string& path);

// The request's filter entries joined by "|", as the dialogs take them.
std::string FilterString(const FileDialogRequest& request);

// The answer of an open dialog from the full paths it listed, in its order:
// one path as it is; several joined by "|", the last listed first.
std::string JoinOpenSelection(const std::vector<std::string>& listed);
// The paths of an open dialog's answer, in the answer's order.
std::vector<std::string> SplitOpenSelection(const std::string& answer);

// A text as a box or the console shows it. Every message passes here, and
// many quote another file's or a unit's text (a channel name, a host line):
// each byte that is not UTF-8 becomes its code-page character, and every
// control character but the tab and the line end (LF, CR LF) is written out,
// ESC as "\x1b" and a text-direction override as "\u202e", so that nothing
// quoted acts on the terminal or hides the words around it.
std::string ShownAsText(std::string_view text);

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
    virtual void ShowModal(ModalDialog& dialog) { dialog.runModal(); }
    // The folder picker opened on startFolder (when it exists); the chosen
    // folder, or "" on cancel.
    virtual std::string BrowseForFolder(const std::string& title, const std::string& startFolder,
                                        bool newStyle) {
        return {};
    }
    // A save-file dialog; the chosen path, or "" on cancel (the request then
    // keeps its values).
    virtual std::string ShowSaveDialog(FileDialogRequest& request) { return {}; }
    // An open-file dialog: the chosen path, several (MultiSelect) joined as
    // JoinOpenSelection joins them, or "" on cancel (the request then keeps
    // its values).
    virtual std::string ShowOpenDialog(FileDialogRequest& request) { return {}; }
    // Replaces the clipboard's contents with text.
    virtual void SetClipboardText(const std::string& text) {}
    // The colour dialog opened on a Windows RGB value (red in the low byte);
    // the chosen colour, nothing on cancel.
    virtual std::optional<int32_t> ChooseColor(int32_t initial) { return std::nullopt; }
    // The program's help window opened at the page `topic` + ".htm"; every
    // window's Help button and F1 come here.
    virtual void ShowHelpTopic(const std::string& topic) {}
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
    void ShowModal(ModalDialog& dialog) override;
    std::string BrowseForFolder(const std::string& title, const std::string& startFolder,
                                bool newStyle) override;
    std::string ShowSaveDialog(FileDialogRequest& request) override;
    std::string ShowOpenDialog(FileDialogRequest& request) override;
    void SetClipboardText(const std::string& text) override { clipboard = text, ++clipboardWrites; }
    std::optional<int32_t> ChooseColor(int32_t initial) override;
    void ShowHelpTopic(const std::string& topic) override { helpTopics.push_back(topic); }

    std::deque<Answer> answers;
    std::vector<ShownMessage> shown;
    std::deque<std::string> fileAnswers, popupAnswers;
    std::vector<FileRequest> fileRequests;
    std::vector<std::vector<PopupItem>> popups;
    std::deque<std::optional<std::string>> inputAnswers;
    std::vector<std::string> inputPrompts;
    // Each answer acts on the dialog (fills it, presses its buttons) before
    // the call returns.
    std::deque<std::function<void(ModalDialog&)>> dialogAnswers;
    std::vector<std::string> dialogsShown;
    std::deque<std::string> folderAnswers;
    std::vector<std::string> folderStarts;
    // A save dialog's answer: the path ("" cancels) and the filter entry
    // chosen (0 keeps the one the request showed).
    struct SaveAnswer {
        std::string path;
        int32_t filterIndex = 0;
    };
    std::deque<SaveAnswer> saveAnswers;
    std::vector<FileDialogRequest> saveRequests;
    // An open dialog's answer: the full paths as the dialog lists them (none
    // cancels) and the filter entry chosen (0 keeps the one shown).
    struct OpenAnswer {
        std::vector<std::string> paths;
        int32_t filterIndex = 0;
    };
    std::deque<OpenAnswer> openAnswers;
    std::vector<FileDialogRequest> openRequests;
    std::string clipboard;
    int clipboardWrites = 0;
    // Colour dialogs: each answer in turn (nothing cancels), and the colours
    // they were opened on.
    std::deque<std::optional<int32_t>> colorAnswers;
    std::vector<int32_t> colorStarts;
    // The help pages asked for, in order.
    std::vector<std::string> helpTopics;
};

} // namespace shell
