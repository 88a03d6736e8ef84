/*
 * Shows two channel lists behind one tab bar and turns the rows picked in the front list into
 * SelectedChannels. After a change to a collection, FormChanListString has its object build the
 * table text, then UpdateChanList sets up the columns, rebuilds the rows and restores the picks;
 * the two run in this order. Picks travel the other way, from a list object through its TabOwner
 * to SyncSelectedChannels. SuppressEvents and SuppressSelectionSync keep the window's own changes
 * from being taken for the user's. Buttons, popup menu and double clicks all end in
 * DispatchCommand.
 */
#include "channels/chan_list_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "analysis/analysis_collection.h"
#include "analysis/type_registry.h"
#include "channels/chan_filter.h"
#include "channels/chan_filter_dialog.h"
#include "controls/ordered_list_dialog.h"
#include "dialogs/metadata_editor.h"
#include "objects/channel.h"
#include "plots/plot_commands.h"
#include "services/window_keys.h"
#include "vbrt/conversions.h"

namespace channels {

namespace {

// Toolbar buttons in order: key, caption, tool tip.
struct Button {
    const char* key;
    const char* caption;
    const char* tip;
};
const Button toolbarButtons[] = {
    {"Setup", "Setup", "Configure Channels List"},
    {"Help", "Help", "Help for Channels List"},
    {"Open", "Open", "Open Data Files"},
    {"Export", "Save As", "Save As"},
    {"Metadata", "Metadata", "Edit Channel Metadata"},
    {"SinglePlot", "Plot", "Individually Plot Selected Channels"},
    {"CrossPlot", "Cross", "Cross Plot of Selected Channels"},
    {"XYXYOverPlot", "XYXY Over", "XYXYOverPlot of Selected Channels"},
    {"XYXYMultiPlot", "XYXY Multi", "XYXYMultiPlot of Selected Channels"},
    {"OverPlot", "Over", "OverPlot of Selected Channels"},
    {"MultiPlot", "Multi", "MultiPlot of Selected Channels"},
    {"Tabular", "Table", "Tabular Display of Selected Channels"},
    {"Preferred", "Preferred", "Preferred Plot"},
    {"Filter", "Filter", "Open the channel filter dialog"},
    {"Split", "Export Tool", "Open the Export Tool dialog"},
};

// Each name here and in needTwo must be a key of toolbarButtons: UpdateButtonStates looks them up
// with operator[], which would put in a null action for an unknown one and then use it.
const std::set<std::string> needOne = {"Export",  "SinglePlot", "OverPlot", "MultiPlot",
                                       "Tabular", "Preferred",  "Metadata"};
const std::set<std::string> needTwo = {"CrossPlot", "XYXYOverPlot", "XYXYMultiPlot"};

bool endsWithNoCase(const std::string& text, const std::string& end) {
    // The length test keeps the backward comparison below from running past the start of the
    // shorter text.
    if (text.size() < end.size())
        return false;
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return std::toupper(a) == std::toupper(b); });
}

// A key the channel does not know sorts as text.
std::string columnType(const objects::Channel* first, const std::string& key) {
    if (!first)
        return {};
    // MetaDataType may throw for a key; the column then gets an empty type and the list is still
    // built.
    try {
        return first->MetaDataType(key);
    } catch (...) {
        return {};
    }
}

} // namespace

// The owner each list object calls back; it answers for its own tab.
class frmChanList::TabOwner : public controls::ListOwner {
  public:
    // The tab number is fixed here, so a list that is rebuilt while the other tab is in front
    // still gets answers for its own rows.
    TabOwner(frmChanList& w, int tab) : w_(w), tab_(tab) {}
    void SetSelectedItems() override { w_.SyncSelectedChannels(tab_); }
    bool ListMatches(int32_t row) override { return w_.ListMatches(tab_, row); }
    int32_t GroupNumber(int32_t row) override { return w_.GroupNumber(tab_, row); }
    void DeleteAction() override { w_.RemoveChannels(); }
    void ShowPopup() override { w_.ShowChanListPopup(w_.CurrentTab); }

  private:
    frmChanList& w_;
    int tab_;
};

frmChanList::frmChanList(shell::ApplicationModel& app, shell::UiServices& ui, QWidget* parent)
    : QWidget(parent), app_(app), ui_(ui) {
    setObjectName("frmChanList");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("Toolbar1");
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const Button& b : toolbarButtons) {
        QAction* action = toolbar_->addAction(b.caption);
        action->setToolTip(b.tip);
        action->setObjectName(b.key);
        // The lambda keeps its own copy of the key, the same word DispatchCommand and buttons_
        // use.
        std::string key = b.key;
        connect(action, &QAction::triggered, this, [this, key] { DispatchCommand(key); });
        buttons_[key] = action;
    }
    selectMethod_ = new QComboBox(this);
    selectMethod_->setObjectName("SelectMethod");
    layout->addWidget(toolbar_);
    // The filter box sits beside the tabs, where a narrow window cannot push
    // it out of sight as it would at the end of the toolbar.
    auto* tabRow = new QHBoxLayout;
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("TabStrip1");
    tabs_->addTab("Channels List");
    tabs_->addTab("Output List");
    tabs_->setExpanding(false);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    tabRow->addWidget(selectMethod_);
    layout->addLayout(tabRow);
    timer_ = new QTimer(this);
    for (int tab = 0; tab < 2; ++tab) {
        views_[tab] = new controls::ListView(this);
        views_[tab]->setObjectName(QString("ListView1_%1").arg(tab));
        layout->addWidget(views_[tab], 1);
        owners_[tab] = std::make_unique<TabOwner>(*this, tab);
        lists_[tab] = std::make_unique<controls::ListObject>();
        // The view, the shared timer, the owner and the filter switch are all set before InitList
        // runs.
        lists_[tab]->lv = views_[tab];
        lists_[tab]->tmr = timer_;
        lists_[tab]->frm = owners_[tab].get();
        // Only the input list can be filtered; ListMatches likewise lets every row of tab 1
        // through.
        lists_[tab]->AllowListFilter = tab == 0;
        lists_[tab]->InitList();
        views_[tab]->onBeginDrag = [this, tab](float x, float y) { lists_[tab]->BeginDrag(x, y); };
    }
    for (int tab = 0; tab < 2; ++tab)
        connect(views_[tab], &QAbstractItemView::doubleClicked, this, [this, tab] {
            // The list stays still while the plot opens, so the click that
            // opened it cannot change the picks.
            if (views_[tab]->count() == 0)
                return;
            views_[tab]->setEnabled(false);
            DispatchCommand("Preferred");
            views_[tab]->setEnabled(true);
        });
    views_[1]->hide();
    views_[1]->setFocusPolicy(Qt::NoFocus);
    // The list comes first in the window's focus chain: a first activation
    // gives it the keys, not the filter box, where the arrows would switch
    // the filter.
    QWidget::setTabOrder(views_[1], tabs_);
    QWidget::setTabOrder(tabs_, selectMethod_);

    SuppressEvents = true;
    for (const FilterEntry& e : filterEntries())
        selectMethod_->addItem(e.caption);
    selectMethod_->setCurrentIndex(0);
    // activated fires for the user's choice only, so the setCurrentIndex in ResetFilterMode does
    // not start a filter.
    connect(selectMethod_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { SelectMethodClick(index); });
    // currentChanged also fires when code moves the tab. CurrentTab follows in both cases, but
    // EnterTab runs only when SuppressEvents is off.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        CurrentTab = index;
        if (!SuppressEvents)
            EnterTab(index);
    });
    CurrentTab = 0;
    tabs_->setCurrentIndex(0);
    // Both lists are built once here, so the output list is ready before its tab is first opened.
    for (int tab = 0; tab < 2; ++tab) {
        FormChanListString(tab);
        UpdateChanList(tab);
    }
    SuppressEvents = false;
    BaseCaption = "Channels List";
    shell::windowKeys().AddWindowKey("ChanList");
    // This also fills SelectedChannels from tab 0. No commands are registered yet, so no outside
    // handler runs.
    SetSelectedState(true);
    UpdateButtonStates();
}

frmChanList::~frmChanList() {
    shell::windowKeys().RemoveWindowKey("ChanList");
}

void frmChanList::Activate() {
    // An activation that arrives while the window changes its own controls leaves the window-key
    // order alone.
    if (SuppressEvents)
        return;
    shell::windowKeys().MoveWindowKeyToEnd("ChanList");
    shell::windowKeys().RefreshActiveMarks();
}

// The result can be null, for a tab other than 0 and 1 or when the application no longer holds the
// list, so callers test it.
std::shared_ptr<objects::ChannelsCollection> frmChanList::TabCollection(int tab) const {
    if (tab == 0)
        return app_.ChannelsList;
    if (tab == 1)
        return app_.OutputChannelsList;
    return nullptr;
}

frmChanFilter& frmChanList::filterDialog() {
    // The dialog is made on first use and then kept, so its item lists and ticks live on while it
    // is open.
    if (!filter_)
        filter_ = std::make_unique<frmChanFilter>(app_, *this);
    return *filter_;
}

void frmChanList::LoadFile(const std::string& path) {
    const bool opened = app_.ChannelsList->AddFile(path);
    // The rows are rebuilt whether or not the file opened; this also switches the controls back on
    // through UpdateChanList.
    FormChanListString(0);
    UpdateChanList(0);
    // The recent-file handler runs only for a file that opened, and only when one is registered
    // and not empty.
    if (auto it = commands.find("AddRecentFile"); opened && it != commands.end() && it->second)
        it->second();
}

void frmChanList::FormChanListString(int tab) {
    // The controls are switched off here and stay off on return; UpdateChanList switches them on
    // again, so a call to this method is followed by one to it.
    DisableChanList();
    ChanListStrings[tab].clear();
    auto collection = TabCollection(tab);
    if (!collection)
        return;
    auto obj = collection->obj();
    // The engine run comes before TableString is read. If it fails, the stored string stays empty.
    if (!obj || !obj->CallSub("keloObjectRunEngine"))
        return;
    ChanListStrings[tab] = vb::CStr(obj->value("TableString"));
    lists_[tab]->ListString = ChanListStrings[tab];
}

void frmChanList::UpdateChanList(int tab) {
    DisableChanList();
    auto collection = TabCollection(tab);
    if (!collection)
        return;
    controls::ListObject& list = *lists_[tab];
    list.ClearColumnHeaders();
    auto obj = collection->obj();
    // An object is needed to know the columns; without one there are none.
    int32_t n = obj ? obj->size("ColumnKeys") : 0;
    std::shared_ptr<objects::Channel> first;
    // Items count from 1. The first channel stands for the whole list when the column types are
    // asked for, and an empty list gives empty types.
    if (collection->Count() > 0)
        first = collection->Item(vb::Variant(int32_t(1)));
    for (int32_t i = 1; i <= n; ++i) {
        std::string key = vb::CStr(obj->value("ColumnKeys", i - 1));
        int32_t width = 0;
        // A width no column takes (set by a script) gives the default width
        // rather than an overflow that would end the program.
        if (i <= obj->size("ColumnWidths")) {
            const double stored = vb::roundHalfEven(vb::CDbl(obj->value("ColumnWidths", i - 1)));
            if (stored >= 0 && stored <= double(std::numeric_limits<int32_t>::max()))
                width = int32_t(stored);
        }
        std::string heading;
        // The headings may be fewer than the keys; a column beyond them gets an empty heading.
        if (i <= obj->size("ColumnHeadings"))
            heading = vb::CStr(obj->value("ColumnHeadings", i - 1));
        list.AddColumnHeader(heading, columnType(first.get(), key), width);
    }
    // A rebuild can call back into SyncSelectedChannels, which would clear SelectedChannels before
    // the loop below has read it. The flag stays on until the picks are back in place.
    SuppressSelectionSync = true;
    list.UpdateList();
    // The rows shown picked are the selected channels this tab shows, in the
    // order they were picked; with none, the row the rebuild picked is let
    // go, so no row looks selected while nothing is (after a workspace load).
    std::vector<int32_t> sources;
    const auto members = collection->members();
    // The selection is the outer loop, so pick order is kept: channels at rows 5 and 2, picked in
    // that order, give {5, 2}. Channels are compared by identity, so one that belongs to the other
    // tab gives no row.
    for (const auto& c : app_.SelectedChannels->members())
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i] == c)
                sources.push_back(int32_t(i + 1));
    if (!list.PickSourceRows(sources))
        list.DeSelectList();
    list.SetFocus();
    EnableChanList();
    SuppressSelectionSync = false;
    // This must follow EnableChanList, which switches on every button, including those that need
    // one or two picks.
    UpdateButtonStates();
}

void frmChanList::Configure() {
    auto collection = TabCollection(CurrentTab);
    auto obj = collection ? collection->obj() : nullptr;
    if (!obj)
        return;
    auto texts = [&](const char* prop) {
        std::vector<std::string> out;
        for (int32_t i = 0, n = obj->size(prop); i < n; ++i)
            out.push_back(vb::CStr(obj->value(prop, i)));
        return out;
    };
    // Choices and limits belong together by index: the limit at a position is the key for the
    // display text there.
    auto choices = texts("ColumnTemplateDisplayChoices"), limits = texts("ColumnTemplateLimits");
    auto headings = texts("ColumnHeadings"), keys = texts("ColumnKeys");
    controls::frmOrderedList dialog(this);
    dialog.setWindowTitle("Edit Channels List Columns");
    dialog.frmHelpTopic = "EditChannelsListColumns";
    dialog.ResetOrderedList();
    for (const auto& c : choices)
        dialog.AddCandidate(c);
    for (const auto& h : headings)
        dialog.AddChoice(h);
    dialog.StartOrderedList();
    dialog.ShowModal();
    if (!dialog.OKSelected)
        return;
    std::vector<std::string> newKeys;
    for (int32_t i = 1; i <= dialog.NumChoices; ++i) {
        std::string t = dialog.GetChoice(i), key;
        // The second loop runs later and overwrites this result, so a text that is already a
        // heading keeps its present key. A text found in neither list gives an empty key.
        for (size_t j = 0; j < choices.size() && j < limits.size(); ++j)
            if (choices[j] == t)
                key = limits[j];
        for (size_t j = 0; j < headings.size() && j < keys.size(); ++j)
            if (headings[j] == t)
                key = keys[j];
        newKeys.push_back(key);
    }
    // The old keys are cleared first; otherwise a shorter choice would leave the surplus ones at
    // the end.
    obj->Clear("ColumnKeys");
    for (size_t i = 0; i < newKeys.size(); ++i)
        obj->setValue("ColumnKeys", int32_t(i), vb::Variant(newKeys[i]));
    // The filter goes back to its first entry before the rows are built with the new columns.
    ResetFilterMode();
    FormChanListString(CurrentTab);
    UpdateChanList(CurrentTab);
}

void frmChanList::ResetFilterMode() {
    // Leaving the "FilterPage" word makes GroupNumber answer 0, so the rows lose their group
    // numbers at the next rebuild.
    FilterMode = "All";
    SuppressEvents = true;
    selectMethod_->setCurrentIndex(0);
    SuppressEvents = false;
}

void frmChanList::SelectFromFilterList() {
    // The word is set before the rebuild because GroupNumber gives group numbers only under it.
    FilterMode = "FilterPage";
    UpdateChanList(0);
}

bool frmChanList::ListMatches(int tab, int32_t row) const {
    if (tab != 0)
        return true;
    // Rows count from 1. A row outside the collection counts as shown, so Item is not asked for a
    // channel that is not there.
    if (row < 1 || row > app_.ChannelsList->Count())
        return true;
    return app_.ChannelsList->Item(vb::Variant(row))->FilterMatch;
}

int32_t frmChanList::GroupNumber(int tab, int32_t row) const {
    // Group 0 means no group; only the main list after the filter dialog's OK has others.
    if (tab != 0 || FilterMode != "FilterPage")
        return 0;
    if (row < 1 || row > app_.ChannelsList->Count())
        return 0;
    return app_.ChannelsList->Item(vb::Variant(row))->FilterGroup;
}

void frmChanList::SelectMethodClick(int index) {
    if (SuppressEvents)
        return;
    if (index < 0 || index >= int(filterEntries().size()))
        return;
    // The box was filled from filterEntries in order, so its index leads straight to the mode
    // word. The modes that compare with the selection use the picks as they stand at this click.
    ApplyFilterMode(*app_.ChannelsList, *app_.SelectedChannels, filterEntries()[index].mode);
    UpdateChanList(0);
}

void frmChanList::OpenFilterDialog() {
    frmChanFilter& dialog = filterDialog();
    // A dialog already open keeps the user's ticks; only a hidden one is filled afresh from the
    // present channels.
    if (!dialog.isVisible())
        dialog.FormFilters();
    dialog.show();
    dialog.raise();
}

void frmChanList::DisableChanList() {
    for (auto& [key, action] : buttons_)
        action->setEnabled(false);
    selectMethod_->setEnabled(false);
    // Only the front tab's view is switched, here and in EnableChanList, so CurrentTab must not
    // change between the two calls.
    views_[CurrentTab]->setEnabled(false);
}

void frmChanList::EnableChanList() {
    for (auto& [key, action] : buttons_)
        action->setEnabled(true);
    selectMethod_->setEnabled(true);
    views_[CurrentTab]->setEnabled(true);
}

void frmChanList::setCaption() {
    setWindowTitle(QString::fromStdString(BaseCaption));
    if (onCaption)
        onCaption(windowTitle());
}

void frmChanList::SetSelectedState(bool active) {
    setWindowTitle(QString::fromStdString((active ? "[Active] " : "") + BaseCaption));
    if (onCaption)
        onCaption(windowTitle());
    // Becoming active makes the front tab's picks the program's selection again, replacing what
    // another source put there.
    if (active)
        SetSelectedItems();
}

void frmChanList::SyncSelectedChannels(int tab) {
    // At the program's end the lists go before the last windows do, and a
    // window closed then (the hand-held display) still makes this one active.
    if (SuppressSelectionSync || !app_.SelectedChannels)
        return;
    auto& selected = *app_.SelectedChannels;
    // The selection is rebuilt from nothing each time, so it follows the pick order and keeps no
    // channel that has been let go.
    selected.Clear();
    selected.SelectionSource = "ChanList" + std::to_string(tab);
    // The X range is set back to 0 with the selection, so limits set for the former channels are
    // not carried over.
    selected.setXLower(0);
    selected.setXUpper(0);
    auto collection = TabCollection(tab);
    controls::ListObject& list = *lists_[tab];
    for (int32_t i = 1; collection && i <= list.NumPicked(); ++i) {
        // A pick is translated to its row in the collection, since filtering can make the shown
        // position differ. A row number outside the collection is passed over.
        int32_t n = list.OriginalPickIndex(i);
        if (n >= 1 && n <= collection->Count()) {
            auto channel = collection->Item(vb::Variant(n));
            selected.Add(vb::Variant(vb::ObjectRef(channel)));
        }
    }
    UpdateButtonStates();
    // The handler runs last, when the selection and the buttons are already up to date.
    if (auto it = commands.find("SetSelectedChannelOps"); it != commands.end() && it->second)
        it->second();
}

void frmChanList::UpdateButtonStates() {
    // One pick enables "OverPlot" but not "CrossPlot", which needs two. Buttons in neither set,
    // such as "Open" and "Setup", are not touched.
    int32_t s = app_.SelectedChannels->Count();
    for (const std::string& k : needOne)
        buttons_[k]->setEnabled(s > 0);
    for (const std::string& k : needTwo)
        buttons_[k]->setEnabled(s > 1);
}

bool frmChanList::buttonEnabled(const std::string& key) const {
    auto it = buttons_.find(key);
    // An unknown key counts as disabled; find is used so that asking does not add an entry to the
    // map.
    return it != buttons_.end() && it->second->isEnabled();
}

void frmChanList::SelectAllChannels() {
    lists_[CurrentTab]->SelectAllItems();
    // The selection is taken over here directly rather than left to a callback from the list.
    SyncSelectedChannels(CurrentTab);
}

void frmChanList::ChanListToClipboard() {
    lists_[CurrentTab]->ListToClipboard();
}

void frmChanList::DeSelectList(int tab) {
    lists_[tab]->DeSelectList();
}

void frmChanList::RemoveChannels() {
    auto collection = TabCollection(CurrentTab);
    if (!collection)
        return;
    controls::ListView& view = *views_[CurrentTab];
    // Source rows the view shows selected; a filtered-out row has no item.
    std::set<int32_t> picked;
    for (int32_t p = 1; p <= view.count(); ++p)
        if (view.list().selected(p))
            picked.insert(view.list().row(p).source);
    int32_t lowest = 0;
    // Going from the end keeps the rows still to be visited in place: to remove 2 and 5, 5 goes
    // first and 2 is still row 2.
    for (int32_t n = collection->Count(); n >= 1; --n) {
        if (!picked.count(n))
            continue;
        try {
            collection->Remove(vb::Variant(n));
            // This is set only after a removal that worked, and since the rows go down it ends as
            // the lowest one removed.
            lowest = n;
        } catch (...) {
            // One channel that will not go does not keep the others.
        }
    }
    // Removing rows 4 and 5 of 5 leaves 3, so the mark moves from 4 to 3. An emptied list gives 0,
    // and then no row is selected.
    lowest = std::min(lowest, collection->Count());
    FormChanListString(CurrentTab);
    UpdateChanList(CurrentTab);
    // The rebuild may have picked rows again from the old selection; they are let go before the
    // row at the gap is chosen.
    DeSelectList(CurrentTab);
    if (lowest > 0)
        lists_[CurrentTab]->SelectRow(std::min(lowest, view.count()), true);
    // Until this call SelectedChannels may still hold channels that were just removed.
    SetSelectedItems();
}

void frmChanList::RemoveAllChannels() {
    auto collection = TabCollection(CurrentTab);
    if (!collection)
        return;
    collection->Clear();
    FormChanListString(CurrentTab);
    UpdateChanList(CurrentTab);
    DeSelectList(CurrentTab);
    // With no rows left this empties SelectedChannels, which would otherwise keep the removed
    // channels.
    SetSelectedItems();
}

void frmChanList::ReloadChanList(int tab) {
    // Only the main list is reloaded from its files; for the output list the command does nothing.
    if (tab != 0)
        return;
    if (app_.ChannelsList->Count() == 0)
        return;
    views_[0]->setSortingEnabled(false);
    app_.ChannelsList->ReloadFiles();
    FormChanListString(0);
    UpdateChanList(0);
    // No pick survives a reload: the rows are let go and the selection is then taken from the
    // empty pick list.
    DeSelectList(0);
    SetSelectedItems();
}

void frmChanList::TransferToInputList() {
    if (CurrentTab != 1)
        return;
    // The picks of the output list are turned into the files they come from, so whole files are
    // added to the input list, not single channels.
    auto paths = app_.SelectedChannels->DataFiles();
    if (paths.empty())
        return;
    for (const auto& p : paths)
        app_.ChannelsList->AddFile(p);
    // The input list is rebuilt while the output tab stays in front.
    FormChanListString(0);
    UpdateChanList(0);
}

void frmChanList::EnterTab(int tab) {
    if (tab < 0 || tab > 1)
        return;
    // CurrentTab is set first, because SetSelectedState below reads it to choose the list whose
    // picks count.
    CurrentTab = tab;
    views_[1 - tab]->hide();
    // The hidden view takes no focus, so the keys cannot land in a list the user does not see.
    views_[1 - tab]->setFocusPolicy(Qt::NoFocus);
    views_[tab]->setFocusPolicy(Qt::StrongFocus);
    views_[tab]->show();
    views_[tab]->raise();
    if (views_[tab]->isVisible())
        views_[tab]->setFocus();
    SyncSelectedChannels(tab);
    BaseCaption = tab == 0 ? "Channels List" : "Output Channels List";
    SetSelectedState(true);
    // The filter works on the main list only, so its box goes away with the output list.
    selectMethod_->setVisible(tab == 0);
    // When the call comes from code, the tab bar has to follow. The flag keeps its currentChanged
    // signal from entering this method again.
    if (tabs_->currentIndex() != tab) {
        SuppressEvents = true;
        tabs_->setCurrentIndex(tab);
        SuppressEvents = false;
    }
}

void frmChanList::OpenDataFile() {
    std::string path = ui_.ChooseOpenFile(
        "Load Channels List", "All Kavro Files (*.QUF;*.QUV)|*.quf;*.quv|All Files (*.*)|*.*",
        app_.state().inputChannelsDir);
    // An empty path means no file was chosen; the filter and the list stay as they are.
    if (path.empty())
        return;
    ResetFilterMode();
    LoadFile(path);
}

// Saves the whole main list as a channel list file (.CHL), which the program
// opens again as a list.
void frmChanList::SaveChannelsList() {
    shell::FileDialogRequest request;
    request.DialogTitle = "SaveAs Data File";
    request.Filters = {"Entire Channels List (*.CHL)|*.CHL"};
    request.InitDir = app_.state().saveChannelsDir;
    request.OverwritePrompt = true;
    std::string path = ui_.ShowSaveDialog(request);
    if (path.empty())
        return;
    // The test ignores case, so "list.chl" is kept while "list" becomes "list.CHL".
    if (!endsWithNoCase(path, ".CHL"))
        path += ".CHL";
    app_.ChannelsList->Save(path);
}

void frmChanList::DispatchCommand(const std::string& key) {
    // Registered commands come first, so another window can take over any key, even a built-in
    // one. Then come the plot commands and last the keys of this window; a key unknown to all
    // three does nothing.
    if (auto it = commands.find(key); it != commands.end() && it->second) {
        it->second();
        return;
    }
    // The plot and table commands act on the picks as the Display menu does.
    if (const plots::SelectedCommand command = plots::SelectedPlotCommand(key)) {
        // The buttons are disabled without picks, but a double click or a caller can still bring
        // such a key here.
        if (app_.SelectedChannels->Count() == 0) {
            ui_.MessageBox("Pick one or more channels in the list first.", shell::Buttons::Ok,
                           shell::titleDefault);
            return;
        }
        command();
        return;
    }
    if (key == "Help")
        ui_.ShowHelpTopic("ChannelsList");
    else if (key == "FilterHelp")
        ui_.ShowHelpTopic("ChannelsListFilter");
    else if (key == "Filter")
        OpenFilterDialog();
    else if (key == "Setup")
        Configure();
    else if (key == "Open")
        OpenDataFile();
    else if (key == "Export")
        SaveChannelsList();
    else if (key == "Copy")
        ChanListToClipboard();
    else if (key == "Update")
        ReloadChanList(CurrentTab);
    else if (key == "Remove")
        RemoveChannels();
    else if (key == "Transfer") {
        TransferToInputList();
        // The selection is taken again from the front tab once the input list has been rebuilt.
        SetSelectedItems();
    } else if (key == "SelectAll")
        SelectAllChannels();
    else if (key == "RemoveAll")
        RemoveAllChannels();
    else if (key == "Metadata" || key == "Edit")
        EditMetadata();
    else if (key == "Split")
        OpenExportTool();
}

void frmChanList::OpenExportTool() {
    if (!app_.Analyses)
        return;
    // The dialog is asked for by its registered name first, so a build without it gives a message
    // instead of an attempt to open it.
    if (!analysis::DialogForm("MultiSplitter")) {
        ui_.MessageBox("The Export Tool is not part of this build.", shell::Buttons::Ok,
                       shell::titleDefault);
        return;
    }
    analysis::OpenAnalysisDialog(*app_.Analyses, "MultiSplitter");
}

void frmChanList::EditMetadata() {
    if (app_.SelectedChannels->Count() == 0)
        return;
    dialogs::frmEditMetadata editor(*app_.SelectedChannels, ui_, this);
    // The editor works directly on the selected channels, and this call redraws the main list when
    // it reports a change. Capturing the window is enough, as the editor lives only for this call.
    editor.channelsChanged = [this] {
        FormChanListString(0);
        UpdateChanList(0);
    };
    ui_.ShowModal(editor);
}

void frmChanList::ShowChanListPopup(int tab) {
    std::vector<shell::PopupItem> items;
    // The keys are the words DispatchCommand knows. "Space" is not one of them; it goes with the
    // "-" caption.
    auto add = [&](const char* k, const char* caption) { items.push_back({k, caption}); };
    if (tab == 0) {
        add("Open", "Open (Disk File)");
        add("Space", "-");
    }
    add("Copy", "&Copy (List to Clipboard)");
    add("SelectAll", "Select All Channels");
    add("Remove", "Remove Channel(s) from Channels List");
    add("RemoveAll", "Remove All Channel(s)");
    add("Space", "-");
    add("Setup", "Con&figure");
    add("Update", "&Update Channels List");
    add("Space", "-");
    if (tab == 1) {
        add("Transfer", "Transfer to Input Channels List");
        add("Space", "-");
    }
    // Editing is offered only when there is something to edit, the same condition EditMetadata
    // tests.
    if (tab == 0 && app_.SelectedChannels->Count() > 0) {
        add("Edit", "Edit Selected Channel(s) Metadata...");
        add("Space", "-");
    }
    add("Help", "&Help");
    DispatchCommand(ui_.ShowPopupMenu(items));
}

namespace {

// Sub-window that outlives the user's close. Its close event asks the given function whether the
// program is ending; if so, it lets the close through. Otherwise, or when no function was given,
// it hides and refuses the event, so the channel list and its picks are still there when it is
// shown again.
class ChanListSubWindow : public QMdiSubWindow {
  public:
    explicit ChanListSubWindow(std::function<bool()> closing) : closing_(std::move(closing)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (closing_ && closing_()) {
            event->accept();
            return;
        }
        hide();
        event->ignore();
    }

  private:
    std::function<bool()> closing_;
};

} // namespace

QMdiSubWindow* placeInMdi(QMdiArea& area, frmChanList& window, std::function<bool()> closing) {
    auto* sub = new ChanListSubWindow(std::move(closing));
    sub->setWidget(&window);
    // Even an accepted close does not delete the sub-window, so the pointer returned here stays
    // valid after it.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    area.addSubWindow(sub);
    // The window set its caption in its constructor, before onCaption was connected, so the
    // present one is copied once by hand.
    sub->setWindowTitle(window.windowTitle());
    window.onCaption = [sub](const QString& caption) { sub->setWindowTitle(caption); };
    // The signal comes for every sub-window of the area, and for null when none is active, so the
    // handler acts only on its own. With the window as context the connection ends when it is
    // destroyed.
    QObject::connect(&area, &QMdiArea::subWindowActivated, &window,
                     [sub, &window](QMdiSubWindow* active) {
                         if (active == sub)
                             window.Activate();
                     });
    // Wide enough for the whole toolbar; 6795 twips high.
    sub->resize(960, 453);
    return sub;
}

} // namespace channels
