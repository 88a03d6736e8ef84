#include "shell/changed_data_files.h"

#include <set>

#include "objects/write_targets.h"
#include "plots/plot.h"
#include "plots/plots_collection.h"
#include "services/application_model.h"
#include "services/ui_services.h"
#include "shell/session.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/error.h"

namespace shell {

std::vector<std::shared_ptr<objects::ChannelsCollection>> ShownChannelLists(ApplicationModel& app) {
    std::vector<std::shared_ptr<objects::ChannelsCollection>> lists;
    for (const auto& list : {app.ChannelsList, app.OutputChannelsList})
        if (list)
            lists.push_back(list);
    if (app.Plots)
        for (const auto& plot : app.Plots->members())
            if (plot && plot->Channels())
                lists.push_back(plot->Channels());
    return lists;
}

namespace {

// The names the members of `list` give the file at `path`, each once.
std::vector<std::string> namesOf(const objects::ChannelsCollection& list, const std::string& path) {
    std::vector<std::string> names;
    for (const std::string& name : objects::FilesOfChannels(list))
        if (tzwin32::sameFile(name, path))
            names.push_back(name);
    return names;
}

// The plot windows over channels of the file at `path`.
std::vector<std::shared_ptr<plots::Plot>> plotsOver(ApplicationModel& app,
                                                    const std::string& path) {
    std::vector<std::shared_ptr<plots::Plot>> over;
    if (app.Plots)
        for (const auto& plot : app.Plots->members())
            if (plot && plot->Window() && plot->Channels() &&
                !namesOf(*plot->Channels(), path).empty())
                over.push_back(plot);
    return over;
}

void refresh(const std::vector<std::shared_ptr<plots::Plot>>& plots) {
    for (const auto& plot : plots) {
        try {
            plot->Refresh();
        } catch (const vb::Error&) {
        }
    }
}

} // namespace

bool ReadFileAnew(ApplicationModel& app, const std::string& path) {
    const auto drawn = plotsOver(app, path);
    bool read = true;
    for (const auto& list : ShownChannelLists(app)) {
        // A channel list lists the file as it is now; a plot keeps to the
        // channels it shows, also one the file no longer holds, which it
        // then draws as unreadable.
        const bool channelList = list == app.ChannelsList || list == app.OutputChannelsList;
        for (const std::string& name : namesOf(*list, path))
            // A file that cannot be read now is told once, by the kernel.
            if (read && !(channelList ? list->ReadFileAnew(name) : list->ReloadFile(name, true)))
                read = false;
    }
    // A plot over a file that could not be read says so where it drew.
    refresh(drawn);
    return read;
}

ChangedDataFiles::ChangedDataFiles(Session& session)
    : session_(session), looks_(session.state.installDir + "/perl/site/lib") {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (mayAsk_ && mayAsk_())
            Check();
    });
}

ChangedDataFiles::~ChangedDataFiles() {
    plots::Plot::onChangedDataFile = nullptr;
}

void ChangedDataFiles::Watch(int interval, std::function<bool()> mayAsk,
                             std::function<bool()> atRest) {
    mayAsk_ = std::move(mayAsk);
    atRest_ = std::move(atRest);
    timer_.start(interval);
    plots::Plot::onChangedDataFile = [this] {
        QTimer::singleShot(0, this, [this] {
            if (atRest_ && atRest_())
                Check();
        });
    };
}

void ChangedDataFiles::Check() {
    if (asking_ || looks_.looking() || !session_.app || session_.state.closing)
        return;
    std::vector<std::string> paths;
    std::set<std::string> listed;
    for (const auto& list : ShownChannelLists(*session_.app))
        for (const auto& [path, known] : list->FilesRead())
            if (listed.insert(path).second)
                paths.push_back(path);
    // On a slow share each look takes its time: the window's thread does
    // not wait for them.
    if (!paths.empty())
        looks_.Look(paths, [this](const std::map<std::string, std::string>& now) { settle(now); });
}

void ChangedDataFiles::settle(const std::map<std::string, std::string>& now) {
    // The program may have moved on while the files were looked at.
    if (asking_ || !session_.app || session_.state.closing || (atRest_ && !atRest_()))
        return;
    asking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{asking_};
    // Files that are no longer what a list read them as, in list order.
    std::vector<std::string> differ;
    std::set<std::string> seen;
    for (const auto& list : ShownChannelLists(*session_.app))
        for (const auto& [path, known] : list->FilesRead()) {
            const auto looked = now.find(path);
            if (looked != now.end() && looked->second != known && seen.insert(path).second)
                differ.push_back(path);
        }
    for (const std::string& path : differ) {
        const std::string& identity = now.at(path);
        const auto unchanged = unchanged_.find(path);
        if (unchanged != unchanged_.end() && unchanged->second == identity)
            continue;
        const auto unread = leftUnread_.find(path);
        if (unread != leftUnread_.end() && unread->second == identity)
            continue;
        // The kernel judges (a file it wrote itself is no change): a look on
        // this thread, only for a file that is no longer as it was read.
        bool changed = false;
        for (const auto& list : ShownChannelLists(*session_.app))
            changed = changed || list->FileChanged(path);
        if (!changed) {
            unchanged_[path] = identity;
            continue;
        }
        ask(path, identity);
    }
}

void ChangedDataFiles::ask(const std::string& path, const std::string& now) {
    leftUnread_[path] = now;
    if (now.empty()) {
        session_.ui->MessageBox("The data file '" + path +
                                    "' was removed or renamed after its channels were "
                                    "read.\r\nIts channels stay in the lists and plots but "
                                    "cannot be read.",
                                Buttons::Ok, titleWarning);
        // The plots over it stay, and now say that they cannot be read.
        refresh(plotsOver(*session_.app, path));
        return;
    }
    const Answer answer = session_.ui->MessageBox(
        "The data file '" + path +
            "' changed on disk after its channels were read.\r\n\r\nRead its channels "
            "again in the channel lists and plots?\r\n(No: they stay as they are and are "
            "not read until the file is reloaded.)",
        Buttons::YesNo, titleWarning);
    if (answer == Answer::Yes && ReadFileAnew(*session_.app, path))
        leftUnread_.erase(path);
}

} // namespace shell
