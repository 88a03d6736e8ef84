// The file box's list worked as a user works it: rows found by the name they
// show, clicked and double-clicked where they are drawn.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTest>
#include <QTreeView>

#include <vector>

namespace file_box_list {

inline std::vector<QString> shownNames(const QTreeView& list) {
    std::vector<QString> names;
    const QAbstractItemModel* rows = list.model();
    for (int row = 0; row < rows->rowCount(); ++row)
        names.push_back(rows->index(row, 0).data().toString());
    return names;
}

// The one row showing `shown`; invalid (and a failure) when it is not
// listed once.
inline QModelIndex rowShowing(const QTreeView& list, const QString& shown) {
    const QAbstractItemModel* rows = list.model();
    const QModelIndexList found =
        rows->match(rows->index(0, 0), Qt::DisplayRole, shown, -1, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << shown.toStdString();
    return found.size() == 1 ? found.front() : QModelIndex();
}

inline void click(QTreeView& list, const QString& shown, Qt::KeyboardModifiers keys = {}) {
    const QModelIndex row = rowShowing(list, shown);
    ASSERT_TRUE(row.isValid());
    list.scrollTo(row);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, list.visualRect(row).center());
}

inline void doubleClick(QTreeView& list, const QString& shown) {
    const QModelIndex row = rowShowing(list, shown);
    ASSERT_TRUE(row.isValid());
    list.scrollTo(row);
    const QPoint at = list.visualRect(row).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

} // namespace file_box_list
