/*
 * Finds room for the panels of a plot and draws their axes, labels and legend in pixels.
 * placePanels measures the texts and stores an area in each panel; drawAxes and drawLegend read
 * these areas, so they have to run after it. Both sides share yGroups, groupWidth, legendRows and
 * legendTitle, and a change to what is drawn has to be made to what is measured too, or texts
 * overlap. The ranges come in maps keyed by axis number and have to hold an entry for the axes
 * used. The cross-hair bypasses the canvas and works on the plot handle.
 */
#include "axes_draw.h"

#include <algorithm>
#include <cmath>

#include <tormex.h>

namespace kelo_plot {

namespace {

// Sizes in pixels, used for reserving room as well as for drawing.
constexpr int kTick = 5;
constexpr int kGap = 4;
constexpr int kSwatch = 18;
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kGrid{0.82, 0.82, 0.82};

// Red sits in the lowest byte, then green, then blue: 0x0000FF is pure red, 0xFF0000 pure blue.
Colour textColourOf(const AxisSettings& a) {
    return {(a.textColour & 0xFF) / 255.0, ((a.textColour >> 8) & 0xFF) / 255.0,
            ((a.textColour >> 16) & 0xFF) / 255.0};
}

const AxisSettings& axisOf(const PlotModel& m, int axis) {
    return m.axes[std::size_t(axis)];
}

int32_t axisFont(Canvas& canvas, const AxisSettings& a, bool vertical) {
    return canvas.font(a.faceName, a.pointSize, a.bold, a.italic, vertical);
}

// The height of a digit stands for one line of text wherever room is reserved.
int textHeight(Canvas& canvas, int32_t font) {
    return canvas.measure(font, "0", false).height;
}

// Position of a data value along a box edge from `from` to `to` pixels.
double toPixel(double v, const plot_core::AxisRange& r, double from, double to) {
    // The range needs some width, and positive bounds for log10, or the division below fails. On a
    // log axis from 1 to 1000 drawn from pixel 0 to 300, the value 10 lands at 100. For y, `from`
    // is the bottom edge, so larger values get smaller pixels.
    auto t = [&](double d) { return r.log10 ? std::log10(d) : d; };
    return from + (t(v) - t(r.lower)) / (t(r.upper) - t(r.lower)) * (to - from);
}

// A label set on the axis wins. Otherwise the panel's first series decides, so the panel must have
// at least one.
std::string xLabelOf(const PlotModel& m, const Layout& l, const Panel& p) {
    const AxisSettings& a = axisOf(m, p.xAxis);
    if (!a.label.empty())
        return a.label;
    const Series& s = l.series[std::size_t(p.series.front())];
    if (s.xChannel >= 0) {
        // Here another channel supplies the x values, so its y label describes them.
        const ChannelInfo& x = m.channels[std::size_t(s.xChannel)];
        return x.yLabel.empty() ? x.name : x.yLabel;
    }
    const ChannelInfo& c = m.channels[std::size_t(s.channel)];
    return c.xLabel.empty() ? "Time" : c.xLabel;
}

std::string yLabelOf(const PlotModel& m, const Series& s);

// The labels of every series an axis stands for, each once.
std::string groupLabel(const PlotModel& m, const Layout& l, const std::vector<int>& group) {
    // "Force (N)", "Force (N)" and "Strain" give "Force (N), Strain", in the order of the series.
    std::string out;
    std::vector<std::string> seen;
    for (int i : group) {
        const std::string label = yLabelOf(m, l.series[std::size_t(i)]);
        if (label.empty() || std::find(seen.begin(), seen.end(), label) != seen.end())
            continue;
        seen.push_back(label);
        out += (out.empty() ? "" : ", ") + label;
    }
    return out;
}

std::string yLabelOf(const PlotModel& m, const Series& s) {
    const AxisSettings& a = axisOf(m, s.yAxis);
    if (!a.label.empty())
        return a.label;
    const ChannelInfo& c = m.channels[std::size_t(s.channel)];
    // The height of a one-dimensional histogram is a count, whatever quantity the channel holds; a
    // 2D one keeps the channel's own y label.
    if (c.histogram())
        return s.histogram2d ? c.yLabel : "Count";
    return c.yLabel.empty() ? c.name : c.yLabel;
}

// Text longer than its room would run into the next panel or out of the
// window, so it keeps what fits: cut at a whole UTF-8 character, ending in
// "...". For a y label the unit in brackets comes first, as it says most
// about the numbers beside it.
std::string fittedText(Canvas& canvas, int32_t font, const std::string& label, int room,
                       bool unitFirst = false) {
    // Measured as horizontal text even for a vertical label: its width is then the length along
    // the edge, and room is the panel's height.
    auto fits = [&](const std::string& text) {
        return canvas.measure(font, text, false).width <= room;
    };
    if (label.empty() || fits(label))
        return label;
    const std::size_t open = label.rfind(" (");
    // "Acceleration (m/s2)" shrinks to "(m/s2)" when that fits. If not, the whole label goes on to
    // be cut from its end.
    if (unitFirst && open != std::string::npos && label.back() == ')' &&
        fits(label.substr(open + 1)))
        return label.substr(open + 1);
    std::string cut = label;
    while (!cut.empty()) {
        // Removes one character from the end: bytes of the form 10xxxxxx continue a character, so
        // popping goes on until its first byte is gone. A two-byte letter takes two passes.
        unsigned char last;
        do {
            last = static_cast<unsigned char>(cut.back());
            cut.pop_back();
        } while (!cut.empty() && (last & 0xC0) == 0x80);
        if (!cut.empty() && fits(cut + "..."))
            return cut + "...";
    }
    // Not even one character with the dots fits, so the text is left out.
    return std::string();
}

// Compared exactly, so ranges that differ only by rounding count as distinct and get their own
// axes.
bool sameRange(const plot_core::AxisRange& a, const plot_core::AxisRange& b) {
    return a.lower == b.lower && a.upper == b.upper && a.log10 == b.log10;
}

// The y axes a panel draws: one per distinct range, at most three; each
// with the series it stands for.
std::vector<std::vector<int>> yGroups(const Layout& l, const Panel& p, const AxisRanges& y) {
    // Groups keep the order of the panel's series, and the first member stands for its group: its
    // axis supplies range, font and tick settings. A series that would need a fourth axis joins no
    // group, so the panel draws no numbers for it.
    std::vector<std::vector<int>> groups;
    for (int i : p.series) {
        const auto& range = y.at(l.series[std::size_t(i)].yAxis);
        auto match = std::find_if(groups.begin(), groups.end(), [&](const std::vector<int>& g) {
            return sameRange(y.at(l.series[std::size_t(g.front())].yAxis), range);
        });
        if (match != groups.end())
            match->push_back(i);
        else if (groups.size() < 3)
            groups.push_back({i});
    }
    return groups;
}

// Width from an axis line to where the next one may start: tick, gap, widest number, gap, label
// line and two gaps. With numbers 30 wide and text 12 high that is 5 + 4 + 30 + 4 + 12 + 8 = 63.
int groupWidth(Canvas& canvas, const PlotModel& m, const Layout& l, const std::vector<int>& g,
               const plot_core::AxisRange& range) {
    const AxisSettings& a = axisOf(m, l.series[std::size_t(g.front())].yAxis);
    const int32_t font = axisFont(canvas, a, false);
    const plot_core::Ticks ticks = plot_core::axisTicks(range, a.ticks);
    int widest = 0;
    for (double v : ticks.values)
        widest = std::max(widest, canvas.measure(font, plot_core::tickText(v, ticks), false).width);
    return kTick + kGap + widest + kGap + textHeight(canvas, font) + 2 * kGap;
}

// A legend entry's title, cut to what one row of the legend holds.
std::string legendTitle(Canvas& canvas, int32_t font, const Series& s, int width) {
    // The entry around a title takes kSwatch + 4 * kGap = 34 pixels more, so the longest title
    // kept just fills a row of its own.
    return fittedText(canvas, font, s.title, width - kSwatch - 4 * kGap);
}

// Lays the entries out from left to right and counts the rows, at least one. rowHeight returns the
// tallest text plus 2, so fonts of different size share one row height. drawLegend repeats the
// same wrapping and has to stay in step.
int legendRows(Canvas& canvas, const PlotModel& m, const Layout& l, int width, int& rowHeight) {
    int rows = 1, x = 0;
    rowHeight = 0;
    for (const Series& s : l.series) {
        const int32_t font = axisFont(canvas, axisOf(m, s.yAxis), false);
        const TextSize size = canvas.measure(font, legendTitle(canvas, font, s, width), false);
        rowHeight = std::max(rowHeight, size.height + 2);
        const int entry = kSwatch + kGap + size.width + 3 * kGap;
        // The first entry of a row stays there whatever its width, so no row is left empty.
        if (x > 0 && x + entry > width) {
            ++rows;
            x = 0;
        }
        x += entry;
    }
    return rows;
}

// Text with its top edge at y.
void textBelow(Canvas& canvas, int32_t font, const std::string& text, double x, double y,
               const char* horizontal, Colour c) {
    // Anchored by its bottom edge, so the text's own height is added to y.
    const int h = canvas.measure(font, text, false).height;
    canvas.text(font, text, x, y + h, false, horizontal, "BOTTOM", c);
}

} // namespace

bool placePanels(Canvas& canvas, const PlotModel& m, Layout& l, const AxisRanges& xRanges,
                 const AxisRanges& yRanges, const DrawBox& frame) {
    if (l.panels.empty())
        return false;
    // The widest panel sets the left margin for all, so that their areas line up one above the
    // other.
    int left = 0;
    for (const Panel& p : l.panels) {
        int width = 0;
        for (const auto& g : yGroups(l, p, yRanges))
            width +=
                groupWidth(canvas, m, l, g, yRanges.at(l.series[std::size_t(g.front())].yAxis));
        left = std::max(left, width);
    }
    left += kGap;
    const bool multi = l.panels.size() > 1;
    const AxisSettings& xAxis = axisOf(m, l.panels.front().xAxis);
    const int32_t xFont = axisFont(canvas, xAxis, false);
    const int xText = textHeight(canvas, xFont);
    const plot_core::Ticks xTicks =
        plot_core::axisTicks(xRanges.at(l.panels.front().xAxis), xAxis.ticks);
    const int lastWidth =
        xTicks.values.empty()
            ? 0
            : canvas.measure(xFont, plot_core::tickText(xTicks.values.back(), xTicks), false).width;
    // The last number is centred on the right edge and half of it sticks out: a width of 60 needs
    // 30 + 4 = 34 pixels. Short numbers still leave 12.
    const int right = std::max(3 * kGap, lastWidth / 2 + kGap);
    int rowHeight = 0;
    // One panel has a legend above it. With several, each gets a header line for its own title
    // instead.
    const int legend =
        multi ? 0
              : legendRows(canvas, m, l, frame.right - frame.left - left - right, rowHeight) *
                        rowHeight +
                    kGap;
    const int header = multi ? textHeight(canvas, axisFont(canvas, axisOf(m, 1), false)) + kGap : 0;
    // Tick, numbers and label under an area: with text 12 high, 5 + 4 + 12 + 4 + 12 + 8 = 45.
    // drawAxes places its texts by the same sums.
    const int footer = kTick + kGap + xText + kGap + xText + 2 * kGap;

    int fixed = kGap + legend;
    for (const Panel& p : l.panels)
        fixed += header + (p.xNumbers ? footer : 2 * kGap);
    // What the texts leave is shared equally, rounded down. A frame 600 high with 89 fixed pixels
    // gives two panels 255 each, and the odd pixel stays free at the bottom.
    const int share = (frame.bottom - frame.top - fixed) / int(l.panels.size());
    const int width = frame.right - frame.left - left - right;
    // Checked before any area is written, so a refusal leaves the panels as they were.
    if (share < 10 || width < 20)
        return false;
    int y = frame.top + kGap + legend;
    for (Panel& p : l.panels) {
        y += header;
        p.area = {frame.left + left, y, frame.right - right, y + share};
        y += share + (p.xNumbers ? footer : 2 * kGap);
    }
    return true;
}

bool drawAxes(Canvas& canvas, const PlotModel& m, const Layout& l, const Panel& p,
              const plot_core::AxisRange& x, const AxisRanges& yRanges) {
    const Box& a = p.area;
    // The coordinates below are pixels, so a data transform set earlier has to be replaced first.
    if (!canvas.pixelSpace())
        return false;
    const int32_t black = canvas.pen(kBlack), grid = canvas.pen(kGrid, 1, "DOT");
    std::vector<double> gridLines, tickMarks;

    // X: grid, ticks and numbers under the area, then the label.
    const AxisSettings& xa = axisOf(m, p.xAxis);
    const int32_t xFont = axisFont(canvas, xa, false);
    const plot_core::Ticks xt = plot_core::axisTicks(x, xa.ticks);
    int widest = 1;
    for (double v : xt.values)
        widest = std::max(widest, canvas.measure(xFont, plot_core::tickText(v, xt), false).width);
    const double spacing =
        xt.values.size() > 1 ? double(a.width()) / double(xt.values.size() - 1) : a.width();
    // Numbers too wide for their spacing are thinned out: 50 wide plus 8 of gaps on ticks 40 apart
    // gives 2, so every second one is written. Marks and grid lines are kept for all ticks.
    const std::size_t every =
        std::size_t(std::max(1.0, std::ceil((widest + 2 * kGap) / std::max(1.0, spacing))));
    for (std::size_t i = 0; i < xt.values.size(); ++i) {
        // Rounded to whole pixels, so a tick mark and its grid line meet exactly.
        const double px = std::round(toPixel(xt.values[i], x, a.left, a.right));
        gridLines.insert(gridLines.end(), {px, double(a.top), px, double(a.bottom)});
        tickMarks.insert(tickMarks.end(), {px, double(a.bottom), px, double(a.bottom + kTick)});
        if (p.xNumbers && i % every == 0)
            textBelow(canvas, xFont, plot_core::tickText(xt.values[i], xt), px,
                      a.bottom + kTick + kGap, "CENTER", textColourOf(xa));
    }
    if (p.xNumbers)
        textBelow(canvas, xFont, xLabelOf(m, l, p), (a.left + a.right) / 2.0,
                  a.bottom + kTick + 2 * kGap + textHeight(canvas, xFont), "CENTER",
                  textColourOf(xa));

    // Y: one axis per distinct range, outward from the area's left edge.
    const auto groups = yGroups(l, p, yRanges);
    // The x position of the current axis line. It starts on the area's edge and moves left after
    // each group.
    int edge = a.left;
    for (const auto& g : groups) {
        const Series& s = l.series[std::size_t(g.front())];
        const AxisSettings& ya = axisOf(m, s.yAxis);
        const plot_core::AxisRange& y = yRanges.at(s.yAxis);
        // With several axes, each takes the colour of its first series to show which curve it
        // belongs to.
        const Colour colour = groups.size() > 1 ? s.colour : textColourOf(ya);
        const int32_t font = axisFont(canvas, ya, false), labelFont = axisFont(canvas, ya, true);
        const plot_core::Ticks yt = plot_core::axisTicks(y, ya.ticks);
        const int32_t pen = canvas.pen(colour);
        std::vector<double> marks;
        // The first axis shares the left side of the frame drawn at the end, so only the further
        // ones need a line of their own.
        if (edge != a.left)
            marks.insert(marks.end(),
                         {double(edge), double(a.top), double(edge), double(a.bottom)});
        int numbersWidth = 0;
        for (double v : yt.values) {
            const double py = std::round(toPixel(v, y, a.bottom, a.top));
            // The first axis alone supplies horizontal grid lines; those of other ranges would
            // fall between them.
            if (edge == a.left)
                gridLines.insert(gridLines.end(), {double(a.left), py, double(a.right), py});
            marks.insert(marks.end(), {double(edge - kTick), py, double(edge), py});
            const std::string number = plot_core::tickText(v, yt);
            numbersWidth = std::max(numbersWidth, canvas.measure(font, number, false).width);
            canvas.text(font, number, edge - kTick - kGap, py, false, "RIGHT", "CENTER", colour);
        }
        if (!canvas.segments(pen, marks))
            return false;
        // The label's centre: past the tick, the numbers and two gaps, then half a text line
        // further.
        const int labelX =
            edge - kTick - 2 * kGap - numbersWidth - textHeight(canvas, labelFont) / 2;
        const std::string label = fittedText(canvas, font, groupLabel(m, l, g), a.height(), true);
        if (!label.empty())
            canvas.text(labelFont, label, labelX, (a.top + a.bottom) / 2.0, true, "CENTER",
                        "CENTER", colour);
        // Moves by the width placePanels reserved, so the next axis starts left of this label.
        edge -= groupWidth(canvas, m, l, g, y);
    }
    // Five corners, the first one repeated, close the rectangle.
    const std::vector<double> frame = {
        double(a.left),   double(a.top),  double(a.right),  double(a.top),  double(a.right),
        double(a.bottom), double(a.left), double(a.bottom), double(a.left), double(a.top)};
    // The grid goes first so that the ticks and frame lie over it. The first failure ends the
    // drawing.
    return canvas.segments(grid, gridLines) && canvas.segments(black, tickMarks) &&
           canvas.strip(black, frame);
}

void drawLegend(Canvas& canvas, const PlotModel& m, const Layout& l, const DrawBox& frame) {
    canvas.pixelSpace();
    if (l.panels.size() > 1) {
        // Each panel names its own channel above its area.
        for (const Panel& p : l.panels) {
            const Series& s = l.series[std::size_t(p.series.front())];
            const int32_t font = axisFont(canvas, axisOf(m, s.yAxis), false);
            // The title stands 2 pixels above the area, in the header that placePanels left free,
            // and is cut to the panel's width.
            canvas.text(font, fittedText(canvas, font, s.title, p.area.width()), p.area.left,
                        p.area.top - 2, false, "LEFT", "BOTTOM", s.colour);
        }
        return;
    }
    const Box& area = l.panels.front().area;
    int rowHeight = 0;
    // Called for rowHeight; the number of rows was already used in placing the panel.
    legendRows(canvas, m, l, area.width(), rowHeight);
    int x = area.left, y = frame.top + kGap;
    for (const Series& s : l.series) {
        const int32_t font = axisFont(canvas, axisOf(m, s.yAxis), false);
        const std::string title = legendTitle(canvas, font, s, area.width());
        const TextSize size = canvas.measure(font, title, false);
        const int entry = kSwatch + kGap + size.width + 3 * kGap;
        // The same wrap as in legendRows, with x counted from the area's left edge instead of 0.
        if (x > area.left && x + entry > area.right) {
            x = area.left;
            y += rowHeight;
        }
        const double mid = y + rowHeight / 2.0;
        canvas.segments(canvas.pen(s.colour, 2), {double(x), mid, double(x + kSwatch), mid});
        canvas.text(font, title, x + kSwatch + kGap, mid, false, "LEFT", "CENTER", s.colour);
        x += entry;
    }
}

bool showCrossHair(KeloHandle plot, const plot_core::AxisRange& xRange,
                   const plot_core::AxisRange& yRange, double x, double y, int32_t* slots) {
    // A point outside the ranges moves to the nearest edge, so the lines stay within the plot.
    // Each range must have lower no greater than upper.
    x = std::clamp(x, xRange.lower, xRange.upper);
    y = std::clamp(y, yRange.lower, yRange.upper);
    // Two lines of two points each: a horizontal one through y over the whole x range, and a
    // vertical one through x over the whole y range. slots needs room for 8 entries, and
    // eraseCrossHair must get the same array.
    const double lines[8] = {xRange.lower, y, xRange.upper, y, x, yRange.upper, x, yRange.lower};
    return MSCrossHair(plot, lines, 8, slots, 8) == 1;
}

bool eraseCrossHair(KeloHandle plot, int32_t* slots) {
    return MSEraseCrossHairs(plot, slots, 8) == 1;
}

} // namespace kelo_plot
