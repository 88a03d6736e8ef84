// ListObject drives one report list placed on its owner window: it turns a
// tab-separated text into rows and typed columns, keeps the user's picks in
// pick order, sorts by a clicked column's type, sweeps a selection with the
// mouse (scrolling on a timer when the pointer leaves the list), copies the
// list to the clipboard, and reports to its owner through ListOwner.
//
// A row is addressed by its position (1-based, after sorting and filtering);
// its source row number, its line in ListString, travels with it, so pick i
// stays item OriginalPickIndex(i) whatever the sort.
#pragma once

#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/grid_text.h"
#include "controls/list_view.h"

namespace controls {

// The owner's members the list calls. SetSelectedItems is required; the
// defaults of the others stand for a member the owner does not have and
// raise "Object doesn't support this property or method" (438), which the
// list ignores where a missing member is allowed.
class ListOwner {
  public:
    virtual ~ListOwner() = default;
    virtual void SetSelectedItems() = 0;
    virtual bool ListMatches(int32_t sourceRow);
    virtual int32_t GroupNumber(int32_t sourceRow);
    virtual void DeleteAction();
    // direction: +1 Down, -1 Up, 0 Page Up, Page Down, Home and End.
    virtual bool MoveRow(int32_t& direction);
    virtual void ShowPopup();
};

class ListObject {
  public:
    ListObject() = default;
    ListObject(const ListObject&) = delete;
    ListObject& operator=(const ListObject&) = delete;

    ListOwner* frm = nullptr;
    ListView* lv = nullptr;
    QTimer* tmr = nullptr;
    std::string ListString;
    bool AllowListFilter = false;
    // ListControl sorts "DATE" columns as text and colours no groups.
    bool sortDatesAsDates = true;
    bool groupColours = true;

    int32_t Count() const;
    std::string TextMatrix(int32_t row, int32_t col) const;
    void setTextMatrix(int32_t row, int32_t col, const std::string& text);
    bool checked(int32_t row) const;
    void setChecked(int32_t row, bool on);
    int32_t NumPicked() const { return numPicked_; }
    int32_t PickIndex(int32_t i) const;
    int32_t OriginalPickIndex(int32_t i) const;
    bool Checkboxes() const;
    void setCheckboxes(bool on);
    bool Enabled() const;
    void setEnabled(bool on);
    bool Visible() const;
    void setVisible(bool on);

    // Records the twips per pixel, clears the sweep, and connects the list's
    // events and the timer's ticks to the members below.
    void InitList();
    void ClearColumnHeaders() { numColumns_ = 0; }
    void AddColumnHeader(const std::string& key, const std::string& etype, int32_t w);
    void UpdateList();
    void ResizeColumns();
    void SetFocus();
    void SelectRow(int32_t row, bool on);
    void EnsureVisible(int32_t row);
    void AddPick(int32_t row);
    // Picks the shown rows of these source rows, in this order, in place of
    // the picks there were; false (the picks left as they were) when none is shown.
    bool PickSourceRows(const std::vector<int32_t>& sources);
    void ListToClipboard();
    void DisableList() { setEnabled(false); }
    void EnableList() { setEnabled(true); }
    void DeSelectList();
    void SelectAllItems();
    void BeginDrag(float x, float y);

    void lv_KeyUp(int keyCode, int shift);
    void lv_MouseDown(int button, int shift, float x, float y);
    void lv_MouseMove(int button, int shift, float x, float y);
    void lv_MouseUp(int button, int shift, float x, float y);
    void lv_ColumnClick(int column);
    void lv_ItemCheck(int item) {}
    void tmr_Timer();

    // The cells of the last rebuild, by source row (from 0).
    const TextGrid& cells() const { return cells_; }
    bool dragging() const { return dragging_; }

  private:
    bool validRow(int32_t row) const { return row >= 1 && row <= Count(); }
    void NotifySelectionChanged();
    void SelectPickedRows();
    int32_t RowAtY(float y);
    void RequestPopup();
    void UpdateDragPointer(float x, float y);
    void EndDrag();
    void resetPicksToSelected();
    // Adds the row at the end of the picks, or removes its last pick.
    void TogglePick(int32_t row);
    // Focus for a list that is on screen only: a list in a hidden MDI child
    // that took it would make that child the active one and show it again.
    void takeFocus();
    void setTimerInterval(int ms);
    void selectRange(int32_t from, int32_t to, bool on);

    bool dragging_ = false;
    int dragButton_ = 0;
    int32_t twipsPerPixelX_ = 15, twipsPerPixelY_ = 15;
    int32_t prevEndRow_ = 0, endRow_ = 0, startRow_ = 0, upRow_ = 0;
    int scrollDirection_ = 0, prevScrollDirection_ = 0;
    int32_t lastVisibleRow_ = 0;
    TextGrid cells_;
    std::vector<std::string> columnCaptions_, columnTypes_;
    std::vector<int32_t> columnWidths_;
    int32_t numColumns_ = 0;
    int32_t numPicked_ = 0;
    int32_t anchorRow_ = 0;
    std::vector<int32_t> picks_; // picks_[i - 1] is pick i
    bool descending_ = false;    // the list starts ascending
};

} // namespace controls
