// The file box's list worked as a user works it: rows found by the name they
// show, clicked and double-clicked where they are drawn.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeView>

#include <vector>

namespace file_box_list {

// Runs the window's events until `box` has read the folder it shows, as a
// user waits for the list before working it: a first folder that takes more
// than a moment to read (a loaded machine) is read once the box is up, its
// entries shown as they come. False where that takes longer than `ms`.
template <class Box> bool waitForList(const Box& box, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!box.model().firstFolderListed() || box.model().listing()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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
