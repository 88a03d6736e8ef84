// Where the hand-held display puts its rows, buttons, displays and frames,
// and the alarm sound it carries.
#include <gtest/gtest.h>

#include <cstring>

#include "handheld/alarm_sound.h"
#include "handheld/hhd_layout.h"

using namespace handheld;

namespace {

// Checks the display's geometry, the slot-to-page mapping and the alarm sound by calling the
// layout functions directly with fixed sizes, without a window or network. Rectangles are compared
// side by side with a tolerance for float rounding, and a mismatch does not stop the test, so one
// run shows all the wrong sides. The text passed along names the rectangle, which matters because
// many checks run in loops. The tests share no state and can run in any order.
void expectRect(const RectF& got, RectF want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.left, want.left) << what;
    EXPECT_FLOAT_EQ(got.top, want.top) << what;
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

} // namespace

// A border of 100 on each side leaves 12000 by 9000. Page 1 splits that into two columns of 6000
// and five rows of 1800, page 2 into three full-width rows of 3000.
TEST(HandHeldLayout, PagesOf12200By9200) {
    const std::vector<RectF> first = AnnunciatorPlaces(1, 12200, 9200);
    // An ASSERT, since the loop below indexes ten entries and must not run on a shorter list.
    ASSERT_EQ(first.size(), 10u);
    const float tops[] = {100, 1900, 3700, 5500, 7300};
    // Numbering runs down the left column before the right: k = 7, annunciator 8, is at left 6100
    // and top 3700.
    for (int k = 0; k < 10; ++k)
        expectRect(first[std::size_t(k)], {k < 5 ? 100.f : 6100.f, tops[k % 5], 6000, 1800},
                   "annunciator " + std::to_string(k + 1));
    const std::vector<RectF> second = AnnunciatorPlaces(2, 12200, 9200);
    ASSERT_EQ(second.size(), 3u);
    for (int k = 0; k < 3; ++k)
        expectRect(second[std::size_t(k)], {100, 100 + 3000.f * float(k), 12000, 3000},
                   "annunciator " + std::to_string(k + 11));
    EXPECT_TRUE(AnnunciatorPlaces(3, 12200, 9200).empty());
    expectRect(TracePlace(12200, 9200), {100, 100, 12000, 9000}, "strip chart");
    const std::array<RectF, 5> gauges = GaugePlaces(12200, 9200);
    // Four gauges fill the left half two by two, and the fifth takes the right half at full
    // height.
    const RectF want[] = {{100, 100, 3000, 4500},
                          {3100, 100, 3000, 4500},
                          {100, 4600, 3000, 4500},
                          {3100, 4600, 3000, 4500},
                          {6100, 100, 6000, 9000}};
    for (int g = 0; g < 5; ++g)
        expectRect(gauges[std::size_t(g)], want[g], "gauge " + std::to_string(g + 1));
}

TEST(HandHeldLayout, RowsPagesAndButtons) {
    // The two rows and the page area fill the height without a gap: 1800 + 8400 + 1800 = 12000.
    const WindowLayout layout = ArrangeRowsAndPages(20000, 12000);
    expectRect(layout.topRow, {0, 0, 20000, 1800}, "top row");
    expectRect(layout.bottomRow, {0, 10200, 20000, 1800}, "bottom row");
    expectRect(layout.page, {0, 1800, 20000, 8400}, "pages");
    // Button: caption, left and width in twips of a 20000-wide row, label.
    struct Row {
        int button;
        const char* caption;
        float left, width;
        const char* label;
    };
    // Each button starts where the one before it in its row ends, and both rows add up to 20000.
    // In the top row that is 5000 + 5000 + 3000 + 2000 + 5000.
    const Row rows[] = {{1, "DIGI 1", 0, 2400, ""},     {2, "DIGI 2", 2400, 2400, ""},
                        {3, "TRACE", 4800, 2400, ""},   {4, "GAUGE", 7200, 2400, ""},
                        {5, "CONFIG", 9600, 2600, ""},  {6, "UPLOAD", 12200, 4800, ""},
                        {7, "EXIT", 17000, 3000, ""},   {8, "PREVIEW", 0, 5000, ""},
                        {9, "RECORD", 5000, 5000, ""},  {10, "", 10000, 3000, "Memory%"},
                        {11, "", 13000, 2000, "Run #"}, {12, "", 15000, 5000, "Elapsed Time"}};
    for (const Row& r : rows) {
        // The table counts from 0, while layout.buttons below is indexed by the button number
        // itself.
        const ButtonSpec& spec = ButtonTable()[std::size_t(r.button - 1)];
        EXPECT_STREQ(spec.caption, r.caption);
        EXPECT_STREQ(spec.label, r.label);
        EXPECT_EQ(spec.row, r.button <= 7 ? ButtonRow::Bottom : ButtonRow::Top);
        // The top is 0 in both rows because buttons are placed relative to their row, not to the
        // window.
        expectRect(layout.buttons[std::size_t(r.button)], {r.left, 0, r.width, 1800},
                   "button " + std::to_string(r.button));
    }
}

TEST(HandHeldLayout, ConfigPageFrames) {
    // Margins of 150 and a gap of 100 make up the width: 150 + 4800 + 100 + 4800 + 150 = 10000.
    const ConfigLayout c = ArrangeConfigPage(10000, 5000, 600, 200, 800);
    expectRect(c.checks, {150, 150, 4800, 4700}, "Options frame");
    expectRect(c.runDesc, {5050, 150, 4800, 4700}, "Run Descriptions frame");
    // The buttons centred 1.5 of their height above the frame's bottom, the
    // lists from their top to 100 above the button.
    expectRect(c.editAlarms, {600, 3800, 3600, 600}, "Edit Alarm Limits");
    // Same numbers in both frames, because the contents are placed relative to their own frame.
    expectRect(c.editRuns, c.editAlarms, "Edit Run Descriptions");
    // The height follows from the button's top: 3800 - 100 - 800 = 2900. The left inset of 200 is
    // repeated on the right, leaving 4400 of 4800.
    expectRect(c.options, {200, 800, 4400, 2900}, "Options list");
    expectRect(c.runList, c.options, "run list");
}

TEST(HandHeldLayout, PickFrameSidesAndHighlight) {
    const RectF touched{100, 1900, 6000, 1800};
    const PickFrameLayout right = PlacePickFrame(12200, 9200, 1, 615, 360, 840, touched);
    // Fractions of the window: left 0.55 and width 0.4 of 12200, top 0.1 and height 0.8 of 9200.
    // On the other side only the left changes, to 0.05 of the width.
    expectRect(right.frame, {6710, 920, 4880, 7360}, "frame on the right");
    const PickFrameLayout left = PlacePickFrame(12200, 9200, 0, 615, 360, 840, touched);
    EXPECT_FLOAT_EQ(left.frame.left, 610);
    // Relative to the frame: 3660 is three quarters of 4880, centred at (4880 - 3660) / 2 = 610.
    // That this equals the left frame's position is chance.
    expectRect(right.cancel, {610, 7360 - 922.5f, 3660, 615}, "Cancel");
    expectRect(right.pick, {360, 840, 4880 - 720, 7360 - 922.5f - 100 - 840}, "list");
    // The bars are 200 thick and lie inside the touched display, so the bottom one starts at 1900
    // + 1800 - 200 = 3500.
    expectRect(right.barTop, {100, 1900, 6000, 200}, "top bar");
    expectRect(right.barBottom, {100, 3500, 6000, 200}, "bottom bar");
    expectRect(right.barLeft, {100, 1900, 200, 1800}, "left bar");
    expectRect(right.barRight, {5900, 1900, 200, 1800}, "right bar");
}

TEST(HandHeldLayout, PageOfEverySlot) {
    // Both ends of each page's range are tried. Slots outside 1 to 24 give page 0.
    const std::pair<int, int> cases[] = {{0, 0},  {1, 1},  {10, 1}, {11, 2}, {13, 2}, {14, 3},
                                         {19, 3}, {20, 4}, {24, 4}, {25, 0}, {-1, 0}};
    for (auto [slot, page] : cases)
        EXPECT_EQ(PageOfSlot(slot), page) << slot;
}

TEST(HandHeldLayout, TheAlarmSoundIsAShortWave) {
    const std::vector<uint8_t>& wave = AlarmWave();
    // Stops the test on a wrong size, before the fixed offsets below are read. A 44-byte header
    // leaves 8712 sample bytes.
    ASSERT_EQ(wave.size(), 8756u);
    EXPECT_EQ(std::memcmp(wave.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wave.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(wave.data() + 36, "data", 4), 0);
    // The size is stored low byte first. The top byte is widened before its shift, as a value of
    // 128 or more would not fit a signed int.
    const uint32_t riff = wave[4] | wave[5] << 8 | wave[6] << 16 | uint32_t(wave[7]) << 24;
    EXPECT_EQ(riff, wave.size() - 8);
    // A tone, not silence: the samples swing well around the 8-bit midpoint,
    // and start and end quietly.
    int low = 255, high = 0;
    for (std::size_t i = 44; i < wave.size(); ++i) {
        low = std::min<int>(low, wave[i]);
        high = std::max<int>(high, wave[i]);
    }
    EXPECT_LT(low, 60);
    EXPECT_GT(high, 196);
    EXPECT_NEAR(wave[44], 128, 2);
    EXPECT_NEAR(wave.back(), 128, 12);
}
