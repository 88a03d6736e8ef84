/*
 * Puts user forms on screen with Qt: it builds a window and controls for a form, reads and writes
 * the controls' properties by name, and sends their signals back to the form. The installed
 * factory makes a host, the host makes the window and loads controls into it, and a control's
 * signal goes through the window's element map to a method of the owning form. Qt owns the widgets
 * and may destroy them before the host goes, so host and live controls hold them by QPointer. The
 * window's owner pointer links it to the form: once it is null, events and closes no longer reach
 * the form.
 */
#include "frm_user_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "controls/list_view.h"
#include "displays/led_switch.h"
#include "displays/plain_text.h"
#include "scripting/scripting_services.h"
#include "services/busy_events.h"
#include "services/twips.h"
#include "services/ui_services.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace scripting::ui {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Red sits in the low byte and blue in the third, the reverse of the usual RRGGBB order: 0xFF8000
// gives red 0, green 128, blue 255. Bits above the third byte are dropped.
QColor fromRgb(int32_t rgb) {
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The inverse of fromRgb, with the same byte order; the colour's alpha is lost.
int32_t toRgb(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The close protocol of both hosts: the owner's QueryUnload, then Unload.
bool acceptClose(UserFormWindow& window) {
    // A window without an owner has nobody to ask, so it closes at once. That is the case after
    // the host was destroyed or unload() has finished.
    UserForm* owner = window.owner();
    if (!owner)
        return true;
    int16_t cancel = 0;
    // The second argument tells the form who closes it: 1 for the program, 0 for the user. A
    // nonzero cancel afterwards refuses the close.
    owner->QueryUnloadForm(cancel, window.unloading ? 1 : 0);
    if (cancel != 0) {
        // A refused unload must clear the flag, or the user's next attempt to close would be
        // reported as the program's.
        window.unloading = false;
        return false;
    }
    // Timer1 is a plain member without a parent, so the findChildren loop below does not reach it
    // and it is stopped by itself. The form's timer controls are children of the window and are
    // caught by the loop. All stop before the handlers are released, so no tick arrives after
    // that.
    window.Timer1.stop();
    for (QTimer* timer : window.findChildren<QTimer*>())
        timer->stop();
    owner->ReleaseHandlers();
    return true;
}

} // namespace

// ---- the live controls --------------------------------------------------------

QtLiveControl::QtLiveControl(ControlType type, QWidget* widget, QTimer* timer, UserFormWindow* host)
    : type_(type), widget_(widget), timer_(timer), host_(host) {}

// Brings the Qt timer in line with the stored Enabled and Interval, which may be set in either
// order. An interval of 0 stops the timer even when enabled, since a zero QTimer would fire on
// each pass of the event loop. Starting a running timer begins its interval afresh.
void QtLiveControl::applyTimer() {
    if (!timer_)
        return;
    if (timerEnabled_ && timerInterval_ > 0)
        timer_->start(timerInterval_);
    else
        timer_->stop();
}

// Returns nullopt when the widget or timer is gone or this kind of control lacks the member.
// Member names are compared exactly, case included. Tag and the timer's values come from fields;
// the other members are read from the widget, apart from the three stored ones at the end.
std::optional<vb::Variant> QtLiveControl::get(const std::string& member) {
    if (!alive())
        return std::nullopt;
    if (member == "Tag")
        return vb::Variant(tag_);
    if (type_ == ctlTimer) {
        if (member == "Enabled")
            return vb::Variant(timerEnabled_);
        if (member == "Interval")
            return vb::Variant(int32_t(timerInterval_));
        return std::nullopt;
    }
    QWidget* w = widget_;
    // isHidden tells the control's own state, so a shown control on a hidden form still reads as
    // visible. isEnabled below differs: it also counts the parents, so a control reads as disabled
    // while its form is.
    if (member == "Visible")
        return vb::Variant(!w->isHidden());
    if (member == "Enabled")
        return vb::Variant(w->isEnabled());
    if (member == "FONTSIZE")
        return vb::Variant(int16_t(w->font().pointSize()));
    // The LED must be handled before the general colour code, which would read palette roles that
    // do not hold its body colour.
    if (auto* led = qobject_cast<displays::LedSwitch*>(w)) {
        // The LED paints its body in its own colour and its caption as button text.
        if (member == "BackColor")
            return vb::Variant(toRgb(displays::WindowsColour(led->bodyColour(), led->palette())));
        if (member == "ForeColor")
            return vb::Variant(toRgb(led->palette().color(QPalette::ButtonText)));
    }
    if (member == "BackColor")
        return vb::Variant(toRgb(w->palette().color(w->backgroundRole())));
    if (member == "ForeColor")
        return vb::Variant(toRgb(w->palette().color(w->foregroundRole())));
    if (member == "Caption") {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return vb::Variant(b->text().toStdString());
        if (auto* l = qobject_cast<QLabel*>(w))
            return vb::Variant(l->text().toStdString());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return vb::Variant(g->title().toStdString());
        if (auto* led = qobject_cast<displays::LedSwitch*>(w))
            return vb::Variant(led->caption().toStdString());
        return std::nullopt;
    }
    if (member == "Text") {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return vb::Variant(e->text().toStdString());
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            return vb::Variant(m->toPlainText().toStdString());
        if (auto* c = qobject_cast<QComboBox*>(w))
            return vb::Variant(c->currentText().toStdString());
        if (auto* l = qobject_cast<QListWidget*>(w))
            return vb::Variant(l->currentItem() ? l->currentItem()->text().toStdString()
                                                : std::string());
        return std::nullopt;
    }
    // With nothing chosen, both kinds of list give -1.
    if (member == "ListIndex") {
        if (auto* c = qobject_cast<QComboBox*>(w))
            return vb::Variant(int16_t(c->currentIndex()));
        if (auto* l = qobject_cast<QListWidget*>(w))
            return vb::Variant(int16_t(l->currentRow()));
        return std::nullopt;
    }
    // A check box answers with a number, 0 unchecked, 1 checked, 2 greyed, while an option button
    // answers with a Boolean.
    if (member == "value") {
        if (auto* c = qobject_cast<QCheckBox*>(w))
            return vb::Variant(int16_t(c->checkState() == Qt::Checked            ? 1
                                       : c->checkState() == Qt::PartiallyChecked ? 2
                                                                                 : 0));
        if (auto* o = qobject_cast<QRadioButton*>(w))
            return vb::Variant(o->isChecked());
        return std::nullopt;
    }
    if (member == "Active") {
        if (auto* led = qobject_cast<displays::LedSwitch*>(w))
            return vb::Variant(led->lit());
        return std::nullopt;
    }
    if (member == "Appearance")
        return vb::Variant(appearance_);
    if (member == "BorderStyle")
        return vb::Variant(borderStyle_);
    if (member == "Alignment")
        return vb::Variant(alignment_);
    return std::nullopt;
}

// The counterpart of get. False means that the control is gone or does not take the member; true
// means the value was applied or at least stored.
bool QtLiveControl::set(const std::string& member, const vb::Variant& value) {
    if (!alive())
        return false;
    if (member == "Tag") {
        tag_ = vb::CStr(value);
        return true;
    }
    if (type_ == ctlTimer) {
        if (member == "Enabled")
            timerEnabled_ = vb::CBool(value);
        else if (member == "Interval")
            timerInterval_ = std::max(0, int(vb::CInt(value)));
        else
            return false;
        applyTimer();
        return true;
    }
    QWidget* w = widget_;
    if (member == "Visible") {
        w->setVisible(vb::CBool(value));
        return true;
    }
    if (member == "Enabled") {
        w->setEnabled(vb::CBool(value));
        return true;
    }
    if (member == "FONTSIZE") {
        QFont font = w->font();
        // Qt rejects point sizes of zero or less, so the size is held at 1 or more.
        font.setPointSize(std::max(1, int(vb::CInt(value))));
        w->setFont(font);
        return true;
    }
    if (member == "BackColor" || member == "ForeColor") {
        const int32_t rgb = vb::CLng(value);
        if (auto* led = qobject_cast<displays::LedSwitch*>(w)) {
            if (member == "BackColor") {
                led->setBodyColour(uint32_t(rgb) & 0xFFFFFF);
            } else {
                QPalette palette = led->palette();
                palette.setColor(QPalette::ButtonText, fromRgb(rgb));
                led->setPalette(palette);
            }
            return true;
        }
        QPalette palette = w->palette();
        // These are the same roles get reads, so a colour that was set reads back the same.
        palette.setColor(member == "BackColor" ? w->backgroundRole() : w->foregroundRole(),
                         fromRgb(rgb));
        w->setPalette(palette);
        // Many widgets leave their background to the parent, so a new BackColor shows only once
        // filling is on. Setting ForeColor leaves the filling as it was.
        w->setAutoFillBackground(member == "BackColor" || w->autoFillBackground());
        return true;
    }
    if (member == "Caption") {
        const QString text = q(vb::CStr(value));
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        else if (auto* led = qobject_cast<displays::LedSwitch*>(w))
            led->setCaption(text);
        else
            return false;
        return true;
    }
    // A combo box takes text only when it is editable; for a drop-down list the cast's extra
    // condition fails and the call returns false.
    if (member == "Text") {
        const QString text = q(vb::CStr(value));
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(text);
            e->setCursorPosition(0); // the start of the text shows
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->setPlainText(text);
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
            c->setEditText(text);
        else
            return false;
        return true;
    }
    // Setting a list box to another row emits currentRowChanged, which the host passes on as a
    // click. A combo box set here stays silent, because its activated signal comes only from the
    // user's choice.
    if (member == "ListIndex") {
        const int index = vb::CInt(value);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(index);
        else if (auto* l = qobject_cast<QListWidget*>(w))
            l->setCurrentRow(index);
        else
            return false;
        return true;
    }
    if (member == "value") {
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            const int v = vb::CInt(value);
            // Values other than 1 and 2 uncheck the box. Changing the state from code does not
            // emit clicked, so the form sees no click event from it.
            c->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        } else if (auto* o = qobject_cast<QRadioButton*>(w)) {
            o->setChecked(vb::CBool(value));
        } else {
            return false;
        }
        return true;
    }
    if (member == "Active") {
        auto* led = qobject_cast<displays::LedSwitch*>(w);
        if (!led)
            return false;
        led->setLit(vb::CBool(value));
        return true;
    }
    // 1 is right, 2 is centred and other values are left. Labels and single-line text boxes show
    // it; other controls just store it and still report success.
    if (member == "Alignment") {
        alignment_ = vb::CInt(value);
        const Qt::Alignment a = alignment_ == 1   ? Qt::AlignRight
                                : alignment_ == 2 ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setAlignment(a | Qt::AlignTop);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setAlignment(a);
        return true;
    }
    if (member == "Appearance") {
        // Stored so that it reads back; the widget's look does not change.
        appearance_ = vb::CInt(value);
        return true;
    }
    if (member == "BorderStyle") {
        borderStyle_ = vb::CInt(value);
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setFrameStyle(borderStyle_ ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
        return true;
    }
    return false;
}

// Empties a combo or list box and returns false for other controls.
bool QtLiveControl::clearList() {
    if (!alive())
        return false;
    if (auto* c = qobject_cast<QComboBox*>(widget_.data())) {
        // Clearing an editable combo box also wipes what is typed in it, so the text is saved
        // first and put back.
        const QString text = c->currentText();
        c->clear();
        if (c->isEditable())
            c->setEditText(text);
        return true;
    }
    if (auto* l = qobject_cast<QListWidget*>(widget_.data())) {
        l->clear();
        return true;
    }
    return false;
}

bool QtLiveControl::addItem(const std::string& text) {
    if (!alive())
        return false;
    if (auto* c = qobject_cast<QComboBox*>(widget_.data())) {
        // A new entry chooses nothing and leaves the box's text.
        const int index = c->currentIndex();
        // Qt may choose the first entry added to an empty box, moving the index from -1 to 0. The
        // index and text are saved, signals are blocked, and both are restored, so the box still
        // reads -1 afterwards.
        const QString shown = c->currentText();
        const QSignalBlocker quiet(c);
        c->addItem(q(text));
        c->setCurrentIndex(index);
        if (c->isEditable())
            c->setEditText(shown);
        return true;
    }
    if (auto* l = qobject_cast<QListWidget*>(widget_.data())) {
        l->addItem(q(text));
        return true;
    }
    return false;
}

// ---- the window ------------------------------------------------------------------

UserFormWindow::UserFormWindow(UserForm& owner, bool child) : owner_(&owner), child_(child) {
    setWindowTitle("Form1");
    // Dialog units suit a small dialog font (8 points, as FONTSIZE reads).
    QFont small("Liberation Sans");
    small.setPointSize(8);
    setFont(small);
    setProperty("formName", child ? "frmUserFormMDI" : "frmUserForm");
    // Single shot, so each start leads to one RunInitialize at most. The host starts and stops it.
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        if (owner_)
            owner_->RunInitialize();
    });
}

// Gives null both for an object that was not registered and for one whose live control has been
// released, since the map holds weak pointers.
std::shared_ptr<QtLiveControl> UserFormWindow::element(QObject* control) const {
    const auto found = elements_.find(control);
    return found == elements_.end() ? nullptr : found->second.lock();
}

// Records the control so that fire and keyOwner can find it. Only the child host filters key
// presses, and timers are skipped because they are not widgets and get no keys.
void UserFormWindow::addElement(QObject* control, std::shared_ptr<QtLiveControl> live) {
    elements_[control] = live;
    if (child_ && control->isWidgetType())
        control->installEventFilter(this);
}

void UserFormWindow::keyDown(int qtKey) {
    // The key code shows while debug messages are on.
    if (ScriptingServices* s = services())
        s->debugStatus(std::to_string(controls::vbKeyCode(qtKey)));
}

QObject* UserFormWindow::keyOwner() const {
    // The control that holds the focus (or the form): a key that a control
    // leaves passes up through frames and the form, and is reported once.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (elements_.count(w))
            return w;
    return const_cast<UserFormWindow*>(this);
}

void UserFormWindow::keyPressEvent(QKeyEvent* event) {
    // If a control has the focus, eventFilter has already reported this key, so it is reported
    // here only when the form itself is the key's owner.
    if (child_ && keyOwner() == this)
        keyDown(event->key());
    // Keys the focused control left: Enter presses the focused button or
    // else the OK button, Escape the Cancel button, as in a dialog.
    const int key = event->key();
    // Enter on the numeric pad carries KeypadModifier, so that one is masked out. With Shift, Ctrl
    // or Alt held the key is not plain and presses no button.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (owner_ && plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The focused button wins over the default one, but only if it is a loaded control of this
        // form.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused && isAncestorOf(focused) && element(focused)) {
            focused->click();
            return;
        }
        if (pressButton(owner_->DefaultIndex()))
            return;
    }
    if (owner_ && plain && key == Qt::Key_Escape && pressButton(owner_->CancelIndex()))
        return;
    QWidget::keyPressEvent(event);
}

bool UserFormWindow::pressButton(int index) {
    // A missing owner, an index without a live control and a control that is not a push button all
    // end as a null button, so one test below covers them.
    auto live =
        owner_ ? std::dynamic_pointer_cast<QtLiveControl>(owner_->LiveControlAt(index)) : nullptr;
    auto* button = live ? qobject_cast<QPushButton*>(live->widget()) : nullptr;
    // click() would work on a hidden button too, so visibility is checked here. Returning false
    // lets the key go on to the default handling.
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void UserFormWindow::focusFirstControl() {
    // The focus chain is a ring that can run through the whole main window, so the walk ends when
    // it comes back to the form, and isAncestorOf skips widgets that belong elsewhere. isVisibleTo
    // judges visibility relative to the form and so works before the form itself is shown.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    setFocus(Qt::ActiveWindowFocusReason);
}

bool UserFormWindow::holdsFocus() const {
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

bool UserFormWindow::eventFilter(QObject* watched, QEvent* event) {
    // A key ignored by a button inside a frame is offered to the frame as well, and both carry
    // this filter. Only the innermost registered control equals keyOwner, so the key counts once.
    // The base class returns false, so the control still gets the key.
    if (event->type() == QEvent::KeyPress && watched == keyOwner())
        keyDown(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

QWidget* UserFormWindow::frame(int element) const {
    const auto found = frames_.find(element);
    return found == frames_.end() ? nullptr : found->second.data();
}

// Dispatch methods take no arguments, so the sender travels in EventSender, which must be set
// before the call. The local copies matter because a handler may unload the form, which clears
// owner_, and the shared pointer keeps the live control until the handler returns.
void UserFormWindow::fire(QObject* control, void (UserForm::*dispatch)()) {
    UserForm* owner = owner_;
    auto live = element(control);
    if (!owner || !live)
        return;
    owner->EventSender = live;
    (owner->*dispatch)();
}

void UserFormWindow::closeEvent(QCloseEvent* event) {
    // Closing the child host's frame closes this first.
    if (acceptClose(*this))
        event->accept();
    else
        event->ignore();
}

// Labels let presses through to their parent, so childAt is needed to tell them from the
// background. The form receives 1 for left, 2 for right and 4 for other buttons.
void UserFormWindow::mousePressEvent(QMouseEvent* event) {
    // Only the background: a press on a control is the control's.
    if (!childAt(event->pos()) && owner_)
        owner_->FormMouseDown(event->button() == Qt::RightButton  ? 2
                              : event->button() == Qt::LeftButton ? 1
                                                                  : 4);
    QWidget::mousePressEvent(event);
}

// ---- the host --------------------------------------------------------------------

class UserFormHostWindow : public UserFormHost, public shell::ModalDialog {
  public:
    // With a child form and an area, the frame is an MDI subwindow around the form. Otherwise,
    // also when the area is gone, the form is its own frame, so frame_ and form_ are the same
    // widget. Later methods use frame_ to show, move or close and form_ for the client area.
    UserFormHostWindow(UserForm& owner, bool child, QMdiArea* area) : area_(area) {
        form_ = new UserFormWindow(owner, child);
        if (child && area_) {
            auto* sub = new QMdiSubWindow;
            sub->setWidget(form_);
            // Deleting the subwindow deletes the form inside it, so only the frame needs this
            // attribute.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint);
            sub->setProperty("formName", "frmUserFormMDI");
            controls::SetSharedFrameIcon(*sub);
            area_->addSubWindow(sub);
            sub->hide();
            frame_ = sub;
        } else {
            QWidget* parent = area_ ? area_->window() : nullptr;
            form_->setParent(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
            form_->setAttribute(Qt::WA_DeleteOnClose);
            frame_ = form_;
        }
        form_->setWindowTitle("Form1");
    }
    // The window can outlive its host. Without an owner its events are dropped and its next close
    // is accepted unasked.
    ~UserFormHostWindow() override {
        if (form_)
            form_->owner_ = nullptr;
    }

    // Creates the widget or timer for one element and wires its signals to the form. The window
    // keeps only a weak pointer to the result, so the caller must hold it; once it is released,
    // the control's events are dropped.
    std::shared_ptr<LiveControl> loadControl(ControlType type, int element, int frame) override {
        if (!form_)
            vb::raise(vb::errObjectRequired);
        // A frame number that is 0 or not loaded yet falls back to the form, so a frame has to be
        // loaded before the controls that sit in it.
        QWidget* parent = frame > 0 && form_->frame(frame) ? form_->frame(frame) : form_.data();
        QWidget* w = nullptr;
        QTimer* timer = nullptr;
        UserFormWindow* f = form_;
        switch (type) {
        case ctlPushButton:
            w = new QPushButton("Command1", parent);
            break;
        case ctlLEDButton:
            w = new displays::LedSwitch(QString(), parent);
            break;
        case ctlCheckBox:
            w = new QCheckBox("Check1", parent);
            break;
        case ctltextbox:
            w = new QLineEdit("Text1", parent);
            break;
        case ctlmultbox: {
            auto* m = new QPlainTextEdit("Mult1", parent);
            m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setLineWrapMode(QPlainTextEdit::NoWrap);
            w = m;
            break;
        }
        case ctlLabel: {
            auto* l = displays::PlainLabel("Label1", parent);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setWordWrap(true);
            w = l;
            break;
        }
        case ctlOptionButton:
            w = new QRadioButton("Option1", parent);
            break;
        case ctlcombobox: {
            auto* c = new QComboBox(parent);
            c->setEditable(true);
            // Pressing Enter in the box must not add the typed text to its list.
            c->setInsertPolicy(QComboBox::NoInsert);
            c->setEditText("Combo1");
            w = c;
            break;
        }
        case ctldroplistbox:
            w = new QComboBox(parent);
            break;
        case ctlFrame:
            // Frames go straight onto the form whatever frame number is passed, so they do not
            // nest.
            w = new QGroupBox("Frame1", form_);
            break;
        case ctllistbox:
            w = new QListWidget(parent);
            break;
        case ctlTimer:
            // As a child of the form the timer is found and stopped by acceptClose and is deleted
            // with the window.
            timer = new QTimer(form_);
            break;
        }
        if (!w && !timer)
            vb::raise(vb::errInvalidProcedureCall);
        auto live = std::make_shared<QtLiveControl>(type, w, timer, form_);
        QObject* source = w ? static_cast<QObject*>(w) : timer;
        f->addElement(source, live);
        live->twipsGeometry = QRect(0, 0, 0, 0);
        if (w) {
            // An explicit hide makes the control's Visible read false until it is set.
            w->hide();
            w->raise();
        }
        if (type == ctlFrame)
            f->frames_[element] = w;
        // The connections below use the window as their context, so Qt drops them when it is
        // destroyed and the captured pointer is not used after that.
        auto click = [f, source] { f->fire(source, &UserForm::FireClick); };
        // Push buttons and check boxes report clicks here; option buttons are left out.
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && type != ctlOptionButton)
            QObject::connect(b, &QAbstractButton::clicked, f, click);
        if (auto* l = qobject_cast<QListWidget*>(w))
            QObject::connect(l, &QListWidget::currentRowChanged, f, [click](int row) {
                // Row -1 means that the list was cleared or lost its choice, which is no click.
                if (row >= 0)
                    click();
            });
        if (type == ctlcombobox)
            QObject::connect(static_cast<QComboBox*>(w), &QComboBox::activated, f, click);
        if (auto* led = qobject_cast<displays::LedSwitch*>(w))
            // A press switches the LED over, then reports the switch.
            QObject::connect(led, &displays::LedSwitch::pressed, f, [f, source, led] {
                led->setLit(!led->lit());
                f->fire(source, &UserForm::FireOnChange);
            });
        if (timer)
            QObject::connect(timer, &QTimer::timeout, f,
                             [f, source] { f->fire(source, &UserForm::FireTimer); });
        return live;
    }

    void setGeometry(LiveControl& control, int left, int top, int width, int height) override {
        auto& live = static_cast<QtLiveControl&>(control);
        // The exact twips are kept because frameCorner returns them, and pixels would have lost
        // the fraction. For a timer this record is all that happens.
        live.twipsGeometry = QRect(left, top, width, height);
        QWidget* w = live.widget();
        if (!w)
            return;
        QRect place = shell::ui::twipsRect(w, left, top, width, height);
        // A combo box's height is its own: the given one is its list's.
        if (qobject_cast<QComboBox*>(w))
            place.setHeight(w->sizeHint().height());
        w->setGeometry(place);
    }

    std::pair<int, int> frameCorner(int frame) override {
        if (!form_)
            return {0, 0};
        QWidget* w = form_->frame(frame);
        auto live = w ? form_->element(w) : nullptr;
        return live ? std::pair{live->twipsGeometry.left(), live->twipsGeometry.top()}
                    : std::pair{0, 0};
    }

    void show(int style) override {
        if (!frame_)
            return;
        if (style == 1) {
            // Modal: through the UI services, so a run without a user gets
            // its answer; returns once the window is gone.
            controls::ui().ShowModal(*this);
            return;
        }
        frame_->show();
        comeToFront();
    }
    void hide() override {
        if (frame_)
            frame_->hide();
    }
    // Its own state: a quiet run keeps the main window around it hidden.
    bool visible() const override { return frame_ && !frame_->isHidden(); }
    void setCaption(const std::string& caption) override {
        if (frame_)
            frame_->setWindowTitle(q(caption));
    }
    void setSizeAndPlace(int width, int height) override {
        if (!form_)
            return;
        // The stored size holds the border and caption (10 dialog units
        // across, 30 down); the client area is the dialog's own units.
        form_->setFixedSize(shell::ui::twips(form_, std::max(0, width - decorationX)),
                            shell::ui::twips(form_, std::max(0, height - decorationY)));
        // The subwindow must be fitted again around the form's new fixed size; a form of its own
        // is already the frame.
        if (frame_ != form_ && frame_)
            frame_->adjustSize();
        if (frame_)
            frame_->move(0, 0);
    }
    int width() const override {
        // Undoes setSizeAndPlace: pixels back to twips, rounded to the nearest, plus the
        // decoration. A client of 4000 twips reads as 4115, give or take the rounding to whole
        // pixels.
        return form_ ? int(shell::ui::pixelsToTwips(form_, form_->width()) + 0.5) + decorationX : 0;
    }
    int height() const override {
        return form_ ? int(shell::ui::pixelsToTwips(form_, form_->height()) + 0.5) + decorationY
                     : 0;
    }
    double twipsPerPixelX() const override { return shell::ui::pixelsToTwips(form_, 1); }
    double twipsPerPixelY() const override { return shell::ui::pixelsToTwips(form_, 1); }
    void setEnabled(bool enabled) override {
        if (!form_)
            return;
        // Disabled (while its Initialize sub runs), the form loses the focus
        // to another window; enabled again, it takes it back.
        if (!enabled && form_->isEnabled())
            hadFocus_ = form_->holdsFocus() || !focusedOnce_;
        form_->setEnabled(enabled);
        if (enabled && hadFocus_ && frame_ && frame_->isVisible()) {
            hadFocus_ = false;
            comeToFront();
        }
    }
    void restoreIfMinimized() override {
        if (frame_ && frame_->isMinimized())
            frame_->showNormal();
    }
    void startInitializeTimer(int milliseconds) override {
        if (form_)
            form_->Timer1.start(milliseconds);
    }
    void stopInitializeTimer() override {
        if (form_)
            form_->Timer1.stop();
    }
    void unload() override {
        if (!frame_ || !form_)
            return;
        // Set before close(), because acceptClose reads it to report the program as the one
        // closing.
        form_->unloading = true;
        // A refused close (Form_Unload's Cancel) keeps the window. One
        // closed goes at the script's next pump, not when it ends, unless a
        // form's sub (perhaps its own) is running then.
        if (frame_->close()) {
            // From here loaded() is false, although the window itself may exist a while longer.
            form_->owner_ = nullptr;
            shell::DeleteWhenClosed(frame_, [] { return !UserForm::CodeRunning(); });
        }
        // A modal loop ends now instead of waiting for the window's deletion. After a refused
        // close the form is still loaded and the loop goes on.
        if (loop_ && !loaded())
            loop_->quit();
    }
    bool loaded() const override { return form_ && form_->owner_; }

    // shell::ModalDialog.
    std::string dialogName() const override {
        return form_ && form_->child() ? "frmUserFormMDI" : "frmUserForm";
    }
    void runModal() override {
        if (!frame_)
            return;
        QEventLoop loop;
        loop_ = &loop;
        // Covers a close by the user: the frame deletes itself on closing, and that ends the loop.
        // Merely hiding the window does not.
        QObject::connect(frame_, &QObject::destroyed, &loop, &QEventLoop::quit);
        frame_->show();
        comeToFront();
        loop.exec();
        loop_ = nullptr;
    }
    // The form can still refuse in its QueryUnload, and then the dialog stays open.
    void cancelModal() override { unload(); }

    UserFormWindow* window() const { return form_; }

  private:
    // The window in front, active, with the keyboard's focus on its first
    // control: what the user types goes to the form just shown.
    void comeToFront() {
        if (!frame_ || !form_)
            return;
        frame_->raise();
        // A subwindow is activated through its MDI area, a window of its own through the window
        // system.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame_.data()); sub && area_)
            area_->setActiveSubWindow(sub);
        else
            frame_->activateWindow();
        // A disabled form cannot take the focus; setEnabled calls this again when the form is
        // enabled. Focus already on one of its controls stays there.
        if (form_->isEnabled()) {
            focusedOnce_ = true;
            if (!form_->holdsFocus())
                form_->focusFirstControl();
        }
    }
    // hadFocus_ asks setEnabled to bring the form to the front again; focusedOnce_ records that
    // comeToFront has already dealt with the focus of an enabled form.
    bool hadFocus_ = false, focusedOnce_ = false;
    static constexpr int decorationX = 115, decorationY = 480; // 10 and 30 dialog units
    QPointer<QMdiArea> area_;
    QPointer<UserFormWindow> form_;
    QPointer<QWidget> frame_;
    // Points to the loop on runModal's stack, and is null whenever no modal run is going on.
    QEventLoop* loop_ = nullptr;
};

void installUserFormWindows(QMdiArea* area) {
    if (!area) {
        setUserFormHostFactory(nullptr);
        return;
    }
    // The factory may outlive the area. The guarded pointer then yields null, and new forms open
    // as windows of their own without a parent.
    QPointer<QMdiArea> where(area);
    setUserFormHostFactory([where](UserForm& owner, int formType) -> std::unique_ptr<UserFormHost> {
        return std::make_unique<UserFormHostWindow>(owner, formType != ufModeless, where.data());
    });
}

} // namespace scripting::ui
