/*
 * Puts a Qt form over a UserDialog and keeps the two in step. Widgets are made once, and their
 * signals report to the model by control index; most reports are followed by a check whether the
 * model has closed, which then ends the window. In the other direction the model's changed
 * callback copies its state back into the widgets, with signals held back so that the copy is not
 * taken for user input. The window refers to the model without owning it, so the model must
 * outlive the window. Showing a dialog blocks in a local event loop until the window finishes.
 */
#include "basic/dialog_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "displays/plain_text.h"

namespace basic {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

DialogWindow::DialogWindow(UserDialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
    setWindowTitle(qt(dialog_.title));
    setModal(true);
    build();
    // Set after build, since refresh walks the widgets that build makes. The first refresh is
    // called by hand because build leaves captions, values and enabled states to it.
    dialog_.changed = [this] { refresh(); };
    refresh();
    if (dialog_.function) {
        // The dialog function's idle action, for as long as it asks for it.
        idle_ = new QTimer(this);
        idle_->setInterval(100);
        // Ten times a second at most. The function may close the dialog from its idle action, so
        // settle follows even when the timer has just been stopped.
        connect(idle_, &QTimer::timeout, this, [this] {
            if (!dialog_.idle())
                idle_->stop();
            settle();
        });
        idle_->start();
    }
    // The signal covers the whole application, so focus that goes to another window matches no
    // widget here and is ignored, as is null when focus leaves the program. isAncestorOf is needed
    // for controls made of several widgets, such as an editable combo box, whose inner line takes
    // the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (std::size_t i = 0; i < widgets_.size(); ++i)
            if (now && (widgets_[i] == now || widgets_[i]->isAncestorOf(now))) {
                dialog_.focusTo(int(i));
                settle();
                return;
            }
    });
}

DialogWindow::~DialogWindow() {
    // The callback captures this window, while the model lives on with the caller; left in place
    // it would call into a destroyed object.
    dialog_.changed = nullptr;
}

// Scales by the dialog's own font. With characters 6 pixels wide on average and 15 high, a control
// of 60 by 14 units becomes 45 by 18 pixels: 60 * 0.75 is 45, and 14 * 1.25 is 17.5, which lround
// rounds away from zero.
QRect DialogWindow::place(int x, int y, int width, int height) const {
    QFontMetricsF metrics(font());
    double across = metrics.averageCharWidth() / 8.0, down = metrics.height() / 12.0;
    auto at = [](int units, double scale) { return int(std::lround(units * scale)); };
    return QRect(at(x, across), at(y, down), at(width, across), at(height, down));
}

void DialogWindow::build() {
    QRect size = place(0, 0, dialog_.width, dialog_.height);
    setFixedSize(size.width(), size.height());
    // Radio buttons with the same parent exclude one another, and here they all have the dialog as
    // parent. One button group for each option group keeps a choice in one from clearing the
    // choice in another.
    std::vector<QButtonGroup*> groups;
    for (std::size_t g = 0; g < dialog_.groups.size(); ++g)
        groups.push_back(new QButtonGroup(this));
    for (std::size_t i = 0; i < dialog_.controls.size(); ++i) {
        const DialogControl& c = dialog_.controls[i];
        // The handlers capture this copy by value because they run long after the loop has ended.
        int index = int(i);
        QWidget* w = nullptr;
        switch (c.kind) {
        case DialogControlKind::OKButton:
        case DialogControlKind::CancelButton:
        case DialogControlKind::PushButton: {
            auto* button = new QPushButton(this);
            // In a QDialog an auto-default button becomes the default when it gets the focus.
            // Turning that off keeps Enter in a text box with the OK button.
            button->setAutoDefault(false);
            button->setDefault(c.kind == DialogControlKind::OKButton);
            connect(button, &QPushButton::clicked, this, [this, index] {
                dialog_.press(index);
                settle();
            });
            w = button;
            break;
        }
        case DialogControlKind::CheckBox: {
            auto* box = new QCheckBox(this);
            // clicked is not emitted when refresh sets the state, so it needs no guard. A click
            // reports 0 or 1; the grey state 2 comes from the model alone.
            connect(box, &QCheckBox::clicked, this, [this, index](bool checked) {
                dialog_.choose(index, checked ? 1 : 0);
                settle();
            });
            w = box;
            break;
        }
        case DialogControlKind::OptionButton: {
            auto* option = new QRadioButton(this);
            if (c.group >= 0)
                groups[std::size_t(c.group)]->addButton(option);
            connect(option, &QRadioButton::clicked, this, [this, index] {
                dialog_.choose(index, 1);
                settle();
            });
            w = option;
            break;
        }
        case DialogControlKind::ComboBox:
        case DialogControlKind::DropListBox: {
            auto* combo = new QComboBox(this);
            bool editable = c.kind == DialogControlKind::ComboBox;
            combo->setEditable(editable);
            // activated comes from a choice by the user and not from setCurrentIndex, so refresh
            // does not set it off.
            connect(combo, &QComboBox::activated, this, [this, index](int row) {
                dialog_.choose(index, row);
                settle();
            });
            if (editable)
                connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                        [this, index](const QString& text) {
                            dialog_.edit(index, text.toStdString(), false);
                        });
            w = combo;
            break;
        }
        case DialogControlKind::ListBox: {
            auto* list = new QListWidget(this);
            // Unlike clicked and activated, this signal also follows a row set by code, so the
            // rows refresh sets have to be filtered out.
            connect(list, &QListWidget::currentRowChanged, this, [this, index](int row) {
                if (refreshing_)
                    return;
                dialog_.choose(index, row);
                settle();
            });
            w = list;
            break;
        }
        case DialogControlKind::TextBox:
            // The lowest bit of the options picks a box of several lines. Its textChanged also
            // fires for text set by code, hence the check of refreshing_.
            if (c.options & 1) {
                auto* text = new QPlainTextEdit(this);
                connect(text, &QPlainTextEdit::textChanged, this, [this, index, text] {
                    if (!refreshing_)
                        dialog_.edit(index, text->toPlainText().toStdString(), false);
                });
                w = text;
            } else {
                auto* line = new QLineEdit(this);
                connect(line, &QLineEdit::textEdited, this, [this, index](const QString& text) {
                    dialog_.edit(index, text.toStdString(), false);
                });
                // A change the user finished (the box loses the focus) asks
                // the dialog function.
                connect(line, &QLineEdit::editingFinished, this, [this, index, line] {
                    // editingFinished comes with Enter and again with the loss of focus, even when
                    // nothing was typed. The modified flag is set by typing and cleared by
                    // setText, so it tells a real change. It is cleared before the report so that
                    // the same change is not reported twice.
                    if (!line->isModified())
                        return;
                    line->setModified(false);
                    dialog_.edit(index, line->text().toStdString(), true);
                    settle();
                });
                w = line;
            }
            break;
        case DialogControlKind::GroupBox:
            w = new QGroupBox(this);
            break;
        case DialogControlKind::Picture: {
            auto* picture = displays::PlainLabel(this);
            picture->setScaledContents(true);
            // For a picture the caption is the name of an image file. One that cannot be loaded
            // gives a null pixmap, and the control stays empty.
            picture->setPixmap(QPixmap(qt(c.caption)));
            w = picture;
            break;
        }
        case DialogControlKind::Text: {
            auto* label = displays::PlainLabel(this);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case DialogControlKind::OptionGroup:
            continue; // no control: its option buttons are
        }
        QRect at = place(c.x, c.y, c.width, c.height);
        // A drop-down's height counts its open list: closed it is one line.
        if (qobject_cast<QComboBox*>(w))
            at.setHeight(std::min(at.height(), w->sizeHint().height()));
        w->setGeometry(at);
        w->setObjectName(qt(c.field));
        // A widget's place in this list is used as its control's index in the model, by refresh,
        // by the focus handler and by the loop below.
        widgets_.push_back(w);
    }
    // Frames stay behind the controls drawn over them.
    for (std::size_t i = 0; i < widgets_.size(); ++i)
        if (dialog_.controls[i].kind == DialogControlKind::GroupBox)
            widgets_[i]->lower();
}

void DialogWindow::refresh() {
    refreshing_ = true;
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        const DialogControl& c = dialog_.controls[i];
        QWidget* w = widgets_[i];
        // Blocks the widget's own signals until the end of this pass through the loop.
        QSignalBlocker quiet(w);
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        if (auto* button = qobject_cast<QPushButton*>(w))
            button->setText(qt(c.caption));
        else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            box->setText(qt(c.caption));
            // The third state is allowed only while the model holds it; otherwise the user's
            // clicks would step through grey as well. A value of 2 shows grey, 0 unticked and any
            // other value ticked.
            box->setTristate(c.value == 2);
            box->setCheckState(c.value == 2   ? Qt::PartiallyChecked
                               : c.value != 0 ? Qt::Checked
                                              : Qt::Unchecked);
        } else if (auto* option = qobject_cast<QRadioButton*>(w)) {
            option->setText(qt(c.caption));
            bool chosen = false;
            if (c.group >= 0) {
                // The group's value is a position among its buttons, and buttons holds control
                // indices. With buttons 6 and 7 and a value of 1, control 7 is chosen; a value
                // outside the list matches no button.
                const DialogOptionGroup& g = dialog_.groups[std::size_t(c.group)];
                chosen = g.value >= 0 && std::size_t(g.value) < g.buttons.size() &&
                         g.buttons[std::size_t(g.value)] == int(i);
            }
            option->setChecked(chosen);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            combo->clear();
            for (const std::string& item : c.items)
                combo->addItem(qt(item));
            // A value past the end of the items becomes -1, which selects nothing. The edit text
            // is set afterwards, because choosing an index rewrites the edit line.
            combo->setCurrentIndex(c.value < int(c.items.size()) ? c.value : -1);
            if (combo->isEditable())
                combo->setEditText(qt(c.text));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            list->clear();
            for (const std::string& item : c.items)
                list->addItem(qt(item));
            list->setCurrentRow(c.value);
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            // Setting the text moves the cursor to the end and clears the modified flag, so text
            // that already matches is left alone; otherwise a refresh while the user types would
            // disturb the typing.
            if (line->text() != qt(c.text))
                line->setText(qt(c.text));
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            if (text->toPlainText() != qt(c.text))
                text->setPlainText(qt(c.text));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(qt(c.caption));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // Pictures are labels too, and setting a text would replace their pixmap with the file
            // name.
            if (c.kind == DialogControlKind::Text)
                label->setText(qt(c.caption));
        }
    }
    // A focus outside the list asks for nothing. A widget that already has the focus is not given
    // it again, so repeated refreshes do not move it about.
    if (dialog_.focus >= 0 && std::size_t(dialog_.focus) < widgets_.size() &&
        !widgets_[std::size_t(dialog_.focus)]->hasFocus())
        widgets_[std::size_t(dialog_.focus)]->setFocus();
    refreshing_ = false;
}

// done hides the window and emits finished, which ends the loop in showDialogWindow. A window that
// is neither visible nor suspended is left alone, so calls after the end do nothing.
void DialogWindow::settle() {
    if (dialog_.closed() && (isVisible() || suspended_))
        done(dialog_.result() == UserDialog::resultCancel ? QDialog::Rejected : QDialog::Accepted);
}

void DialogWindow::reject() {
    // The close box and Escape: as the Cancel button, which the dialog
    // function may refuse.
    if (!dialog_.closed())
        dialog_.cancel();
    // Asked again because cancel may have left the model open, in which case the window stays up.
    if (dialog_.closed())
        QDialog::reject();
}

void DialogWindow::suspend(bool suspended) {
    // A second call with the same state must not get further: the timer is already stopped by
    // then, and idleWasActive_ would be overwritten with false.
    if (suspended == suspended_)
        return;
    suspended_ = suspended;
    if (suspended) {
        idleWasActive_ = idle_ && idle_->isActive();
        if (idle_)
            idle_->stop();
        hide();
        return;
    }
    if (dialog_.closed()) {
        settle();
        return;
    }
    show();
    if (idleWasActive_)
        idle_->start();
}

void DialogWindow::placeOnOwner(QWidget* owner) {
    if (dialog_.x < 0 || dialog_.y < 0)
        return; // centred, as a dialog opens by itself
    QPoint corner = owner ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    // The model's place is in dialog units, so it is scaled like a control's before it is added to
    // the owner's corner in pixels.
    move(corner + place(dialog_.x, dialog_.y, 0, 0).topLeft());
}

void showDialogWindow(UserDialog& dialog, std::uintptr_t owner, bool inFront) {
    // find knows the widgets of this application only; any other window id gives null, and the
    // dialog is shown as one without an owner.
    QWidget* parent = owner ? QWidget::find(WId(owner)) : nullptr;
    DialogWindow window(dialog, inFront ? nullptr : parent);
    if (inFront)
        displays::PlaceInFront(window, parent, dialog.x < 0 || dialog.y < 0);
    window.placeOnOwner(parent);
    if (!dialog.closed()) {
        // A loop of its own rather than exec(), which ends when the window
        // hides: the window steps aside while the script stops in its
        // debugger, and the dialog goes on after.
        QEventLoop loop;
        // Connected before the window is shown, so that no end of the dialog goes unnoticed.
        QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
        window.show();
        // If the dialog closed while it was being shown, finished has already been emitted; a loop
        // started now would wait for a signal that does not come again.
        if (window.isVisible())
            loop.exec(QEventLoop::DialogExec);
    }
    // The loop can also end with the model still open, as when the application quits. That counts
    // as Cancel, so the caller always gets a closed dialog back.
    if (!dialog.closed())
        dialog.end(UserDialog::resultCancel);
}

} // namespace basic
