/*
 * Shows the hand-held display as a Qt window and passes the operator's touches to the model,
 * model_, which holds the state that is drawn. Touches go through touched() into the model; the
 * model answers by calling Changed() with a mask of parts, and the draw methods copy its public
 * state into the widgets. The strip chart is the exception: the model feeds it directly through
 * the Strip adapter. All widgets must exist before the constructor calls model_.Load(), and
 * rendering_ keeps list refills from coming back as operator input. Places and sizes are exchanged
 * with the model in twips.
 */
#include "hhd_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>

#include "controls/form_helpers.h"
#include "displays/colour.h"
#include "displays/plain_text.h"
#include "displays/strip_chart.h"
#include "displays/twips.h"
#include "monitors/controls/annunciator.h"
#include "monitors/controls/tz_button.h"
#include "monitors/controls/tz_gauge.h"

namespace handheld {

namespace {

// The rectangle is in twips and relative to the widget's parent, so a widget that changes page
// must get its new parent before it is placed.
void place(QWidget* w, const RectF& r) {
    displays::SetGeometryTwips(*w, r.left, r.top, r.width, r.height);
}

// A plain child widget does not fill its background by default, so the palette colour alone would
// not show; autoFillBackground makes Qt paint it.
void paintBlack(QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::black);
    w->setPalette(p);
}

} // namespace

// The strip chart of the TRACE page as the model drives it.
class frmHHD::Strip : public StripChartSink {
  public:
    // Only a reference is kept. The chart is a child widget, deleted by the QWidget base
    // destructor, so it outlives stripSink_, which goes with the window's members.
    explicit Strip(displays::StripChart& chart) : chart_(chart) {}
    void Clear() override { chart_.ClearAllData(); }
    void SetUp(const std::string& title, const std::string& units, double min,
               double max) override {
        chart_.setTimeAxisTitle("Seconds", 10);
        chart_.SetValueRange(min, max);
        chart_.setValueAxisTitle(units, 10);
        chart_.setTitle(title);
    }
    void SetPanMode(int mode) override { chart_.setPanMode(mode); }
    // BeginBatch and EndBatch go in pairs around a run of added columns and values, as they map to
    // the chart's BeginUpdate and EndUpdate.
    void BeginBatch() override { chart_.BeginUpdate(); }
    void EndBatch() override { chart_.EndUpdate(); }
    // One column is one point in time shared by the traces: the index returned here is what
    // SetTraceValue takes to put each trace's value at that time.
    int32_t AddTimeColumn(double x) override { return chart_.AddColumn(x); }
    void SetTraceValue(int trace, int32_t column, double value) override {
        chart_.SetTraceValue(trace, column, value);
    }
    void SetTraceColour(int trace, uint32_t colour) override {
        chart_.SetTraceColour(trace, colour);
    }

  private:
    displays::StripChart& chart_;
};

// The rim around the page in front: a white border 10 pixels wide inside
// its outline over a black fill.
class frmHHD::Rim : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // The pen is centred on the line it draws, so the rectangle is drawn 5 pixels in. On a
        // page 400 wide the left stroke covers 0 to 10 and the right one 390 to 400; without the
        // inset half of each would be cut off.
        p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(rect()).adjusted(5, 5, -5, -5));
    }
};

// Builds the widgets first, then connects the model to its view, chart and sound, and loads it
// last. The widget arrays are filled from index 1, to match the numbers the model uses for
// buttons, pages, annunciators and gauges.
frmHHD::frmHHD(testcontrol::FCNodesCollection& net, testcontrol::WorkflowServices& ui,
               QWidget* parent)
    : QWidget(parent), model_(net, ui) {
    setWindowTitle("Hand-Held Display");
    paintBlack(this);
    toprow = new QWidget(this);
    bottomrow = new QWidget(this);
    paintBlack(toprow);
    paintBlack(bottomrow);
    for (int i = 1; i <= kButtonCount; ++i) {
        // ButtonTable counts from 0 while buttons count from 1, so button 1 reads entry 0. The
        // entry's row decides which of the two strips is the parent.
        auto* b = new monitors::TzButton(
            ButtonTable()[std::size_t(i - 1)].row == ButtonRow::Top ? toprow : bottomrow);
        connect(b, &monitors::TzButton::Click, this,
                [this, i] { touched([this, i] { model_.ButtonClick(i); }); });
        btn[std::size_t(i)] = b;
    }
    for (int p = 1; p <= kPageCount; ++p) {
        contain[std::size_t(p)] = new QWidget(this);
        paintBlack(contain[std::size_t(p)]);
    }
    // The single rim starts on page 1; drawPage moves it to whichever page is in front.
    outRim_ = new Rim(contain[1]);
    for (int i = 1; i <= 13; ++i) {
        // Annunciators 1 to 10 belong to page 1, and 11 to 13 to page 2. They stay hidden until
        // drawDisplays shows those the model marks visible.
        auto* a = new monitors::Annunciator(contain[i <= 10 ? 1 : 2]);
        connect(a, &monitors::Annunciator::LeftClick, this,
                [this, i] { touched([this, i] { model_.AnnunciatorLeftClick(i); }); });
        a->hide();
        an[std::size_t(i)] = a;
    }
    strip = new displays::StripChart(contain[3]);
    connect(strip, &displays::StripChart::mouseDown, this,
            [this](int button) { touched([this, button] { model_.StripMouseDown(button); }); });
    for (int g = 1; g <= 5; ++g) {
        auto* gauge = new monitors::TzGauge(contain[4]);
        connect(gauge, &monitors::TzGauge::LeftClick, this,
                [this, g] { touched([this, g] { model_.GaugeLeftClick(g); }); });
        gauge->hide();
        ang[std::size_t(g)] = gauge;
    }
    buildConfigPage();
    buildPickFrame();
    stripSink_ = std::make_unique<Strip>(*strip);
    sound_ = MakeSoundEffectSink();
    // View, Strip and Sound are set before Load, so whatever the model reports while loading finds
    // its widgets and sinks ready.
    model_.View = this;
    model_.Strip = stripSink_.get();
    model_.Sound = sound_.get();
    model_.Load();
}

frmHHD::~frmHHD() {
    // The model is a member and outlives this body, so its pointer back to the window is cleared
    // before the window comes apart.
    model_.View = nullptr;
}

void frmHHD::buildConfigPage() {
    // Adding 0.5 before the cut to int rounds to the nearest point size: 17.6 gives 18, 17.4 gives
    // 17.
    const int fontPoints = int(controls::ScaleByScreenHeight(24, this) + 0.5);
    // Makes one titled frame with its list and button on page 5. The list and button come back
    // through the reference parameters, the frame as the result; the list and button are placed
    // later by drawLayout.
    auto frameWith = [this](const char* title, QListWidget*& list, QPushButton*& button,
                            const char* caption) {
        // The frame's own caption stays empty: its label names it.
        auto* box = new QGroupBox(contain[5]);
        auto* label = displays::PlainLabel(title, box);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        place(label, {HandHeldDisplay::kFrameListLeft, 300, 5000, 450});
        list = new QListWidget(box);
        button = new QPushButton(caption, box);
        QPalette p = box->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        box->setPalette(p);
        label->setPalette(p);
        return box;
    };
    Checks = frameWith("Options", Options, EditAlarms, "Edit Alarm Limits");
    RunDesc = frameWith("Run Descriptions", RunList, EditRuns, "Edit Run Descriptions");
    QFont big = Options->font();
    // On a low screen the scaled size could become unreadable or zero, so it stops at 8 points.
    big.setPointSize(std::max(8, fontPoints));
    Options->setFont(big);
    RunList->setFont(big);
    connect(EditAlarms, &QPushButton::clicked, this,
            [this] { touched([this] { model_.EditAlarmsClick(); }); });
    connect(EditRuns, &QPushButton::clicked, this,
            [this] { touched([this] { model_.EditRunsClick(); }); });
    // itemChanged also fires when drawOptions sets the ticks itself. Without the rendering_ check,
    // each redraw would be sent to the model as if the operator had ticked the options.
    connect(Options, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (rendering_)
            return;
        // Options count from 1 and rows from 0: the "Audible Alarms" row, 2, is option 3.
        const int row = Options->row(item) + 1;
        const bool ticked = item->checkState() == Qt::Checked;
        touched([this, row, ticked] { model_.OptionsItemCheck(row, ticked); });
    });
    // Filling the list and selecting its row in drawRunList raise this signal too, so it is
    // ignored while rendering_ is set.
    connect(RunList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!rendering_)
            touched([this, row] { model_.RunListSelect(row); });
    });
}

void frmHHD::buildPickFrame() {
    // The four yellow bars make up the frame around the touched display. They are created on the
    // window, and drawPickFrame moves them to the page being edited.
    for (auto& bar : highlight) {
        bar = new QWidget(this);
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, displays::WindowsColour(kYellow));
        bar->setPalette(p);
        bar->hide();
    }
    PickFrame = new QFrame(this);
    PickFrame->setFrameShape(QFrame::NoFrame);
    // The frame's own face, not the black of the page it opens on.
    QPalette face = QApplication::palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    face.setColor(QPalette::WindowText, face.color(QPalette::ButtonText));
    PickFrame->setPalette(face);
    PickFrame->setAutoFillBackground(true);
    QFont big = font();
    big.setPointSize(24);
    auto* label = displays::PlainLabel("Channels", PickFrame);
    label->setFont(big);
    place(label, {360, 120, 3855, 615});
    Pick = new QListWidget(PickFrame);
    Pick->setFont(big);
    ComboPick = new QComboBox(PickFrame);
    ComboPick->setEditable(true);
    ComboPick->hide();
    OK = new QPushButton("Set", PickFrame);
    OK->hide();
    Cancel = new QPushButton("Cancel", PickFrame);
    Cancel->setFont(big);
    PickFrame->hide();
    // A touch on an entry is the choice; the preselection is not.
    connect(Pick, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row number is read before the model runs, because its answer may refill the list,
        // and that deletes the item.
        const int row = Pick->row(item);
        touched([this, row] { model_.PickClick(row); });
    });
    connect(OK, &QPushButton::clicked, this, [this] { touched([this] { model_.SetClick(); }); });
    connect(Cancel, &QPushButton::clicked, this,
            [this] { touched([this] { model_.CancelClick(); }); });
}

// Inside an MDI area the window the operator sees is the subwindow around this form; standing
// alone, it is the form itself. Showing, hiding, raising and the outer geometry all go through
// this.
QWidget* frmHHD::frame() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

bool frmHHD::Visible() {
    // Both are asked, since the form can be hidden inside a frame that is still shown.
    return frame()->isVisible() && isVisible();
}

void frmHHD::ShowMaximized() {
    // Read before anything is shown, so that Activate runs only when the display goes from hidden
    // to shown. Maximising a display that is already up must not activate it again.
    const bool was = Visible();
    if (frame() != this)
        show();
    frame()->showMaximized();
    // Its activation: status, options, pick lists and the first page.
    if (!was)
        model_.Activate();
}

void frmHHD::HideWindow() {
    controls::SetFormVisible(*frame(), false);
}

void frmHHD::BringToFront() {
    frame()->raise();
    // A subwindow is made active through its MDI area; without one, the frame is activated as an
    // ordinary window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        frame()->activateWindow();
    // The focus too: a window that came up over the display while a box was
    // open (the channel list an upload shows) took it, and would come back
    // in front when the main window is active again.
    setFocus(Qt::OtherFocusReason);
}

// The outer place and size, with the subwindow's border and title included. InnerSize gives the
// form's own area.
WindowGeometry frmHHD::Geometry() {
    const QRect g = frame()->geometry();
    return {displays::PixelsToTwips(g.left(), this), displays::PixelsToTwips(g.top(), this),
            displays::PixelsToTwips(g.width(), this), displays::PixelsToTwips(g.height(), this)};
}

std::pair<float, float> frmHHD::InnerSize() {
    return {float(displays::PixelsToTwips(width(), this)),
            float(displays::PixelsToTwips(height(), this))};
}

// Measures at 24 points, the size buildPickFrame gives the channel list, whatever the form's own
// font is. The two sizes must be changed together.
int32_t frmHHD::TextWidth(const std::string& text) {
    QFont f = font();
    f.setPointSize(24);
    return int32_t(displays::PixelsToTwips(
        QFontMetrics(f).horizontalAdvance(QString::fromStdString(text)), this));
}

float frmHHD::ScaleByScreenHeight(float size) {
    return float(controls::ScaleByScreenHeight(size, this));
}

// Parts is a bit mask, so one call can redraw several things. Layout also brings in the displays
// and the pick frame, and through drawLayout the buttons and the page. The pick frame comes last
// because drawing the page raises that page's widgets, and the frame has to end up on top.
void frmHHD::Changed(int parts) {
    using V = HandHeldView;
    if (parts & V::Buttons)
        drawButtons();
    if (parts & (V::Displays | V::Layout))
        drawDisplays();
    if (parts & V::Layout)
        drawLayout();
    if (parts & V::Values)
        drawValues();
    if (parts & V::Page)
        drawPage();
    if (parts & V::Options)
        drawOptions();
    if (parts & V::RunList)
        drawRunList();
    if (parts & (V::PickFrame | V::Layout))
        drawPickFrame();
}

void frmHHD::drawButtons() {
    for (int i = 1; i <= kButtonCount; ++i) {
        const ButtonState& s = model_.Buttons[std::size_t(i)];
        monitors::TzButton* b = btn[std::size_t(i)];
        b->setCaption(s.Caption);
        b->setXLabel(s.XLabel);
        b->setBackColor(s.BackColor);
        b->setRunning(s.Running);
        b->setEnabled(s.Enabled);
        // No font colour from the model means the button keeps the one it had.
        if (s.FontColor)
            b->setFontColor(*s.FontColor);
    }
    EditAlarms->setEnabled(model_.EditAlarmsEnabled);
    EditRuns->setEnabled(model_.EditRunsEnabled);
}

void frmHHD::drawPage() {
    // CurrentPage must lie between 1 and kPageCount, as the constructor fills no entry 0.
    QWidget* page = contain[std::size_t(model_.CurrentPage)];
    page->show();
    page->raise();
    // Giving a widget a new parent hides it, hence the show() below. The rim is lowered so that
    // its black fill lies behind the page's displays instead of covering them.
    outRim_->setParent(page);
    outRim_->setGeometry(0, 0, page->width(), page->height());
    outRim_->lower();
    outRim_->show();
    // Bars and pick frame are raised after the page, the frame last, so an open choice stays above
    // the displays.
    for (QWidget* bar : highlight)
        if (bar->isVisible())
            bar->raise();
    if (PickFrame->isVisible())
        PickFrame->raise();
    page->setFocus();
}

void frmHHD::drawDisplays() {
    for (int i = 1; i <= 13; ++i) {
        const AnnunciatorState& s = model_.Annunciators[std::size_t(i)];
        monitors::Annunciator* a = an[std::size_t(i)];
        a->setVisible(s.Visible);
        if (!s.Visible)
            continue;
        a->setFONTSIZE(s.FontSize);
        a->setStyle("HHD");
        a->setChannum(-1);
        a->setChanName(s.ChanName);
        a->setUnits(s.Units);
        a->ChanNameWidth() = s.ChanNameWidth;
        a->ChanNumWidth() = s.ChanNumWidth;
        a->UnitsWidth() = s.UnitsWidth;
        a->ValueWidth() = 0;
        a->SizeHHDStrip(s.Place.width, s.Place.height);
        // SizeHHDStrip comes first because the final width and height are read back from the
        // annunciator's own model; only left and top are taken from the place asked for.
        displays::SetGeometryTwips(*a, s.Place.left, s.Place.top, a->model().width(),
                                   a->model().height());
    }
    for (int g = 1; g <= 5; ++g) {
        const GaugeState& s = model_.Gauges[std::size_t(g)];
        monitors::TzGauge* gauge = ang[std::size_t(g)];
        gauge->setVisible(s.Visible);
        gauge->setTickMajorCount(s.TickMajorCount);
        // Rounded to the nearest whole size: 11.5 becomes 12, 11.4 becomes 11.
        gauge->setFONTSIZE(int32_t(s.FontSize + 0.5f));
        gauge->setFSMin(s.FSMin);
        gauge->setFSMax(s.FSMax);
        gauge->setChanName(s.ChanName);
        gauge->setUnits(s.Units);
        place(gauge, s.Place);
    }
    // Annunciators that have just become visible need their value and colour as well, even when
    // the model reported only Displays.
    drawValues();
}

void frmHHD::drawValues() {
    for (int i = 1; i <= 13; ++i) {
        const AnnunciatorState& s = model_.Annunciators[std::size_t(i)];
        monitors::Annunciator* a = an[std::size_t(i)];
        if (!s.Visible)
            continue;
        // A display without data shows dashes, so an empty slot is not mistaken for a reading of
        // zero. A missing colour leaves the last one in place.
        if (s.Data)
            a->setData(*s.Data);
        else
            a->setStrData("---");
        if (s.Color)
            a->setColor(*s.Color);
    }
    for (int g = 1; g <= 5; ++g) {
        const GaugeState& s = model_.Gauges[std::size_t(g)];
        // Unlike the annunciators, gauges get their position while hidden too.
        ang[std::size_t(g)]->setPosition(s.Position);
        if (s.Color)
            ang[std::size_t(g)]->setColor(*s.Color);
    }
}

// Places everything from the model's figures. The page is drawn at the end because the rim takes
// its size from the page, which has just been given its new one.
void frmHHD::drawLayout() {
    const WindowLayout& l = model_.Layout;
    place(toprow, l.topRow);
    place(bottomrow, l.bottomRow);
    for (int i = 1; i <= kButtonCount; ++i)
        place(btn[std::size_t(i)], l.buttons[std::size_t(i)]);
    for (int p = 1; p <= kPageCount; ++p)
        place(contain[std::size_t(p)], l.page);
    place(strip, model_.StripPlace);
    strip->show();
    const ConfigLayout& c = model_.Config;
    place(Checks, c.checks);
    place(RunDesc, c.runDesc);
    place(EditAlarms, c.editAlarms);
    place(EditRuns, c.editRuns);
    place(Options, c.options);
    place(RunList, c.runList);
    drawButtons();
    drawPage();
}

void frmHHD::drawOptions() {
    rendering_ = true;
    Options->clear();
    for (const auto& [text, ticked] : model_.OptionItems) {
        auto* item = new QListWidgetItem(QString::fromStdString(text), Options);
        // These flags leave out selection: a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The item is already in the list, so setting its tick raises itemChanged; rendering_
        // holds that back.
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    rendering_ = false;
}

void frmHHD::drawRunList() {
    rendering_ = true;
    RunList->clear();
    for (const std::string& text : model_.RunList)
        RunList->addItem(QString::fromStdString(text));
    // A selected row of -1 leaves no entry selected.
    RunList->setCurrentRow(model_.RunListSelected);
    rendering_ = false;
}

void frmHHD::drawPickFrame() {
    // Hiding does not end the method: the lists are still brought up to date, so they are right
    // when the frame next opens.
    if (!model_.PickFrameVisible && !model_.HighlightVisible) {
        for (QWidget* bar : highlight)
            bar->hide();
        PickFrame->hide();
    }
    // The lists: the entries the model offers, the preselection without a
    // click.
    bool same = Pick->count() == int(model_.PickEntries.size());
    // The counts are compared first, so both indices stay in range, and the loop stops at the
    // first entry that differs. Unchanged lists are not refilled and keep their items and scroll
    // position.
    for (int j = 0; same && j < Pick->count(); ++j)
        same = Pick->item(j)->text().toStdString() == model_.PickEntries[std::size_t(j)];
    if (!same) {
        Pick->clear();
        ComboPick->clear();
        for (const std::string& e : model_.PickEntries) {
            Pick->addItem(QString::fromStdString(e));
            ComboPick->addItem(QString::fromStdString(e));
        }
    }
    {
        const QSignalBlocker block(Pick);
        Pick->setCurrentRow(model_.PickSelected);
    }
    // Only pages 1 to 4 hold displays that can be bound to a channel; for another page there is
    // nowhere to put the frame.
    if (model_.PickPage < 1 || model_.PickPage > 4)
        return;
    QWidget* page = contain[std::size_t(model_.PickPage)];
    const PickFrameLayout& p = model_.PickPlace;
    const RectF bars[4] = {p.barTop, p.barBottom, p.barLeft, p.barRight};
    for (int k = 0; k < 4; ++k) {
        // The bars' places are relative to the page, so the parent comes first. The change of
        // parent hides the bar, so its visibility is set afterwards.
        highlight[std::size_t(k)]->setParent(page);
        place(highlight[std::size_t(k)], bars[k]);
        highlight[std::size_t(k)]->setVisible(model_.HighlightVisible);
        if (model_.HighlightVisible)
            highlight[std::size_t(k)]->raise();
    }
    PickFrame->setParent(page);
    place(PickFrame, p.frame);
    place(Cancel, p.cancel);
    place(Pick, p.pick);
    PickFrame->setVisible(model_.PickFrameVisible);
    // Raised after the bars, so the pick frame lies over them where they meet.
    if (model_.PickFrameVisible)
        PickFrame->raise();
}

void frmHHD::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The model is told of the new size and can ask InnerSize for it; the widgets inside move when
    // it reports a new layout through Changed.
    model_.Resize();
}

// QueryUnload gets 0 for the user's close and 1 for the program's, and true refuses the close.
// Owner is tested because a display that no plot object has opened has none.
void frmHHD::closeEvent(QCloseEvent* event) {
    // The user's close only hides the window; the program's own goes on.
    if (model_.QueryUnload(ClosingByProgram ? 1 : 0))
        event->ignore();
    else
        event->accept();
    // A display the user closed gives the panel and the menus back.
    if (!ClosingByProgram && model_.Owner)
        model_.Owner->KeepInPlace();
}

// Every touch handler runs its work through here, so the model's Touch can report a failing
// command in a message box and keep the display up. An exception must not leave a slot, as Qt does
// not support throwing through its event loop.
void frmHHD::touched(const std::function<void()>& work) {
    model_.Touch(work);
}

} // namespace handheld
