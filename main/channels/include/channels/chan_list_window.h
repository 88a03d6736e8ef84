// frmChanList: the channel list window, the program's main view of the
// channels it holds. Tab 0 shows Application.ChannelsList (filtered and
// coloured by group), tab 1 Application.OutputChannelsList. The rows the user
// picks in the current tab, in pick order, are Application.SelectedChannels;
// the plot and table commands take their channels from there.
#pragma once

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "controls/list_object.h"
#include "services/application_model.h"
#include "services/ui_services.h"

namespace channels {

class frmChanFilter;

class frmChanList : public QWidget {
    Q_OBJECT
  public:
    frmChanList(shell::ApplicationModel& app, shell::UiServices& ui, QWidget* parent = nullptr);
    ~frmChanList() override;

    void LoadFile(const std::string& path);
    void FormChanListString(int tab);
    void UpdateChanList(int tab);
    void Configure();
    void ResetFilterMode();
    void SelectFromFilterList();
    // Answers for the list object of `tab` (the list that asks decides).
    bool ListMatches(int tab, int32_t row) const;
    int32_t GroupNumber(int tab, int32_t row) const;
    void DisableChanList();
    void EnableChanList();
    void SetSelectedState(bool active);
    // The window was activated: it becomes the most recent of the window-key
    // list and takes the "[Active]" mark; the picks are the selection again.
    void Activate();
    std::string key() const { return "ChanList" + std::to_string(CurrentTab); }
    void SetSelectedItems() { SyncSelectedChannels(CurrentTab); }
    // The window takes the focus on the current tab's list (when it shows),
    // so the keys go to the rows and never to the filter box.
    void SetFocus() { lists_[CurrentTab]->SetFocus(); }
    void SelectAllChannels();
    void ChanListToClipboard();
    void RemoveChannels();
    void RemoveAllChannels();
    void ReloadChanList(int tab);
    void DeSelectList(int tab);
    void EnterTab(int tab);
    void DispatchCommand(const std::string& key);
    void ShowChanListPopup(int tab);
    // The filter box's entry (0..5), as a click on it.
    void SelectMethodClick(int index);
    void OpenFilterDialog();
    // The metadata editor over the selected channels, when there are any.
    void EditMetadata();
    // "Split": the Export Tool over the picks.
    void OpenExportTool();
    // The window's place and both tabs' column widths into the workspace
    // (when it is saved), and the place back when the window opens.
    void StoreColumnWidths(int tab);
    void RecordPosition(const QMdiSubWindow& window);
    void RestorePosition(QMdiSubWindow& window, QSize mainSize);

    int CurrentTab = 0;
    std::string FilterMode;
    std::array<std::string, 2> ChanListStrings;
    std::string BaseCaption = "Channels List";

    controls::ListObject& listObject(int tab) { return *lists_[tab]; }
    controls::ListView& listView(int tab) { return *views_[tab]; }
    QToolBar& toolbar() { return *toolbar_; }
    QComboBox& selectMethod() { return *selectMethod_; }
    QTabBar& tabStrip() { return *tabs_; }
    bool buttonEnabled(const std::string& key) const;
    frmChanFilter& filterDialog();

    // Commands that belong to other windows; unset ones do nothing.
    std::map<std::string, std::function<void()>> commands;
    // Called with the new caption.
    std::function<void(const QString&)> onCaption;

  private:
    class TabOwner;
    std::shared_ptr<objects::ChannelsCollection> TabCollection(int tab) const;
    void SyncSelectedChannels(int tab);
    void UpdateButtonStates();
    void TransferToInputList();
    void OpenDataFile();
    void SaveChannelsList();
    void setCaption();
    void layoutViews();

    shell::ApplicationModel& app_;
    shell::UiServices& ui_;
    QToolBar* toolbar_;
    QComboBox* selectMethod_;
    QTabBar* tabs_;
    QTimer* timer_;
    std::array<controls::ListView*, 2> views_{};
    std::array<std::unique_ptr<controls::ListObject>, 2> lists_;
    std::array<std::unique_ptr<TabOwner>, 2> owners_;
    std::map<std::string, QAction*> buttons_;
    std::unique_ptr<frmChanFilter> filter_;
    bool SuppressEvents = false;
    bool SuppressSelectionSync = false;
};

// Places the window in the main window's work area. The user's close only
// hides it; `closing` tells when the program itself is ending.
QMdiSubWindow* placeInMdi(QMdiArea& area, frmChanList& window, std::function<bool()> closing);

} // namespace channels
