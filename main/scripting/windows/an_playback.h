// anPlayback, the "Script Playback" window: the dialog of analysis type
// "Playback", a thin form over ScriptPlayer. Collapsed it shows the script
// box, the channel mode and six buttons; Expand adds the drive list, the
// folder list and the documents of the chosen folder.
//
// Ownership: the analysis owns this object (the framework's dialog); the
// object owns its form, which lives in an MDI sub-window when the program
// gives an MDI area, else as a window of its own.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "analysis/framed_dialog.h"
#include "scripting/script_player.h"

namespace shell {
class ApplicationModel;
}

namespace scripting::ui {

class PlaybackForm;

class anPlayback : public analysis::FramedDialog, public ScriptPlayerView {
  public:
    anPlayback(shell::ApplicationModel& app, QMdiArea* area);
    ~anPlayback() override;

    // The analysis-dialog interface.
    void Init(analysis::Analysis& analysis) override;
    void CloseForm() override;
    void PlotResults(const std::string&) override {}
    void UpdateSelectedChannels() override {}
    void setKey(const std::string& key) override;
    void show() override;
    void unload() override;
    void setCaption(const std::string& caption) override;

    // ScriptPlayerView.
    void setPlayerVisible(bool visible) override;
    void showScriptRunning(bool running) override;
    void suspendControls(bool restore) override;
    void unloadForWorkspace(const std::string& path) override;

    // The buttons and lists, as the user works them.
    void Run();
    void Edit();
    void PressOK();
    void PressCancel();
    void Help();
    void ToggleExpand();
    void Expand();
    void Collapse();
    void ChooseRecent(int index);
    void ChooseDrive(const QString& drive);
    void ChooseFolder(QListWidgetItem* item);
    void ChooseFile(QTreeWidgetItem* item);
    void SortColumn(int column);

    ScriptPlayer& player() { return player_; }
    PlaybackForm* form() const { return form_; }

  private:
    void controlsFromPlayer();
    void playerFromControls();
    void showFolder(const std::string& path);
    void showFiles();
    // The MDI windows' order before a run, and the player's place after it.
    void rememberStacking();
    void restoreStacking();

    // The MDI windows shown when a run hid the player, and those of them in
    // front of it: a run leaves the player where it was in the stack.
    std::vector<QPointer<QMdiSubWindow>> shownBeforeRun_, inFrontBeforeRun_;

    shell::ApplicationModel& app_;
    ScriptPlayer player_;
    QPointer<PlaybackForm> form_;
    std::string key_;
    int collapsedHeight_ = 0, buttonTop_ = 0; // twips
};

class PlaybackForm : public QWidget {
    Q_OBJECT
  public:
    explicit PlaybackForm(anPlayback& owner);

    QLabel *Label1, *ScriptType, *Label2;
    QComboBox *CurrentScript, *ChannelMode, *Drive1;
    QPushButton *HelpButton, *EditButton, *ExpandButton, *OKButton, *CancelButton, *Analyze;
    QListWidget* Dir2;
    QTreeWidget* ListView1;
    // The six buttons, in the order they move.
    std::vector<QPushButton*> buttons() const {
        return {HelpButton, ExpandButton, EditButton, OKButton, CancelButton, Analyze};
    }
};

// Makes the player known to the analysis framework as the "Playback"
// dialog; its windows go into `area` (none: windows of their own).
void registerScriptPlayer(shell::ApplicationModel& app, QMdiArea* area);

} // namespace scripting::ui
