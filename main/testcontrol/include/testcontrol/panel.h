// The test-control panel without its widgets: it follows the network's node
// events, turns the network status into the status line and the enabled
// state of its buttons and LEDs, dispatches every operator command through
// TestControlFunctions, and holds the five lists (nodes, input and output
// channels, live monitors, post-run tasks) as cells, check marks and a
// selected row. The form (frmTCN) draws this state and passes the user's
// clicks and keys back; tests drive it directly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testcontrol/neighbours.h"
#include "testcontrol/workflow_services.h"

namespace testcontrol {

class FCNodesCollection;

// Windows colour numbers (0x00BBGGRR) of an LED's body.
inline constexpr uint32_t kLedUsableColour = 0xC0FFFF;
inline constexpr uint32_t kButtonFaceColour = 0x8000000F;

struct LedState {
    bool visible = false, enabled = false, lit = false;
    uint32_t colour = kButtonFaceColour;
};

// One list of the panel: rows of cells in collection order.
struct PanelList {
    std::vector<std::string> columns;
    bool checkboxes = true;
    std::vector<std::vector<std::string>> cells;
    std::vector<bool> checks;
    int32_t selected = 0; // 1-based row, 0 none
    int32_t Count() const { return int32_t(cells.size()); }
    // Tab-separated cells, every row ended by CR LF.
    std::string ListString() const;
};

// The select-all check box above the lists.
struct AllCheckBoxState {
    bool visible = false, checked = false;
    std::string caption;
};

// Places in twips, as the form's controls take them.
struct TwipsRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};

struct PanelLayout {
    TwipsRect tabStrip, list, addButton, delButton, editButton;
    int32_t allLeft = 0, allTop = 0;
};

// The panel's controls placed for an inner size: smaller than 3000 x 2000
// twips is laid out as that size; the list leaves 600 twips below it for the
// buttons, which keep 100 from the client area's edges and 50 apart.
PanelLayout LayoutPanel(int32_t innerWidth, int32_t innerHeight, int32_t toolbarHeight,
                        int32_t tabHeaderHeight);

// The geometry the settings hold: left and top always (0 when absent), width
// and height only when stored above 0; per list the data columns' widths to
// restore (0: keep the column's width).
struct StoredPanelPosition {
    int32_t left = 0, top = 0;
    std::optional<int32_t> width, height;
    std::array<std::vector<int32_t>, 6> columnWidths;
};

class TCNPanel;

// What the form does for the panel: it redraws the parts the model changed.
class PanelView {
  public:
    virtual ~PanelView() = default;
    // Rows, checks and selection of a list from the model, rebuilt.
    virtual void ListRebuilt(int list) {}
    // Cells of one row rewritten.
    virtual void RowChanged(int list, int32_t row) {}
    virtual void ChecksChanged(int list) {}
    virtual void SelectionChanged(int list) {}
    virtual void EnsureVisible(int list, int32_t row) {}
    // Caption, status, buttons, LEDs, tab, the All box and the grid.
    virtual void StateChanged() {}
    // The current list fitted into the tab strip again.
    virtual void Relayout() {}
    virtual void FocusList(int list) {}
    virtual void CopyListToClipboard(int list) {}
    virtual void SetVisible(bool visible) {}
    virtual bool Visible() { return false; }
    virtual void BringToFront() {}
};

class TCNPanel : public PanelHooks {
  public:
    TCNPanel(FCNodesCollection& net, WorkflowServices& ui);
    ~TCNPanel() override;
    TCNPanel(const TCNPanel&) = delete;
    TCNPanel& operator=(const TCNPanel&) = delete;

    PanelView* View = nullptr;

    // The window's load: binds the node events, builds the five lists with
    // their columns and shows the Nodes tab.
    void Load();

    // Node events and state.
    void NodeDataAvailable(int16_t index, int32_t callbackType);
    void SetTCNState() override;
    void ControlButton(const std::string& cmd);
    void LedButtonCommand(int index);
    void ShowRTPlots() override;
    void HideRTPlots();

    // Commands and keys.
    void TestControlFunctions(const std::string& cmd);
    void ToolbarButtonClick(const std::string& key);
    void AddButtonClick();
    void DelButtonClick();
    void EditButtonClick();
    // Qt-independent key codes: ' ' and the upper-case letters and digits.
    void KeyDown(int keyCode, bool ctrl);

    // Position, column widths and the setup-file watch.
    void RecordPosition(const TwipsRect& window, const std::array<std::vector<int32_t>, 6>& widths);
    StoredPanelPosition ShowPosition();
    // True when the user's close is turned into hiding the panel.
    bool QueryUnload(bool byUser);
    void Activate();
    void FileChangeTimerTick();
    bool FileChangeTimerEnabled = true;

    // Tabs and lists.
    void TabClick(int16_t tag);
    void EnterTab(const std::string& key) override;
    void UpdateControls() override;
    void FillNodes();
    void FillInputChannels();
    void FillOutputChannels();
    void FillLiveMonitors();
    void FillPostRunTasks();
    void RefreshNodeRow(int16_t node);
    void RefreshNodeRows() override;
    bool MoveRow(int32_t offset);
    void SetPanelVisible(bool visible) override;

    // List interaction.
    int16_t CurrentNodeIndex() const { return int16_t(Lists[1].selected); }
    int16_t CurrentChanIndex() const { return int16_t(Lists[2].selected); }
    int16_t CurrentRTIndex() const { return int16_t(Lists[4].selected); }
    int16_t CurrentPRIndex() const { return int16_t(Lists[5].selected); }
    // The user selected a row (0: none) in the widget.
    void RowSelected(int list, int32_t row);
    // The user clicked a row's check box; the row now shows `now`.
    void ItemCheck(int list, int32_t row, bool now);
    void AllCheckBoxClick(bool value);
    void DoubleClick(int list);
    void ShowPopup() { ShowListMenu(CurrentTab); }
    void ShowListMenu(int16_t tag);
    void SaveSetupAs();
    void RefreshAllCheckBox();

    // What the form draws.
    std::string Caption = "Test Control Module [No File]";
    std::string StatusText;
    std::map<std::string, bool> ToolbarEnabled;
    bool ToolbarButtonsEnabled = true;
    std::array<LedState, 5> Leds, MainLeds;
    bool AddEnabled = false, DelEnabled = false, EditEnabled = false;
    bool PanelEnabled = true;
    std::array<PanelList, 6> Lists; // 1..5
    int16_t CurrentTab = 1;
    std::string CurrentTabKey;
    bool TabChanging = false;
    AllCheckBoxState AllCheckBox;
    bool AllCheckBoxEnabled = true;
    // The input-channel grid: its text (header row first), shown, in front.
    std::string GridText;
    bool GridVisible = true, GridInFront = false;
    bool Loaded = false;

    // The toolbar's buttons by key, in order, with tool tips ("" for the
    // ones hidden in the design and the separators' places).
    struct ToolbarButton {
        const char* key;
        const char* tip;
        bool shown;
    };
    static const std::vector<ToolbarButton>& ToolbarButtons();
    static const char* const kLedCaptions[5];
    static const char* const kTabKeys[5];
    static const char* const kTabCaptions[5];

  private:
    void EnablePanel(bool enabled);
    void EnableToolbar(bool enabled);
    void EnableButton(const std::string& name, bool enabled);
    void UpdateLed(int index, bool enabled, bool lit);
    void runCommand(const std::string& cmd, int16_t statusAtEntry);
    void showStatus(const std::string& text);
    bool option(const char* name);
    void startRun();
    void previewButton();
    void record();
    void realtime();
    void stop(int16_t statusAtEntry);
    void setList(int list, std::vector<std::vector<std::string>> rows);
    void reselect(int list, int32_t row);
    void listFilled(int list);
    void selectAndShow(int list, int32_t row);
    bool nodeSelected() const;
    bool handHeldVisible();
    std::vector<std::string> nodeRow(int16_t node, bool refresh);
    void changed();

    FCNodesCollection& net_;
    WorkflowServices& ui_;
    std::size_t listener_ = 0;
    bool bound_ = false;
};

// "Test Control Module [<first setup file>]", or "[No File]".
std::string PanelCaption(FCNodesCollection& net);

} // namespace testcontrol
