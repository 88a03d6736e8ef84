// The UI services over real dialogs, and the quiet set that a run without a
// user gets: it answers at once and reports each box on standard error.
#pragma once

#include <QWidget>

class QFileDialog;

#include "services/ui_services.h"

namespace shell::ui {

class WidgetUi : public UiServices {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;
    std::string ChooseOpenFile(const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override;
    std::string ShowPopupMenu(const std::vector<PopupItem>& items) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    std::string BrowseForFolder(const std::string& title, const std::string& startFolder,
                                bool newStyle) override;
    std::string ShowSaveDialog(FileDialogRequest& request) override;
    void SetClipboardText(const std::string& text) override;
    std::optional<int32_t> ChooseColor(int32_t initial) override;
    QWidget* parent = nullptr;
};

// The save dialog of a request, not shown yet (the caller owns it).
QFileDialog* makeSaveDialog(const FileDialogRequest& request, QWidget* parent);

class QuietUi : public ScriptedUi {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
};

} // namespace shell::ui
