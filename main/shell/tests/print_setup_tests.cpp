// modPrinter and the print setup dialog's state: page metrics, printer
// lookup, the selection lists, margins turning with the page, and the
// preview geometry.
#include <gtest/gtest.h>

#include "shell/history.h"
#include "shell/print_setup.h"

namespace {

using shell::PrintSetupModel;
using shell::SelectionList;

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
    EXPECT_FLOAT_EQ(shell::GetPrinterMargins({}).Left, 0) << "a device without resolution";
}

TEST(PrintSetup, PrintersAreFoundIgnoringCase) {
    const std::vector<std::string> printers = {"Office", "Lab Printer", "office"};
    EXPECT_EQ(shell::FindPrinterIndex(printers, "OFFICE"), 1);
    EXPECT_EQ(shell::FindPrinterIndex(printers, "lab printer"), 2);
    EXPECT_EQ(shell::FindPrinterIndex(printers, "Lab"), 0);
    EXPECT_EQ(shell::FindPrinterIndex({}, "Office"), 0);
}

TEST(PrintSetup, ASelectionTakesTheLastMatchOrTheFirstEntry) {
    SelectionList papers;
    papers.entries = {{"Letter", 1, 2159, 2794}, {"A4", 9, 2100, 2970}, {"a4", 9, 2100, 2970}};
    struct Case {
        std::string text;
        int16_t code;
        int32_t expected;
    };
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
    EXPECT_FALSE(m.setMargin(4, "1"));
}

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
    EXPECT_EQ(time, "");
}

} // namespace
