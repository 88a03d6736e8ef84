// ListControl: a child control holding a report list and its timer, with
// the list behaviour of ListObject (typed sort, pick order, sweep, clipboard)
// and events in place of owner calls. Dates sort as text here and rows have
// no group colours.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/list_object.h"
#include "vbrt/variant.h"

namespace controls {

// The events of a ListControl; a host overrides those it answers.
class ListControlEvents {
  public:
    virtual ~ListControlEvents() = default;
    virtual void SetSelectedItems() {}
    // direction: +1 Down, -1 Up, 0 Page Up, Page Down, Home and End.
    virtual void MoveRow(int32_t& direction) {}
    // row: the 1-based line of ListString; fields: its cells. Clearing ok
    // leaves the row out.
    virtual void IncludeRow(int32_t row, bool& ok, const std::vector<std::string>& fields) {}
    virtual void DeleteAction() {}
    virtual void ShowPopup() {}
};

class ListControl : public QWidget, public vb::Object, private ListOwner {
    Q_OBJECT
  public:
    explicit ListControl(QWidget* parent = nullptr);
    std::string className() const override { return "ListControl"; }

    ListControlEvents* events = nullptr;

    // The members of the list, as ListObject has them.
    ListObject& driver() { return driver_; }
    ListView& list() { return *lv_; }
    std::string ListString() const { return driver_.ListString; }
    void setListString(std::string text) { driver_.ListString = std::move(text); }
    bool AllowListFilter() const { return driver_.AllowListFilter; }
    void setAllowListFilter(bool on) { driver_.AllowListFilter = on; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SetSelectedItems() override;
    bool ListMatches(int32_t sourceRow) override;
    int32_t GroupNumber(int32_t) override { return 0; }
    void DeleteAction() override;
    bool MoveRow(int32_t& direction) override;
    void ShowPopup() override;

    ListView* lv_;
    QTimer* tmr_;
    ListObject driver_;
};

} // namespace controls
