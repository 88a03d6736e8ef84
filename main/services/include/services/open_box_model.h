// The program's own file box, without its window: a folder listed by the
// bytes the file system holds, the request's filters, up and into folders,
// names typed or picked, and the chosen files as byte paths. It opens files,
// saves under a name that need not exist yet, or chooses a folder. A name
// that is no valid UTF-8 (Latin-1 "Mess\xfcng.quf") is listed, shown as best
// the locale allows and used as the bytes it is; a Qt listing would leave it
// out.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "services/ui_services.h"
#include "services/utilities.h"

namespace shell {

// A name as the user sees it (UTF-8): valid UTF-8 as it is; other bytes in
// the locale's character set where that is not UTF-8 and takes them, else
// each byte that is no character as U+FFFD. `codeset` names the character
// set in place of the locale's.
std::string ShownName(const std::string& bytes, const char* codeset = nullptr);
// A new name typed (UTF-8) as the bytes to store: in the locale's character
// set where that is not UTF-8 and spells it, else as typed.
std::string StoredName(const std::string& typed, const char* codeset = nullptr);

enum class FileBoxMode { Open, Save, Folder };

struct OpenBoxEntry {
    std::string name;  // the bytes the folder holds
    std::string shown; // ShownName(name)
    bool folder = false;
    std::uintmax_t size = 0;
    std::time_t modified = 0;
};

// What a press of Open (Save, Choose), Enter or a double-click did.
struct OpenBoxOutcome {
    // Replace: a save over a file the request asks about; chosen when the
    // user agrees to `message`.
    enum class Kind { Nothing, Chosen, Navigated, Filtered, Refused, Replace };
    Kind kind = Kind::Nothing;
    std::vector<std::string> paths; // Chosen, Replace: full paths, in the order picked or typed
    std::string message;            // Refused: why; Replace: the question
};

struct OpenBoxPlace {
    std::string caption, path;
};

class OpenBoxModel {
  public:
    // Opens in the request's InitDir, or the nearest folder above it that
    // can be listed, or the current folder. `codeset` names the character
    // set names are shown and typed in, in place of the locale's.
    explicit OpenBoxModel(const FileDialogRequest& request, FileBoxMode mode = FileBoxMode::Open,
                          const char* codeset = nullptr);

    // The box's window lists through this: each read of a folder that does
    // not end at once goes on while the window's events run, `grew` is
    // called as entries come in (entries() then holds them unsorted), and
    // CancelListing ends it. A model opened with it leaves a first folder
    // that is slow to read to ListFirstFolder, for once the window shows.
    OpenBoxModel(const FileDialogRequest& request, FileBoxMode mode, const char* codeset,
                 std::function<void()> grew);

    FileBoxMode mode() const { return mode_; }
    const std::string& folder() const { return folder_; }
    // Folders first, then the files the filter lets through (none when a
    // folder is chosen); hidden names (a leading dot), broken links and what
    // is neither file nor folder (devices, pipes, sockets) are left out.
    const std::vector<OpenBoxEntry>& entries() const { return entries_; }
    bool multiSelect() const { return multiSelect_; }

    // Lists `path` (absolute, or relative to the folder shown) and shows it:
    // "" or why it cannot be listed, the folder shown then stays.
    std::string OpenFolder(const std::string& path);
    std::string Up();
    // Lists the folder the box opened in where that was left for later: ""
    // or why it cannot be listed.
    std::string ListFirstFolder();
    bool firstFolderListed() const { return firstListed_; }
    // Ends a read going on: the folder shown before it stays. True when
    // there was one.
    bool CancelListing();
    bool listing() const { return reading_ != nullptr; }

    // The filter entries' descriptions; the 1-based entry in use (0 when the
    // request has none).
    std::vector<std::string> FilterCaptions() const;
    int32_t filterIndex() const { return filterIndex_; }
    // Chooses an entry, also the one shown: a typed pattern is dropped.
    void ChooseFilter(int32_t oneBased);
    // The pattern typed that lists this folder in place of the entry ("*.txt");
    // "" when the entry is in force. It holds in the folder it was typed for.
    const std::string& typedPattern() const { return typedPattern_; }

    // Enter or a double-click on entries of the list (rows of entries()): the
    // files among them are chosen (saved over); with none, the first folder
    // is opened.
    OpenBoxOutcome Activate(const std::vector<std::size_t>& rows);
    // The box's Open (Save, Choose) on picked rows: as Activate, except that
    // a folder box chooses the first folder picked.
    OpenBoxOutcome Pick(const std::vector<std::size_t>& rows);
    // Open on the name box's text: one name or path (absolute, relative, or
    // from "~"), several as "a" "b" where the request allows several; a name
    // may be typed as the list shows it. A folder is opened, a pattern with
    // * or ? filters the list, files are chosen when they all exist. A save
    // takes a name that is not there yet, in a folder that can be written,
    // with its type's extension added when it has none. A folder box chooses
    // the folder typed, or the one shown for "" or ".".
    OpenBoxOutcome Type(const std::string& text);
    // The name box's text for picked rows: the files' (a folder box: the
    // folders') shown names, quoted when there are several.
    std::string NameBoxText(const std::vector<std::size_t>& rows) const;
    // After a choice: the filter entry in use and the folder of the first
    // chosen file.
    void WriteBack(FileDialogRequest& request, const OpenBoxOutcome& chosen) const;

    // Home, Documents and the file system's root, as the side list offers them.
    static std::vector<OpenBoxPlace> Places();
    // Where a box opens when its caller names no folder: the user's data
    // folder.
    static std::string DefaultFolder();

  private:
    struct Filter {
        std::string caption;
        std::vector<NamePattern> patterns; // none: every file
        std::string firstPattern;          // as written: "*.quf" gives a saved name its extension
    };
    struct Reading;
    std::string list(const std::string& folder, std::vector<OpenBoxEntry>& out);
    // "" or why the folder cannot be listed; `cancelled` is set when the
    // read was ended before it was done.
    std::string listWith(const std::string& folder, bool typedPattern,
                         std::vector<OpenBoxEntry>& out, bool* cancelled = nullptr);
    void take(const std::string& record, bool typedPattern, std::vector<OpenBoxEntry>& out) const;
    std::string openStart();
    bool passes(const std::string& name, bool typed) const;
    void dropTypedPattern();
    // Why an existing file may not be saved over; "" when it may.
    std::string readOnlyRefusal(const std::string& path, const struct stat& st) const;
    std::string absolute(const std::string& typed) const;
    std::string shown(const std::string& bytes) const;
    OpenBoxOutcome save(std::string path, const std::string& typed) const;
    OpenBoxOutcome chooseFolder(const std::string& path, const std::string& typed) const;

    FileBoxMode mode_ = FileBoxMode::Open;
    std::string codeset_; // "" : the locale's
    bool overwritePrompt_ = false;
    std::vector<Filter> filters_;
    int32_t filterIndex_ = 0;
    std::vector<NamePattern> typedPatterns_;
    std::string typedPattern_;
    bool multiSelect_ = false;
    std::string folder_;
    std::vector<OpenBoxEntry> entries_;
    std::string start_, current_;
    std::function<void()> grew_;
    // What was shown before the read going on, for a read that fails or is
    // cancelled to go back to.
    std::string settledFolder_;
    std::vector<OpenBoxEntry> settledEntries_;
    // Set while the first folder is tried before the window shows: a read
    // that does not end at once is then left for later.
    bool quickOnly_ = false, slow_ = false;
    // The read going on, while the window's events run.
    Reading* reading_ = nullptr;
    // Each folder read is numbered: a read that another one followed while
    // events ran leaves the list to the later one.
    unsigned readNumber_ = 0;
    bool firstListed_ = true;
};

// The folder each kind of box (its types, or choosing a folder) last chose
// in, kept while the program runs: a box whose caller names no folder opens
// there, else in the user's data folder.
class BoxFolders {
  public:
    // `request` as its box opens: its InitDir, else the last folder of its kind.
    FileDialogRequest StartOf(const FileDialogRequest& request, FileBoxMode mode) const;
    void Remember(const FileDialogRequest& request, FileBoxMode mode, const std::string& folder);

  private:
    static std::string kindOf(const FileDialogRequest& request, FileBoxMode mode);
    std::map<std::string, std::string> lastFolder_;
};

} // namespace shell
