// The annunciator, the touch button and the gauge of the hand-held display:
// layouts and colour schemes on their models, presses on the widgets.
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "displays/redraw_pacer.h"
#include "displays/twips.h"
#include "monitors/controls/annunciator.h"
#include "monitors/controls/tz_button.h"
#include "monitors/controls/tz_gauge.h"
#include "screen_match.h"

namespace {

using namespace monitors;
namespace colours = displays::colours;

// Choosing the style alone must already give a tile with sample texts. Its rows stack without
// gaps: 0 to 255, 255 to 755 and 755 to 1010, inside a height of 1050.
TEST(Annunciator, PlaceholderTileThenTileLayoutsBySize) {
    AnnunciatorModel a;
    a.setStyle("Annunciator");
    EXPECT_EQ(a.width(), 2000);
    EXPECT_EQ(a.height(), 1050);
    EXPECT_FALSE(a.lbChanNum.face.Visible);
    EXPECT_EQ(a.lbChanName.face.Caption, "LongBeam");
    EXPECT_EQ(a.lbValue.face.Caption, "0.00");
    EXPECT_EQ(a.lbUnits.face.Caption, "ue");
    EXPECT_EQ(a.lbValue.rect, (PartRect{0, 255, 2000, 500}));
    EXPECT_EQ(a.lbValue.face.FontSize, 18);
    EXPECT_EQ(a.lbUnits.rect, (PartRect{0, 755, 2000, 255}));

    // Here band is the height of the name row and of the units row, and value is the height of the
    // row between them.
    struct Case {
        int32_t w, h;
        double band, value;
        int bandFont, valueFont;
    };
    // A band is a quarter of the height, rounded half to even, and the value row gets what two
    // bands leave: 1250 gives 312 and 1250 - 2 * 312 = 626. Fonts are the row height over 25, so
    // 626 gives 25, but not below 4. Negative sizes count as zero.
    const Case cases[] = {{2000, 1000, 250, 500, 10, 20},
                          {100, 8, 2, 4, 4, 4},
                          {-5, -20, 0, 0, 4, 4},
                          {3000, 1250, 312, 626, 12, 25}}; // 312.5 to even
    // One model goes through all sizes in turn, so a layout that kept something from the previous
    // size would show up here.
    for (const Case& c : cases) {
        a.SetSizeAnnunciator(c.w, c.h);
        const double w = std::max(c.w, 0);
        EXPECT_EQ(a.width(), w);
        EXPECT_EQ(a.lbChanName.rect, (PartRect{0, 0, w, c.band})) << c.h;
        EXPECT_EQ(a.lbValue.rect, (PartRect{0, c.band, w, c.value})) << c.h;
        EXPECT_EQ(a.lbUnits.rect, (PartRect{0, c.band + c.value, w, c.band})) << c.h;
        EXPECT_EQ(a.lbChanName.face.FontSize, c.bandFont);
        EXPECT_EQ(a.lbUnits.face.FontSize, c.bandFont);
        EXPECT_EQ(a.lbValue.face.FontSize, c.valueFont);
        EXPECT_EQ(a.an.face.BackColour, colours::kWhite);
    }
    EXPECT_FALSE(a.lbChanNum.face.Visible) << "the tile leaves the number hidden";
}

// Checks that the four parts sit side by side, each starting where the one before it ends.
TEST(Annunciator, StripLayoutPlacesNumberNameValueUnits) {
    struct Case {
        int32_t font, name, number, units, valueWidth;
        std::vector<double> lefts, widths;
        double width, height;
    };
    // The expected widths add 100 to the number, 300 to the name and 600 to the units, while the
    // value takes 1500 whatever ValueWidth says. In the first case the parts end at 3010 + 900 =
    // 3910, and 40 more makes the width 3950. The height is 25 * 16 + 40 = 440.
    const Case cases[] = {
        {16, 900, 200, 300, 0, {10, 310, 1510, 3010}, {300, 1200, 1500, 900}, 3950, 440},
        {16, 900, 200, 300, 5000, {10, 310, 1510, 3010}, {300, 1200, 1500, 900}, 3950, 440},
        {8, 0, 0, 0, 0, {10, 110, 410, 1910}, {100, 300, 1500, 600}, 2550, 240},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, so widths from an earlier strip can't carry over.
        AnnunciatorModel a;
        a.setFONTSIZE(c.font);
        a.setStyle("Strip");
        a.ChanNameWidth = c.name;
        a.ChanNumWidth = c.number;
        a.UnitsWidth = c.units;
        a.ValueWidth = c.valueWidth;
        a.SizeStrip();
        const AnnunciatorPart* parts[] = {&a.lbChanNum, &a.lbChanName, &a.lbValue, &a.lbUnits};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(parts[i]->rect, (PartRect{c.lefts[i], 0, c.widths[i], 25.0 * c.font})) << i;
            EXPECT_EQ(parts[i]->face.FontSize, c.font);
        }
        EXPECT_EQ(a.width(), c.width);
        EXPECT_EQ(a.height(), c.height);
        EXPECT_EQ(a.lbValue.face.LayoutOption, 2);
        EXPECT_TRUE(a.lbChanNum.face.Visible);
    }
}

// The value box is centred vertically, with 180 above and below its 1440. Name and units meet at
// half the height, 900, and each is 600 high, which is 25 times their font of 24.
TEST(Annunciator, HandHeldStripPutsTheValueLeftAndNameOverUnitsRight) {
    AnnunciatorModel a;
    a.screenScale = 1.5;
    a.setFONTSIZE(24);
    a.setStyle("HHD");
    // A negative channel number stands for none, hence the empty caption expected below.
    a.setChannum(-1);
    a.SizeHHDStrip(6000, 1800);
    EXPECT_EQ(a.Style(), "HHD");
    EXPECT_EQ(a.width(), 6000);
    EXPECT_EQ(a.height(), 1800);
    EXPECT_EQ(a.lbValue.rect, (PartRect{180, 180, 4200, 1440}));
    EXPECT_EQ(a.lbValue.face.FontSize, 58); // 1440 / 25 = 57.6
    EXPECT_EQ(a.lbUnits.face.FontSize, 24); // 16 scaled to the screen
    EXPECT_EQ(a.lbUnits.rect, (PartRect{4500, 900, 1480, 600}));
    EXPECT_EQ(a.lbChanName.rect, (PartRect{4500, 300, 1480, 600}));
    EXPECT_EQ(a.lbChanNum.rect, (PartRect{20, 0, 100, 1800}));
    EXPECT_EQ(a.lbChanNum.face.Caption, "");
    EXPECT_EQ(a.an.face.BackColour, colours::kBlack);
}

// Texts are formatted when they are set, so each check reads the caption straight after its
// setter.
TEST(Annunciator, TextsFollowTheLayout) {
    AnnunciatorModel a;
    a.setChannum(-1);
    EXPECT_EQ(a.lbChanNum.face.Caption, "");
    a.setChannum(0);
    EXPECT_EQ(a.lbChanNum.face.Caption, "0");
    // Two decimals, with no thousands separator however large the value.
    const struct {
        double value;
        const char* text;
    } values[] = {{3.14159, "3.14"},
                  {-0.5, "-0.50"},
                  {1234.5, "1234.50"},
                  {0, "0.00"},
                  {2.675e6, "2675000.00"}};
    for (const auto& v : values) {
        a.setData(v.value);
        EXPECT_EQ(a.lbValue.face.Caption, v.text);
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    a.setData(1234.5);
    // Put back before the check, because the default locale is shared by the whole process and
    // later tests expect a decimal point. The caption already holds the German text by then.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(a.lbValue.face.Caption, "1234,50") << "the locale's decimal sign, no grouping";
    a.setStrData("---");
    EXPECT_EQ(a.lbValue.face.Caption, "---");

    // The strip puts three spaces before the units; the tile and the hand-held strip show them as
    // given. The style is set first in each round, as it decides the padding.
    const struct {
        const char* style;
        const char* units;
    } units[] = {{"Strip", "   mm"}, {"Annunciator", "mm"}, {"HHD", "mm"}, {"", "   mm"}};
    for (const auto& u : units) {
        a.setStyle(u.style);
        a.setUnits("mm");
        EXPECT_EQ(a.lbUnits.face.Caption, u.units) << u.style;
    }
}

TEST(Annunciator, ColourSchemesOfTheTileAndTheHandHeldStrip) {
    // The value has a column of its own because white is the one scheme here where it differs from
    // the other texts: green digits on black beside white labels. Blue is shown as a yellow tile
    // with black text.
    const struct {
        uint32_t colour, back, text, value;
    } schemes[] = {
        {colours::kRed, colours::kRed, colours::kWhite, colours::kWhite},
        {colours::kYellow, colours::kYellow, colours::kBlack, colours::kBlack},
        {colours::kBlue, colours::kYellow, colours::kBlack, colours::kBlack},
        {colours::kWhite, colours::kBlack, colours::kWhite, colours::kGreen},
        {0x808080, 0x808080, colours::kBlack, colours::kBlack},
    };
    for (const auto& s : schemes) {
        AnnunciatorModel a;
        a.setStyle("Annunciator");
        a.SetSizeAnnunciator(2000, 1000);
        a.setColor(s.colour);
        for (const AnnunciatorPart* p : {&a.lbChanName, &a.lbUnits, &a.lbChanNum}) {
            EXPECT_EQ(p->face.BackColour, s.back) << std::hex << s.colour;
            EXPECT_EQ(p->face.TextColour, s.text) << std::hex << s.colour;
        }
        EXPECT_EQ(a.lbValue.face.BackColour, s.back);
        EXPECT_EQ(a.lbValue.face.TextColour, s.value);
    }
    // On the hand-held strip a colour reaches only the digits, and white turns them green.
    const struct {
        uint32_t colour, digits;
    } handHeld[] = {{colours::kWhite, colours::kGreen},
                    {colours::kGreen, colours::kGreen},
                    {colours::kBlue, colours::kBlue},
                    {colours::kRed, colours::kRed}};
    for (const auto& h : handHeld) {
        AnnunciatorModel a;
        a.SizeHHDStrip(6000, 1800);
        // Read before setColor, so the checks compare with what the layout chose and not with a
        // fixed colour.
        const uint32_t nameBack = a.lbChanName.face.BackColour,
                       valueBack = a.lbValue.face.BackColour;
        a.setColor(h.colour);
        EXPECT_EQ(a.lbValue.face.TextColour, h.digits);
        EXPECT_EQ(a.lbChanName.face.BackColour, nameBack) << "nothing else changes";
        EXPECT_EQ(a.lbValue.face.BackColour, valueBack);
    }
}

// The size is given in twips, so the widget's pixel size is compared after conversion. Left and
// right presses raise one signal each, and the middle button raises none.
TEST(AnnunciatorWidget, SizesItselfAndRaisesLeftAndRightClicks) {
    Annunciator a;
    a.setStyle("Annunciator");
    a.SetSizeAnnunciator(3000, 1500);
    EXPECT_EQ(a.size(),
              QSize(displays::TwipsToPixels(3000, &a), displays::TwipsToPixels(1500, &a)));
    QSignalSpy left(&a, &Annunciator::LeftClick), right(&a, &Annunciator::RightClick);
    QTest::mousePress(&a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(&a, Qt::RightButton, {}, QPoint(100, 50));
    QTest::mousePress(&a, Qt::MiddleButton, {}, QPoint(100, 50));
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(right.count(), 1);
}

// Live values twice a second, as a monitor's full refreshes bring them: a
// value that changes paints where its characters changed, one that stays
// paints nothing, a new alarm colour paints the labels it colours; what is
// on screen is then what a whole repaint draws.
TEST(AnnunciatorWidget, PaintsOnlyWhatAValueChanged) {
    struct Case {
        const char* style;
        // An upper limit on the average share, so a single larger repaint can pass while
        // repainting the whole control each time can't.
        double mostShare; // of the control, per paint of a changed value
    } cases[] = {{"Annunciator", 0.25}, {"Strip", 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Annunciator a;
        if (std::string(c.style) == "Strip") {
            a.setFONTSIZE(8);
            a.setStyle("Strip");
            // On the widget these widths are references to assign through; SizeStrip then reads
            // them.
            a.ChanNameWidth() = 900;
            a.ChanNumWidth() = 150;
            a.UnitsWidth() = 300;
            a.SizeStrip();
        } else {
            a.setStyle("Annunciator");
            a.SetSizeAnnunciator(4500, 3000);
        }
        a.setChannum(3);
        a.setChanName("Hub Load");
        a.setUnits("kN");
        // The same white is set again with every value below, so the colour adds no repaint of its
        // own.
        a.setColor(colours::kWhite);
        a.show();
        // An unexposed window gets no paint events, and every count below would be meaningless.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
        // Waits slightly longer than one frame interval, so that an update held back for the next
        // frame has been painted.
        const auto frame = [] { QTest::qWait(int(displays::kFrameInterval.count()) + 10); };
        // Lets the first full paint finish before the filter starts counting.
        frame();
        displays_test::PaintArea area;
        a.installEventFilter(&area);
        for (int k = 0; k < 12; ++k) {
            // The values swing through both signs, 0.00, 6.12, 9.36 and later -3.33, so the text
            // changes in length as well as in digits.
            a.setStrData(QString::number(9.5 * std::sin(k * 0.7), 'f', 2).toStdString());
            a.setColor(colours::kWhite);
            frame();
        }
        // Leaves room for two of the twelve updates to go without a paint of their own, and keeps
        // the division below away from zero.
        ASSERT_GE(area.paints, 10);
        const double share = double(area.pixels) / area.paints / (a.width() * a.height());
        EXPECT_LT(share, c.mostShare) << "painted " << share * 100 << " % of itself a value";
        EXPECT_EQ(displays_test::differingPixels(a), 0);
        const int paints = area.paints;
        // Sets the text already on display, which must cause no paint at all.
        a.setStrData(a.model().lbValue.face.Caption);
        a.setColor(colours::kWhite);
        frame();
        EXPECT_EQ(area.paints, paints) << "a value that stayed was drawn again";
        a.setColor(colours::kRed);
        frame();
        EXPECT_EQ(displays_test::differingPixels(a), 0) << "in alarm";
    }
}

// What a button shows and whether it takes a press, gathered so that one table row can state it
// all.
struct ButtonLook {
    uint32_t border, fill, captionBack, captionText;
    bool clicks;
};

// The press is a left one at (1, 1), outside the second line once the button is laid out, so
// clicks reflects only whether the button is enabled.
ButtonLook lookOf(const TzButtonModel& b) {
    return {b.RimBorder, b.RimFill, b.btnName.face.BackColour, b.btnName.face.TextColour,
            b.PressClicks(1, 1, 1)};
}

// Each case applies its steps in order to a new button, because the result depends on the order of
// the setters and not just on the final flags.
TEST(TzButton, ColourStatesFollowEnabledRunningAndColours) {
    using Step = std::function<void(TzButtonModel&)>;
    const uint32_t grey = colours::kButtonFace, blue = colours::kBlue, green = colours::kGreen,
                   white = colours::kWhite, black = colours::kBlack, red = colours::kRed;
    // The fill tells the cases apart. Running after blue leaves it blue under a green border,
    // while enabling a running button turns it green as well. Running a disabled button gives a
    // green border on a grey fill and still no clicks. A font colour alone leaves the initial
    // border, and enabling or running then replaces that font colour.
    const struct {
        const char* what;
        std::vector<Step> steps;
        ButtonLook look;
    } cases[] = {
        {"disabled",
         {[](auto& b) { b.setBackColor(colours::kBlue); }, [](auto& b) { b.setEnabled(false); }},
         {grey, grey, grey, white, false}},
        {"disabled then running",
         {[](auto& b) { b.setBackColor(colours::kBlue); }, [](auto& b) { b.setEnabled(false); },
          [](auto& b) { b.setRunning(true); }},
         {green, grey, green, black, false}},
        {"disabled again",
         {[](auto& b) { b.setEnabled(false); }, [](auto& b) { b.setRunning(true); },
          [](auto& b) { b.setEnabled(false); }},
         {grey, grey, grey, white, false}},
        {"blue",
         {[](auto& b) { b.setBackColor(colours::kBlue); }},
         {blue, blue, blue, white, true}},
        {"blue running",
         {[](auto& b) { b.setBackColor(colours::kBlue); }, [](auto& b) { b.setRunning(true); }},
         {green, blue, green, black, true}},
        {"blue run and stopped",
         {[](auto& b) { b.setBackColor(colours::kBlue); }, [](auto& b) { b.setRunning(true); },
          [](auto& b) { b.setRunning(false); }},
         {blue, blue, blue, white, true}},
        {"running then enabled",
         {[](auto& b) { b.setBackColor(colours::kBlue); }, [](auto& b) { b.setRunning(true); },
          [](auto& b) { b.setEnabled(true); }},
         {green, green, green, black, true}},
        {"red font",
         {[](auto& b) { b.setFontColor(colours::kRed); }},
         {colours::kWindowBackground, black, black, red, true}},
        {"red font then enabled",
         {[](auto& b) { b.setFontColor(colours::kRed); }, [](auto& b) { b.setEnabled(true); }},
         {black, black, black, white, true}},
        {"red font then running",
         {[](auto& b) { b.setFontColor(colours::kRed); }, [](auto& b) { b.setRunning(true); }},
         {green, black, green, black, true}},
    };
    for (const auto& c : cases) {
        TzButtonModel b;
        // Gives the second line its place before lookOf tries a press.
        b.Layout(3000, 1500);
        for (const Step& step : c.steps)
            step(b);
        const ButtonLook look = lookOf(b);
        EXPECT_EQ(look.border, c.look.border) << c.what;
        EXPECT_EQ(look.fill, c.look.fill) << c.what;
        EXPECT_EQ(look.captionBack, c.look.captionBack) << c.what;
        EXPECT_EQ(look.captionText, c.look.captionText) << c.what;
        EXPECT_EQ(look.clicks, c.look.clicks) << c.what;
    }
}

// First the model with exact twips, then the widget with real mouse events.
TEST(TzButton, LayoutAndWhichPressesClick) {
    TzButtonModel b;
    b.Layout(3000, 1500);
    EXPECT_EQ(b.btnName.rect, (PartRect{300, 510, 2400, 480}));
    EXPECT_EQ(b.btnName.face.FontSize, 24);
    // This box starts at 885, above the caption box's end at 990. In the overlap the second line
    // wins and the press doesn't click.
    EXPECT_EQ(b.label1.rect, (PartRect{300, 885, 2400, 480}));
    EXPECT_EQ(b.label1.face.FontSize, 16);
    EXPECT_TRUE(b.PressClicks(1, 1500, 750));
    EXPECT_FALSE(b.PressClicks(2, 1500, 750)) << "right button";
    EXPECT_FALSE(b.PressClicks(4, 1500, 750)) << "middle button";
    EXPECT_FALSE(b.PressClicks(1, 1500, 1125)) << "on the second line";

    TzButton button;
    // The button is never shown, so the presses below rely on mousePressEvent laying it out
    // itself.
    button.resize(200, 100);
    button.setCaption("PREVIEW");
    QSignalSpy clicks(&button, &TzButton::Click);
    button.setXLabel("");
    EXPECT_FALSE(button.model().label1.face.Visible);
    // Three quarters down the button is the centre of the second line, so the same point clicks
    // while that line is hidden and stops clicking once it has text.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(100, 75));
    EXPECT_EQ(clicks.count(), 1) << "no second line: the face takes the press";
    button.setXLabel("12.5 MB");
    EXPECT_TRUE(button.model().label1.face.Visible);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(100, 75));
    QTest::mousePress(&button, Qt::RightButton, {}, QPoint(100, 20));
    EXPECT_EQ(clicks.count(), 1);
    button.setEnabled(false);
    // With a width of 200 the second line starts at x = 20, so a press at 10 misses it and only
    // the enabled state decides.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    button.setEnabled(true);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 2);
    button.setName("btnPreview");
    EXPECT_EQ(button.name(), "btnPreview");
}

// Values must come back from the control as they were set, and presses must count both on the
// margin and on the gauge inside it.
TEST(TzGauge, PassesValuesToTheGaugeAndTakesPressesOnItsMargin) {
    TzGauge g;
    g.resize(200, 100);
    g.show(); // a hidden widget is laid out when shown
    g.setFSMin(-100);
    g.setFSMax(100);
    // Above the maximum on purpose: Position must still return 150, not the limit of 100.
    g.setPosition(150);
    g.setChanName("Strain 1");
    g.setUnits("ue");
    g.setTickMajorCount(11);
    EXPECT_EQ(g.FSMin(), -100);
    EXPECT_EQ(g.FSMax(), 100);
    EXPECT_EQ(g.Position(), 150);
    EXPECT_EQ(g.ChanName(), "Strain 1");
    EXPECT_EQ(g.Units(), "ue");
    EXPECT_EQ(g.TickMajorCount(), 11);
    EXPECT_EQ(g.gauge().model().PointerAngle(), -45);
    g.setColor(colours::kYellow);
    g.setFONTSIZE(12);
    // A reference to the gauge's own model, so it shows the colour and font just set.
    const displays::GaugeModel& m = g.gauge().model();
    for (uint32_t c : {m.PointerColour, m.ArcColour, m.TickColour, m.TickLabelColour})
        EXPECT_EQ(c, colours::kYellow);
    for (double f : {m.TickLabelFontSize, m.Label1FontSize, m.Label2FontSize})
        EXPECT_EQ(f, 12);
    EXPECT_EQ(m.Label1Offset, -10);
    EXPECT_EQ(m.Label2Offset, 20);
    // The middle 80 % of 200 by 100, starting a tenth in from the left and the top.
    EXPECT_EQ(g.gauge().geometry(), QRect(20, 10, 160, 80));

    QSignalSpy left(&g, &TzGauge::LeftClick), right(&g, &TzGauge::RightClick);
    // The point (5, 5) lies outside the gauge, which starts at (20, 10), so the control gets this
    // press itself. The next one goes to the gauge and comes back through its signal.
    QTest::mousePress(&g, Qt::LeftButton, {}, QPoint(5, 5));            // margin
    QTest::mousePress(&g.gauge(), Qt::RightButton, {}, QPoint(80, 40)); // gauge
    QTest::mousePress(&g, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(right.count(), 1);
}

} // namespace
