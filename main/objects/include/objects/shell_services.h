// What the object layer asks of the program's shell: file probes, the progress
// display, the channel-list window, the histogram compression dialog and the
// message box. The shell implements it over its windows; tests answer from a
// script. Nothing here may block a quiet run.
#pragma once

#include <string>

namespace objects {

class Channel;

class ShellServices {
  public:
    virtual ~ShellServices() = default;
    virtual bool FileExists(const std::string& path) = 0;
    // One progress task: Begin, Update per step until it answers false, End.
    virtual void BeginProgress() = 0;
    // false: the user asked to stop. noAsk 0 asks the cancel question when a
    // cancel is pending; onMainWindow 0 reports through the Kelo progress object.
    virtual bool UpdateProgress(const std::string& text, double done, double total, bool noAsk,
                                bool onMainWindow) = 0;
    virtual void EndProgress() = 0;
    // Rebuilds tab 0 (main list) or tab 1 (output list) of the channel-list window.
    virtual void UpdateChannelList(int tab) = 0;
    virtual void FocusChannelList() = 0;
    // A channel list's members changed (a file added, channels removed,
    // the list emptied): the window shows it soon; several changes in a row
    // may rebuild it once.
    virtual void ChannelListChanged(int tab) { UpdateChannelList(tab); }
    // A channel left the channel lists: the selection no longer holds it.
    virtual void ChannelRemoved(const Channel& channel) {}
    // The main (tab 0) or output list (tab 1) was emptied on purpose
    // (`file` empty), or the channels of `file` were removed from it
    // (RemoveFile): what the workspace restored of them is no longer wanted.
    virtual void ChannelListEdited(int tab, const std::string& file) {}
    // The modal histogram compression dialog over CurrentChannel; true when
    // the user ends it with OK.
    virtual bool ShowHistogramCompression(Channel& channel) = 0;
    // An OK message box with the application title.
    virtual void MessageBox(const std::string& text) = 0;
    // The same box for something that went wrong, with the warning icon.
    virtual void WarningBox(const std::string& text) { MessageBox(text); }
    // Replaces the clipboard's contents with text.
    virtual void SetClipboardText(const std::string& text) {}
    // A write put the file at `path` in place: the lists and plots that
    // showed its channels read them anew.
    virtual void FileReplaced(const std::string& path) {}
};

} // namespace objects
