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
#include "services/file_looks.h"

namespace plots {
class Plot;
}

namespace shell {

class ApplicationModel;
class Session;

// The collections whose channels the user sees: the two channel lists and
// every plot's.
std::vector<std::shared_ptr<objects::ChannelsCollection>> ShownChannelLists(ApplicationModel& app);

// The lists and plots that show channels of the file at `path` (by that name
// or another name of the same file) read them anew from the file as it is
// now, and the plots draw again. False when the file could not be read (the
// kernel said why); the lists then keep the channels as they were.
bool ReadFileAnew(ApplicationModel& app, const std::string& path);

class ChangedDataFiles : public QObject {
  public:
    explicit ChangedDataFiles(Session& session);
    ~ChangedDataFiles() override;
    // Looks every `interval` ms when `mayAsk` says the user can be asked now
    // (the program in front, no dialog open, no task running), and soon after
    // a plot left itself blank over a changed file when `atRest` says so.
    void Watch(int interval, std::function<bool()> mayAsk, std::function<bool()> atRest);
    // Looks at every shown file, off the window's thread; then, for each
    // that changed, asks whether to read its channels again in the lists and
    // plots, if the user may still be asked. A file the user left unread is
    // asked about again only once it changes again. A look already under
    // way is not started again.
    void Check();
    // A look is under way; its questions come when it has looked at every file.
    bool looking() const { return looks_.looking(); }

  private:
    // The files looked at: asks about those that changed.
    void settle(const std::map<std::string, std::string>& now);
    void ask(const std::string& path, const std::string& now);

    Session& session_;
    QTimer timer_;
    std::function<bool()> mayAsk_, atRest_;
    FileLooks looks_;
    bool asking_ = false;
    // What each file was when the kernel last found it unchanged: a later
    // look that finds it so asks the kernel nothing.
    std::map<std::string, std::string> unchanged_;
    // A file left unread, and what it was on disk when the user said so.
    std::map<std::string, std::string> leftUnread_;
};

} // namespace shell
