// Table and TablesCollection: channel data as numbers in a grid window. A
// sequential or message table pages: the kernel's "Analysis::Tabular" object
// gives 500 lines at a time around an asked-for x, and the window's own
// scroller spans the whole x range. A histogram table is one grid of the
// channel's histogram text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "objects/channels_collection.h"
#include "objects/kelo_object.h"
#include "plots/grid_windows.h"

namespace plots {

class Table;

// frmTable as its object sees it.
class TableWindow : public GridWindow {
  public:
    // The first page of a paged table, with the scroller.
    virtual void ShowSequentialTable() = 0;
    // A histogram's table text, without the scroller.
    virtual void ShowHistGrid(const std::string& text) = 0;
    virtual void show() = 0;
};

class Table : public vb::Object,
              public GridWindowOwner<TableWindow>,
              public std::enable_shared_from_this<Table> {
  public:
    ~Table() override;
    std::string className() const override { return "Table"; }

    bool Closed = false;
    std::string key;
    // Kept for scripts; the window does not read them.
    int16_t ScrollBars = 0;
    int32_t FixedRows = 0, FixedCols = 0;
    // The kernel's values after the last page run.
    double MinTime = 0, MaxTime = 0, XLower = 0, XUpper = 0;

    // Stores the channel type and creates the table's Kelo object.
    bool Create(const std::string& chanType);
    // Restores the table's Kelo object from a file.
    bool Load(const std::string& file);
    const std::string& ChanType() const { return chanType_; }
    std::shared_ptr<objects::ChannelsCollection> Channels() const { return channels_; }
    // The channels collection, bound to the table's own object.
    void InitChannels();
    // The table's Kelo object, made on first use.
    objects::keloObject& obj();

    // Builds and shows the window; false (and no window) for a histogram
    // without table text.
    bool Show();
    // One page of a sequential or message table: "" when the run failed.
    std::string FetchPage(double x, int32_t lines);
    void closeWindow();

  private:
    std::shared_ptr<objects::keloObject> obj_;
    std::shared_ptr<objects::ChannelsCollection> channels_;
    std::string chanType_;
};

class TablesCollection : public vb::Object, public GridWindowCollection<Table> {
  public:
    ~TablesCollection() override { clearQuietly(); }
    std::string className() const override { return "TablesCollection"; }

    // A new table for channels of the type, under the key (made up as
    // "Table" and a serial number when none is given); none when its Kelo
    // object cannot be made. Active is not changed.
    std::shared_ptr<Table> Add(const std::string& chanType,
                               const vb::Variant& key = vb::Variant::missing());
    std::shared_ptr<Table> Load(const std::string& filename,
                                const vb::Variant& key = vb::Variant::missing());

  private:
    std::shared_ptr<Table> addTable(const std::shared_ptr<Table>& table, const vb::Variant& key);
};

using TableWindowFactory =
    std::function<std::unique_ptr<TableWindow>(const std::shared_ptr<Table>&)>;
void setTableWindowFactory(TableWindowFactory factory);

// The paging of a sequential table's window over its grid. Rows 0 to 2 of a
// page are headings; every later row starts with its x, rising. The scroller
// runs from 0 to 10000 over the whole x range; small change 1, large change 2.
class TablePaging {
  public:
    // What the paging asks of the window.
    class Grid {
      public:
        virtual ~Grid() = default;
        // Asks the owner for the page at x and fills the grid with it;
        // false (the grid unchanged) when there was no page.
        virtual bool loadPage(double x) = 0;
        virtual int32_t rowCount() const = 0;
        virtual int32_t rowsPerPage() const = 0;
        virtual std::string cell(int32_t row, int32_t col) const = 0;
        virtual void setTopRow(int32_t row) = 0;
    };

    static constexpr int32_t kHeadingRows = 3;
    static constexpr int32_t kScrollerMax = 10000;

    int32_t TopRow = kHeadingRows;
    int32_t LastScrollValue = 0;
    bool IgnoreScrollChange = false;

    // LoadPage: the page at x, with the first row at or above x on top.
    void LoadPage(Grid& grid, double x);
    // The x of a row: the number its first cell starts with, 0 for none.
    double RowTime(const Grid& grid, int32_t row) const;
    // A change of the scroller to value. Returns the value the scroller is
    // to show (the window sets it without taking it as the user's change).
    int32_t ScrollerChange(Grid& grid, int32_t value, double minTime, double maxTime);
};

void registerTableClasses(automation::TypeLibrary& library);

} // namespace plots
