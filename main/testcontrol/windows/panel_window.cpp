#include "panel_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QWidgetAction>

#include <functional>

#include "controls/form_helpers.h"
#include "controls/grid_control.h"
#include "displays/led_switch.h"
#include "services/twips.h"
#include "testcontrol/fc_nodes.h"

namespace testcontrol {

// The list objects call their owner back by name; one owner per list says
// which list it is.
struct frmTCN::Owner : controls::ListOwner {
    Owner(frmTCN& form, int list) : form(form), list(list) {}
    void SetSelectedItems() override {
        if (form.rendering_)
            return;
        controls::ListModel& rows = form.lv[std::size_t(list)]->list();
        int32_t selected = 0;
        for (int32_t r = 1; r <= rows.count() && !selected; ++r)
            if (rows.selected(r))
                selected = r;
        form.model_.RowSelected(list, selected);
    }
    bool ListMatches(int32_t) override { return true; }
    bool MoveRow(int32_t& direction) override { return form.model_.MoveRow(direction); }
    void ShowPopup() override { form.model_.ShowPopup(); }
    frmTCN& form;
    const int list;
};

namespace {

QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// The toolbar's face of a button (the design's icons are pictures; here a
// short word says the same).
QString face(const std::string& key) {
    static const std::map<std::string, QString> faces = {
        {"Setup", "Setup"},     {"Help", "Help"},         {"Open", "Open"},
        {"OpenFromIP", "Ruxa"}, {"Export", "Save"},       {"Status", "Status"},
        {"Initialize", "Init"}, {"Transfer", "Transfer"}, {"EndTest", "End Test"},
        {"HHD", "Handheld"}};
    auto found = faces.find(key);
    return found == faces.end() ? qtext(key) : found->second;
}

} // namespace

// An LED button of the toolbar. The toolbar makes one LED from it, and so
// does the menu of its overflow button when the panel is too narrow for
// every button: each LED looks the same and runs the same command.
class frmTCN::LedAction : public QWidgetAction {
  public:
    LedAction(int index, QWidget* owner, std::function<void()> command)
        : QWidgetAction(owner), index_(index), command_(std::move(command)) {
        setText(TCNPanel::kLedCaptions[index]);
    }
    void apply(const LedState& state) {
        state_ = state;
        for (QWidget* w : createdWidgets())
            show(*static_cast<displays::LedSwitch*>(w));
    }

  protected:
    QWidget* createWidget(QWidget* parent) override {
        auto* led = new displays::LedSwitch(TCNPanel::kLedCaptions[index_], parent);
        led->setObjectName(QString("ledButton%1").arg(index_));
        QFont font("MS Sans Serif");
        font.setPixelSize(11);
        led->setFont(font);
        led->setFixedSize(shell::ui::twips(led, 1215), shell::ui::twips(led, 255) + 6);
        if (index_ == 0 || index_ == 4)
            led->setIndicatorSize(1, 1);
        show(*led);
        connect(led, &displays::LedSwitch::pressed, this, [this, parent] {
            // A press in the overflow menu closes the menu, as a menu item does.
            if (auto* menu = qobject_cast<QMenu*>(parent))
                menu->close();
            command_();
        });
        return led;
    }

  private:
    void show(displays::LedSwitch& led) const {
        led.setBodyColour(state_.colour);
        led.setEnabled(state_.enabled);
        led.setLit(state_.lit);
    }
    const int index_;
    std::function<void()> command_;
    LedState state_;
};

// A list that is filled or selected takes the keyboard focus, which makes
// its window the main window's active child, in front of the others. The
// panel refills its lists on every status its commands ask for (F7 while the
// live monitors show): a panel that was not the active child stays behind,
// the windows keep their order, and the focus goes back where it was, also
// for when the main window is activated again after a box.
class frmTCN::StayBehind {
  public:
    explicit StayBehind(frmTCN& form) : form_(form) {
        auto* sub = qobject_cast<QMdiSubWindow*>(form.frame());
        area_ = sub ? sub->mdiArea() : nullptr;
        focus_ = form.window()->focusWidget();
        if (!area_ || area_->activeSubWindow() == sub || (focus_ && form.isAncestorOf(focus_)))
            area_ = nullptr; // the panel is in front: nothing to keep
        if (!area_)
            return;
        for (QMdiSubWindow* w : area_->subWindowList(QMdiArea::StackingOrder))
            order_.push_back(w);
        active_ = area_->activeSubWindow();
    }
    ~StayBehind() {
        QWidget* now = area_ ? form_.window()->focusWidget() : nullptr;
        if (!now || !form_.isAncestorOf(now))
            return;
        if (focus_)
            focus_->setFocus();
        else
            now->clearFocus();
        if (active_)
            area_->setActiveSubWindow(active_);
        // Last: a change of the active child raises windows of its own.
        for (const QPointer<QMdiSubWindow>& w : order_)
            if (w && w->isVisible())
                w->raise();
    }
    StayBehind(const StayBehind&) = delete;
    StayBehind& operator=(const StayBehind&) = delete;

  private:
    frmTCN& form_;
    QPointer<QMdiArea> area_;
    QPointer<QWidget> focus_;
    QPointer<QMdiSubWindow> active_;
    std::vector<QPointer<QMdiSubWindow>> order_;
};

frmTCN::frmTCN(FCNodesCollection& net, WorkflowServices& ui, QWidget* parent)
    : QWidget(parent), Toolbar1(new QToolBar(this)), TabStrip1(new QTabBar(this)),
      grid(new controls::GridControl(this)), AddButton(new QPushButton("&Add", this)),
      DelButton(new QPushButton("&Del", this)), EditButton(new QPushButton("&Edit", this)),
      AllCheckBox(new QCheckBox("CheckBox indicates which FC nodes are controlled ", this)),
      model_(net, ui) {
    setObjectName("frmTCN");
    setProperty("formName", "frmTCN");
    resize(sizeHint());
    QFont bold("MS Sans Serif");
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    for (QPushButton* b : {AddButton, DelButton, EditButton}) {
        b->setFont(bold);
        b->resize(shell::ui::twips(this, 615), shell::ui::twips(this, 375));
    }
    AllCheckBox->hide();
    Toolbar1->setMovable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const TCNPanel::ToolbarButton& b : TCNPanel::ToolbarButtons()) {
        if (!*b.key) {
            Toolbar1->addSeparator();
            continue;
        }
        QAction* a = Toolbar1->addAction(face(b.key));
        a->setObjectName(b.key);
        a->setToolTip(b.tip);
        a->setVisible(b.shown);
        actions_[b.key] = a;
        const std::string key = b.key;
        connect(a, &QAction::triggered, this, [this, key] { model_.ToolbarButtonClick(key); });
    }
    for (int i = 0; i < 5; ++i) {
        auto* action = new LedAction(i, this, [this, i] { model_.LedButtonCommand(i); });
        Toolbar1->addAction(action);
        action->setVisible(false);
        ledActions_[std::size_t(i)] = action;
        ledButton[std::size_t(i)] =
            static_cast<displays::LedSwitch*>(Toolbar1->widgetForAction(action));
    }
    for (int i = 0; i < 5; ++i) {
        const int tab = TabStrip1->addTab(TCNPanel::kTabCaptions[i]);
        TabStrip1->setTabData(tab, i + 1);
    }
    TabStrip1->setTabToolTip(0, "List of Data Acquisition Nodes");
    TabStrip1->setTabToolTip(1, "List of All Input Channels");
    TabStrip1->setTabToolTip(2, "List of Logical Channels ");
    TabStrip1->setTabToolTip(3, "List of Live Displays");
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int index) {
        if (!rendering_)
            model_.TabClick(int16_t(index + 1));
    });
    for (int n = 1; n <= 5; ++n) {
        auto* view = new controls::ListView(this);
        view->setObjectName(QString("lv%1").arg(n));
        view->installEventFilter(this);
        lv[std::size_t(n)] = view;
        owners_[std::size_t(n)] = std::make_unique<Owner>(*this, n);
        auto lo = std::make_unique<controls::ListObject>();
        lo->lv = view;
        lo->tmr = &Timer1;
        lo->frm = owners_[std::size_t(n)].get();
        lo->InitList();
        lo->ClearColumnHeaders();
        lists_[std::size_t(n)] = std::move(lo);
        view->onItemCheck = [this, n](int position) {
            if (!rendering_)
                model_.ItemCheck(n, position, list(n).checked(position));
        };
        connect(view, &QTreeView::doubleClicked, this, [this, n] { model_.DoubleClick(n); });
    }
    lv[1]->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(AddButton, &QPushButton::clicked, this, [this] { model_.AddButtonClick(); });
    connect(DelButton, &QPushButton::clicked, this, [this] { model_.DelButtonClick(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { model_.EditButtonClick(); });
    connect(AllCheckBox, &QCheckBox::clicked, this,
            [this](bool on) { model_.AllCheckBoxClick(on); });
    FileChangeTimer.setInterval(2000);
    connect(&FileChangeTimer, &QTimer::timeout, this, [this] { model_.FileChangeTimerTick(); });
    FileChangeTimer.start();
    installEventFilter(this);

    model_.View = this;
    model_.Load();
    for (int n = 1; n <= 5; ++n) {
        controls::ListObject& lo = list(n);
        for (const std::string& column : model_.Lists[std::size_t(n)].columns)
            lo.AddColumnHeader(column, "STRING", 0);
        lo.setCheckboxes(model_.Lists[std::size_t(n)].checkboxes);
        ListRebuilt(n);
    }
    grid->lower();
    grid->ctl()->installEventFilter(this);
    StateChanged();
    Relayout();
}

frmTCN::~frmTCN() {
    FileChangeTimer.stop();
    model_.View = nullptr;
}

QWidget* frmTCN::frame() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

QAction* frmTCN::toolbarAction(const std::string& key) const {
    auto found = actions_.find(key);
    return found == actions_.end() ? nullptr : found->second;
}

int32_t frmTCN::toTwips(int pixels) const {
    return int32_t(std::nearbyint(shell::ui::pixelsToTwips(this, pixels)));
}

void frmTCN::ListRebuilt(int n) {
    StayBehind keep(*this);
    const PanelList& l = model_.Lists[std::size_t(n)];
    controls::ListObject& lo = list(n);
    rendering_ = true;
    lo.ListString = l.ListString();
    lo.UpdateList();
    for (int32_t r = 1; r <= lo.Count(); ++r)
        lo.setChecked(r, l.checks[std::size_t(r - 1)]);
    rendering_ = false;
    SelectionChanged(n);
}

void frmTCN::RowChanged(int n, int32_t row) {
    const PanelList& l = model_.Lists[std::size_t(n)];
    controls::ListObject& lo = list(n);
    if (row < 1 || row > lo.Count() || row > l.Count())
        return;
    const auto& cells = l.cells[std::size_t(row - 1)];
    for (std::size_t c = 0; c < cells.size(); ++c)
        lo.setTextMatrix(row, int32_t(c + 1), cells[c]);
}

void frmTCN::ChecksChanged(int n) {
    const PanelList& l = model_.Lists[std::size_t(n)];
    controls::ListObject& lo = list(n);
    rendering_ = true;
    for (int32_t r = 1; r <= lo.Count() && r <= l.Count(); ++r)
        lo.setChecked(r, l.checks[std::size_t(r - 1)]);
    rendering_ = false;
}

void frmTCN::SelectionChanged(int n) {
    StayBehind keep(*this);
    const PanelList& l = model_.Lists[std::size_t(n)];
    controls::ListObject& lo = list(n);
    rendering_ = true;
    lo.DeSelectList();
    if (l.selected >= 1 && l.selected <= lo.Count()) {
        lo.SelectRow(l.selected, true);
        lv[std::size_t(n)]->setSelectedItem(l.selected);
    }
    rendering_ = false;
}

void frmTCN::EnsureVisible(int n, int32_t row) {
    list(n).EnsureVisible(row);
}

void frmTCN::StateChanged() {
    rendering_ = true;
    setWindowTitle(qtext(model_.Caption));
    if (QWidget* f = frame(); f != this)
        f->setWindowTitle(qtext(model_.Caption));
    for (const auto& [key, action] : actions_) {
        auto found = model_.ToolbarEnabled.find(key);
        const bool on = found == model_.ToolbarEnabled.end() || found->second;
        action->setEnabled(on && model_.ToolbarButtonsEnabled);
    }
    for (int i = 0; i < 5; ++i) {
        const LedState& s = model_.Leds[std::size_t(i)];
        ledActions_[std::size_t(i)]->setVisible(s.visible);
        ledActions_[std::size_t(i)]->apply(s);
    }
    TabStrip1->setEnabled(model_.PanelEnabled);
    if (TabStrip1->currentIndex() != model_.CurrentTab - 1)
        TabStrip1->setCurrentIndex(model_.CurrentTab - 1);
    for (int n = 1; n <= 5; ++n) {
        lv[std::size_t(n)]->setVisible(n == model_.CurrentTab);
        lv[std::size_t(n)]->setEnabled(model_.PanelEnabled);
    }
    lv[std::size_t(model_.CurrentTab)]->raise();
    AddButton->setEnabled(model_.AddEnabled && model_.PanelEnabled);
    DelButton->setEnabled(model_.DelEnabled && model_.PanelEnabled);
    EditButton->setEnabled(model_.EditEnabled && model_.PanelEnabled);
    if (AllCheckBox->text() != qtext(model_.AllCheckBox.caption)) {
        // Each tab has its own caption: the box is as wide as the one it shows.
        AllCheckBox->setText(qtext(model_.AllCheckBox.caption));
        AllCheckBox->resize(std::max(AllCheckBox->sizeHint().width(), 10), AllCheckBox->height());
    }
    AllCheckBox->setVisible(model_.AllCheckBox.visible);
    AllCheckBox->setChecked(model_.AllCheckBox.checked);
    AllCheckBox->setEnabled(model_.PanelEnabled);
    grid->setVisible(model_.GridVisible);
    if (model_.GridInFront)
        grid->raise();
    else
        grid->lower();
    rendering_ = false;
}

void frmTCN::Relayout() {
    for (QPushButton* b : {AddButton, DelButton, EditButton})
        b->setVisible(true);
    if (isMinimized())
        return;
    const PanelLayout l =
        LayoutPanel(toTwips(width()), toTwips(height()), toTwips(Toolbar1->sizeHint().height()),
                    toTwips(TabStrip1->sizeHint().height()));
    auto place = [this](QWidget* w, const TwipsRect& r) {
        w->setGeometry(shell::ui::twipsRect(this, r.left, r.top, r.width, r.height));
    };
    Toolbar1->setGeometry(0, 0, width(), Toolbar1->sizeHint().height());
    place(TabStrip1, {l.tabStrip.left, l.tabStrip.top, l.tabStrip.width,
                      toTwips(TabStrip1->sizeHint().height())});
    place(lv[std::size_t(model_.CurrentTab)], l.list);
    place(grid, l.list);
    place(AddButton, l.addButton);
    place(DelButton, l.delButton);
    place(EditButton, l.editButton);
    AllCheckBox->move(shell::ui::twips(this, l.allLeft), shell::ui::twips(this, l.allTop));
    AllCheckBox->resize(std::max(AllCheckBox->sizeHint().width(), 10), shell::ui::twips(this, 375));
}

void frmTCN::FocusList(int n) {
    controls::ListView* view = lv[std::size_t(n)];
    if (view->isVisible() && view->isEnabled() && controls::InCurrentChild(*view))
        view->setFocus();
}

void frmTCN::CopyListToClipboard(int n) {
    if (n >= 1 && n <= 5)
        list(n).ListToClipboard();
}

void frmTCN::SetVisible(bool visible) {
    QWidget* f = frame();
    // Shown again while it shows minimised or behind other windows, it
    // comes back in front as it was before.
    if (visible && f->isVisible()) {
        if (f->isMinimized())
            f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
        BringToFront();
        return;
    }
    if (f->isVisible() == visible)
        return;
    if (visible) {
        show();
        f->show();
        BringToFront();
    } else {
        f->hide();
    }
}

bool frmTCN::Visible() {
    return frame()->isVisible();
}

void frmTCN::BringToFront() {
    QWidget* f = frame();
    f->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        activateWindow();
}

void frmTCN::RecordPosition() {
    QWidget* f = frame();
    // The place kept is the normal state's: a minimised or maximised panel
    // is set to normal for the reading and then goes back to its state.
    const Qt::WindowStates state = f->windowState();
    const Qt::WindowStates sized = Qt::WindowMinimized | Qt::WindowMaximized;
    if (state & sized)
        f->setWindowState(state & ~sized);
    const TwipsRect window = {toTwips(f->x()), toTwips(f->y()), toTwips(f->width()),
                              toTwips(f->height())};
    if (state & sized)
        f->setWindowState(state);
    std::array<std::vector<int32_t>, 6> widths;
    for (int n = 1; n <= 5; ++n) {
        controls::ListView* view = lv[std::size_t(n)];
        // Column 0 is the hidden row number: it is neither stored nor restored.
        for (int c = 1; c < view->list().columnCount(); ++c)
            widths[std::size_t(n)].push_back(view->columnWidthTwips(c));
    }
    model_.RecordPosition(window, widths);
}

void frmTCN::ShowPosition() {
    const StoredPanelPosition p = model_.ShowPosition();
    QWidget* f = frame();
    // Without stored sizes the frame fits the panel's design size.
    if (f != this)
        f->adjustSize();
    f->move(shell::ui::twips(this, p.left), shell::ui::twips(this, p.top));
    f->resize(p.width ? shell::ui::twips(this, *p.width) : f->width(),
              p.height ? shell::ui::twips(this, *p.height) : f->height());
    for (int n = 1; n <= 5; ++n) {
        controls::ListView* view = lv[std::size_t(n)];
        const auto& widths = p.columnWidths[std::size_t(n)];
        for (std::size_t k = 0; k < widths.size(); ++k)
            if (widths[k] > 0 && int(k) + 1 < view->list().columnCount())
                view->setColumnWidthTwips(int(k) + 1, widths[k]);
    }
}

QSize frmTCN::sizeHint() const {
    return {shell::ui::twips(this, 13410), shell::ui::twips(this, 3945)};
}

void frmTCN::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void frmTCN::closeEvent(QCloseEvent* event) {
    // The user's close only hides the panel; the program's close ends it.
    if (model_.QueryUnload(!ClosingByProgram)) {
        event->ignore();
        return;
    }
    showNormal();
    event->accept();
}

bool frmTCN::event(QEvent* e) {
    // In the main window the panel's activation is its MDI frame's; the main
    // window coming back (a closed message box) reaches every child alike
    // and is no activation of the panel.
    if (e->type() == QEvent::WindowActivate && frame() == this)
        model_.Activate();
    if (e->type() == QEvent::ParentChange)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this, sub](Qt::WindowStates was, Qt::WindowStates now) {
                        if (sub == parentWidget() && !(was & Qt::WindowActive) &&
                            (now & Qt::WindowActive))
                            model_.Activate();
                    });
    return QWidget::event(e);
}

bool frmTCN::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // F5 to F9 are the main window's Test Control keys whatever control
        // of the panel has the focus; the input-channel grid (which gets the
        // focus when a command disables the list) would claim them.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() >= Qt::Key_F5 && key->key() <= Qt::Key_F9 &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
            e->ignore();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    // The grid's own keys (its clipboard keys among them) stay its own.
    if (e->type() != QEvent::KeyPress || watched == grid->ctl())
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const int k = key->key();
    if (k == Qt::Key_Space && !ctrl) {
        model_.KeyDown(' ', false);
        return true;
    }
    if (ctrl && ((k >= Qt::Key_A && k <= Qt::Key_Z) || k == Qt::Key_1)) {
        model_.KeyDown(k == Qt::Key_1 ? '1' : 'A' + (k - Qt::Key_A), true);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace testcontrol
