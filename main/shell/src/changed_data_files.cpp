#include "shell/changed_data_files.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "objects/write_targets.h"
#include "plots/plot.h"
#include "plots/plots_collection.h"
#include "services/application_model.h"
#include "services/ui_services.h"
#include "shell/session.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/error.h"

namespace fs = std::filesystem;

namespace shell {

namespace {

// What the file is on disk, to tell a later change from the one the user saw.
std::string stamp(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error)
        return {};
    const auto time = fs::last_write_time(path, error);
    if (error)
        return {};
    return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

} // namespace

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

ChangedDataFiles::ChangedDataFiles(Session& session) : session_(session) {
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
    if (checking_ || !session_.app || session_.state.closing)
        return;
    checking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{checking_};
    std::vector<std::string> changed;
    std::set<std::string> seen;
    for (const auto& list : ShownChannelLists(*session_.app))
        for (const std::string& path : list->ChangedFiles())
            if (seen.insert(path).second)
                changed.push_back(path);
    for (const std::string& path : changed) {
        const std::string now = stamp(path);
        auto unread = leftUnread_.find(path);
        if (unread != leftUnread_.end() && unread->second == now)
            continue;
        leftUnread_[path] = now;
        if (now.empty()) {
            session_.ui->MessageBox("The data file '" + path +
                                        "' was removed or renamed after its channels were "
                                        "read.\r\nIts channels stay in the lists and plots but "
                                        "cannot be read.",
                                    Buttons::Ok, titleWarning);
            // The plots over it stay, and now say that they cannot be read.
            refresh(plotsOver(*session_.app, path));
            continue;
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
}

} // namespace shell
