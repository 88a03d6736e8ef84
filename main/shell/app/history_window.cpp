/*
 * Builds a two-pane window in which a pick in the list reaches SetSelectedItems, becomes a history
 * position in ChooseEntry and fills the grid through ShowResult. current_ holds that 1-based
 * position, and the edit command reads it too. The panes are laid out by SizeControls, in twips,
 * whether the constructor, a resize or the end of a splitter drag asks for it. A drag runs as
 * press, move and release through eventFilter; only a grey bar moves meanwhile, and the panes
 * follow at the release.
 */
#include "history_window.h"

#include <QMouseEvent>

#include <algorithm>

#include "services/twips.h"

namespace shell::ui {

namespace {
constexpr double splitterWidth = 120; // twips, the gap between list and grid
constexpr double narrowest = 3000;    // twips, the window is never narrower
constexpr double sideLeast = 1500;    // twips, each side keeps at least this
constexpr double dragMargin = 500;    // twips, the bar stays this far inside
constexpr int startWidth = 9000;      // twips, room for the four columns and a grid
constexpr int startHeight = 4000;     // twips
} // namespace

frmHistory::frmHistory(KeloHandle historyObject, UiServices& ui, QWidget* parent)
    : QWidget(parent), history_(historyObject), ui_(ui) {
    setObjectName("frmHistory");
    setWindowTitle("Tazmero Execution History");
    setProperty("formName", "frmHistory");
    setProperty("key", "History");
    lv = new controls::ListView(this);
    lv->setObjectName("lv");
    egrid = new controls::GridControl(this);
    egrid->setObjectName("egrid");
    imgSplitter = new QWidget(this);
    imgSplitter->setObjectName("imgSplitter");
    imgSplitter->setCursor(Qt::SplitHCursor);
    imgSplitter->installEventFilter(this);
    picSplitter = new QWidget(this);
    picSplitter->setObjectName("picSplitter");
    picSplitter->setAutoFillBackground(true);
    QPalette grey = picSplitter->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    picSplitter->setPalette(grey);
    picSplitter->hide();

    list_.lv = lv;
    list_.tmr = &Timer1;
    list_.frm = this;
    list_.InitList();
    list_.ClearColumnHeaders();
    for (const char* caption : {"Type", "Date", "Start Time", "Execution Time"})
        list_.AddColumnHeader(caption, "STRING", 0);
    FillList();
    list_.UpdateList();
    list_.SetFocus();
    current_ = 1;
    egrid->ScrollBars = 3;
    egrid->InitGrid();
    // The frame around the window takes its size from these: without them it
    // opens (and comes back from a maximise) as a bare title bar.
    setMinimumWidth(twips(this, int(narrowest)));
    resize(sizeHint());
    // At the opening width of 9000 twips the upper limit is 7500, so 6000 stands: the grid starts
    // at 6120 and gets about 2880.
    SizeControls(6000); // room for the four columns
    if (history_.count() > 0)
        ShowResult();
}

// Members are destroyed after this body has run, when the object is no longer a whole frmHistory.
// With both pointers null, list_ holds no view or window to reach while it goes.
frmHistory::~frmHistory() {
    list_.lv = nullptr;
    list_.frm = nullptr;
}

void frmHistory::FillList() {
    list_.ListString = history_.ListText();
}

// The selected row counts in display order, which sorting changes, so the row's source gives the
// history position. With no row in range the shown result stays.
void frmHistory::SetSelectedItems() {
    const int32_t position = lv->selectedItem();
    if (position >= 1 && position <= lv->count())
        ChooseEntry(lv->list().row(position).source);
}

void frmHistory::ChooseEntry(int32_t position) {
    if (history_.count() == 0 || position < 1 || position > history_.count())
        return;
    // The row's own execution, whatever order the list is sorted in.
    current_ = position;
    ShowResult();
}

void frmHistory::ShowResult() {
    if (history_.count() == 0)
        return;
    egrid->hide();
    egrid->GetGridFromString(history_.ResultText(current_));
    egrid->FillGridSheet();
    egrid->show();
}

void frmHistory::EditEntry() {
    if (history_.count() == 0 || !editAnalysis)
        return;
    editAnalysis(history_.entry(current_).handle);
}

void frmHistory::ShowPopup() {
    ShowContextMenu();
}

void frmHistory::ShowContextMenu() {
    popup_.NewPopupMenu();
    popup_.AddPopupItem("Copy", "&Copy (List to Clipboard)");
    popup_.AddPopupItem("Space", "-");
    popup_.AddPopupItem("Edit", "Edit history item");
    popup_.ShowPopupMenu(ui_);
    if (popup_.PopupKey() == "Copy")
        list_.ListToClipboard();
    else if (popup_.PopupKey() == "Edit")
        EditEntry();
}

QSize frmHistory::sizeHint() const {
    return QSize(twips(this, startWidth), twips(this, startHeight));
}

double frmHistory::widthTwips() const {
    return pixelsToTwips(this, width());
}

double frmHistory::splitterLeft() const {
    return pixelsToTwips(this, imgSplitter->x());
}

// The upper limit is applied last and so wins in a window under 3000 twips: at 2800 wide, x
// becomes 1300. std::clamp would be undefined there, as its bounds would cross.
void frmHistory::SizeControls(double x) {
    x = std::max(x, sideLeast);
    x = std::min(x, widthTwips() - sideLeast);
    const int h = height();
    const int left = twips(this, int(x));
    lv->setGeometry(twips(this, 60), 0, left, h);
    const int gridLeft = twips(this, int(x + splitterWidth));
    egrid->setGeometry(gridLeft, 0, std::max(0, width() - gridLeft), h);
    imgSplitter->setGeometry(left, lv->y(), gridLeft - left, lv->height());
    imgSplitter->raise();
}

void frmHistory::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Its MDI frame, when it has one, is what the user minimises.
    if ((parentWidget() ? parentWidget() : window())->isMinimized())
        return;
    SizeControls(splitterLeft());
}

void frmHistory::SplitterDown() {
    const QRect handle = imgSplitter->geometry();
    const int less = twips(this, 20);
    picSplitter->setGeometry(handle.x(), handle.y(), std::max(1, handle.width() - less),
                             std::max(1, handle.height() - less));
    picSplitter->show();
    picSplitter->raise();
    moving_ = true;
}

// x is measured from the handle, which stays still during the drag, so a handle at 6000 and x of
// -700 put the bar at 5300. The inner max keeps the clamp's bounds in order in a window narrower
// than 1000 twips.
void frmHistory::SplitterMove(double x) {
    if (!moving_)
        return;
    double left = splitterLeft() + x;
    left = std::clamp(left, dragMargin, std::max(dragMargin, widthTwips() - dragMargin));
    picSplitter->move(twips(this, int(left)), picSplitter->y());
}

// The bar may be dropped as near as 500 twips from an edge, but SizeControls then keeps 1500 for
// each side, so the split can end up further in than the bar was.
void frmHistory::SplitterUp() {
    if (!moving_)
        return;
    SizeControls(pixelsToTwips(this, picSplitter->x()));
    picSplitter->hide();
    moving_ = false;
}

bool frmHistory::eventFilter(QObject* watched, QEvent* event) {
    if (watched != imgSplitter)
        return QWidget::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        SplitterDown();
        return true;
    case QEvent::MouseMove:
        SplitterMove(pixelsToTwips(this, mouse->position().x()));
        return true;
    case QEvent::MouseButtonRelease:
        SplitterUp();
        return true;
    default:
        return false;
    }
}

} // namespace shell::ui
