#include "frm_table.h"

#include <QMdiArea>
#include <QStyle>

#include <algorithm>

#include "plots/plot_services.h"

namespace plots::ui {

namespace {

// The designed size of the window and the scroller's width and margins, in twips.
constexpr int kDesignedWidth = 3255, kDesignedHeight = 3795;
constexpr int kScrollerWidth = 280, kScrollerTop = 40, kScrollerShorter = 90;
constexpr int32_t kPageLines = 500;

} // namespace

frmTable::frmTable(const std::shared_ptr<Table>& owner, QMdiArea* mdi)
    : GridChildWindow(mdi, owner->key, "frmTable", kDesignedWidth, kDesignedHeight),
      Scroller(new QScrollBar(Qt::Vertical, this)), owner_(owner) {
    egrid->setObjectName("egrid");
    Scroller->setObjectName("Scroller");
    Scroller->setRange(0, TablePaging::kScrollerMax);
    Scroller->setSingleStep(1);
    Scroller->setPageStep(2);
    Scroller->hide();
    connect(Scroller, &QScrollBar::valueChanged, this, [this](int v) { ScrollerChanged(v); });
    // The window sizes itself until its first fill has fitted it to its grid.
    Resizing = true;
    FitPending = true;
    layoutChildren();
}

void frmTable::layoutChildren() {
    egrid->setGeometry(0, 0, width(), height());
    const double gridWidth = toTwips(this, egrid->width());
    const double gridHeight = toTwips(this, egrid->height());
    const double scrollerHeight = gridHeight < kScrollerShorter ? 0 : gridHeight - kScrollerShorter;
    Scroller->setGeometry(toPixels(this, gridWidth - ScrollerWidth), toPixels(this, kScrollerTop),
                          toPixels(this, kScrollerWidth), toPixels(this, scrollerHeight));
    Scroller->raise();
    egrid->FindRowsPerPage();
}

void frmTable::FormResize() {
    if (!FitPending)
        return;
    FitPending = false;
    Resizing = true;
    egrid->resize(toPixels(this, egrid->GridWidth), toPixels(this, egrid->GridHeight));
    // The window opens wide enough for its columns and its whole caption, up
    // to the work area's width; it grows no taller than it opened, and where
    // that cuts rows the rows' scroll bar takes room beside the columns.
    const double height = std::min(double(egrid->GridHeight + 405), windowHeight());
    const double rowsBar =
        height < egrid->GridHeight + 405
            ? toTwips(this, egrid->ctl()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                               egrid->ctl()))
            : 0;
    double width =
        std::max(double(egrid->GridWidth + 120 + ScrollerWidth) + rowsBar, captionWidth());
    width = std::min(width, roomWidth());
    if (normalState()) {
        setWindowSize(width, height);
        keepInsideArea();
    }
    Resizing = false;
    layoutChildren();
}

void frmTable::ShowSequentialTable() {
    Scroller->show();
    ScrollerWidth = kScrollerWidth;
    egrid->FixedRows = TablePaging::kHeadingRows;
    egrid->ScrollBars = 3;
    egrid->AutoResizing = true;
    paging_.LoadPage(*this, 0);
    egrid->AutoResizing = false;
    if (FitPending) {
        // No first page: no fill will fit the window to a grid, so it stops
        // sizing itself and follows the user's resizes from here on.
        FitPending = false;
        Resizing = false;
        layoutChildren();
    }
}

void frmTable::ShowHistGrid(const std::string& text) {
    Scroller->hide();
    ScrollerWidth = 0;
    auto o = owner();
    auto first = o && o->Channels() && o->Channels()->Count() > 0
                     ? o->Channels()->Item(vb::Variant(int32_t(1)))
                     : nullptr;
    egrid->FixedRows = 1;
    // A two-dimensional histogram is a list with one heading row; others
    // are tables with their bins heading both ways.
    if (!first || vb::CLng(first->property("NumDims")) != 2)
        egrid->FixedCols = 1;
    egrid->GetGridFromString(text, false);
    egrid->ScrollBars = 3;
    egrid->FillGridSheet();
}

bool frmTable::loadPage(double x) {
    auto o = owner();
    const std::string text = o ? o->FetchPage(x, kPageLines) : std::string();
    if (text.empty())
        return false;
    egrid->GetGridFromString(text);
    egrid->FillGridSheet();
    return true;
}

void frmTable::ScrollerChanged(int value) {
    if (paging_.IgnoreScrollChange) {
        paging_.IgnoreScrollChange = false;
        return;
    }
    auto o = owner();
    if (!o)
        return;
    egrid->FindRowsPerPage();
    const int shown = paging_.ScrollerChange(*this, value, o->MinTime, o->MaxTime);
    if (shown != Scroller->value()) {
        paging_.IgnoreScrollChange = true;
        Scroller->setValue(shown);
    }
    egrid->ctl()->setFocus();
    paging_.LastScrollValue = Scroller->value();
}

void frmTable::activated() {
    auto o = owner();
    auto* s = services();
    if (!o || o->Closed || !s)
        return;
    try {
        s->tables().Active = o;
        s->setActiveWindowKind("Table");
    } catch (const vb::Error&) {
        // The collection is gone: the program is ending.
    }
}

namespace {

class TableProxy : public GridWindowProxy<frmTable, TableWindow> {
  public:
    using GridWindowProxy::GridWindowProxy;
    void ShowSequentialTable() override { live().ShowSequentialTable(); }
    void ShowHistGrid(const std::string& text) override { live().ShowHistGrid(text); }
};

} // namespace

frmTable* windowOf(Table& table) {
    auto* proxy = dynamic_cast<TableProxy*>(table.window());
    return proxy ? proxy->widget() : nullptr;
}

void installTableWindows(QMdiArea* mdi) {
    QPointer<QMdiArea> area(mdi);
    setTableWindowFactory(
        [area](const std::shared_ptr<Table>& owner) -> std::unique_ptr<TableWindow> {
            return std::make_unique<TableProxy>(new frmTable(owner, area));
        });
}

} // namespace plots::ui
