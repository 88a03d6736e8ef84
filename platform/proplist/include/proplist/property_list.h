// PropertyList: our property-list control. Items are added in order, each
// of one kind (text, drop-down list, Boolean, button, colour, group header,
// font) with a caption, a value text and a tag text. Items after a group
// header belong to it and hide while it is closed. The control reports the
// user's actions through the event callbacks; it never opens a dialog of
// its own (the colour and font pickers are the owner's).
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <vector>

namespace proplist {

// The item kinds, numbered as the sheets number them.
enum class ItemKind {
    Text = 0,
    Boolean = 2,
    Button = 3,
    Colour = 4,
    List = 5,
    Group = 7,
    Font = 10
};

class PropertyList : public QTreeWidget {
    Q_OBJECT
  public:
    explicit PropertyList(QWidget* parent = nullptr);

    void Clear();
    // Drawing off while many items are added.
    void setRedraw(bool on);
    // The new item's position (from 0).
    int AddItem(const QString& caption, ItemKind kind, const QString& value);
    int count() const { return int(items_.size()); }

    ItemKind kind(int item) const { return items_[item].kind; }
    QString caption(int item) const;
    QString value(int item) const;
    void setValue(int item, const QString& text);
    QString tag(int item) const { return items_[item].tag; }
    void setTag(int item, const QString& text) { items_[item].tag = text; }
    void setColour(int item, QColor colour);
    QFont itemFont(int item) const { return items_[item].font; }
    void setItemFont(int item, const QFont& font);
    bool isOpen(int item) const;
    void setOpen(int item, bool open);
    // Ends any edit in progress, as before the sheet hides or closes.
    void CloseEditors(bool keep);

    // What the user does, as the owner sees it. The text of a button or a
    // value may be changed by the handler: the item then shows it.
    std::function<void(int item, QString& text)> onItemButton;
    std::function<void(int item, QStringList& entries)> onFillChoices;
    std::function<void(int item)> onSelectItem;
    std::function<void(int item, const QString& text)> onValueChanged;
    std::function<void(int item)> onGroupOpened, onGroupClosed;
    // The owner's pickers; nullopt when the user cancels.
    std::function<std::optional<QColor>(QColor)> chooseColour;
    std::function<std::optional<QFont>(QFont)> chooseFont;

    // The user's actions, also for keyboard use and tests.
    void selectItem(int item);
    void finishEdit(int item, const QString& text);
    void pressButton(int item);
    QStringList choicesFor(int item);

  private:
    struct Item {
        ItemKind kind;
        QString tag;
        QFont font;
        QTreeWidgetItem* row;
    };
    int indexOf(const QTreeWidgetItem* row) const;
    std::vector<Item> items_;
    QTreeWidgetItem* currentGroup_ = nullptr;
};

} // namespace proplist
