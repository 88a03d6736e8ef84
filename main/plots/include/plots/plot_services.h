// What the plots ask of the program: the channel selection, the window
// factory, the deferred close, message boxes and the data folder. The shell
// implements it; tests install their own. Nothing here may block a quiet run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "objects/channels_collection.h"

namespace plots {

class Plot;
class PlotWindow;
class PlotsCollection;
class TablesCollection;
class TextWinsCollection;

class PlotServices {
  public:
    virtual ~PlotServices() = default;
    // Application.SelectedChannels and Application.Plots.
    virtual std::shared_ptr<objects::ChannelsCollection> selectedChannels() = 0;
    virtual PlotsCollection& plots() = 0;
    // Application.TextWins and the program's tables.
    virtual TextWinsCollection& textWins() = 0;
    virtual TablesCollection& tables() = 0;
    // A plot, text or table window took the selection ("Plot", "TextWin",
    // "Table"): modApplication.ActiveMDIChildType.
    virtual void setActiveWindowKind(const std::string& kind) = 0;
    // Queues a key for the main window's close tick; answers 1 (cancel the
    // unload) for unload mode 0.
    virtual int queueWindowClose(const std::string& key, int unloadMode) = 0;
    // An OK box titled "Tazmero".
    virtual void messageBox(const std::string& text) = 0;
    // An OK box with the warning's title and icon: what the user asked for
    // was not done ("Nothing was printed: ...").
    virtual void warningBox(const std::string& text) { messageBox(text); }
    // The per-user data folder (<Documents>/Kavro/Tazmero).
    virtual std::string dataFolder() = 0;
    // The main window's inner size in twips, for the percentage geometry of scripts.
    virtual double mainInnerWidth() = 0;
    virtual double mainInnerHeight() = 0;
    // The program's window-key list, which decides the one "[Active]" window:
    // a plot window joins it when it opens, moves to its end when it is
    // activated and leaves it when it closes.
    virtual void addWindowKey(const std::string& key) {}
    virtual void moveWindowKeyToEnd(const std::string& key) {}
    virtual void removeWindowKey(const std::string& key) {}
    // Runs a write of the plot to `file` with the kernel's messages held
    // back, and tells in one box why it failed, naming the file (the kernel's
    // word, or the reason `write` gave). Answers what `write` answered.
    virtual bool writeTellingOnce(const std::string& file,
                                  const std::function<bool(std::string& reason)>& write) {
        std::string reason;
        return write(reason);
    }
};

PlotServices* services();
void setServices(PlotServices* services);
// The installed services, or an automation error when there are none.
PlotServices& requireServices();

} // namespace plots
