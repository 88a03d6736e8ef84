// The channel list window's place and column widths through the workspace.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "channels_test.h"
#include "vbrt/conversions.h"

namespace {

using channels_test::ChanListTest;

int px(const QWidget& w, double twips) {
    return int(twips * w.logicalDpiX() / 1440.0 + 0.5);
}
double tw(const QWidget& w, int pixels) {
    return pixels * 1440.0 / w.logicalDpiX();
}

TEST_F(ChanListTest, PlaceAndColumnWidthsGoToTheWorkspaceAndTheWindowReopensThere) {
    window->LoadFile(copyOfExample("a.quf"));
    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    QMdiSubWindow* sub = area.addSubWindow(new QWidget);
    sub->show();
    sub->setGeometry(px(*sub, 1500), px(*sub, 600), px(*sub, 9000), px(*sub, 5000));
    window->listView(0).setColumnWidthTwips(1, 2100);
    window->RecordPosition(*sub);
    auto& ws = *session->app->workspace;
    auto at = [&](int i) { return vb::CDbl(ws.value("ChanListPosition", i)); };
    EXPECT_NEAR(at(0), 1500, 15);
    EXPECT_NEAR(at(1), 9000, 15);
    EXPECT_NEAR(at(2), 600, 15);
    EXPECT_NEAR(at(3), 5000, 15);
    EXPECT_EQ(at(4), 0);
    auto list = session->app->ChannelsList->obj();
    EXPECT_NEAR(vb::CDbl(list->value("ColumnWidths", 0)), 2100, 15);

    QMdiSubWindow* reopened = area.addSubWindow(new QWidget);
    reopened->show();
    window->RestorePosition(*reopened, area.size());
    EXPECT_EQ(reopened->geometry(), sub->geometry());

    // Too narrow is widened to 6500 twips, a negative corner becomes 0, and
    // the window keeps within 0.8 of the main window.
    for (auto [i, v] : {std::pair{0, -300.0}, {1, 100.0}, {2, -1.0}, {3, 90000.0}})
        ws.setValue("ChanListPosition", i, vb::Variant(float(v)));
    window->RestorePosition(*reopened, area.size());
    EXPECT_EQ(reopened->x(), 0);
    EXPECT_EQ(reopened->y(), 0);
    EXPECT_NEAR(tw(*reopened, reopened->width()), 6500, 15);
    EXPECT_NEAR(reopened->height(), 0.8 * area.height(), 1);

    ws.setValue("ChanListPosition", 4, vb::Variant(int16_t(1)));
    window->RestorePosition(*reopened, area.size());
    EXPECT_TRUE(reopened->isMaximized());
    window->RecordPosition(*reopened);
    EXPECT_EQ(at(4), 1);
}

// A width no column takes (from a script, or a file read before the
// workspace's check) gives the column its default width, not an overflow
// that would end the program.
TEST_F(ChanListTest, AColumnWidthNoColumnTakesGivesTheDefaultWidth) {
    window->LoadFile(copyOfExample("a.quf"));
    auto list = session->app->ChannelsList->obj();
    ASSERT_GT(list->size("ColumnWidths"), 2);
    list->setValue("ColumnWidths", 0, vb::Variant(2147483648.0));
    list->setValue("ColumnWidths", 1, vb::Variant(-3e9));
    // The view's column c shows the list's width c - 1.
    window->listView(0).setColumnWidthTwips(3, 2100);
    window->StoreColumnWidths(0);
    const double kept = vb::CDbl(list->value("ColumnWidths", 2));
    list->setValue("ColumnWidths", 0, vb::Variant(2147483648.0));
    list->setValue("ColumnWidths", 1, vb::Variant(-3e9));
    EXPECT_NO_THROW(window->UpdateChanList(0));
    for (int column : {1, 2}) {
        const double width = window->listView(0).columnWidthTwips(column);
        EXPECT_GT(width, 0) << column;
        EXPECT_LT(width, 20000) << column;
    }
    EXPECT_NEAR(window->listView(0).columnWidthTwips(3), kept, 15);
}

} // namespace
