// What the controls and dialogs ask of the program around them: the UI
// services every modal box and dialog goes through, the main window they
// centre on (help pages go through the UI services), the output folder, and adding a result file to
// the channel lists. The program installs one at start-up; tests install
// one over scripted UI services.
#pragma once

#include <functional>
#include <string>

#include "services/ui_services.h"

class QMdiSubWindow;
class QWidget;

namespace controls {

struct ControlHost {
    shell::UiServices* ui = nullptr;
    QWidget* mainWindow = nullptr;
    std::string outputFilesDir;
    // Adds a result file's channels to the channel list the options name.
    std::function<void(const std::string&)> addResultFile;
};

// The installed host; an automation error when none is, so a control used
// without a program fails clearly instead of showing nothing.
ControlHost& host();
void installHost(ControlHost* host);
shell::UiServices& ui();
// The program's help window at `topic`; nothing without a program around.
void ShowHelpTopic(const std::string& topic);

// Centres a dialog over the main window (or the screen without one).
void CenterForm(QWidget& form);
// Moves (and, when larger, shrinks) a child window into the visible part of
// its work area, so a window that opens is seen.
void KeepInsideArea(QMdiSubWindow& window);

} // namespace controls
