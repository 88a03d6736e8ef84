/*
 * Shows a DialogEditor's values in fields, a list and a live preview, and writes what the user
 * types back into it. editor_ holds the dialog being edited: changes in the fields go through
 * dialogFromFields or itemFromFields, the list's buttons change the items and refill the list, and
 * each of these paths rebuilds the preview. A click in the preview selects the item there.
 * filling_ marks the time when code, not the user, sets the fields, so those writes do not come
 * back as edits. The window is accepted only when the editor's check finds no problem.
 */
#include "dialog_editor_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "basic/dialog_window.h"
#include "displays/plain_text.h"

namespace basic::ide {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QSpinBox* units(QWidget* parent, int minimum) {
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, 32767);
    return box;
}

} // namespace

DialogEditorWindow::DialogEditorWindow(DialogEditor editor, QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)) {
    setWindowTitle(QStringLiteral("Edit UserDialog"));
    // The dialog.
    auto* dialogBox = new QGroupBox(QStringLiteral("Dialog"), this);
    Title = new QLineEdit(dialogBox);
    Function = new QLineEdit(dialogBox);
    Function->setPlaceholderText(QStringLiteral("none"));
    DialogWidth = units(dialogBox, 1);
    DialogHeight = units(dialogBox, 1);
    auto* dialogForm = new QFormLayout(dialogBox);
    dialogForm->addRow(QStringLiteral("Caption"), Title);
    auto* size = new QHBoxLayout;
    size->addWidget(DialogWidth);
    size->addWidget(DialogHeight);
    dialogForm->addRow(QStringLiteral("Width, height"), size);
    dialogForm->addRow(QStringLiteral("Dialog function"), Function);

    // The items in block order, and the buttons that change the list.
    Items = new QListWidget(this);
    Items->setMinimumWidth(320);
    Kind = new QComboBox(this);
    // The rows follow editorItemKinds(), and Add uses the current row as an index into it, so this
    // list must keep that order.
    for (EditorItemKind kind : editorItemKinds())
        Kind->addItem(QString::fromLatin1(dialogControlKindName(kind)));
    AddButton = new QPushButton(QStringLiteral("Add"), this);
    UpButton = new QPushButton(QStringLiteral("Up"), this);
    DownButton = new QPushButton(QStringLiteral("Down"), this);
    DeleteButton = new QPushButton(QStringLiteral("Delete"), this);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(Kind, 1);
    listButtons->addWidget(AddButton);
    listButtons->addWidget(UpButton);
    listButtons->addWidget(DownButton);
    listButtons->addWidget(DeleteButton);

    // The selected item.
    auto* itemBox = new QGroupBox(QStringLiteral("Control"), this);
    X = units(itemBox, 0);
    Y = units(itemBox, 0);
    ItemWidth = units(itemBox, 0);
    ItemHeight = units(itemBox, 0);
    Caption = new QLineEdit(itemBox);
    FieldName = new QLineEdit(itemBox);
    // One validator serves both name fields. It still lets a field be emptied: no text means no
    // dialog function, and check() decides whether an item may go without a name.
    auto* names = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")), this);
    FieldName->setValidator(names);
    Function->setValidator(names);
    List = new QLineEdit(itemBox);
    auto* itemForm = new QFormLayout(itemBox);
    auto* place = new QHBoxLayout;
    place->addWidget(X);
    place->addWidget(Y);
    itemForm->addRow(QStringLiteral("Left, top"), place);
    auto* extent = new QHBoxLayout;
    extent->addWidget(ItemWidth);
    extent->addWidget(ItemHeight);
    itemForm->addRow(QStringLiteral("Width, height"), extent);
    itemForm->addRow(QStringLiteral("Caption"), Caption);
    itemForm->addRow(QStringLiteral("Name"), FieldName);
    itemForm->addRow(QStringLiteral("List array"), List);

    // The preview, as a script will show the dialog.
    auto* scroll = new QScrollArea(this);
    // It has no parent here, as setWidget below hands it to the scroll area. rebuildPreview sets
    // its size, since the area is not told to resize it.
    Preview = new QWidget;
    Preview->setBackgroundRole(QPalette::Mid);
    Preview->setAutoFillBackground(true);
    Preview->installEventFilter(this);
    previewTitle_ = displays::PlainLabel(Preview);
    previewTitle_->setBackgroundRole(QPalette::Highlight);
    previewTitle_->setForegroundRole(QPalette::HighlightedText);
    previewTitle_->setAutoFillBackground(true);
    previewTitle_->setIndent(4);
    scroll->setWidget(Preview);
    scroll->setMinimumSize(360, 240);

    Problem = displays::PlainLabel(this);
    Problem->setWordWrap(true);
    Problem->setStyleSheet(QStringLiteral("color: #a00000"));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Problem, 1);
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);

    auto* left = new QVBoxLayout;
    left->addWidget(dialogBox);
    left->addWidget(Items, 1);
    left->addLayout(listButtons);
    left->addWidget(itemBox);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(scroll, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    Title->setText(qt(editor_.title));
    Function->setText(qt(editor_.function));
    DialogWidth->setValue(editor_.width);
    DialogHeight->setValue(editor_.height);
    fillItems();
    if (Items->count() > 0)
        Items->setCurrentRow(0);
    // The row changed before its signal was connected: the item's fields
    // must show the first item, or a later edit writes empty fields into it.
    showSelected();

    connect(AddButton, &QPushButton::clicked, this, [this] {
        const int index = editor_.add(editorItemKinds()[std::size_t(Kind->currentIndex())]);
        // The dialog may have grown to hold the new item.
        filling_ = true;
        // Without the guard a changed width would run dialogFromFields at once, which writes the
        // height box's old value over the grown editor_.height before the next line reads it.
        DialogWidth->setValue(editor_.width);
        DialogHeight->setValue(editor_.height);
        filling_ = false;
        fillItems();
        Items->setCurrentRow(index);
    });
    connect(DeleteButton, &QPushButton::clicked, this, [this] {
        const int row = selected();
        editor_.remove(row);
        fillItems();
        // The row below moves up into the gap; after deleting the last row the new last one is
        // taken, and an empty list gives -1.
        Items->setCurrentRow(std::min(row, Items->count() - 1));
    });
    // Makes one handler for each direction, with delta copied because the handler outlives this
    // call. Selecting row + delta keeps the selection on the moved item. showSelected disables
    // both buttons when nothing is selected.
    auto mover = [this](int delta) {
        return [this, delta] {
            const int row = selected();
            editor_.move(row, delta);
            fillItems();
            Items->setCurrentRow(std::clamp(row + delta, 0, Items->count() - 1));
        };
    };
    connect(UpButton, &QPushButton::clicked, this, mover(-1));
    connect(DownButton, &QPushButton::clicked, this, mover(1));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(OKButton, &QPushButton::clicked, this, &DialogEditorWindow::accept);
    connect(Items, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    // The dialog's own fields change the dialog only, an item's fields the
    // selected item only.
    for (QLineEdit* edit : {Title, Function})
        connect(edit, &QLineEdit::textEdited, this, [this] { dialogFromFields(); });
    // textEdited comes only from the user's editing, but a spin box also sends valueChanged when
    // code changes its value; that is why the handlers test filling_.
    for (QSpinBox* box : {DialogWidth, DialogHeight})
        connect(box, &QSpinBox::valueChanged, this, [this] { dialogFromFields(); });
    for (QLineEdit* edit : {Caption, FieldName, List})
        connect(edit, &QLineEdit::textEdited, this, [this] { itemFromFields(); });
    for (QSpinBox* box : {X, Y, ItemWidth, ItemHeight})
        connect(box, &QSpinBox::valueChanged, this, [this] { itemFromFields(); });
}

DialogEditorWindow::~DialogEditorWindow() = default;

int DialogEditorWindow::selected() const {
    return Items->currentRow();
}

// Needed when the number or order of the items has changed. clear() drops the selection, so the
// row is read before it and set again after, cut to the new length.
void DialogEditorWindow::fillItems() {
    const bool was = filling_;
    filling_ = true;
    const int row = selected();
    Items->clear();
    for (const EditorItem& item : editor_.items)
        Items->addItem(qt(item.statement()));
    Items->setCurrentRow(std::min(row, Items->count() - 1));
    filling_ = was;
    showSelected();
    rebuildPreview();
}

void DialogEditorWindow::showSelected() {
    const int row = selected();
    const bool any = row >= 0 && row < int(editor_.items.size());
    // Row changes inside fillItems call this while the guard is already up; restoring the old
    // value instead of false keeps it up until fillItems is done.
    const bool was = filling_;
    filling_ = true;
    const EditorItem none;
    const EditorItem& item = any ? editor_.items[std::size_t(row)] : none;
    for (QSpinBox* box : {X, Y, ItemWidth, ItemHeight})
        box->setEnabled(any && item.hasPlace());
    // A setValue may send valueChanged; unguarded, setting X would store the previous item's Y,
    // width and height in this item.
    X->setValue(item.x);
    Y->setValue(item.y);
    ItemWidth->setValue(item.width);
    ItemHeight->setValue(item.height);
    Caption->setEnabled(any && item.hasCaption());
    Caption->setText(qt(item.caption));
    FieldName->setEnabled(any);
    FieldName->setText(qt(item.field));
    List->setEnabled(any && item.hasList());
    List->setText(qt(item.list));
    UpButton->setEnabled(any && row > 0);
    DownButton->setEnabled(any && row + 1 < int(editor_.items.size()));
    DeleteButton->setEnabled(any);
    filling_ = was;
}

void DialogEditorWindow::dialogFromFields() {
    if (filling_)
        return;
    editor_.title = Title->text().toStdString();
    editor_.function = Function->text().toStdString();
    editor_.width = DialogWidth->value();
    editor_.height = DialogHeight->value();
    Problem->clear();
    rebuildPreview();
}

// Relies on the fields showing the selected row, since all that apply to its kind are written,
// whichever was edited. Members without a field here, the option and the comment, keep their
// values.
void DialogEditorWindow::itemFromFields() {
    if (filling_)
        return;
    const int row = selected();
    if (row >= 0 && row < int(editor_.items.size())) {
        EditorItem& item = editor_.items[std::size_t(row)];
        if (item.hasPlace()) {
            item.x = X->value();
            item.y = Y->value();
            item.width = ItemWidth->value();
            item.height = ItemHeight->value();
        }
        if (item.hasCaption())
            item.caption = Caption->text().toStdString();
        item.field = FieldName->text().toStdString();
        if (item.hasList())
            item.list = List->text().toStdString();
        // Changes just this row's text. A fillItems here would set the fields again and put the
        // typing cursor at the end of its text.
        Items->item(row)->setText(qt(item.statement()));
    }
    Problem->clear();
    rebuildPreview();
}

void DialogEditorWindow::rebuildPreview() {
    delete previewWindow_;
    previewModel_ = editor_.preview();
    previewWindow_ = new DialogWindow(previewModel_, Preview);
    // Shown inside the editor as a picture: a click picks the control there.
    previewWindow_->setWindowFlags(Qt::Widget);
    previewWindow_->setModal(false);
    // Clicks must pass through the whole picture to reach the event filter on Preview, and Tab
    // must not lead from the editor's fields into it.
    for (QWidget* w : previewWindow_->findChildren<QWidget*>()) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setFocusPolicy(Qt::NoFocus);
    }
    previewWindow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    previewWindow_->setBackgroundRole(QPalette::Window); // not the ground's
    previewWindow_->setAutoFillBackground(true);
    // Under a title bar with the caption, on a darker ground, so the
    // dialog's own edges show.
    const int margin = 8, bar = previewTitle_->fontMetrics().height() + 6;
    previewTitle_->setText(qt(editor_.title));
    // With a window of 400 by 200 pixels and a bar of 20, the bar sits at 8,8, the window at 8,28,
    // and Preview becomes 416 by 236.
    previewTitle_->setGeometry(margin, margin, previewWindow_->width(), bar);
    previewWindow_->move(margin, margin + bar);
    // Changing the window flags hides a widget, and a child added to a visible parent starts
    // hidden, so the new window must be shown each time.
    previewWindow_->show();
    Preview->resize(previewWindow_->width() + 2 * margin,
                    previewWindow_->height() + bar + 2 * margin);
}

bool DialogEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Preview && event->type() == QEvent::MouseButtonPress && previewWindow_) {
        // Taken relative to the dialog, as the controls' geometry is: with the dialog at 8,28 a
        // press at 18,38 becomes 10,10.
        const QPoint at =
            static_cast<QMouseEvent*>(event)->position().toPoint() - previewWindow_->pos();
        // The control under the point; a frame only when nothing it holds is.
        int picked = -1, control = 0;
        // preview() makes no control for an option group, so the controls have a count of their
        // own: in a block of group, button, button, item 2 is control 1.
        for (std::size_t i = 0; i < editor_.items.size(); ++i) {
            if (editor_.items[i].kind == EditorItemKind::OptionGroup)
                continue;
            QWidget* w = previewWindow_->control(control++);
            // The first match stays unless it is a group box, which a later match replaces; a box
            // that comes after the control it surrounds does not take over.
            if (w->geometry().contains(at) &&
                (picked < 0 || editor_.items[std::size_t(picked)].kind == EditorItemKind::GroupBox))
                picked = int(i);
        }
        if (picked >= 0)
            Items->setCurrentRow(picked);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Runs for the OK button. A refusal keeps the window open with the reason shown, which the next
// edit of a field clears.
void DialogEditorWindow::accept() {
    const std::string problem = editor_.check();
    if (!problem.empty()) {
        Problem->setText(qt(problem));
        return;
    }
    QDialog::accept();
}

} // namespace basic::ide
