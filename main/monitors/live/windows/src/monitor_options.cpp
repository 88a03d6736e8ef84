/*
 * Holds the logic of the two monitor option dialogs, apart from any widget: which controls a kind
 * of monitor shows, what they contain, and how typed values get back into the MonitorSettings. A
 * dialog sets CurrentRTPlot, calls Open, shows the model's fields, puts the user's input back into
 * them and calls Apply. Both Apply methods write while a ControlsRebuild is alive, so displays are
 * unloaded before the first write and loaded after the last. The plot model also keeps one row of
 * limits per channel, which Open and Pick build anew.
 */
#include "monitorwindows/monitor_options.h"

#include <stdexcept>

#include "objects/kelo_collection.h"
#include "objects/kelo_object.h"
#include "testcontrol/run_prompt.h"
#include "vbrt/conversions.h"

namespace monitors {

using testcontrol::MonitorSettings;

namespace {

// Calls LoadControls when it ends, also when the writing between failed, so
// a window whose displays were dropped always gets them back.
class ControlsRebuild {
  public:
    ControlsRebuild(MonitorOptionsHost& host, MonitorSettings& monitor)
        : host_(host), monitor_(monitor) {
        host_.UnloadControls(monitor_);
    }
    // Also runs during unwinding, where a second exception would end the program, so none may
    // leave it.
    ~ControlsRebuild() {
        try {
            host_.LoadControls(monitor_);
        } catch (...) {
            // The window reports nothing of its own rebuild; the settings
            // are written and the next rebuild reads them.
        }
    }
    ControlsRebuild(const ControlsRebuild&) = delete;
    ControlsRebuild& operator=(const ControlsRebuild&) = delete;

  private:
    MonitorOptionsHost& host_;
    MonitorSettings& monitor_;
};

// The number shown in a box: the general format of the value.
std::string numberText(double value) {
    return vb::CStr(vb::Variant(value));
}

} // namespace

// Text that ParseRunNumber can't read counts as 1, not 0. That matters for table sizes:
// StoreTableSize answers 0 with the workspace's size, while unreadable text gives one row or
// column.
int16_t WholeNumberOf(const std::string& text) {
    return testcontrol::ParseRunNumber(text).value_or(int16_t(1));
}

// Keeps the count at 1 or more: 0 and -3 both store 1, 6 stays 6.
void StoreChansPerTab(MonitorSettings& monitor, int16_t value) {
    monitor.ChansPerTab = value <= 0 ? int16_t(1) : value;
}

void StoreTableSize(MonitorOptionsHost& host, MonitorSettings& monitor, bool rows, int16_t value) {
    if (value <= 0)
        value = host.WorkspaceTableSize(rows ? "TableRows" : "TableCols");
    (rows ? monitor.TableRows : monitor.TableCols) = value;
}

bool IsTableKind(const std::string& kind) {
    return kind == "Table" || kind == "TableAll";
}

PlotOptionsModel::PlotOptionsModel(MonitorOptionsHost& host)
    : host_(host), matrix_(std::make_unique<controls::keloMatrix>()) {}

PlotOptionsModel::~PlotOptionsModel() {
    try {
        freeLimitRows();
    } catch (...) {
        // The kernel may be gone at program end; its objects went with it.
    }
}

// Empties the collection while the holder it was set up under still exists, then deletes the
// holder, then drops both pointers. With no rows built it does nothing, so it can be called in
// either state.
void PlotOptionsModel::freeLimitRows() {
    if (rows_)
        rows_->Clear();
    if (holder_)
        holder_->Delete();
    rows_.reset();
    holder_.reset();
}

// Resets all flags and positions before choosing, as one model serves different kinds in turn and
// would otherwise carry over the last one's controls. A kind named in no branch gets the channel
// grid alone.
void PlotOptionsModel::showFor(const std::string& kind) {
    ChansPerTabShown = SecondsShown = MaxMinShown = LogScaleShown = PointsOnlyShown = false;
    GridShown = true;
    ChansPerTabLabel = "Channels Per Tab";
    ButtonTop = kButtonTop;
    DialogHeight = kDialogHeight;
    if (kind == "StripChart" || kind == "QuvStripChart" || kind == "Overlay" ||
        kind == "QuvOverlay") {
        ChansPerTabShown = SecondsShown = MaxMinShown = true;
    } else if (kind == "XYPlot" || kind == "QuvXYPlot") {
        PointsOnlyShown = true;
    } else if (kind == "QuvFFT") {
        ChansPerTabShown = LogScaleShown = true;
    } else if (kind == "Annunciator") {
        GridShown = false;
        ChansPerTabShown = true;
        ChansPerTabLabel = "Number Of Columns";
        ButtonTop = 720; // where Show Max-Mins sits
        DialogHeight = ButtonTop + 900;
    }
    const bool streaming = host_.Streaming();
    PickEnabled = MaxMinEnabled = !streaming;
}

// Relies on the flags showFor has just set. Apply goes by the same flags, so a value left over in
// a hidden control is not written.
void PlotOptionsModel::fillControls() {
    const MonitorSettings& m = *CurrentRTPlot;
    if (ChansPerTabShown)
        ChansPerTabText = std::to_string(m.ChansPerTab);
    if (SecondsShown)
        SecondsText = numberText(m.WidthInSeconds);
    if (MaxMinShown)
        MaxMinChecked = m.ShowMaxMin;
    if (LogScaleShown)
        LogScaleChecked = m.LogScale;
    if (PointsOnlyShown)
        PointsOnlyChecked = !m.TraceVisible;
}

// Makes one row per channel, with the channel's own limits unless a typed row of name, FSMin and
// FSMax matches it. Of several typed rows with the same name the last wins, as the search runs on.
void PlotOptionsModel::buildLimitRows(const std::vector<std::vector<std::string>>& typed) {
    freeLimitRows();
    holder_ = std::make_shared<objects::keloObject>();
    if (!holder_->Create("KeloObject"))
        throw std::runtime_error("The channel limits could not be made.");
    rows_ = std::make_shared<objects::keloCollection>();
    rows_->Init(holder_, "FCChans");
    for (const auto& chan : CurrentRTPlot->RTChans->items()) {
        double lo = chan->FSMin, hi = chan->FSMax;
        for (const auto& row : typed)
            if (row.size() == 3 && row[0] == chan->ChanName) {
                lo = vb::Val(row[1]);
                hi = vb::Val(row[2]);
            }
        rows_->Add(vb::Variant(std::string("Ruxa::FCChan")));
        auto row = rows_->Item(vb::Variant(rows_->Count()));
        row->setValue("ChanName", -1, vb::Variant(chan->ChanName));
        row->setValue("FSMin", -1, vb::Variant(double(float(lo))));
        row->setValue("FSMax", -1, vb::Variant(double(float(hi))));
    }
    if (rows_->Count() > 0) {
        auto first = rows_->Item(vb::Variant(int32_t(1)));
        // This order fixes the column numbers that Pick and CellChanged use: ChanName is 0, FSMin
        // 1 and FSMax 2.
        first->Clear("SheetOrder");
        first->setValue("SheetOrder", 0, vb::Variant(std::string("ChanName")));
        first->setValue("SheetOrder", 1, vb::Variant(std::string("FSMin")));
        first->setValue("SheetOrder", 2, vb::Variant(std::string("FSMax")));
    }
    gridText_ = matrix_->GetGridCollection(rows_);
}

void PlotOptionsModel::Open() {
    if (!CurrentRTPlot)
        return;
    showFor(CurrentRTPlot->PlotMode);
    fillControls();
    buildLimitRows({});
}

void PlotOptionsModel::Pick() {
    if (!CurrentRTPlot)
        return;
    // Copied before the picker runs, since buildLimitRows frees the rows behind the matrix. Row 0
    // is the header. fillControls is not called afterwards, so the other values typed so far
    // survive the pick.
    std::vector<std::vector<std::string>> typed;
    for (int32_t r = 1; r < matrix_->rows(); ++r)
        typed.push_back(
            {matrix_->TextMatrix(r, 0), matrix_->TextMatrix(r, 1), matrix_->TextMatrix(r, 2)});
    host_.PickChannels(*CurrentRTPlot);
    showFor(CurrentRTPlot->PlotMode);
    buildLimitRows(typed);
}

// Writes the cell and returns an empty text, or leaves it and returns the message. The limits must
// differ: with FSMax 10, a new FSMin of 9.5 is taken, but 10 is refused because 10 > 10 is false.
std::string PlotOptionsModel::CellChanged(int32_t row, int32_t col, const std::string& newText) {
    if (col == 1) {
        const std::string other = matrix_->TextMatrix(row, 2);
        if (!(vb::Val(other) > vb::Val(newText)))
            return "New FSMin of " + newText + " is not less than FSMax of " + other +
                   ", restoring previous value.";
    } else if (col == 2) {
        const std::string other = matrix_->TextMatrix(row, 1);
        if (!(vb::Val(other) < vb::Val(newText)))
            return "New FSMax of " + newText + " is not more than FSMin of " + other +
                   ", restoring previous value.";
    }
    matrix_->setTextMatrix(row, col, newText);
    return "";
}

std::string PlotOptionsModel::Apply() {
    if (!CurrentRTPlot)
        return "";
    // A chart without width would keep no points at all.
    if (SecondsShown && !(vb::Val(SecondsText) > 0))
        return "Width In Seconds must be more than 0.";
    MonitorSettings& m = *CurrentRTPlot;
    // Made only after the width was accepted, so a refusal leaves displays and settings as they
    // were. It must outlive the writes below, as its end loads the displays with the new values.
    ControlsRebuild rebuild(host_, m);
    // The channel loop below reads rows_, so edits made in the matrix have to be saved there
    // first.
    if (rows_ && rows_->Count() > 0)
        matrix_->SaveWholeGrid();
    if (ChansPerTabShown)
        StoreChansPerTab(m, WholeNumberOf(ChansPerTabText));
    if (SecondsShown)
        m.WidthInSeconds = vb::Val(SecondsText);
    if (LogScaleShown)
        m.LogScale = LogScaleChecked;
    if (MaxMinShown)
        m.ShowMaxMin = MaxMinChecked;
    if (PointsOnlyShown)
        m.TraceVisible = !PointsOnlyChecked;
    // The grid has a row per channel it was built for. A list that changed
    // under the dialog since (a script) takes the limits by channel name;
    // channels the grid does not name keep theirs.
    const int32_t rows = rows_ ? rows_->Count() : 0;
    for (int32_t i = 1; i <= m.RTChans->Count(); ++i) {
        auto& chan = *m.RTChans->Item(i);
        std::shared_ptr<objects::keloObject> row;
        // With 3 rows, channel 2 tries rows 2, 3 and 1, and channel 5 starts at (5 - 1) % 3 + 1 =
        // 2. With no rows the body does not run, so nothing is divided by zero.
        for (int32_t r = 0; r < rows && !row; ++r) {
            // Row i first: the usual case, also with names given twice.
            const int32_t at = (i - 1 + r) % rows + 1;
            auto candidate = rows_->Item(vb::Variant(at));
            if (vb::CStr(candidate->value("ChanName")) == chan.ChanName)
                row = candidate;
        }
        if (!row)
            continue;
        chan.FSMin = vb::CSng(row->value("FSMin"));
        chan.FSMax = vb::CSng(row->value("FSMax"));
    }
    return "";
}

void TableOptionsModel::Open() {
    if (!CurrentRTPlot)
        return;
    PickShown = CurrentRTPlot->PlotMode != "TableAll" && !host_.Streaming();
    TableRowsText = std::to_string(CurrentRTPlot->TableRows);
    TableColsText = std::to_string(CurrentRTPlot->TableCols);
}

// Leaves the row and column texts alone, so sizes typed before the pick are kept.
void TableOptionsModel::Pick() {
    if (!CurrentRTPlot)
        return;
    host_.PickChannels(*CurrentRTPlot);
    PickShown = CurrentRTPlot->PlotMode != "TableAll" && !host_.Streaming();
}

void TableOptionsModel::Apply() {
    if (!CurrentRTPlot)
        return;
    MonitorSettings& m = *CurrentRTPlot;
    ControlsRebuild rebuild(host_, m);
    StoreTableSize(host_, m, true, WholeNumberOf(TableRowsText));
    StoreTableSize(host_, m, false, WholeNumberOf(TableColsText));
}

} // namespace monitors
