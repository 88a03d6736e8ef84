/*
 * Answers what the analyses ask of the program: channel lists, dialogs, progress, status text,
 * result files and tables. Requests go to the Application or its state and ui, or to the shell
 * held in objects::context(). The Application makes one of these through makeAnalysisShell,
 * installs it with analysis::setServices and takes it out again in Terminate. Cancelling runs
 * through shared flags: a break sets cancelRequested, and takeCancelled reads and clears
 * cancelAnswered.
 */
#include "shell/analysis_shell.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot_commands.h"
#include "plots/text_windows.h"
#include "services/busy_events.h"
#include "services/callback_messages.h"
#include "shell/application.h"
#include "shell/file_save_as.h"

namespace shell {

namespace {

class AnalysisShell : public analysis::AnalysisServices {
  public:
    explicit AnalysisShell(Application& app) : app_(app) {}

    std::shared_ptr<objects::ChannelsCollection> selectedChannels() override {
        return app_.SelectedChannels;
    }
    std::shared_ptr<objects::ChannelsCollection> channelsList() override {
        return app_.ChannelsList;
    }
    std::shared_ptr<objects::ChannelsCollection> outputChannelsList() override {
        return app_.OutputChannelsList;
    }
    // Does nothing while the context has no shell, and the caller is not told; messageBox and
    // copyToClipboard keep to the same rule.
    void updateChannelList(int tab) override {
        if (auto* s = objects::context().shell)
            s->UpdateChannelList(tab);
    }
    std::string nextFreeOutputName(const std::string& stem) override {
        return app_.NextAvailableOutputName(stem);
    }
    std::string usersDir() override { return app_.state().usersDir; }
    void messageBox(const std::string& text) override {
        if (auto* s = objects::context().shell)
            s->MessageBox(text);
    }
    std::string chooseResultFile(const std::string& title, const std::string& filter,
                                 const std::string& initialFolder) override {
        // Without a user interface the answer is an empty name, so a caller has to check for one
        // before it writes.
        if (!app_.ui)
            return {};
        FileDialogRequest request;
        request.DialogTitle = title;
        request.Filters = {filter};
        request.InitDir = initialFolder;
        // The dialog is told not to ask about an existing file; that question is put separately,
        // through confirmReplace.
        request.OverwritePrompt = false;
        return app_.ui->ShowSaveDialog(request);
    }
    bool confirmReplace(const std::string& path) override {
        // With no user interface nobody can agree, so the answer is no and the existing file
        // stays.
        return app_.ui && modMain::ConfirmReplaceFile(path, *app_.ui);
    }
    // A name that names no file is free: there is nothing to delete.
    bool deleteFile(const std::string& path) override {
        return !std::filesystem::exists(path) || app_.keloDeleteFile(path);
    }
    // While a run shows its progress, Ctrl+Break and the stop of a script
    // cancel it as the display's Cancel does: the next progress report
    // answers "cancel".
    void openProgress() override {
        app_.OpenProgress();
        // Runs may nest, so the first open alone sets the break scope. Open, open, close leaves
        // opened_ at 1 with the break still heard; the second close brings it to 0 and ends the
        // scope.
        if (opened_++ == 0)
            cancelOnBreak_.emplace([this] { app_.state().flags.cancelRequested = true; });
    }
    void closeProgress() override {
        // A close without an open must not take the count to -1: the next open would then not find
        // 0 and would set no break scope.
        if (opened_ > 0 && --opened_ == 0)
            cancelOnBreak_.reset();
        app_.CloseProgress();
    }
    bool takeCancelled() override {
        // Reads and clears in one step, so one cancel is reported once and not again to a later
        // run.
        return std::exchange(app_.state().flags.cancelAnswered, false);
    }
    void showStatus(const std::string& text) override { app_.host().showStatus(text); }
    void resultNotWritten(const std::string& file) override {
        app_.state().resultsNotWritten.push_back(file);
    }
    void showFileAs(const std::string& written, const std::string& shown) override {
        DisplayFlags& flags = app_.state().flags;
        flags.writtenAs = written;
        flags.shownAs = shown;
        const auto folderOf = [](const std::string& file) {
            // The closing slash is kept: "/tmp/a/x.txt" gives "/tmp/a/". A bare "x.txt" stays
            // empty, since a lone "/" would name the root.
            const std::string folder = std::filesystem::path(file).parent_path().string();
            return folder.empty() ? folder : folder + "/";
        };
        // An empty `written` empties both folders, whatever `shown` holds.
        flags.writtenIn = written.empty() ? std::string() : folderOf(written);
        flags.shownIn = written.empty() ? std::string() : folderOf(shown);
    }
    bool quietMode() override { return app_.state().command.quietMode; }
    std::string saveChannelsDir() override { return app_.state().saveChannelsDir; }
    void setSaveChannelsDir(const std::string& folder) override {
        app_.state().saveChannelsDir = folder;
        objects::modKELOapi::SetPropString(objects::context().workspace, "SaveChannelsDir", "", -1,
                                           folder);
    }
    // Tables by rows have their heading column fixed, by columns their heading row.
    void showTable(const std::string& text, bool byRows, const std::string& caption) override {
        // The last two arguments are the fixed rows, then the fixed columns: 0 and 1 by rows, 1
        // and 0 by columns.
        if (app_.TextWins)
            plots::ShowGridWindow(*app_.TextWins, text, caption, byRows ? 0 : 1, byRows ? 1 : 0);
    }
    void copyToClipboard(const std::string& text) override {
        if (auto* s = objects::context().shell)
            s->SetClipboardText(text);
    }
    void preferredPlot(const std::shared_ptr<objects::Channel>& channel) override {
        plots::PreferredPlot(channel);
    }
    bool writeTellingOnce(const std::function<bool()>& write) override {
        // This form has no reason to pass on, so the string offered for it is left untouched.
        return WriteTellingOnce(app_.state().flags, app_.ui, [&](std::string&) { return write(); });
    }
    bool writeTellingOnce(const std::function<bool(std::string& reason)>& write,
                          const std::string& notDone) override {
        return WriteTellingOnce(app_.state().flags, app_.ui, write, notDone, false);
    }

  private:
    Application& app_;
    int opened_ = 0;
    // Holds a value exactly while opened_ is above 0.
    std::optional<BreakScope> cancelOnBreak_;
};

} // namespace

std::unique_ptr<analysis::AnalysisServices> makeAnalysisShell(Application& app) {
    return std::make_unique<AnalysisShell>(app);
}

} // namespace shell
