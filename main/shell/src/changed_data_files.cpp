#include "shell/changed_data_files.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "plots/plot.h"
#include "plots/plots_collection.h"
#include "services/application_model.h"
#include "services/ui_services.h"
#include "shell/session.h"
#include "vbrt/error.h"

namespace fs = std::filesystem;

namespace shell {

namespace {

// Two names of one file: the same text, or the same file on disk.
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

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

bool DataFileIsShown(ApplicationModel& app, const std::string& path) {
    for (const auto& list : ShownChannelLists(app))
        for (const auto& channel : list->members())
            if (sameFile(channel->text("FilePath"), path))
                return true;
    return false;
}

std::string ShownFileRefusal(const std::string& path) {
    return "'" + path +
           "' is open in Tazmero: its channels are in the channel lists or a plot, and are read "
           "from it.\r\nSave to another name, or remove its channels from the lists and plots "
           "first.";
}

bool RefuseWritingShownFile(Session& session, const std::string& path) {
    if (!session.app || !DataFileIsShown(*session.app, path))
        return false;
    session.ui->MessageBox(ShownFileRefusal(path), Buttons::Ok, titleError);
    return true;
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
            refresh(plotsOver(path));
            continue;
        }
        const Answer answer = session_.ui->MessageBox(
            "The data file '" + path +
                "' changed on disk after its channels were read.\r\n\r\nRead its channels "
                "again in the channel lists and plots?\r\n(No: they stay as they are and are "
                "not read until the file is reloaded.)",
            Buttons::YesNo, titleWarning);
        if (answer == Answer::Yes)
            reload(path);
    }
}

std::vector<std::shared_ptr<plots::Plot>> ChangedDataFiles::plotsOver(const std::string& path) {
    std::vector<std::shared_ptr<plots::Plot>> over;
    if (session_.app->Plots)
        for (const auto& plot : session_.app->Plots->members())
            if (plot && plot->Window() && plot->Channels() && plot->Channels()->HoldsFile(path))
                over.push_back(plot);
    return over;
}

void ChangedDataFiles::reload(const std::string& path) {
    const auto drawn = plotsOver(path);
    for (const auto& list : ShownChannelLists(*session_.app))
        if (list->HoldsFile(path) && !list->ReloadFile(path))
            return; // the file cannot be read now; the kernel said why
    leftUnread_.erase(path);
    refresh(drawn);
}

void ChangedDataFiles::refresh(const std::vector<std::shared_ptr<plots::Plot>>& plots) {
    for (const auto& plot : plots) {
        try {
            plot->Refresh();
        } catch (const vb::Error&) {
        }
    }
}

} // namespace shell
