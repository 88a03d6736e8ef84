// Data files that change on disk while their channels are shown: which lists
// and plots show a file, and the watch that notices a change before the
// channels are read again, asks the user, and reads them again everywhere or
// leaves them unread (the kernel then refuses to read them).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "objects/channels_collection.h"

namespace plots {
class Plot;
}

namespace shell {

class ApplicationModel;
class Session;

// The collections whose channels the user sees: the two channel lists and
// every plot's.
std::vector<std::shared_ptr<objects::ChannelsCollection>> ShownChannelLists(ApplicationModel& app);

// True when a list or a plot shows a channel of the file at `path` (by that
// name or another name of the same file).
bool DataFileIsShown(ApplicationModel& app, const std::string& path);

// Why a file whose channels are shown may not be written over, in the
// user's words.
std::string ShownFileRefusal(const std::string& path);

// Refuses, with a message, to write over a file whose channels are shown:
// they are read from it, so writing it would change them under every list
// and plot that shows them. True when refused.
bool RefuseWritingShownFile(Session& session, const std::string& path);

class ChangedDataFiles : public QObject {
  public:
    explicit ChangedDataFiles(Session& session);
    ~ChangedDataFiles() override;
    // Looks every `interval` ms when `mayAsk` says the user can be asked now
    // (the program in front, no dialog open, no task running), and soon after
    // a plot left itself blank over a changed file when `atRest` says so.
    void Watch(int interval, std::function<bool()> mayAsk, std::function<bool()> atRest);
    // For each shown file that changed: asks whether to read its channels
    // again in the lists and plots. A file the user left unread is asked
    // about again only once it changes again.
    void Check();

  private:
    void reload(const std::string& path);
    // The shown plots that hold channels of the file.
    std::vector<std::shared_ptr<plots::Plot>> plotsOver(const std::string& path);
    static void refresh(const std::vector<std::shared_ptr<plots::Plot>>& plots);

    Session& session_;
    QTimer timer_;
    std::function<bool()> mayAsk_, atRest_;
    bool checking_ = false;
    // A file left unread, and what it was on disk when the user said so.
    std::map<std::string, std::string> leftUnread_;
};

} // namespace shell
