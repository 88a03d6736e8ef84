// The layout of a monitor window's displays, in twips.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "monitorwindows/monitor_layout.h"
#include "monitorwindows/monitor_room.h"

using namespace monitors;

TEST(MonitorLayout, TabCaptionsNameTheChannelGroups) {
    struct Case {
        int32_t n, perTab;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {8, 6, {"1-6", "7-8"}}, {7, 6, {"1-6", "7"}}, {3, 3, {"1-3"}}, {5, 2, {"1-2", "3-4", "5"}},
        {1, 4, {"1"}},          {0, 6, {}},           {4, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabCaptions(c.n, c.perTab), c.captions) << c.n << " by " << c.perTab;
    EXPECT_EQ(TabOfChannel(7, 6), 2);
    EXPECT_EQ(PlaceInTab(7, 6), 0);
    EXPECT_EQ(PlaceInTab(6, 6), 5);
}

TEST(MonitorLayout, StripChartsStackInTheirTabWithHalvesRoundedToEven) {
    // 3001 / 2 = 1500.5 goes down to the even 1500; 7 / 2 = 3.5 up to 4.
    auto places = StripChartPlaces(5, 2, 9000, 3001);
    ASSERT_EQ(places.size(), 5u);
    for (int i : {0, 2, 4})
        EXPECT_EQ(places[i], (DisplayRect{0, 0, 9000, 1500})) << "channel " << i + 1;
    for (int i : {1, 3})
        EXPECT_EQ(places[i], (DisplayRect{0, 1500, 9000, 1500})) << "channel " << i + 1;
    EXPECT_EQ(StripChartPlaces(2, 2, 100, 7)[1], (DisplayRect{0, 4, 100, 4}));
    EXPECT_EQ(StripChartPlaces(2, 2, 100, 5)[1], (DisplayRect{0, 2, 100, 2}));
    EXPECT_TRUE(StripChartPlaces(0, 6, 100, 100).empty());
}

TEST(MonitorLayout, AnnunciatorsFillColumnsTopToBottom) {
    // 5 channels in 2 columns: 3 rows; 4000 / 2 - 20 = 1980 wide, 3000 / 3 - 20 = 980 high.
    AnnunciatorGrid grid = AnnunciatorPlaces(5, 2, 4000, 3000, false);
    EXPECT_EQ(grid.rows, 3);
    ASSERT_EQ(grid.places.size(), 5u);
    EXPECT_EQ(grid.places[0], (DisplayRect{0, 0, 1980, 980}));
    EXPECT_EQ(grid.places[1], (DisplayRect{0, 1000, 1980, 980}));
    EXPECT_EQ(grid.places[2], (DisplayRect{0, 2000, 1980, 980}));
    EXPECT_EQ(grid.places[3], (DisplayRect{2000, 0, 1980, 980})) << "second column at w + 20";
    EXPECT_EQ(grid.places[4], (DisplayRect{2000, 1000, 1980, 980}));

    // Strip-style tiles touch vertically; too small a window gives empty
    // tiles, not negative ones; columns below 1 count as 1.
    AnnunciatorGrid strip = AnnunciatorPlaces(2, 1, 1000, 1000, true);
    EXPECT_EQ(strip.places[1], (DisplayRect{0, 500, 980, 500}));
    AnnunciatorGrid tiny = AnnunciatorPlaces(3, 0, 10, 10, false);
    EXPECT_EQ(tiny.columns, 1);
    EXPECT_EQ(tiny.places[2], (DisplayRect{0, 40, 0, 0}));
}

TEST(MonitorLayout, GaugesFitTheWindowWidthAndTheWindowFitsTheGrid) {
    GaugeGrid normal = GaugePlaces(7, 10000, 3135, 3015, true);
    EXPECT_EQ(normal.columns, 3);
    EXPECT_EQ(normal.rows, 3);
    EXPECT_TRUE(normal.resizeWindow);
    EXPECT_EQ(normal.windowWidth, 9525);
    EXPECT_EQ(normal.windowHeight, 9445);
    ASSERT_EQ(normal.places.size(), 7u);
    EXPECT_EQ(normal.places[3], (DisplayRect{0, 3015, 3135, 3015})) << "row by row";
    EXPECT_EQ(normal.places[6], (DisplayRect{0, 6030, 3135, 3015}));
    // Laying the resized window out again gives the same grid.
    EXPECT_EQ(GaugePlaces(7, normal.windowWidth, 3135, 3015, true).columns, 3);

    GaugeGrid maximized = GaugePlaces(7, 10000, 3135, 3015, false);
    EXPECT_FALSE(maximized.resizeWindow);
    EXPECT_EQ(maximized.columns, 3);
    EXPECT_EQ(GaugePlaces(2, 50000, 3135, 3015, true).columns, 2) << "never more than n";
    EXPECT_EQ(GaugePlaces(2, 100, 3135, 3015, true).columns, 1) << "never fewer than one";
}

TEST(MonitorLayout, TableCellsFillEachTabColumnByColumn) {
    struct Case {
        int32_t channel, tab, row, column;
    };
    // 2 rows x 3 columns a tab.
    const Case cases[] = {{1, 1, 0, 0}, {2, 1, 1, 0}, {3, 1, 0, 1}, {6, 1, 1, 2}, {7, 2, 0, 0}};
    for (const Case& c : cases) {
        TableCellPlace cell = TableCell(c.channel, 2, 3, 2000, 300);
        EXPECT_EQ(cell.tab, c.tab) << "channel " << c.channel;
        EXPECT_EQ(cell.row, c.row) << "channel " << c.channel;
        EXPECT_EQ(cell.column, c.column) << "channel " << c.channel;
        EXPECT_EQ(cell.rect, (DisplayRect{2100 * c.column, 300 * c.row, 2000, 300}));
    }
}

// A window opened over the monitors goes into the largest strip beside,
// above or below all of them that holds at least its least size, moved as
// little as it takes; with no such strip it has no room.
TEST(MonitorRoom, AWindowGoesWhereTheMonitorsLeaveRoomMovedTheLeast) {
    // Two monitors side by side at the top left, as a unit's setup places
    // its strip chart and gauge, in the work area of a 1024 x 768 screen.
    const std::vector<QRect> monitors{QRect(0, 0, 480, 280), QRect(480, 0, 240, 280)};
    const QRect area(0, 0, 1024, 620);
    const QSize least(320, 210);
    struct Case {
        const char* what;
        QRect area, window;
        std::optional<QRect> place;
    };
    const Case cases[] = {
        {"clear of them already: left alone", area, QRect(730, 10, 280, 400),
         QRect(730, 10, 280, 400)},
        {"over the first: down below them, as far across as it was", area, QRect(384, 0, 640, 420),
         QRect(384, 280, 640, 340)},
        {"over both, too little room beside them: straight down", area, QRect(100, 50, 300, 300),
         QRect(100, 280, 300, 300)},
        {"a tall window only fits beside them", QRect(0, 0, 1100, 480), QRect(600, 20, 330, 450),
         QRect(720, 20, 330, 450)},
        {"whole either way: the shorter move", QRect(0, 0, 1100, 620), QRect(600, 50, 300, 300),
         QRect(720, 50, 300, 300)},
        {"too little room anywhere", QRect(0, 0, 800, 420), QRect(100, 50, 640, 420), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> place = RoomClearOfMonitors(c.area, monitors, c.window, least);
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.what;
        if (!place)
            continue;
        EXPECT_EQ(*place, *c.place) << c.what;
        for (const QRect& m : monitors)
            EXPECT_FALSE(place->intersects(m)) << c.what;
        EXPECT_TRUE(c.area.contains(*place)) << c.what;
    }
}
