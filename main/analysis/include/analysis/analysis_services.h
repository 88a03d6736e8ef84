// What the analysis framework asks of the program: the channel selection and
// the two channel lists, the workspace options, folders, message boxes and the
// result-file dialog. The shell implements it; tests answer from a script.
// Nothing here may block a quiet run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "objects/channels_collection.h"

namespace analysis {

class AnalysisServices {
  public:
    virtual ~AnalysisServices() = default;
    // Application.SelectedChannels, ChannelsList and OutputChannelsList.
    virtual std::shared_ptr<objects::ChannelsCollection> selectedChannels() = 0;
    virtual std::shared_ptr<objects::ChannelsCollection> channelsList() = 0;
    virtual std::shared_ptr<objects::ChannelsCollection> outputChannelsList() = 0;
    // Rebuilds tab 0 (main list) or 1 (output list) of the channel-list window.
    virtual void updateChannelList(int tab) = 0;
    // The first OutputFiles/<stem>_NNNNN.quf that names no file.
    virtual std::string nextFreeOutputName(const std::string& stem) = 0;
    // The folder of the user's workspace files.
    virtual std::string usersDir() = 0;
    // An OK box titled "Tazmero".
    virtual void messageBox(const std::string& text) = 0;
    // The "Save Analysis Result" dialog; "" when cancelled. It does not ask
    // before a file is replaced: confirmReplace does, once the name is known
    // to be one the analysis may write.
    virtual std::string chooseResultFile(const std::string& title, const std::string& filter,
                                         const std::string& initialFolder) = 0;
    // Asks whether the existing file at `path` is to be replaced.
    virtual bool confirmReplace(const std::string& path) = 0;
    // Has the kernel delete a file; false when the program still uses it.
    virtual bool deleteFile(const std::string& path) = 0;
    virtual void openProgress() = 0;
    virtual void closeProgress() = 0;
    // True when the user cancelled an operation (a progress report was
    // answered "cancel") since the last call.
    virtual bool takeCancelled() { return false; }
    // A line in the main window's status box.
    virtual void showStatus(const std::string&) {}
    // A run did not write this result (cancelled, stopped or failed): the
    // file keeps what it held, and a script stopped meanwhile names it.
    virtual void resultNotWritten(const std::string& /*file*/) {}
    // Until called again with empty names, messages that name the file
    // `written` name `shown` instead: the user's file, not the program's own.
    virtual void showFileAs(const std::string& /*written*/, const std::string& /*shown*/) {}
    virtual bool quietMode() = 0;
    // The remembered result folder (modApplication.SaveChannelsDir).
    virtual std::string saveChannelsDir() = 0;
    virtual void setSaveChannelsDir(const std::string& folder) = 0;
    // A new grid text window with the table.
    virtual void showTable(const std::string& text, bool byRows, const std::string& caption) = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
    // Runs the channel's preferred-plot command (modPlot.PreferredPlot); a
    // program without plot windows plots nothing.
    virtual void preferredPlot(const std::shared_ptr<objects::Channel>&) {}
    // Runs a write with the kernel's messages held back and tells them in one
    // box after it: its errors when it failed, its warnings (channels padded,
    // a residue not kept) when it went through. Answers what `write` answered.
    // A write that failed without a message, but with a reason of its own,
    // is told as `notDone` and the reason.
    virtual bool writeTellingOnce(const std::function<bool()>& write) { return write(); }
    virtual bool writeTellingOnce(const std::function<bool(std::string& reason)>& write,
                                  const std::string& notDone) {
        std::string reason;
        return write(reason);
    }
};

// The services the framework uses; null until the shell installs its own.
AnalysisServices* services();
void setServices(AnalysisServices* services);
// The installed services, or an automation error when there are none.
AnalysisServices& requireServices();

} // namespace analysis
