// File > Open of data files into the main channel list, File > Save As of
// the selected channels into another data-file format,
// the survey of a channel selection that copy, plot and export commands run
// first, and Copy As Data: the selected channels as tab-separated text on
// the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/channels_collection.h"
#include "services/ui_services.h"

namespace shell {
class Session;
}

namespace shell::modMain {

struct ChannelSelectionInfo {
    bool HasSequential = false;
    bool HasHistogram = false;
    bool HasMessage = false;
    bool RatesDiffer = false;
    // More than one histogram, or two of sequential, histogram and message.
    bool Incompatible = false;
    bool PointsDiffer = false;
    int32_t MaxPoints = 0;
    int32_t MinPoints = 0;
    // NumDims - 1 per sequential channel, 1 per histogram or message channel.
    int32_t SeriesCount = 0;
    int32_t MaxDims = 0;
};

// false, after telling the user why, when the collection is empty or holds a
// channel of a kind no command handles; an incompatible mix still answers true.
bool CheckChannelSelection(objects::ChannelsCollection& channels, ChannelSelectionInfo& info,
                           UiServices& ui);

// true when path may be written: no file is there, or the user agrees to
// replace it. The file stays until the writer puts the new one in its place.
bool ConfirmReplaceFile(const std::string& path, UiServices& ui);

// The Open dialog's request: several files, the Kavro files, each readable
// type and all files, opened on the type and folder used last.
FileDialogRequest OpenDataFilesRequest(Session& session);

// File > Open: the chosen files added to the main list in the dialog's
// answer order (the main list cleared first when the workspace says
// "ReplaceCurrentFiles") by OpenChosenDataFiles; the folder and type are
// remembered. The paths that opened, none when the user cancelled.
std::vector<std::string> OpenDataFiles(Session& session);
// Adds `paths` to the main list in order; the paths that opened. Several
// files are one task: the status strip shows it, its Cancel, Ctrl+Break
// and the session's end stop it after the file being read, the window
// answers meanwhile, and what the files said is told in one box at its end.
// A refusal that holds for every file after it (too many files are open)
// ends the load and is told once, with the number of files it leaves.
std::vector<std::string> OpenChosenDataFiles(Session& session,
                                             const std::vector<std::string>& paths);

// The Save As dialog's request: the writable types, the two verbose ASCII
// entries and the channel list entry, opened on the type and folder used last.
FileDialogRequest SaveAsRequest(Session& session);

// The entry (1-based) of the Save As filters that a file of this name is
// written through: the chosen one, unless the name's extension is one that
// only other entries write; then the first of those, so that no file's
// content contradicts its extension. A name without an extension, or with one
// no entry names, keeps the chosen entry.
int32_t FilterForName(const std::vector<std::string>& filters, int32_t chosen,
                      const std::string& path);

// File > Save As (and the channel list's Export).
void SaveDataFileAs(Session& session);

// Memory the program may still take, in bytes: the least of what the
// system has available, what its memory groups leave it and what its
// address-space limit leaves it.
uint64_t FreeMemory();
// The most bytes Copy As Data's text of these channels can take: their rows
// (over each one's X range) times the widest cells, and the heading rows.
uint64_t CopyAsDataBytes(const objects::ChannelsCollection& channels, bool withHeader);
// Why a copy of that many bytes is not made with this much memory free: a
// copy may take a quarter of it, as its text is held about four times over.
// Empty when it may be made.
std::string CopyTooLarge(uint64_t bytes, uint64_t free);

// The selected channels as the kernel's tab-separated text (with three
// heading rows when withHeader); "" when there is none or the run failed.
std::string SelectionAsText(Session& session, bool withHeader);

// Removes the working folders that copies of ended runs (killed in the
// midst of a copy) left in the user's own temporary folders, with the
// files in them; a running copy's folder stays.
void RemoveCopiesOfEndedRuns();

// The Copy button of Copy As with "As Data": the text, or one histogram's
// table, on the clipboard; createGrid also shows it in a new grid text
// window captioned "Copy As Data".
void CopyChannelsAsData(Session& session, bool withHeader, bool createGrid);

// While it lives, the Copy As window's "As Data" runs CopyChannelsAsData on
// this session.
class CopyAsDataConnection {
  public:
    explicit CopyAsDataConnection(Session& session);
    ~CopyAsDataConnection();
    CopyAsDataConnection(const CopyAsDataConnection&) = delete;
    CopyAsDataConnection& operator=(const CopyAsDataConnection&) = delete;
};

} // namespace shell::modMain
