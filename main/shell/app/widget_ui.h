// The UI services over real dialogs, the quiet set that a run without a user
// gets (it answers at once and reports each box on standard error), and the
// program's own, which takes one or the other as someone can answer.
#pragma once

#include <QWidget>

#include <functional>

#include "services/message_style.h"
#include "services/open_box_model.h"
#include "services/ui_services.h"

namespace shell::ui {

class WidgetUi : public UiServices, public StyledMessageBoxes {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;
    Answer StyledMessageBox(const std::string& text, const MessageStyle& style,
                            const std::string& title) override;
    std::string ChooseOpenFile(const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override;
    std::string ShowPopupMenu(const std::vector<PopupItem>& items) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    std::string BrowseForFolder(const std::string& title, const std::string& startFolder,
                                bool newStyle) override;
    std::string ShowSaveDialog(FileDialogRequest& request) override;
    std::string ShowOpenDialog(FileDialogRequest& request) override;
    void SetClipboardText(const std::string& text) override;
    std::optional<int32_t> ChooseColor(int32_t initial) override;
    QWidget* parent = nullptr;

  private:
    std::vector<std::string> runFileBox(FileDialogRequest& request, FileBoxMode mode);
    BoxFolders folders_;
};

class QuietUi : public ScriptedUi {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
};

// The windowless platforms: what the program shows there nobody sees.
bool noDisplay();

// Real dialogs while someone can answer them; answered at once and reported
// on standard error in quiet runs and without a display.
// Every text they show passes ShownAsText: messages quote files' and units'
// texts, which must not act on a terminal or be hidden in a box.
class ProgramUi : public UiServices, public StyledMessageBoxes {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override {
        if (noUser())
            return quietUi.MessageBox(ShownAsText(text), buttons, ShownAsText(title));
        return widgetUi.MessageBox(ShownAsText(text), buttons, ShownAsText(title));
    }
    Answer StyledMessageBox(const std::string& text, const MessageStyle& style,
                            const std::string& title) override {
        if (noUser())
            return quietUi.MessageBox(ShownAsText(text), style.buttons, ShownAsText(title));
        return widgetUi.StyledMessageBox(ShownAsText(text), style, ShownAsText(title));
    }
    std::string ChooseOpenFile(const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override {
        if (noUser())
            return quietUi.ChooseOpenFile(title, filter, initialFolder);
        return widgetUi.ChooseOpenFile(title, filter, initialFolder);
    }
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override {
        if (noUser())
            return quietUi.InputBox(ShownAsText(prompt), ShownAsText(title), defaultText);
        return widgetUi.InputBox(ShownAsText(prompt), ShownAsText(title), defaultText);
    }
    std::string ShowPopupMenu(const std::vector<PopupItem>& items) override {
        if (noUser())
            return quietUi.ShowPopupMenu(items);
        return widgetUi.ShowPopupMenu(items);
    }
    void ShowModal(ModalDialog& dialog) override {
        if (noUser())
            return quietUi.ShowModal(dialog);
        widgetUi.ShowModal(dialog);
    }
    std::string BrowseForFolder(const std::string& title, const std::string& startFolder,
                                bool newStyle) override {
        if (noUser())
            return quietUi.BrowseForFolder(title, startFolder, newStyle);
        return widgetUi.BrowseForFolder(title, startFolder, newStyle);
    }
    std::optional<int32_t> ChooseColor(int32_t initial) override {
        if (noUser())
            return quietUi.ChooseColor(initial);
        return widgetUi.ChooseColor(initial);
    }
    std::string ShowSaveDialog(FileDialogRequest& request) override {
        if (noUser())
            return quietUi.ShowSaveDialog(request);
        return widgetUi.ShowSaveDialog(request);
    }
    std::string ShowOpenDialog(FileDialogRequest& request) override {
        if (noUser())
            return quietUi.ShowOpenDialog(request);
        return widgetUi.ShowOpenDialog(request);
    }
    // The clipboard is the system's in every mode: a quiet script copies too.
    void SetClipboardText(const std::string& text) override { widgetUi.SetClipboardText(text); }
    // Help pages open in the main window's help window; nobody reads them in
    // a quiet run.
    void ShowHelpTopic(const std::string& topic) override {
        if (!noUser() && showHelp)
            showHelp(topic);
    }
    std::function<void(const std::string&)> showHelp;
    bool noUser() const {
        return (noDisplay() && !userWithoutDisplay) || (quiet && *quiet) || sessionEnded;
    }
    // The session ends under the program (a signal, the display lost): its
    // boxes are answered at once and reported on standard error, as in a
    // quiet run, since nobody is left to answer them.
    bool sessionEnded = false;
    const bool* quiet = nullptr;
    // Someone answers the dialogs although nothing is displayed (a test).
    bool userWithoutDisplay = false;
    WidgetUi widgetUi;
    QuietUi quietUi;
};

} // namespace shell::ui
