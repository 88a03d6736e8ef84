/*
 * Runs a multi-select list on top of ListView and ListModel: it fills the list from ListString,
 * follows mouse and keyboard, and tells the owner frm of changes. Three things are kept in step:
 * the view's cursor row, the highlight in the model, and picks_, the ordered positions that
 * commands work on. Mouse moves change the highlight only; the release turns the gesture into
 * picks and rebuilds the highlight from them. Picks are positions in the display, so a sort has to
 * translate them through source line numbers. InitList must run after lv and tmr are set.
 */
#include "controls/list_object.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include <algorithm>
#include <cmath>

#include "controls/form_helpers.h"
#include "objects/object_context.h"
#include "vbrt/error.h"

namespace controls {

// The defaults report an absent member by raising. Calls made through ignoringErrors turn that
// into nothing, but an error from ListMatches or GroupNumber leaves UpdateList.
bool ListOwner::ListMatches(int32_t) {
    vb::raise(vb::errNoSuchMember);
}
int32_t ListOwner::GroupNumber(int32_t) {
    vb::raise(vb::errNoSuchMember);
}
void ListOwner::DeleteAction() {
    vb::raise(vb::errNoSuchMember);
}
bool ListOwner::MoveRow(int32_t&) {
    vb::raise(vb::errNoSuchMember);
}
void ListOwner::ShowPopup() {
    vb::raise(vb::errNoSuchMember);
}

namespace {

// Runs an owner call whose failure (or absence) the list ignores.
template <class F> void ignoringErrors(F&& call) {
    try {
        call();
    } catch (const std::exception&) {
    }
}

// The progress display of the program, when one is installed.
objects::ShellServices* progressShell() {
    return objects::context().shell;
}

} // namespace

int32_t ListObject::Count() const {
    return lv ? lv->count() : 0;
}

// Column 0 is not served here: it holds the row number, not a cell of the text.
std::string ListObject::TextMatrix(int32_t row, int32_t col) const {
    if (!validRow(row) || col < 1)
        return {};
    return lv->list().text(row, col).toStdString();
}

void ListObject::setTextMatrix(int32_t row, int32_t col, const std::string& text) {
    if (validRow(row) && col >= 1)
        lv->list().setText(row, col, QString::fromStdString(text));
}

bool ListObject::checked(int32_t row) const {
    return validRow(row) && lv->list().checked(row);
}

void ListObject::setChecked(int32_t row, bool on) {
    if (validRow(row))
        lv->list().setChecked(row, on);
}

// i counts picks from 1 and is checked against numPicked_, not the length of picks_.
int32_t ListObject::PickIndex(int32_t i) const {
    if (i < 1 || i > numPicked_)
        vb::raise(vb::errSubscriptOutOfRange);
    return picks_[i - 1];
}

// Gives the line of the source text rather than the display position, so the answer holds across
// sorting and filtering. A pick that is no longer a valid row gives 0.
int32_t ListObject::OriginalPickIndex(int32_t i) const {
    int32_t row = PickIndex(i);
    return validRow(row) ? lv->list().row(row).source : 0;
}

bool ListObject::Checkboxes() const {
    return lv && lv->list().checkboxes();
}

void ListObject::setCheckboxes(bool on) {
    if (!lv)
        return;
    lv->list().setCheckboxes(on);
    // Column 0 exists even without checkboxes, so it is hidden rather than removed and the other
    // columns keep their numbers.
    lv->setColumnHidden(0, !on);
    if (on)
        lv->setColumnWidthTwips(0, 300);
}

bool ListObject::Enabled() const {
    return lv && lv->isEnabled();
}
void ListObject::setEnabled(bool on) {
    if (lv)
        lv->setEnabled(on);
}
bool ListObject::Visible() const {
    return lv && !lv->isHidden();
}
void ListObject::setVisible(bool on) {
    if (lv)
        lv->setVisible(on);
}

void ListObject::InitList() {
    dragging_ = false;
    if (!lv)
        return;
    int dpiX = lv->logicalDpiX(), dpiY = lv->logicalDpiY();
    // An inch has 1440 twips, so 96 dpi gives 15 twips to a pixel. 15 also stands in when the view
    // reports no resolution.
    twipsPerPixelX_ = dpiX > 0 ? 1440 / dpiX : 15;
    twipsPerPixelY_ = dpiY > 0 ? 1440 / dpiY : 15;
    lv->onMouseDown = [this](int b, int s, float x, float y) { lv_MouseDown(b, s, x, y); };
    lv->onMouseMove = [this](int b, int s, float x, float y) { lv_MouseMove(b, s, x, y); };
    lv->onMouseUp = [this](int b, int s, float x, float y) { lv_MouseUp(b, s, x, y); };
    lv->onKeyUp = [this](int k, int s) { lv_KeyUp(k, s); };
    lv->onColumnClick = [this](int c) { lv_ColumnClick(c); };
    lv->onItemCheck = [this](int i) { lv_ItemCheck(i); };
    lv->onBeginDrag = [this](float x, float y) { BeginDrag(x, y); };
    if (tmr) {
        tmr->stop();
        QObject::connect(tmr, &QTimer::timeout, lv, [this] { tmr_Timer(); });
    }
    lv->setColumnHidden(0, !Checkboxes());
}

// numColumns_ says how many slots count; the vectors may be longer and are then overwritten in
// place. The widths are grown apart from the others because UpdateList can lengthen them on its
// own.
void ListObject::AddColumnHeader(const std::string& key, const std::string& etype, int32_t w) {
    std::size_t slot = std::size_t(numColumns_);
    if (columnCaptions_.size() <= slot) {
        columnCaptions_.resize(slot + 1);
        columnTypes_.resize(slot + 1);
    }
    if (columnWidths_.size() <= slot)
        columnWidths_.resize(slot + 1, 0);
    columnCaptions_[slot] = key;
    columnTypes_[slot] = etype;
    columnWidths_[slot] = w;
    ++numColumns_;
}

// Rebuilds the list from ListString: saves the column widths, sets up the columns, parses the
// text, adds the rows that pass the filter, and selects the first row.
void ListObject::UpdateList() {
    if (!lv)
        return;
    ListModel& model = lv->list();
    lv->setEnabled(false);
    // Widths the user gave survive the rebuild, position by position.
    int columns = model.columnCount();
    // The model counts the check column too, so view column 1 belongs to slot 0. This has to come
    // before setColumns, which resets the model.
    for (int i = 2; i <= columns; ++i) {
        if (columnWidths_.size() < std::size_t(i - 1))
            columnWidths_.resize(std::size_t(i - 1), 0);
        columnWidths_[i - 2] = lv->columnWidthTwips(i - 1);
    }

    std::vector<QString> captions{QString()};
    for (int32_t k = 0; k < numColumns_; ++k)
        captions.push_back(QString::fromStdString(columnCaptions_[k]));
    model.setColumns(std::move(captions));
    lv->header()->setSortIndicatorShown(false);
    lv->setColumnHidden(0, !Checkboxes());
    if (Checkboxes())
        lv->setColumnWidthTwips(0, 300);
    // A width of 0 is no width: the column keeps what the view gives it.
    for (int32_t k = 1; k <= numColumns_; ++k)
        if (std::size_t(k - 1) < columnWidths_.size() && columnWidths_[k - 1] > 0)
            lv->setColumnWidthTwips(k, columnWidths_[k - 1]);

    objects::ShellServices* shell = progressShell();
    bool showsProgress = false;
    GridTextOptions options;
    options.maxCellLength = 0;
    // Both line end characters are counted, so text with CRLF shows progress from 51 line breaks
    // on, text with single ones from 101.
    if (shell && std::count(ListString.begin(), ListString.end(), '\n') +
                         std::count(ListString.begin(), ListString.end(), '\r') >
                     100) {
        showsProgress = true;
        shell->BeginProgress();
        options.progress = [shell](int32_t row, int32_t rows) {
            return shell->UpdateProgress("Filling Grid Array", row, rows, false, true);
        };
    }
    try {
        cells_ = ListString.empty() ? TextGrid() : ParseGridText(ListString, options);
        model.beginRebuild(cells_);
        bool blue = false;
        for (int32_t s = 1; s <= cells_.rows(); ++s) {
            bool show = true;
            int32_t group = 0;
            if (AllowListFilter && frm) {
                show = frm->ListMatches(s);
                group = groupColours ? frm->GroupNumber(s) : 0;
            }
            // Even groups are blue, and a row without a group keeps the colour of the row before:
            // groups 1, 2, 0, 3 give plain, blue, blue, plain.
            if (group > 0)
                blue = group % 2 == 0;
            if (show)
                model.addRow(s, s - 1, blue);
        }
        model.endRebuild();
    } catch (...) {
        model.endRebuild();
        // The list would stay disabled and the progress display open if the error went straight to
        // the caller.
        lv->setEnabled(true);
        if (showsProgress)
            shell->EndProgress();
        throw;
    }
    lv->setEnabled(true);
    if (showsProgress)
        shell->EndProgress();

    // The old picks point at rows that are gone, so they are dropped even if the new list is
    // empty.
    numPicked_ = 0;
    picks_.clear();
    if (Count() == 0)
        return;
    // A rebuilt list selects its first row.
    lv->setSelectedItem(1);
    // Cursor, highlight and picks are set together; resetPicksToSelected reads the cursor that was
    // set just before.
    model.setSelected(1, true);
    resetPicksToSelected();
    if (Visible()) {
        ignoringErrors([this] { NotifySelectionChanged(); });
        takeFocus();
    }
}

void ListObject::takeFocus() {
    // A rebuild behind another window leaves that window in front.
    if (lv && lv->isVisible() && InCurrentChild(*lv))
        ignoringErrors([this] { lv->setFocus(); });
}

// Makes the cursor row the one pick and the anchor for Shift. The highlight is left to the caller.
void ListObject::resetPicksToSelected() {
    anchorRow_ = lv->selectedItem();
    picks_.assign(1, anchorRow_);
    numPicked_ = 1;
}

// Gives the last column the room that the others leave, less 100 twips, but no less than its own
// set width. In a view of 6000 twips with 300 and 2000 taken, it gets 3600.
void ListObject::ResizeColumns() {
    if (!lv)
        return;
    int n = lv->list().columnCount();
    if (n == 0)
        return;
    double sum = 0;
    for (int c = 1; c <= n - 1; ++c)
        sum += lv->isColumnHidden(c - 1) ? 0 : lv->columnWidthTwips(c - 1);
    int32_t w = int32_t(std::lround(lv->widthTwips() - sum - 100));
    if (n >= 2 && std::size_t(n - 2) < columnWidths_.size() && w < columnWidths_[n - 2])
        w = columnWidths_[n - 2];
    lv->setColumnWidthTwips(n - 1, std::max(w, 0));
}

void ListObject::SetFocus() {
    if (Visible())
        takeFocus();
}

// Changes the highlight alone; AddPick is its counterpart for the picks.
void ListObject::SelectRow(int32_t row, bool on) {
    if (validRow(row))
        lv->list().setSelected(row, on);
}

void ListObject::EnsureVisible(int32_t row) {
    if (validRow(row))
        lv->scrollToRow(row);
}

void ListObject::AddPick(int32_t row) {
    if (!validRow(row))
        return;
    // picks_ is cut to numPicked_ first, so the new pick lands right behind the last one that
    // counts.
    picks_.resize(std::size_t(numPicked_));
    picks_.push_back(row);
    ++numPicked_;
}

// Picks the rows that show the given source lines, in the order given, and answers false with the
// selection untouched if none of them is shown. The owner is not notified; that is up to the
// caller.
bool ListObject::PickSourceRows(const std::vector<int32_t>& sources) {
    if (!lv)
        return false;
    std::vector<int32_t> positionOf(std::size_t(cells_.rows()) + 1, 0);
    for (int32_t p = 1; p <= Count(); ++p) {
        const int32_t s = lv->list().row(p).source;
        if (s >= 1 && std::size_t(s) < positionOf.size())
            positionOf[std::size_t(s)] = p;
    }
    std::vector<int32_t> rows;
    for (int32_t s : sources)
        if (s >= 1 && std::size_t(s) < positionOf.size() && positionOf[std::size_t(s)] > 0)
            rows.push_back(positionOf[std::size_t(s)]);
    if (rows.empty())
        return false;
    DeSelectList();
    for (int32_t row : rows) {
        SelectRow(row, true);
        AddPick(row);
    }
    anchorRow_ = picks_.back();
    lv->setSelectedItem(anchorRow_);
    return true;
}

// Column 0 is copied as well: an empty caption, then the source line number of each row.
void ListObject::ListToClipboard() {
    if (!lv)
        return;
    const ListModel& model = lv->list();
    objects::ShellServices* shell = progressShell();
    if (shell)
        shell->BeginProgress();
    int columns = model.columnCount();
    QString text;
    for (int c = 0; c < columns; ++c)
        text += model.captions()[c] + (c + 1 < columns ? "\t" : "\r\n");
    int32_t rows = Count();
    static const std::string task = "Forming ChanList string...";
    bool cancelled = false;
    for (int32_t r = 1; r <= rows && !cancelled; ++r) {
        for (int c = 0; c < columns; ++c) {
            text += model.text(r, c);
            text += c + 1 < columns ? "\t" : "\r\n";
            // Cancelling ends the copy in the middle of a row, and what was gathered up to there
            // still goes to the clipboard.
            if (shell && !shell->UpdateProgress(task, r, rows, false, true)) {
                cancelled = true;
                break;
            }
        }
    }
    if (shell)
        shell->EndProgress();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Clears highlight and picks but leaves the cursor row and the anchor where they are.
void ListObject::DeSelectList() {
    if (lv)
        lv->list().setAllSelected(false);
    numPicked_ = 0;
    picks_.clear();
}

void ListObject::SelectAllItems() {
    int32_t n = Count();
    picks_.resize(std::size_t(n));
    for (int32_t i = 1; i <= n; ++i)
        picks_[i - 1] = i;
    numPicked_ = n;
    if (lv)
        lv->list().setAllSelected(true);
    NotifySelectionChanged();
}

void ListObject::BeginDrag(float, float) {
    dragging_ = true;
}

// Without an owner this raises, so callers that must carry on wrap it in ignoringErrors.
void ListObject::NotifySelectionChanged() {
    if (!frm)
        vb::raise(vb::errObjectRequired);
    frm->SetSelectedItems();
}

void ListObject::SelectPickedRows() {
    for (int32_t i = 0; i < numPicked_; ++i)
        SelectRow(picks_[i], true);
}

// Answers the row at height y, 0 above the first visible row, or the row after the last fully
// visible one when y lies below it. That can be Count() + 1, so callers check the result with
// validRow or leave that to AddPick.
int32_t ListObject::RowAtY(float y) {
    int32_t n = Count();
    if (n == 0)
        return 0;
    double height = lv->heightTwips();
    int32_t first = lv->firstVisibleRow();
    int32_t hit = 0;
    for (int32_t r = first; r <= n; ++r) {
        double top = lv->rowTopTwips(r), bottom = top + lv->rowHeightTwips(r);
        // With rows 200 high in a view of 700, rows 1 to 3 fit and row 4 is cut off: y = 650 gives
        // 4, and lastVisibleRow_ stays 3.
        if (top < y && y < bottom)
            hit = r;
        if (top >= height || bottom >= height)
            break;
        // Kept in a member because tmr_Timer scrolls on from this row.
        lastVisibleRow_ = r;
    }
    if (y < lv->rowTopTwips(first))
        return 0;
    if (lastVisibleRow_ >= 1 && lastVisibleRow_ <= n &&
        y >= lv->rowTopTwips(lastVisibleRow_) + lv->rowHeightTwips(lastVisibleRow_))
        return lastVisibleRow_ + 1;
    return hit;
}

void ListObject::RequestPopup() {
    if (frm)
        ignoringErrors([this] { frm->ShowPopup(); });
}

// Takes pixels, unlike the mouse handlers, which work in twips and convert first.
void ListObject::UpdateDragPointer(float x, float y) {
    QPoint p{int(x), int(y)};
    if (lv->insideRows(p))
        lv->viewport()->unsetCursor();
    else
        lv->viewport()->setCursor(Qt::ForbiddenCursor);
}

void ListObject::EndDrag() {
    if (lv)
        lv->viewport()->unsetCursor();
    dragging_ = false;
    dragButton_ = 0;
}

void ListObject::setTimerInterval(int ms) {
    if (!tmr)
        return;
    if (ms <= 0) {
        tmr->stop();
        return;
    }
    tmr->setInterval(ms);
    if (!tmr->isActive())
        tmr->start();
}

// Does nothing if from lies behind to, so callers need not check for an empty range.
void ListObject::selectRange(int32_t from, int32_t to, bool on) {
    for (int32_t r = from; r <= to; ++r)
        SelectRow(r, on);
}

void ListObject::lv_MouseDown(int button, int shift, float x, float y) {
    // Zero means that no gesture is under way; the move, timer and release handlers test it
    // through validRow.
    startRow_ = 0;
    // Another button on a list with several picks leaves them alone, so that a popup can act on
    // all of them.
    if (Count() == 0 || (button != buttonLeft && numPicked_ >= 2))
        return;
    if (!dragging_)
        dragButton_ = button;
    scrollDirection_ = prevScrollDirection_ = 0;
    startRow_ = RowAtY(y);
    if (!validRow(startRow_))
        return;
    if (shift & shiftMask) {
        if (numPicked_ > 0) {
            // Shift extends from the last pick instead of the clicked row. The picks are emptied
            // because the release adds the whole range again: with row 3 picked, Shift and a click
            // on 6 pick 3 to 6.
            startRow_ = picks_[numPicked_ - 1];
            numPicked_ = 0;
            picks_.clear();
        }
        prevEndRow_ = endRow_ = startRow_;
    } else {
        prevEndRow_ = endRow_ = anchorRow_ = startRow_;
        // With Ctrl the earlier picks stay, and the release adds to them or toggles the clicked
        // row.
        if (!(shift & ctrlMask))
            DeSelectList();
        SelectRow(startRow_, true);
    }
}

void ListObject::lv_MouseMove(int button, int shift, float x, float y) {
    if (!(button & buttonLeft) || !validRow(startRow_))
        return;
    if (button == dragButton_ && dragging_)
        UpdateDragPointer(x / twipsPerPixelX_, y / twipsPerPixelY_);
    prevScrollDirection_ = scrollDirection_;
    if (y >= 0 && y <= lv->heightTwips()) {
        // Back inside the view, the pointer itself leads the highlight again and the scrolling
        // stops.
        scrollDirection_ = prevScrollDirection_ = 0;
        setTimerInterval(0);
        int32_t r = RowAtY(y);
        if (r == 0 || r == prevEndRow_)
            return;
        endRow_ = r;
        // Only the rows passed since the last move change. Moving away from the start row
        // highlights them, moving back clears them: with start 5, going from 2 to 4 clears rows 2
        // and 3.
        if (prevEndRow_ < r) {
            if (startRow_ < r)
                selectRange(prevEndRow_ + 1, r, true);
            else
                selectRange(prevEndRow_, r - 1, false);
        } else {
            if (r < startRow_)
                selectRange(r, prevEndRow_ - 1, true);
            else
                selectRange(r + 1, prevEndRow_, false);
        }
        prevEndRow_ = r;
        return;
    }
    // Outside the view no row lies under the pointer, so the timer takes over and scrolls towards
    // it.
    scrollDirection_ = y < 0 ? -1 : 1;
    setTimerInterval(1);
}

void ListObject::tmr_Timer() {
    if (!validRow(startRow_) || !dragging_ || Count() == 0)
        return;
    int32_t first = lv->firstVisibleRow();
    if (scrollDirection_ < 0) {
        // Until a further move outside the view sets prevScrollDirection_, the rows from the start
        // to the edge are highlighted too, in case the pointer left too fast for the moves to
        // cover them.
        if (prevScrollDirection_ == 0)
            selectRange(first, startRow_, true);
        // Each tick scrolls by one row and highlights it, and stops having an effect at the end of
        // the list.
        if (first > 1) {
            lv->scrollToRow(first - 1);
            SelectRow(first - 1, true);
            endRow_ = first - 1;
        }
    } else if (scrollDirection_ > 0) {
        if (prevScrollDirection_ == 0)
            selectRange(startRow_, lastVisibleRow_, true);
        if (lastVisibleRow_ < Count()) {
            // RowAtY is not called while the pointer is outside, so the last visible row is
            // counted on here.
            ++lastVisibleRow_;
            lv->scrollToRow(lastVisibleRow_);
            SelectRow(lastVisibleRow_, true);
            endRow_ = lastVisibleRow_;
        }
    }
}

void ListObject::lv_MouseUp(int button, int shift, float x, float y) {
    if (Count() > 0) {
        // The right button on several picks keeps them as they are for the popup.
        if (!(button == buttonRight && numPicked_ > 1)) {
            if (dragging_)
                EndDrag();
            setTimerInterval(0);
            if (validRow(startRow_)) {
                upRow_ = RowAtY(y);
                // Picks are added from the start row towards the release row, so the last pick is
                // where the drag ended and where a later Shift click begins: 5 to 2 gives 5, 4, 3,
                // 2.
                if (startRow_ < upRow_) {
                    for (int32_t r = startRow_; r <= upRow_; ++r)
                        AddPick(r);
                } else if (upRow_ < startRow_) {
                    for (int32_t r = startRow_; r >= upRow_; --r)
                        AddPick(r);
                } else {
                    // A plain press has already cleared the picks, so this adds the row; with Ctrl
                    // it can also take a picked row out.
                    TogglePick(startRow_);
                }
                anchorRow_ = upRow_;
            }
        }
        // Rows that the drag highlighted but that did not become picks lose their highlight here.
        lv->list().setAllSelected(false);
        SelectPickedRows();
        NotifySelectionChanged();
    }
    // The popup comes last, when the owner already knows the new picks.
    if (button == buttonRight)
        RequestPopup();
}

void ListObject::TogglePick(int32_t row) {
    picks_.resize(std::size_t(numPicked_));
    auto last = std::find(picks_.rbegin(), picks_.rend(), row);
    if (last != picks_.rend()) {
        // base() of a reverse iterator points one element past the one found, so next() steps back
        // onto it.
        picks_.erase(std::next(last).base());
        --numPicked_;
    } else {
        AddPick(row);
    }
}

void ListObject::lv_KeyUp(int keyCode, int shift) {
    if (Count() == 0)
        return;
    if (keyCode == keyDelete) {
        // The owner decides what deleting means; the list itself removes nothing.
        if (frm)
            ignoringErrors([this] { frm->DeleteAction(); });
        return;
    }
    // Ctrl+Space picks or unpicks the cursor row, as Ctrl+click does, so
    // the keyboard alone can make any pick the mouse can.
    if (keyCode == keySpace && (shift & ctrlMask) && !(shift & (shiftMask | altMask))) {
        const int32_t current = lv->selectedItem();
        if (!validRow(current))
            return;
        TogglePick(current);
        anchorRow_ = current;
        lv->list().setAllSelected(false);
        SelectPickedRows();
        NotifySelectionChanged();
        return;
    }
    bool navigation = keyCode == keyDown || keyCode == keyPageDown || keyCode == keyUp ||
                      keyCode == keyPageUp || keyCode == keyHome || keyCode == keyEnd;
    if (!navigation)
        return;
    if (shift & altMask) {
        // The owner gets 1 for down, -1 for up and 0 for the paging, Home and End keys.
        int32_t direction = keyCode == keyDown ? 1 : keyCode == keyUp ? -1 : 0;
        if (frm)
            ignoringErrors([this, &direction] { frm->MoveRow(direction); });
        return;
    }
    // Ctrl moves the cursor only: the rows stay highlighted, and the
    // highlighted rows are the picks the commands take.
    if ((shift & ctrlMask) && !(shift & shiftMask))
        return;
    if (!(shift & shiftMask)) {
        resetPicksToSelected();
        NotifySelectionChanged();
        return;
    }
    int32_t current = lv->selectedItem();
    // The anchor row is taken as picked already, so the range starts next to it: anchor 3 and
    // cursor 6 add 4, 5 and 6. The anchor then follows the cursor, and the next key adds just the
    // rows after it.
    if (anchorRow_ < current) {
        for (int32_t r = anchorRow_ + 1; r <= current; ++r)
            AddPick(r);
    } else if (current < anchorRow_) {
        for (int32_t r = anchorRow_ - 1; r >= current; --r)
            AddPick(r);
    }
    anchorRow_ = current;
    SelectPickedRows();
    NotifySelectionChanged();
}

void ListObject::lv_ColumnClick(int column) {
    if (Count() == 0)
        return;
    // Column numbers arrive counted from 1 with the check column first: a click on 2 gives col 1,
    // whose type is in slot 0.
    int32_t col = column - 1; // the typed column; 0 is the check column
    if (col < 1 || col > numColumns_)
        return;
    SortKind kind = SortKindFor(columnTypes_[col - 1], sortDatesAsDates);
    if (kind == SortKind::None)
        return;
    // The picks are rows of the source, not positions: they stay picked
    // wherever the sort puts them.
    std::vector<int32_t> pickedSources;
    // This has to happen before the sort, while the positions in picks_ still lead to the right
    // rows.
    for (int32_t i = 1; i <= numPicked_; ++i)
        if (const int32_t s = OriginalPickIndex(i); s > 0)
            pickedSources.push_back(s);
    // Each step goes on whatever the one before did, so the pointer, drawing
    // and selection always come back.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    lv->setUpdatesEnabled(false);
    // One flag serves all columns, so each sort turns the direction round, also when another
    // column is clicked.
    descending_ = !descending_;
    ignoringErrors([&] { lv->list().sortByColumn(col, kind, descending_); });
    lv->header()->setSortIndicatorShown(true);
    lv->header()->setSortIndicator(col, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    lv->setUpdatesEnabled(true);
    QGuiApplication::restoreOverrideCursor();
    // PickSourceRows changes nothing when it fails, so the old positions are cleared here first;
    // row 1 then takes their place.
    DeSelectList();
    if (!PickSourceRows(pickedSources)) {
        lv->setSelectedItem(1);
        SelectRow(1, true);
        resetPicksToSelected();
    }
    lv->scrollToRow(anchorRow_);
    if (Visible()) {
        takeFocus();
        ignoringErrors([this] { NotifySelectionChanged(); });
    }
}

} // namespace controls
