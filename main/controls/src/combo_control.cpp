/*
 * Lays a frameless text box over an editable combo box, so that the text and the caret belong to
 * the text box while the combo box supplies the drop-down list. The text box holds the value: its
 * changes are copied to the combo box's edit line, and picking an entry writes that entry into it.
 * Calls that change the list put the text back afterwards, because the combo box alters its edit
 * line along with its entries.
 */
#include "controls/combo_control.h"

#include <QMouseEvent>

#include "services/twips.h"

namespace controls {

using shell::ui::twips;

ComboControl::ComboControl(QWidget* parent)
    : QWidget(parent), Combo(new QComboBox(this)), TxtBox(new QLineEdit(this)) {
    Combo->setEditable(true);
    Combo->setInsertPolicy(QComboBox::NoInsert);
    Combo->setFocusPolicy(Qt::NoFocus);
    TxtBox->setFrame(false);
    // The right button belongs to the host's token menu.
    TxtBox->setContextMenuPolicy(Qt::PreventContextMenu);
    TxtBox->installEventFilter(this);
    TxtBox->raise();
    connect(Combo, &QComboBox::activated, this,
            [this](int i) { TxtBox->setText(Combo->itemText(i)); });
    connect(TxtBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { Combo->setEditText(text); });
    resize(twips(this, 3375), Combo->sizeHint().height());
}

std::string ComboControl::Text() const {
    return TxtBox->text().toStdString();
}

void ComboControl::setText(const std::string& text) {
    TxtBox->setText(QString::fromStdString(text));
    Combo->setEditText(QString::fromStdString(text));
}

void ComboControl::Clear() {
    QString text = TxtBox->text();
    Combo->clear();
    Combo->setEditText(text);
}

void ComboControl::AddItem(const std::string& item) {
    Combo->addItem(QString::fromStdString(item));
    // The first entry added to an empty combo box becomes its current one and would replace the
    // text shown.
    Combo->setEditText(TxtBox->text());
}

void ComboControl::InsertText(const std::string& token) {
    if (token.empty())
        return;
    QString text = TxtBox->text();
    int caret = TxtBox->cursorPosition();
    QString quoted = "\"" + QString::fromStdString(token) + "\"";
    TxtBox->setText(text.left(caret) + quoted + text.mid(caret));
    // Setting the text moved the caret to the end. With ab, the caret at 1 and the token X, the
    // text becomes a"X"b and the caret goes to 4.
    TxtBox->setCursorPosition(caret + int(quoted.size()));
}

void ComboControl::resizeEvent(QResizeEvent*) {
    int comboHeight = Combo->sizeHint().height();
    Combo->setGeometry(0, 0, width(), comboHeight);
    // The combo box's drop-down button stays visible beside the text box.
    TxtBox->setGeometry(0, 0, std::max(0, width() - twips(this, 325)), comboHeight);
    if (height() != comboHeight)
        resize(width(), comboHeight);
}

bool ComboControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtBox && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        if (events)
            events->ShowPopup();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
