#include "proplist/property_list.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "displays/plain_text.h"

namespace proplist {

namespace {

constexpr int indexRole = Qt::UserRole + 1;

// The value column's editors, by item kind.
class ValueDelegate : public QStyledItemDelegate {
  public:
    explicit ValueDelegate(PropertyList* list) : QStyledItemDelegate(list), list_(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        int item = index.data(indexRole).toInt();
        switch (list_->kind(item)) {
        case ItemKind::Text: {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            return edit;
        }
        case ItemKind::List:
        case ItemKind::Boolean: {
            auto* combo = new QComboBox(parent);
            combo->addItems(list_->kind(item) == ItemKind::Boolean ? QStringList{"True", "False"}
                                                                   : list_->choicesFor(item));
            // A choice ends the edit at once.
            connect(combo, &QComboBox::activated, combo, [this, combo] {
                const_cast<ValueDelegate*>(this)->commitData(combo);
                const_cast<ValueDelegate*>(this)->closeEditor(combo);
            });
            return combo;
        }
        case ItemKind::Button:
        case ItemKind::Colour:
        case ItemKind::Font: {
            auto* box = new QWidget(parent);
            box->setAutoFillBackground(true);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(2, 0, 0, 0);
            layout->addWidget(displays::PlainLabel(list_->value(item), box), 1);
            auto* button = new QToolButton(box);
            button->setText("...");
            layout->addWidget(button);
            connect(button, &QToolButton::clicked, box, [this, item] { list_->pressButton(item); });
            return box;
        }
        default:
            return nullptr;
        }
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QString text = index.data(Qt::DisplayRole).toString();
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(combo->findText(text));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        int item = index.data(indexRole).toInt();
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            list_->finishEdit(item, edit->text());
        else if (auto* combo = qobject_cast<QComboBox*>(editor);
                 combo && combo->currentIndex() >= 0)
            list_->finishEdit(item, combo->currentText());
    }

  private:
    PropertyList* list_;
};

} // namespace

PropertyList::PropertyList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({"Property", "Value"});
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    setAlternatingRowColors(false);
    setUniformRowHeights(true);
    setItemDelegateForColumn(1, new ValueDelegate(this));
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        int item = indexOf(current);
        if (item >= 0 && onSelectItem)
            onSelectItem(item);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) {
        int item = indexOf(row);
        if (item >= 0 && onGroupOpened)
            onGroupOpened(item);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
        int item = indexOf(row);
        if (item >= 0 && onGroupClosed)
            onGroupClosed(item);
    });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row, int column) {
        if (column == 1 && (row->flags() & Qt::ItemIsEditable))
            editItem(row, 1);
    });
}

int PropertyList::indexOf(const QTreeWidgetItem* row) const {
    return row ? row->data(1, indexRole).toInt() : -1;
}

void PropertyList::Clear() {
    clear();
    items_.clear();
    currentGroup_ = nullptr;
}

int PropertyList::AddItem(const QString& caption, ItemKind kind, const QString& value) {
    int index = int(items_.size());
    QTreeWidgetItem* row = nullptr;
    if (kind == ItemKind::Group || !currentGroup_)
        row = new QTreeWidgetItem(this);
    else
        row = new QTreeWidgetItem(currentGroup_);
    row->setText(0, caption);
    row->setText(1, value);
    row->setData(0, indexRole, index);
    row->setData(1, indexRole, index);
    row->setToolTip(0, displays::PlainToolTip(caption));
    if (kind == ItemKind::Group) {
        currentGroup_ = row;
        row->setFirstColumnSpanned(true);
        QFont bold = font();
        bold.setBold(true);
        row->setFont(0, bold);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        row->setBackground(0, palette().color(QPalette::Button));
    } else {
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    items_.push_back(Item{kind, QString(), font(), row});
    return index;
}

void PropertyList::setRedraw(bool on) {
    if (on)
        resizeColumnToContents(0);
    setUpdatesEnabled(on);
}

QString PropertyList::caption(int item) const {
    return items_[item].row->text(0);
}

QString PropertyList::value(int item) const {
    return items_[item].row->text(1);
}

void PropertyList::setValue(int item, const QString& text) {
    items_[item].row->setText(1, text);
}

void PropertyList::setColour(int item, QColor colour) {
    // A colour item shows its colour in its value only.
    if (items_[item].kind != ItemKind::Colour)
        items_[item].row->setBackground(0, colour);
    items_[item].row->setBackground(1, colour);
}

void PropertyList::setItemFont(int item, const QFont& f) {
    items_[item].font = f;
    if (items_[item].kind == ItemKind::Font) {
        QFont shown = f;
        shown.setPointSizeF(font().pointSizeF());
        items_[item].row->setFont(1, shown);
    } else {
        items_[item].row->setFont(0, f);
    }
}

bool PropertyList::isOpen(int item) const {
    return items_[item].row->isExpanded();
}

void PropertyList::setOpen(int item, bool open) {
    QSignalBlocker quiet(this);
    items_[item].row->setExpanded(open);
}

void PropertyList::CloseEditors(bool) {
    if (QTreeWidgetItem* row = currentItem())
        closePersistentEditor(row, 1);
    setCurrentItem(nullptr);
}

void PropertyList::selectItem(int item) {
    setCurrentItem(items_[item].row, 0);
}

QStringList PropertyList::choicesFor(int item) {
    QStringList entries;
    if (onFillChoices)
        onFillChoices(item, entries);
    return entries;
}

void PropertyList::finishEdit(int item, const QString& text) {
    if (items_[item].kind == ItemKind::Group) {
        bool open = text == "True";
        items_[item].row->setExpanded(open);
        return;
    }
    setValue(item, text);
    if (onValueChanged)
        onValueChanged(item, text);
}

void PropertyList::pressButton(int item) {
    switch (items_[item].kind) {
    case ItemKind::Colour: {
        if (!chooseColour)
            return;
        QColor now = items_[item].row->background(1).color();
        if (auto chosen = chooseColour(now)) {
            int number = chosen->red() | (chosen->green() << 8) | (chosen->blue() << 16);
            setColour(item, *chosen);
            finishEdit(item, QString::number(number));
        }
        return;
    }
    case ItemKind::Font: {
        if (!chooseFont)
            return;
        if (auto chosen = chooseFont(items_[item].font)) {
            setItemFont(item, *chosen);
            finishEdit(item, chosen->family());
        }
        return;
    }
    case ItemKind::Button: {
        QString text = value(item);
        if (onItemButton)
            onItemButton(item, text);
        setValue(item, text);
        return;
    }
    default:
        return;
    }
}

} // namespace proplist
