// The workspace: one Kelo object per user ("KELO::User") holding options,
// last-used folders, the two main channel lists and the test-control
// settings. Loaded from Users/<user>.cfg at start-up, saved there at shutdown.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "objects/kelo_object.h"
#include "services/ui_services.h"
#include "shell/application.h"

namespace shell {

class Workspace {
  public:
    Workspace(Application& app, UiServices& ui) : app_(app), ui_(ui) {}

    // At start-up a missing file gives a new workspace, a damaged one what
    // can be read of it. Later, a file that cannot be restored changes nothing.
    void LoadWorkspace(const std::string& file);
    // Stores the shell's folders into the workspace and writes it safely
    // (temporary file, then rename). With "SaveChannelsList" or
    // "SaveOutputChannelsList" off the saved copy holds that list empty; the
    // running lists are kept. false, with a message, when the file cannot be
    // written.
    bool SaveWorkspace(const std::string& file);
    // Reads the last-used folders from the workspace; "NONE" takes a default.
    void ReadFolders();
    // Deletes the workspace object; the wrappers of objects inside it are dropped.
    void Close();

    std::shared_ptr<objects::keloObject> TestControlObject;
    // Called by every save before the file is written: the channel list and
    // the test-control panel record their places (and the panel its column
    // widths).
    std::function<void()> onSave;

  private:
    // A missing file gives a new workspace; a damaged one what can be read
    // of it, with a message naming what was left out, and the damaged file
    // kept beside it as "<file>.damaged".
    void restoreAtStartup(const std::string& file);
    bool wireTestControl(KeloHandle ws);
    void wireChannelLists(KeloHandle ws);
    // Reopens the analysis dialogs the workspace's defaults mark open.
    void restoreAnalysisDialogs(KeloHandle ws);
    // Reopens copies of the plots the workspace holds ("SavePlots") and
    // empties its list; a quiet run leaves both alone.
    void restorePlots(KeloHandle ws);
    // Shows copies of the shortcuts the workspace holds and empties its
    // list; a quiet run leaves the list alone.
    void restoreUserIcons(KeloHandle ws);
    // Hands a copy of each stored object of the workspace list to `reopen`
    // (which owns it from then on), then empties the list.
    void reopenStored(KeloHandle ws, const char* list,
                      const std::function<void(KeloHandle)>& reopen);
    Application& app_;
    UiServices& ui_;
};

} // namespace shell
