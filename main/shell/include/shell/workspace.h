// The workspace: one Kelo object per user ("KELO::User") holding options,
// last-used folders, the two main channel lists and the test-control
// settings. Loaded from Users/<user>.cfg at start-up, saved there at shutdown.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/kelo_object.h"
#include "services/ui_services.h"
#include "shell/application.h"

namespace shell {

// The channels of a data file missing at the load (a share offline at
// start-up): out of the running list, kept for the saves, so they come back
// when the file does.
struct HeldBackChannel {
    std::string list;   // "ChannelsList" or "OutputChannelsList"
    int32_t position;   // its place in the list as loaded, from 0
    KeloHandle channel; // a copy, owned by the workspace
    std::string file;
};

class Workspace {
  public:
    Workspace(Application& app, UiServices& ui) : app_(app), ui_(ui) {}
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // At start-up a missing file gives a new workspace, a damaged one what
    // can be read of it. Later, a file that cannot be restored changes nothing.
    // Channels of data files that cannot be found are left out of the lists,
    // said once, and held back for the saves.
    void LoadWorkspace(const std::string& file);
    // Stores the shell's folders into the workspace and writes it safely
    // (temporary file, then rename). With "SaveChannelsList" or
    // "SaveOutputChannelsList" off the saved copy holds that list empty; a
    // list kept holds its held-back channels again, where they were, unless
    // their file is listed anew. The running lists are kept as they are.
    // false, with a message, when the file cannot be written. Where
    // `notOver` gives a reason (another copy keeps the workspace), or
    // another copy saved `file` after this one read or saved it, the file is
    // left as it is and the workspace is saved beside it, at the first free
    // name "<name>.beside.<ext>" ("beside2", ...), with a message naming it.
    bool SaveWorkspace(const std::string& file, const std::string& notOver = "");
    // The start could not read `file` and said so: saves leave it as it is.
    bool KeptUnread(const std::string& file) const {
        return !notToBeReplaced_.empty() && file == notToBeReplaced_;
    }
    // The held-back channels of `list` ("" for both), of `file` or of every
    // file (""), are no longer saved.
    void ForgetHeldBackChannels(const std::string& list = "", const std::string& file = "");
    // `list` was emptied (`file` empty) or lost the channels of `file`: by
    // the user, so those held-back channels go, unless the load itself is
    // wrapping the list. Removing other channels keeps them.
    void ChannelListEdited(const std::string& list, const std::string& file);
    // Reads the last-used folders from the workspace; "NONE" takes a default.
    void ReadFolders();
    // Deletes the workspace object; the wrappers of objects inside it are dropped.
    void Close();

    std::shared_ptr<objects::keloObject> TestControlObject;
    // Asked before each data file of the loaded lists is looked for, with
    // the file, how many were looked for and how many there are: the start
    // shows it, since a share may answer slowly. false skips the files left,
    // whose channels are held back as those of a missing file.
    using LookForFile = std::function<bool(const std::string& file, int32_t done, int32_t total)>;
    LookForFile onLookForFile;
    // Called by every save before the file is written: the channel list and
    // the test-control panel record their places (and the panel its column
    // widths).
    std::function<void()> onSave;

  private:
    // A missing file gives a new workspace; a damaged one (a number out of
    // the range the program takes it in included) what can be read of it,
    // with a message naming what was left out, and the damaged file kept
    // beside it as "<file>.damaged". A file that cannot be read (its mode, a
    // share's read error) gives a new workspace and is never saved over.
    void restoreAtStartup(const std::string& file);
    // A workspace file that cannot be read (`why`) gives a new workspace,
    // and this run never saves over the file.
    void startWithoutReading(const std::string& file, const std::string& why);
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
    std::vector<HeldBackChannel> heldBack_;
    // The workspace file this run could not read at the start, and why: it
    // is never saved over.
    std::string notToBeReplaced_, notReplacedBecause_;
    // The file as this run last read or saved it: its content's hash, none
    // where there was no file. Another copy's save since changes it.
    std::string readFile_;
    std::optional<std::uint64_t> readHash_;
    // Notes what `file` holds now, as this run read or saved it.
    void rememberRead(const std::string& file);
    // The file each workspace file was saved beside as, in this run.
    std::map<std::string, std::string> savedBeside_;
    bool wiringLists_ = false;
};

} // namespace shell
