// modPrinter and the print setup dialog's state: page metrics, printer
// lookup, the selection lists, margins turning with the page, and the
// preview geometry.
#include <gtest/gtest.h>

#include "shell/history.h"
#include "shell/print_setup.h"

namespace {

using shell::PrintSetupModel;
using shell::SelectionList;

// Right and bottom margins are what remains of the sheet after the printable area and the leading
// offset. Right is 5100 - 4920 - 60 = 120 dots, 0.2 inch at 600 dpi; bottom is 6600 - 6300 - 120 =
// 180 dots, 0.3 inch.
TEST(PrintSetup, PrinterMarginsComeFromTheDevicesOffsets) {
    shell::DeviceMetrics d;
    d.dpiX = d.dpiY = 600;
    d.offsetX = 60;
    d.offsetY = 120;
    d.physicalWidth = 5100;  // 8.5 in
    d.physicalHeight = 6600; // 11 in
    d.printableWidth = 4920;
    d.printableHeight = 6300;
    const shell::PrinterMargins m = shell::GetPrinterMargins(d);
    EXPECT_FLOAT_EQ(m.Left, 0.1f);
    EXPECT_FLOAT_EQ(m.Top, 0.2f);
    EXPECT_FLOAT_EQ(m.Right, 0.2f);
    EXPECT_FLOAT_EQ(m.Bottom, 0.3f);
    // Zero resolution must give a margin of 0; a plain 0/0 would yield NaN and fail this
    // comparison.
    EXPECT_FLOAT_EQ(shell::GetPrinterMargins({}).Left, 0) << "a device without resolution";
}

// Indexes count from 1, so 0 is free to mean "not found". The whole name has to match, and the
// first of several matches wins: "OFFICE" gives 1, not 3.
TEST(PrintSetup, PrintersAreFoundIgnoringCase) {
    const std::vector<std::string> printers = {"Office", "Lab Printer", "office"};
    EXPECT_EQ(shell::FindPrinterIndex(printers, "OFFICE"), 1);
    EXPECT_EQ(shell::FindPrinterIndex(printers, "lab printer"), 2);
    EXPECT_EQ(shell::FindPrinterIndex(printers, "Lab"), 0);
    EXPECT_EQ(shell::FindPrinterIndex({}, "Office"), 0);
}

TEST(PrintSetup, ASelectionTakesTheLastMatchOrTheFirstEntry) {
    SelectionList papers;
    // Sizes are in tenths of a millimetre, so 2159 is 8.5 inches. "A4" and "a4" share a name apart
    // from case and also a code, which makes them duplicates for both ways of selecting.
    papers.entries = {{"Letter", 1, 2159, 2794}, {"A4", 9, 2100, 2970}, {"a4", 9, 2100, 2970}};
    struct Case {
        std::string text;
        int16_t code;
        int32_t expected;
    };
    // A text is matched by name; with an empty text the code decides. "A4" and code 9 both match
    // entries 2 and 3 and yield 3, while "Legal" and code 5 match nothing and yield 1.
    for (const Case& c :
         {Case{"A4", 0, 3}, Case{"", 9, 3}, Case{"", 1, 1}, Case{"Legal", 0, 1}, Case{"", 5, 1}}) {
        papers.select(c.text, c.code);
        EXPECT_EQ(papers.selected, c.expected) << c.text << " " << c.code;
    }
    SelectionList none;
    none.select("A4", 0);
    EXPECT_EQ(none.selected, 0);
    EXPECT_EQ(none.chosen(), nullptr);
}

TEST(PrintSetup, MarginsTurnWithThePageAndBack) {
    PrintSetupModel m;
    const double start[4] = {0.5, 0.5, 0.75, 0.75};
    std::copy(start, start + 4, m.margins);
    m.setOrientation(1, true); // loading: nothing turns
    EXPECT_EQ(m.margins[2], 0.75);
    m.setOrientation(2, false);
    EXPECT_EQ(m.orientation, 2);
    // The left/right pair trades places with the top/bottom pair. Both values in a pair are equal
    // here, so only the exchange of pairs is checked.
    EXPECT_EQ(std::vector<double>(m.margins, m.margins + 4),
              (std::vector<double>{0.75, 0.75, 0.5, 0.5}));
    m.setOrientation(1, false);
    EXPECT_EQ(std::vector<double>(m.margins, m.margins + 4), std::vector<double>(start, start + 4));
    m.setOrientation(3, false);
    EXPECT_EQ(m.orientation, 1) << "only portrait and landscape";
}

TEST(PrintSetup, AMarginMustBeANumberAboveZero) {
    PrintSetupModel m;
    for (const char* refused : {"0", "-1", "abc", "", "1,5x"}) {
        EXPECT_FALSE(m.setMargin(0, refused)) << refused;
        EXPECT_EQ(m.margins[0], 0.5) << refused;
    }
    EXPECT_TRUE(m.setMargin(3, "1.25"));
    EXPECT_EQ(m.margins[3], 1.25);
    // Valid indexes are 0 to 3, so 4 is refused although its text is a good number.
    EXPECT_FALSE(m.setMargin(4, "1"));
}

TEST(PrintSetup, AMarginThatLeavesNoRoomOnThePaperIsRefusedAndKeepsItsValue) {
    // Letter is 8.5 by 11 inches; A5 5.83 by 8.27. Margins start at 0.5.
    const struct Case {
        const char* paper;
        int16_t orientation;
        // Index into margins: 0 left, 1 right, 2 top, 3 bottom.
        int which;
        const char* text;
        const char* refusal; // "" when taken
    } cases[] = {
        {"Letter", 1, 0, "20",
         "the left and right margins (20 and 0.5 inches) leave less than "
         "0.1 inch of the paper's width (8.5 inches)"},
        {"Letter", 1, 1, "7.9", ""}, // 0.1 inch is left
        {"Letter", 1, 1, "7.95", "the left and right margins (0.5 and 7.95 inches)"},
        {"Letter", 1, 3, "10.5",
         "the top and bottom margins (0.5 and 10.5 inches) leave less "
         "than 0.1 inch of the paper's height (11 inches)"},
        // Turned, the paper is 11 inches wide and 8.5 high.
        {"Letter", 2, 0, "10", ""},
        {"Letter", 2, 2, "8", "of the paper's height (8.5 inches)"},
        {"A5", 1, 0, "6", "of the paper's width (5.827 inches)"},
        {"Letter", 1, 0, "abc", "Invalid entry, must be a number greater than 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.text);
        PrintSetupModel m;
        m.papers.entries = {{"Letter", 1, 2159, 2794}, {"A5", 11, 1480, 2100}};
        m.papers.select(c.paper, 0);
        // Set directly, not through setOrientation, so that no margins turn before the entry under
        // test.
        m.orientation = c.orientation;
        const std::string refusal = m.enterMargin(c.which, c.text);
        if (*c.refusal == '\0') {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(m.margins[c.which], std::stod(c.text));
        } else {
            // The table may hold just a fragment of the message, hence a search instead of an
            // equality check.
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_EQ(m.margins[c.which], 0.5);
            EXPECT_EQ(m.roomRefusal(), "") << "the margins kept leave room";
        }
    }
}

// enterMargin checks against the paper chosen at that moment, and choosing another paper leaves
// the margins alone. Room therefore has to be checked again: A6 is 1050 / 254 = 4.134 inches wide,
// less than the 5 inches the two margins take.
TEST(PrintSetup, MarginsThatFitOnePaperLeaveNoRoomOnASmallerOne) {
    PrintSetupModel m;
    m.papers.entries = {{"Letter", 1, 2159, 2794}, {"A6", 70, 1050, 1480}};
    m.papers.select("Letter", 0);
    ASSERT_EQ(m.enterMargin(0, "2.5"), "");
    ASSERT_EQ(m.enterMargin(1, "2.5"), "");
    EXPECT_EQ(m.roomRefusal(), "");
    m.papers.select("A6", 0); // 4.13 inches wide
    EXPECT_EQ(m.roomRefusal(),
              "The margins leave no room to print: the left and right margins (2.5 and 2.5 "
              "inches) leave less than 0.1 inch of the paper's width (4.134 inches).");
    // Turning the page turns the margins with it: room stays room.
    m.papers.select("Letter", 0);
    m.setOrientation(2, false);
    EXPECT_EQ(m.roomRefusal(), "");
}

// The long side maps to 2500 units and the short side is centred. Letter's width becomes 2159 *
// 2500 / 2794 = 1932, leaving 284 on either side; an inch is 254 * 2500 / 2794 = 227.
TEST(PrintSetup, TheLetterPreviewFillsTheLongSideAndScalesTheMargins) {
    PrintSetupModel m;
    m.papers.entries = {{"Letter", 1, 2159, 2794}};
    m.papers.selected = 1;
    for (double& margin : m.margins)
        margin = 1;
    shell::PrinterMargins device;
    device.Left = 0.25f;
    auto g = m.preview(device);
    EXPECT_EQ(g.page.left, 284);
    EXPECT_EQ(g.page.right, 2216);
    EXPECT_EQ(g.page.top, 0);
    EXPECT_EQ(g.page.bottom, 2500);
    EXPECT_EQ(g.margins.left - g.page.left, 227); // one inch
    EXPECT_EQ(g.printable.left - g.page.left, 57);
    // Only device.Left was set, so the printable area reaches the page's right edge.
    EXPECT_EQ(g.printable.right, g.page.right);
    m.orientation = 2;
    g = m.preview(device);
    EXPECT_EQ(g.page.top, 284);
    EXPECT_EQ(g.page.bottom, 2216);
    EXPECT_EQ(g.page.right, 2500);
    EXPECT_EQ(g.margins.top - g.page.top, 227);
    // A paper of no size (or none at all) is drawn as Letter.
    m.papers.entries[0].height = 0;
    EXPECT_EQ(m.preview(device).page.bottom, 2216);
    // selected still holds 1 here, so preview must cope with an index beyond the end of the list.
    m.papers.entries.clear();
    EXPECT_EQ(m.preview(device).page.bottom, 2216);
}

TEST(History, TheStartTimeSplitsAtItsFirstT) {
    std::string date, time;
    shell::HistoryModel::SplitStartTime("2008-03-04T10:11:12", date, time);
    EXPECT_EQ(date, "2008-03-04");
    EXPECT_EQ(time, "10:11:12");
    shell::HistoryModel::SplitStartTime("yesterday", date, time);
    EXPECT_EQ(date, "yesterday");
    // The time from the first call must be cleared, not left over, when the text has no T.
    EXPECT_EQ(time, "");
}

} // namespace
