// The panel's tabs and lists, its position and column widths, the setup-file
// watch, and what the operator does in the lists (checks, double-clicks, the
// context menu with the recent setups, Save Setup As).
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "testcontrol/fc_nodes.h"
#include "testcontrol/module_services.h"
#include "testcontrol/panel.h"
#include "testcontrol/post_run_tasks.h"
#include "testcontrol/post_run_workflows.h"
#include "testcontrol/setup_editors.h"
#include "testcontrol/setup_files.h"
#include "testcontrol/setup_management.h"
#include "vbrt/conversions.h"
#include "vbrt/format.h"

namespace testcontrol {

// Keeps five list models in Lists, under tab numbers 1 to 5, and rebuilds them from the network's
// nodes, channels, monitors and tasks. A refill replaces the cells through setList, copies the
// check marks, settles the selection and ends in listFilled, which tells the View. What the
// operator does goes the other way: checks are written to the network's objects and to the list
// together, and moves change the network first and refill after. Rows and network items count from
// 1, while cells and checks are stored from 0. Load comes first, since it sets the columns and
// binds the panel to the network.
const char* const TCNPanel::kTabKeys[5] = {"Nodes", "InputChannels", "OutputChannels",
                                           "LiveDisplays", "PostRunTasks"};
const char* const TCNPanel::kTabCaptions[5] = {"Nodes", "Input Channels", "Output Channels",
                                               "Live Monitors", "Post Run Tasks"};

// Cells are parted by tabs and a row ends in CR LF, the last one included. The headings are left
// out, so a caller that wants them puts them in front, as FillInputChannels does.
std::string PanelList::ListString() const {
    std::string text;
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c)
                text += '\t';
            text += row[c];
        }
        text += "\r\n";
    }
    return text;
}

// Works from the outside in: the strip takes what the toolbar leaves, the client area what the tab
// headers leave, and the buttons are set from the right edge leftward. For a height of 2000, a
// toolbar of 400 and headers of 300, the client area starts at 700 and is 1300 high, the list gets
// 700 of that, and the buttons start at 700 + 1300 - 375 - 100 = 1525.
PanelLayout LayoutPanel(int32_t innerWidth, int32_t innerHeight, int32_t toolbarHeight,
                        int32_t tabHeaderHeight) {
    constexpr int32_t buttonWidth = 615, buttonHeight = 375, margin = 100, gap = 50;
    // A smaller window is laid out as if it had this size, so the controls run past its edge
    // instead of overlapping.
    const int32_t w = std::max(innerWidth, 3000), h = std::max(innerHeight, 2000);
    PanelLayout l;
    l.tabStrip = {0, toolbarHeight, w, std::max(h - toolbarHeight, 0)};
    const TwipsRect client = {l.tabStrip.left, l.tabStrip.top + tabHeaderHeight, l.tabStrip.width,
                              std::max(l.tabStrip.height - tabHeaderHeight, 0)};
    // The 600 kept free below the list hold the button row: 375 of button and 100 of margin leave
    // a gap of 125 under the list.
    l.list = {client.left, client.top, client.width, std::max(client.height - 600, 0)};
    const int32_t top = client.top + client.height - buttonHeight - margin;
    l.editButton = {client.left + client.width - buttonWidth - margin, top, buttonWidth,
                    buttonHeight};
    l.delButton = {l.editButton.left - buttonWidth - gap, top, buttonWidth, buttonHeight};
    l.addButton = {l.delButton.left - buttonWidth - gap, top, buttonWidth, buttonHeight};
    l.allLeft = l.list.left + 100;
    l.allTop = top;
    return l;
}

// Setup slot 0 alone gives the name, even when more setups are loaded.
std::string PanelCaption(FCNodesCollection& net) {
    std::string name = net.Xml(0)->INIfilename;
    return "Test Control Module [" + (name.empty() ? std::string("No File") : name) + "]";
}

// Puts the panel into its empty starting state. It can run again: the lists are made anew, but the
// listener is not added a second time.
void TCNPanel::Load() {
    // A second entry would handle each data event twice. listener_ is the position the new entry
    // will get, so it is taken before the push_back. The entry captures this and must not be
    // called once the panel is gone.
    if (!bound_) {
        listener_ = net_.NodeDataAvailable.size();
        net_.NodeDataAvailable.push_back(
            [this](int16_t index, int32_t type) { NodeDataAvailable(index, type); });
        bound_ = true;
    }
    net_.Panel = this;
    CurrentTab = 1;
    net_.Module.LastUploadDir.clear();
    net_.RuxaPresent = net_.OvixPresent = net_.TCNTestOpen = false;
    // While this is set, a TabClick raised by the rebuilding View records its tab but does not
    // enter it.
    TabChanging = true;
    // Entry 0 is a filler, so that the tab number can be used as the index.
    static const std::vector<std::string> columns[6] = {
        {},
        {"Node Name", "FC Type", "Master/Slave", "Status", "Run", "RAM", "PC Card"},
        {"Node Name", "Hardware Type", "Chan Name", "Units", "Sample Rate", "FS Min", "FS Max",
         "Alarm Min", "Alarm Max", "Monitor Min", "Monitor Max"},
        {"Node Name", "FC Type", "Chan Name", "DataMode Type"},
        {"Monitor Type", "Channels List"},
        {"Task", "Channels List"}};
    for (int i = 1; i <= 5; ++i) {
        Lists[std::size_t(i)] = PanelList{};
        Lists[std::size_t(i)].columns = columns[i];
        // Output channels are the one list without check boxes.
        Lists[std::size_t(i)].checkboxes = i != 3;
        if (View)
            View->ListRebuilt(i);
    }
    TabChanging = false;
    CurrentTab = 1;
    // From here on a refill of the list in front also refreshes the All box; see listFilled.
    Loaded = true;
    SetTCNState();
    Caption = "Test Control Module [No File]";
    EnterTab("Nodes");
    net_.Module.LoadRunDescriptions(net_.Host->AppDataDir());
}

void TCNPanel::SetPanelVisible(bool visible) {
    if (View)
        View->SetVisible(visible);
    if (visible)
        SetTCNState();
}

// A click that arrives during another tab change still updates CurrentTab and its key, but does
// not enter the tab again. Without the flag, a View that raises a click while it is laid out anew
// could call back into EnterTab without end.
void TCNPanel::TabClick(int16_t tag) {
    if (tag < 1 || tag > 5)
        return;
    CurrentTab = tag;
    CurrentTabKey = kTabKeys[tag - 1];
    if (TabChanging)
        return;
    TabChanging = true;
    EnterTab(CurrentTabKey);
    TabChanging = false;
}

// CurrentTab is settled first because the focus and the All box below depend on it. A key that is
// not in kTabKeys is stored, but leaves CurrentTab at its old number.
void TCNPanel::EnterTab(const std::string& key) {
    CurrentTabKey = key;
    for (int16_t tag = 1; tag <= 5; ++tag)
        if (key == kTabKeys[tag - 1])
            CurrentTab = tag;
    SetTCNState();
    if (View) {
        View->Relayout();
        View->FocusList(CurrentTab);
    }
    RefreshAllCheckBox();
}

// Refills the lists of hidden tabs too, since EnterTab itself fills nothing.
void TCNPanel::UpdateControls() {
    Caption = PanelCaption(net_);
    FillNodes();
    FillInputChannels();
    FillOutputChannels();
    FillLiveMonitors();
    FillPostRunTasks();
    SetTCNState();
}

// Gives each row one cleared mark, so that checks and cells have the same length; the fill methods
// count on this when they write marks by row. The selection is not touched and may lie past the
// new rows until the caller sets it.
void TCNPanel::setList(int list, std::vector<std::vector<std::string>> rows) {
    PanelList& l = Lists[std::size_t(list)];
    l.cells = std::move(rows);
    l.checks.assign(l.cells.size(), false);
}

// Belongs at the end of a refill, when cells, checks and selection agree again.
void TCNPanel::listFilled(int list) {
    if (View)
        View->ListRebuilt(list);
    // The All box reflects the list in front after every refill.
    if (list == CurrentTab && Loaded)
        RefreshAllCheckBox();
}

// 0 stands for no selection. A selection is carried over by number, not by content: row 5 of a
// list that shrank to 4 becomes 0, and after a reordering row 2 is whatever now stands there.
void TCNPanel::reselect(int list, int32_t row) {
    PanelList& l = Lists[std::size_t(list)];
    l.selected = row >= 1 && row <= l.Count() ? row : 0;
}

namespace {

std::string numberText(double v) {
    return vb::CStr(vb::Variant(v));
}

std::string singleText(float v) {
    return vb::CStr(vb::Variant(v));
}

// "##0.0%" of used / total; empty when either cannot be read or the total
// is zero (a quotient that means nothing).
std::string percentText(const std::function<double()>& used, const std::function<double()>& total) {
    try {
        // The total is read first, so that with a total of zero the used amount is not asked for
        // at all.
        const double t = total();
        if (t == 0)
            return "";
        // 64 used of 250 gives 0.256, which the format shows as 25.6%.
        const float quotient = float(used() / t);
        // Catches a reading that is not a number as well as a quotient too large for a float.
        if (!std::isfinite(quotient))
            return "";
        return vb::Format(vb::Variant(quotient), "##0.0%");
    } catch (const std::exception&) {
        return "";
    }
}

// Turns a failed read into an empty cell, so that one bad value does not cost the whole row.
// RefreshNodeRow relies on the empty text to tell a failed read.
template <class F> std::string cell(F read) {
    try {
        return read();
    } catch (const std::exception&) {
        return "";
    }
}

} // namespace

// The order of the seven cells must match the columns set in Load, and RefreshNodeRow picks cells
// 3 to 6 by position, so a new column means a change in all three places. The first three cells
// are read without a guard, and an exception from them reaches the caller.
std::vector<std::string> TCNPanel::nodeRow(int16_t n, bool refresh) {
    std::shared_ptr<FCNode> node = net_.Item(n);
    std::string run = cell([&] {
        std::string time = node->RunTime();
        std::string text = numberText(node->RunNumber()) + "  ";
        // Run 12 with the time 00:30 reads "12  00:30" on a fill and "12  [00:30]" on a refresh.
        // Without a time both give the number and its two spaces.
        if (!refresh)
            return text + time;
        return time.empty() ? text : text + "[" + time + "]";
    });
    return {node->NodeName,
            NodeTypeName(node->NodeType),
            MasterSlaveName(node->MasterSlave),
            cell([&] {
                // Concern and status share one guarded cell: if either read fails, the cell is
                // empty.
                const std::string concern = node->Concern();
                return StatusName(node->CurrentStatus()) +
                       (concern.empty() ? "" : " (" + concern + ")");
            }),
            run,
            percentText([&] { return double(node->RAMUsed()); }, [&] { return node->RAMTotal(); }),
            percentText([&] { return node->PCCardUsed(); }, [&] { return node->PCCardTotal(); })};
}

void TCNPanel::FillNodes() {
    const int32_t remembered = CurrentNodeIndex();
    std::vector<std::vector<std::string>> rows;
    for (int16_t n = 1; n <= net_.Count(); ++n)
        rows.push_back(nodeRow(n, false));
    setList(1, std::move(rows));
    // Comes after setList, which clears the marks. Node 1 has its mark at position 0.
    for (int32_t n = 1; n <= net_.Count(); ++n)
        Lists[1].checks[std::size_t(n - 1)] = net_.Item(n)->Checked;
    reselect(1, remembered);
    listFilled(1);
}

void TCNPanel::FillInputChannels() {
    const int32_t remembered = CurrentChanIndex();
    std::vector<std::vector<std::string>> rows;
    const auto& chans = net_.TotalChans->items();
    // Only the two monitor limits, formatted with the channel's own mask, are guarded. An
    // exception from another value leaves the old list standing, because setList has not run yet.
    for (const auto& c : chans)
        rows.push_back({c->NodeName, c->HdwType, c->ChanName, c->Units, numberText(c->SampleRate),
                        singleText(c->FSMin), singleText(c->FSMax), singleText(c->LowerLimit()),
                        singleText(c->UpperLimit()),
                        cell([&] { return vb::Format(vb::Variant(c->AbsMin()), c->Mask()); }),
                        cell([&] { return vb::Format(vb::Variant(c->AbsMax()), c->Mask()); })});
    setList(2, std::move(rows));
    for (std::size_t i = 0; i < chans.size(); ++i)
        Lists[2].checks[i] = chans[i]->Checked();
    if (!chans.empty()) {
        reselect(2, remembered);
        // ListString gives no headings, so GridText gets them here, in the column order of Load.
        std::string text = "Node Name\tHardware Type\tChan Name\tUnits\tSampleRate\tFS Min\tFS "
                           "Max\tAlarm Min\tAlarm Max\tMonitor Min\tMonitor Max\r\n";
        GridText = text + Lists[2].ListString();
    } else {
        Lists[2].selected = 0;
    }
    listFilled(2);
}

// Keeps no selection over a refill, and the marks made by setList stay false, as this list shows
// none.
void TCNPanel::FillOutputChannels() {
    std::vector<std::vector<std::string>> rows;
    for (const auto& c : net_.QufChans->items())
        rows.push_back({c->NodeName, NodeTypeName(c->NodeType), c->ChanName, c->DMType});
    setList(3, std::move(rows));
    Lists[3].selected = 0;
    listFilled(3);
}

namespace {

// A space follows each name, the last one too: channels A and B give "A B ", and no channels give
// an empty text.
std::string channelList(const FCChansCollection& chans) {
    std::string text;
    for (const auto& c : chans.items())
        text += c->ChanName + " ";
    return text;
}

} // namespace

void TCNPanel::FillLiveMonitors() {
    const int32_t remembered = CurrentRTIndex();
    LiveMonitors& monitors = *net_.Monitors;
    std::vector<std::vector<std::string>> rows;
    for (int32_t i = 1; i <= monitors.Count(); ++i) {
        MonitorSettings& m = monitors.Item(i);
        rows.push_back({m.PlotMode, channelList(*m.RTChans)});
    }
    setList(4, std::move(rows));
    for (int32_t i = 1; i <= monitors.Count(); ++i)
        Lists[4].checks[std::size_t(i - 1)] = monitors.Item(i).checked;
    // Cleared first, because with no monitor left the reselect below is skipped.
    Lists[4].selected = 0;
    if (monitors.Count() > 0)
        reselect(4, remembered);
    listFilled(4);
}

void TCNPanel::FillPostRunTasks() {
    const int32_t remembered = CurrentPRIndex();
    PostRunTasks& tasks = *net_.Tasks;
    std::vector<std::vector<std::string>> rows;
    for (int32_t i = 1; i <= tasks.Count(); ++i) {
        PostRunTaskSettings& t = tasks.Item(i);
        // Null when the settings object is not a PostRunTask; such a task is shown by its mode,
        // with a channel list built here.
        auto* task = dynamic_cast<PostRunTask*>(&t);
        // A script is shown by its whole path: where it lies tells whose it
        // is, and a name of several dots ("127.0.0.2.bas") is no name cut short.
        const bool script = t.TaskMode == "Script" && !t.FilePath.empty();
        // The first case that fits wins. A Script task that has no path yet is no script in this
        // sense and falls to its display name.
        rows.push_back({script ? t.FilePath
                        : task ? task->DisplayName
                               : t.TaskMode,
                        task ? task->ChanListString() : channelList(*t.PRChans)});
    }
    setList(5, std::move(rows));
    for (int32_t i = 1; i <= tasks.Count(); ++i)
        Lists[5].checks[std::size_t(i - 1)] = tasks.Item(i).Checked;
    Lists[5].selected = 0;
    if (tasks.Count() > 0)
        reselect(5, remembered);
    listFilled(5);
}

// Changes one row in place and leaves checks, selection and the other rows alone. The list's own
// count is tested as well, since a node added after the last FillNodes has no row yet.
void TCNPanel::RefreshNodeRow(int16_t n) {
    if (n < 1 || n > net_.Count() || n > Lists[1].Count())
        return;
    std::vector<std::string>& row = Lists[1].cells[std::size_t(n - 1)];
    std::vector<std::string> fresh;
    // The new cells are built apart from the shown ones, so a failure halfway leaves the row as it
    // was.
    try {
        fresh = nodeRow(n, true);
    } catch (const std::exception&) {
        return;
    }
    // Status, Run, RAM and PC Card; a value that cannot be read keeps its cell.
    for (std::size_t c : {3u, 4u, 5u, 6u})
        if (!fresh[c].empty())
            row[c] = fresh[c];
    if (View)
        View->RowChanged(1, n);
}

void TCNPanel::RefreshNodeRows() {
    for (int16_t n = 1; n <= net_.Count(); ++n)
        RefreshNodeRow(n);
}

// Changes the network's order first, refills the list from it, and then lets the selection follow
// the item: row 3 moved by -1 is selected as row 2. The index is read before the move, because the
// later steps count from the old place. Nodes and output channels cannot be moved and fall to the
// default.
bool TCNPanel::MoveRow(int32_t offset) {
    switch (CurrentTab) {
    case 2: {
        const int32_t i = CurrentChanIndex();
        if (modTCN::MoveInputChannel(net_, i, offset)) {
            FillInputChannels();
            selectAndShow(2, i + offset);
        }
        break;
    }
    case 4: {
        const int32_t i = CurrentRTIndex();
        modTCN::MoveLiveMonitor(net_, i, offset);
        FillLiveMonitors();
        selectAndShow(4, i + offset);
        break;
    }
    case 5: {
        const int32_t i = CurrentPRIndex();
        modTCN::MovePostRunTask(net_, i, offset);
        FillPostRunTasks();
        selectAndShow(5, i + offset);
        break;
    }
    default:
        break;
    }
    return false;
}

// The index order is left, width, top, height, and ShowPosition must read it the same way. Widths
// go under ColumnWidths1 to ColumnWidths5 with columns counted from 0; widths[0] is not used.
void TCNPanel::RecordPosition(const TwipsRect& window,
                              const std::array<std::vector<int32_t>, 6>& widths) {
    ui_.SetTestControlValue("TCNPosition", 0, float(window.left));
    ui_.SetTestControlValue("TCNPosition", 1, float(window.width));
    ui_.SetTestControlValue("TCNPosition", 2, float(window.top));
    ui_.SetTestControlValue("TCNPosition", 3, float(window.height));
    for (int n = 1; n <= 5; ++n) {
        const auto& w = widths[std::size_t(n)];
        for (std::size_t k = 0; k < w.size(); ++k)
            ui_.SetTestControlValue("ColumnWidths" + std::to_string(n), int32_t(k), float(w[k]));
    }
}

// Reads what RecordPosition stored, taking a missing value as 0. Left and top accept that 0, while
// width and height keep the defaults of StoredPanelPosition unless the stored value is above 0.
// Load must have run, because the number of widths read comes from each list's columns.
StoredPanelPosition TCNPanel::ShowPosition() {
    StoredPanelPosition p;
    auto read = [this](const std::string& property, int32_t i) {
        return ui_.TestControlValue(property, i).value_or(0.0f);
    };
    p.left = int32_t(std::nearbyint(read("TCNPosition", 0)));
    p.top = int32_t(std::nearbyint(read("TCNPosition", 2)));
    // The rounded value is tested, so a stored 0.4 counts as no width.
    if (const float w = read("TCNPosition", 1); int32_t(std::nearbyint(w)) > 0)
        p.width = int32_t(std::nearbyint(w));
    if (const float h = read("TCNPosition", 3); int32_t(std::nearbyint(h)) > 0)
        p.height = int32_t(std::nearbyint(h));
    for (int n = 1; n <= 5; ++n) {
        const std::size_t count = Lists[std::size_t(n)].columns.size();
        auto& widths = p.columnWidths[std::size_t(n)];
        for (std::size_t k = 0; k < count; ++k) {
            // Widths are whole twips of 16 bits; a larger stored value keeps
            // the column's width rather than wrapping to a wrong one.
            const double w = std::nearbyint(read("ColumnWidths" + std::to_string(n), int32_t(k)));
            // 0 means that no usable width was stored. 32767 is still taken and 32768 becomes 0,
            // and so does a value that is not a number, as it fails both comparisons.
            widths.push_back(w > 0 && w <= 32767 ? int32_t(w) : 0);
        }
    }
    return p;
}

// A close by the operator only hides the window and returns true; any other unload hides nothing
// and returns false.
bool TCNPanel::QueryUnload(bool byUser) {
    if (byUser && View)
        View->SetVisible(false);
    return byUser;
}

void TCNPanel::Activate() {
    SetTCNState();
    if (View)
        View->FocusList(CurrentTab);
}

// Yes reloads all setups. Any other answer keeps them as loaded and notes the files' present
// times, so that the change just declined counts as known.
void TCNPanel::FileChangeTimerTick() {
    if (!FileChangeTimerEnabled || net_.NumSetups == 0)
        return;
    // Switched off while the question is open, since a tick that arrives meanwhile would ask it a
    // second time.
    FileChangeTimerEnabled = false;
    if (net_.SetupChanged()) {
        const int16_t answer = ui_.MessageBox("One of the currently loaded setup files has "
                                              "changed.\r\nDo you want to reload into Test "
                                              "Control?",
                                              4 + 16, "Reload Setup File");
        if (answer == vbYes) {
            modTCN::ReloadAllSetups(net_, ui_);
            SetTCNState();
        } else {
            // Setup slots count from 0, unlike nodes, monitors and tasks.
            for (int16_t i = 0; i < net_.NumSetups; ++i) {
                auto doc = net_.Xml(i);
                doc->INIFileDateTime = FileDateTimeText(doc->INIfilename);
            }
        }
    }
    FileChangeTimerEnabled = true;
}

// A row outside the list becomes 0, no selection, and an unknown list number is ignored.
void TCNPanel::RowSelected(int list, int32_t row) {
    if (list >= 1 && list <= 5)
        reselect(list, row);
}

namespace {

const char* allCaption(int16_t tag) {
    switch (tag) {
    case 1:
        return "Click here to select all nodes. Click row checkboxes to select individual nodes.";
    case 2:
        return "Checked channels can be used in live monitors.";
    case 4:
        return "Checked live monitors are shown during monitor mode. Click here to select or "
               "deselect all.";
    case 5:
        return "Checked tasks are performed at end of run. Click here to select or deselect all.";
    default:
        return "";
    }
}

} // namespace

// Works out the All box from the network's objects and not from the marks in Lists. The result
// starts as true, so an empty collection would count as fully checked; the box is hidden when the
// list has no rows.
void TCNPanel::RefreshAllCheckBox() {
    const int16_t tag = CurrentTab;
    AllCheckBox.caption = allCaption(tag);
    if (tag == 3 || tag < 1 || tag > 5) {
        AllCheckBox.visible = false;
        changed();
        return;
    }
    AllCheckBox.visible = Lists[std::size_t(tag)].Count() > 0;
    bool all = true;
    if (tag == 1) {
        for (const auto& node : net_.nodes())
            all = all && node->Checked;
    } else if (tag == 4) {
        for (int32_t i = 1; i <= net_.Monitors->Count(); ++i)
            all = all && net_.Monitors->Item(i).checked;
    } else if (tag == 5) {
        for (int32_t i = 1; i <= net_.Tasks->Count(); ++i)
            all = all && net_.Tasks->Item(i).Checked;
    }
    // Set while the box is disabled, so its click handler ignores the change.
    AllCheckBoxEnabled = false;
    // The input channels' box keeps its mark: AllCheckBoxClick sets it there, and nothing in this
    // method clears it.
    if (tag != 2)
        AllCheckBox.checked = all;
    changed();
    AllCheckBoxEnabled = true;
}

// What a click does depends on the tab. Nodes can be selected together but not cleared together,
// so unticking ticks the box again. Input channels only get their box ticked again and no row
// changes. Monitors and tasks take the new value either way.
void TCNPanel::AllCheckBoxClick(bool value) {
    if (!AllCheckBoxEnabled)
        return;
    switch (CurrentTab) {
    case 1:
        AllCheckBox.checked = true;
        for (const auto& node : net_.nodes())
            node->Checked = true;
        // The marks are written along with the nodes, because no refill follows here to copy them
        // over.
        Lists[1].checks.assign(Lists[1].checks.size(), true);
        if (View)
            View->ChecksChanged(1);
        SetTCNState();
        break;
    case 2:
        AllCheckBox.checked = true;
        changed();
        break;
    case 4:
        AllCheckBox.checked = value;
        for (int32_t i = 1; i <= net_.Monitors->Count(); ++i)
            net_.Monitors->Item(i).checked = value;
        Lists[4].checks.assign(Lists[4].checks.size(), value);
        if (View)
            View->ChecksChanged(4);
        break;
    case 5:
        AllCheckBox.checked = value;
        for (int32_t i = 1; i <= net_.Tasks->Count(); ++i)
            net_.Tasks->Item(i).Checked = value;
        Lists[5].checks.assign(Lists[5].checks.size(), value);
        if (View)
            View->ChecksChanged(5);
        break;
    default:
        break;
    }
}

// list indexes Lists before anything is tested, so it must be a real list number. The View is told
// even when nothing changed or the object failed, so that a box the operator has just clicked goes
// back to the stored mark.
void TCNPanel::ItemCheck(int list, int32_t row, bool now) {
    PanelList& l = Lists[std::size_t(list)];
    if (row < 1 || row > l.Count())
        return;
    try {
        switch (list) {
        case 1:
            // One node or all: a row's check box picks that node alone.
            for (int32_t k = 1; k <= net_.Count(); ++k) {
                // A click on row 2 of 3 gives false, true, false whatever was set before, and now
                // is not looked at, so a click on the checked row does not clear it.
                net_.Item(k)->Checked = k == row;
                l.checks[std::size_t(k - 1)] = k == row;
            }
            SetTCNState();
            break;
        case 2:
            // now is the state after the click, so its opposite is the state before: the click is
            // undone, and the channel itself is not changed.
            l.checks[std::size_t(row - 1)] = !now;
            break;
        case 4:
            // The object is written before the mark, so that an exception leaves the mark as it
            // was.
            net_.Monitors->Item(row).checked = now;
            l.checks[std::size_t(row - 1)] = now;
            break;
        case 5:
            net_.Tasks->Item(row).Checked = now;
            l.checks[std::size_t(row - 1)] = now;
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // A row whose object went away keeps what it showed.
    }
    if (View)
        View->ChecksChanged(list);
    RefreshAllCheckBox();
}

// Only the live monitor list opens something, and its current row is tested against the monitors
// that exist. A monitor that fails to show is passed over, and the View still hears of the
// selection.
void TCNPanel::DoubleClick(int list) {
    const int32_t r = CurrentRTIndex();
    if (list == 4 && net_.Monitors->Count() > 0 && r >= 1 && r <= net_.Monitors->Count()) {
        try {
            net_.Monitors->ShowMonitor(r);
        } catch (const std::exception&) {
        }
    }
    if (View)
        View->SelectionChanged(list);
}

// Builds the menu from the tab and the state of the network, waits for the operator's choice and
// acts on its key. Copy and the recent setups are handled here, and other keys go on to
// TestControlFunctions. No menu appears while a stream runs.
void TCNPanel::ShowListMenu(int16_t tag) {
    if (net_.Streaming())
        return;
    net_.TestStatus();
    std::vector<PopupItem> items;
    auto add = [&items](const std::string& key, const std::string& caption) {
        items.push_back({key, caption, false});
    };
    auto space = [&add] { add("Space", "-"); };
    if (tag == 2 && net_.TotalChans->Count() > 0) {
        add("EditLimits", "Edit Channel Alarm Limits...");
        space();
    } else if (tag == 4 && net_.TCNTestOpen) {
        add("AddRT", "Add Live Monitor...");
        const int32_t r = CurrentRTIndex();
        // Delete and Edit need an existing monitor, so without a valid row only Add is offered.
        if (net_.Monitors->Count() >= 1 && r >= 1 && r <= net_.Monitors->Count()) {
            add("DeleteRT", "Delete Live Monitor");
            add("EditRT", "Edit Live Monitor...");
        }
        space();
    } else if (tag == 5 && net_.TCNTestOpen) {
        add("AddPR", "Add Post Run Task...");
        const int32_t r = CurrentPRIndex();
        if (r >= 1 && r <= net_.Tasks->Count()) {
            add("DeletePR", "Delete Post Run Task");
            add("EditPR", "Edit Post Run Task...");
        }
        space();
    }
    add("Reload", "Reload All");
    add("Open", "Open Setup...");
    add("OpenFromIP", "Open Setup from Ruxa...");
    add("Merge", "Merge Ovix Setup File...");
    space();
    add("Export", "Save Setup");
    add("SaveAs", "Save Setup As...");
    add("Clear", "Clear Setup");
    space();
    add("Copy", "&Copy (List to Clipboard)");
    const int16_t node = CurrentNodeIndex();
    if (node > 0 && node <= net_.Count()) {
        // A node that cannot be read costs only this entry; the rest of the menu still appears.
        try {
            auto n = net_.Item(node);
            if (n->NodeType == fcruxa && n->CurrentStatus() != -1)
                add("Trigger", "Interactive Triggers...");
        } catch (const std::exception&) {
        }
    }
    add("EditRuns", "Edit Run Descriptions");
    if (modTCN::SetupLoaded(net_))
        space();
    if (net_.RuxaPresent)
        add("YOL", "&Run YOL for Ruxa");
    if (net_.OvixPresent)
        add("OST", "&Run OST for Ovix");
    // Skips empty names and stops at five, so the menu numbers are positions in this vector and
    // not in the stored list: if the second stored name is empty, the third one gets number 2.
    std::vector<std::string> recent;
    for (const std::string& file : ui_.RecentTCNFiles())
        if (!file.empty() && recent.size() < 5)
            recent.push_back(file);
    if (!recent.empty()) {
        space();
        add("Recent", "Recent Setup Files");
        for (std::size_t n = 1; n <= recent.size(); ++n)
            add(std::to_string(n), "-" + std::to_string(n) + " " + recent[n - 1]);
    }
    const std::string key = ui_.ShowPopupMenu(items);
    // A digit counts as a recent setup only when it is the whole key and a file stands behind it:
    // with three files, "3" loads one and "4" does not.
    if (key == "Copy") {
        if (View)
            View->CopyListToClipboard(tag);
    } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '5' &&
               std::size_t(key[0] - '0') <= recent.size()) {
        // Key "1" is entry 0. The name lies in the local copy, so it stays valid if loading
        // changes the stored list of recent files.
        const std::string& file = recent[std::size_t(key[0] - '1')];
        if (net_.LoadSetup(file))
            modTCN::WarnInconsistentSetup(net_, ui_);
        else
            ui_.MessageBox("Cannot load " + file, 0, "Tazmero");
        EnterTab("Nodes");
    } else {
        TestControlFunctions(key);
    }
    SetTCNState();
}

// The selected node decides which of several loaded setups is written: the one in the slot it
// belongs to. Without a valid node, or with an empty path from the dialog, nothing is saved.
void TCNPanel::SaveSetupAs() {
    const int16_t node = CurrentNodeIndex();
    if (node < 1 || node > net_.Count())
        return;
    const int16_t s = net_.Item(node)->SetupFileIndex;
    // A slot at or past the number of loaded setups holds no file to save.
    if (s < 0 || s >= net_.NumSetups)
        return;
    auto doc = net_.Xml(s);
    FileDialogChoice request;
    request.DialogTitle = "Save Setup As";
    request.Filters = {"YOL Setup File (*.YOL)|*.yol"};
    request.InitDir = doc->INIDirectory;
    request.FileName = doc->INIfilename;
    request.OverwritePrompt = true;
    const std::string path = ui_.ShowSaveDialog(request);
    if (path.empty())
        return;
    modTCN::SaveSetupFile(net_, s, path);
    UpdateControls();
    // Comes last, so that an exception from the save keeps the path out of the recent files.
    ui_.AddRecentTCNFile(path);
}

} // namespace testcontrol
