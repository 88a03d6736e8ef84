/*
 * Implements tables of channel data, each backed by a Kelo object, together with the collection
 * that makes them and the paging of long ones. Table::Show opens a window through a factory set
 * from outside and fills it by channel type: "SEQUENTIAL" and "MESSAGE" tables are read page by
 * page, others show one histogram text. TablePaging turns scroller moves into a new top row and
 * loads another page when the rows at hand run out. The factory has to be set before Show, or the
 * table stays without a window.
 */
#include "plots/tables.h"

#include <algorithm>
#include <cmath>

#include "objects/kelo_api.h"
#include "vbrt/conversions.h"

namespace plots {

namespace api = objects::modKELOapi;

namespace {

// A function-local static is built on first use, so the factory can be set at any point during
// start-up.
TableWindowFactory& factory() {
    static TableWindowFactory f;
    return f;
}

bool paged(const std::string& chanType) {
    return chanType == "SEQUENTIAL" || chanType == "MESSAGE";
}

} // namespace

void setTableWindowFactory(TableWindowFactory f) {
    factory() = std::move(f);
}

Table::~Table() {
    try {
        closeWindow();
        channels_.reset();
        // Only a handle this table owns is deleted. obj_ is tested directly because obj() would
        // create a new object here.
        if (obj_ && obj_->Handle() && obj_->owned())
            obj_->Delete();
    } catch (...) {
        // Ending: what cannot be freed any more is dropped.
    }
}

objects::keloObject& Table::obj() {
    if (!obj_)
        obj_ = std::make_shared<objects::keloObject>();
    return *obj_;
}

bool Table::Create(const std::string& chanType) {
    chanType_ = chanType;
    return obj().Create("Analysis::Tabular") && obj().Handle() != 0;
}

bool Table::Load(const std::string& file) {
    return obj().Load(file) && obj().Handle() != 0;
}

// Binds the channels to the handle as it is now, so it has to run after Create or Load, as
// addTable does.
void Table::InitChannels() {
    channels_ = std::make_shared<objects::ChannelsCollection>();
    channels_->Init(vb::Variant(int32_t(obj().Handle())));
}

void Table::closeWindow() {
    Closed = true;
    unloadWindow();
}

bool Table::Show() {
    std::string histogramText, caption;
    auto first =
        channels_ && channels_->Count() > 0 ? channels_->Item(vb::Variant(int32_t(1))) : nullptr;
    if (paged(chanType_)) {
        for (const auto& c :
             channels_ ? channels_->members() : std::vector<std::shared_ptr<objects::Channel>>{})
            caption += c->text("filename") + "-" + c->text("ChanName") + " ";
    } else {
        // Without a channel or a histogram text there is nothing to show, and no window is made.
        if (!first)
            return false;
        first->setHistogramReadMode("ALL_CYCLES");
        histogramText = first->HistogramString();
        if (histogramText.empty())
            return false;
        caption = first->text("filename") + "-" + first->text("ChanName");
    }
    setCaption(caption);
    // A window from an earlier Show is used again. shared_from_this needs the table to be held by
    // a shared_ptr, as Add and Load arrange.
    if (!window_ && factory())
        window_ = factory()(shared_from_this());
    setCaption(caption);
    // Having no factory counts as success.
    if (!window_)
        return true;
    window_->show();
    if (paged(chanType_))
        window_->ShowSequentialTable();
    else
        window_->ShowHistGrid(histogramText);
    return true;
}

std::string Table::FetchPage(double x, int32_t lines) {
    const KeloHandle h = obj().Handle();
    // The start and line count are written first, then the engine runs, and only then are the new
    // limits read back. If the run fails, the text is empty and the old limits stay. Other table
    // types ignore x and lines.
    if (paged(chanType_)) {
        api::SetPropDouble(h, "XLower", "", -1, x);
        api::SetPropLong(h, "NumLines", "", -1, vb::Variant(lines));
        if (!obj().CallSub("keloObjectRunEngine"))
            return {};
        MinTime = vb::CDbl(api::GetPropDouble(h, "MinTime", "", -1, 0.0));
        MaxTime = vb::CDbl(api::GetPropDouble(h, "MaxTime", "", -1, 0.0));
        XLower = vb::CDbl(api::GetPropDouble(h, "XLower", "", -1, 0.0));
        XUpper = vb::CDbl(api::GetPropDouble(h, "XUpper", "", -1, 0.0));
    }
    return vb::CStr(api::GetPropString(h, "TableString", "", -1, ""));
}

std::shared_ptr<Table> TablesCollection::addTable(const std::shared_ptr<Table>& table,
                                                  const vb::Variant& key) {
    table->InitChannels();
    addUnder(table, keyFor(key, "Table"));
    return table;
}

std::shared_ptr<Table> TablesCollection::Add(const std::string& chanType, const vb::Variant& key) {
    auto table = std::make_shared<Table>();
    if (!table->Create(chanType))
        return nullptr;
    return addTable(table, key);
}

std::shared_ptr<Table> TablesCollection::Load(const std::string& filename, const vb::Variant& key) {
    auto table = std::make_shared<Table>();
    if (!table->Load(filename))
        return nullptr;
    return addTable(table, key);
}

void TablePaging::LoadPage(Grid& grid, double x) {
    if (!grid.loadPage(x))
        return;
    // Stays at the first data row if no row reaches x. With times 10, 20 and 30 and x = 15, the
    // row of 20 becomes the top.
    TopRow = kHeadingRows;
    for (int32_t r = kHeadingRows; r < grid.rowCount(); ++r)
        if (RowTime(grid, r) >= x) {
            TopRow = r;
            break;
        }
}

double TablePaging::RowTime(const Grid& grid, int32_t row) const {
    try {
        return vb::Val(grid.cell(row, 0));
    } catch (const vb::Error&) {
        // A cell that cannot be read counts as time 0.
        return 0;
    }
}

int32_t TablePaging::ScrollerChange(Grid& grid, int32_t value, double minTime, double maxTime) {
    // The size of the change tells the gesture: 1 is a line, 2 a page, anything else a jump.
    // LastScrollValue is only read here; the caller has to keep it current.
    const int32_t d = value - LastScrollValue;
    const double range = maxTime - minTime;
    const int32_t rows = grid.rowCount();
    const int32_t lastRow = std::max(kHeadingRows, rows - 1);
    auto pageDownIfAtEnd = [&] {
        // With 20 rows and 10 per page, top row 10 still fits (10 + 9 = 19), while 11 reaches 20
        // and loads a page from that row's time.
        if (TopRow + grid.rowsPerPage() - 1 >= rows)
            LoadPage(grid, RowTime(grid, TopRow));
    };
    auto upToHeading = [&] {
        if (TopRow >= kHeadingRows)
            return;
        TopRow = kHeadingRows;
        const double first = RowTime(grid, kHeadingRows);
        // A page is fetched only if data earlier than the first row exists.
        if (first > minTime)
            LoadPage(grid, first);
    };
    if (d == 1) {
        TopRow = std::min(TopRow + 1, lastRow);
        pageDownIfAtEnd();
    } else if (d == 2) {
        // Moves one row less than a page, so one row stays in view.
        TopRow = std::min(TopRow + grid.rowsPerPage() - 1, lastRow);
        pageDownIfAtEnd();
    } else if (d == -1) {
        TopRow -= 1;
        upToHeading();
    } else if (d == -2) {
        TopRow -= grid.rowsPerPage() - 1;
        upToHeading();
    } else {
        // Value 0 maps to minTime and kScrollerMax to maxTime. The cast avoids integer division.
        LoadPage(grid, minTime + value / double(kScrollerMax) * range);
    }
    grid.setTopRow(TopRow);
    int32_t shown = 0;
    // An empty time range would divide by zero, so the scroller then stays at 0.
    if (range > 0) {
        // Rounded half to even (the default rounding mode), then one up.
        const double position =
            std::nearbyint((RowTime(grid, TopRow) - minTime) / range * double(kScrollerMax)) + 1;
        // At minTime the position is 1; at maxTime it would be one past the end, and the clamp
        // brings it back to kScrollerMax.
        shown = int32_t(std::clamp(position, 0.0, double(kScrollerMax)));
    }
    return shown;
}

} // namespace plots
