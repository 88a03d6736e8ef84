/*
 * Backs the editing of a plot's axes, font and histogram view. The constructor copies the plot's
 * settings into fields and fills a grid with one row per axis. Edits are checked first: cell texts
 * go to the grid, Z maximum and angles to the fields. Apply and ApplyScalingNow then push the
 * fields to the plot and redraw it; the first also saves the grid, the second refills it from the
 * plot.
 */
#include "plots/plot_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plots/plot.h"
#include "plots/workspace_options.h"
#include "vbrt/conversions.h"

namespace plots {

namespace {

// The text is a number as a whole (blanks around it allowed).
bool isNumber(const std::string& text, double& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    // When strtod converts nothing it leaves end at the start, so empty or blank text is refused
    // here.
    if (end == begin)
        return false;
    while (*end == ' ')
        ++end;
    // Anything left after the blanks fails, so "12 " passes and "12a" does not. The finite test is
    // needed because strtod also takes "inf" and "nan" and overflows to infinity.
    return *end == '\0' && std::isfinite(value);
}

} // namespace

PlotOptions::PlotOptions(Plot& plot) : plot_(plot) {
    scaleToData = plot.AutoscalePlot;
    lastZMax = float(plot.HistZMax());
    lastHAngle = float(plot.HistHAngle());
    lastVAngle = float(plot.HistVAngle());
    histogramDisplay = plot.HistogramDisplay();
    // Channels are counted from 1. Without a channel first stays null, which also makes show3D
    // false below.
    auto first = plot.Channels() && plot.Channels()->Count()
                     ? plot.Channels()->Item(vb::Variant(int32_t(1)))
                     : nullptr;
    show3D = plot.PlotType() == "Histogram" && first && first->HistogramDisplayDims() == 2;
    // The limits stay as shown. The divisions and decimals stay as they are:
    // fixed divisions would put the ticks at the limits, so an Apply would
    // turn the axis numbers into the data's extremes.
    for (int i = 0; i < plot.NumAxes(); ++i)
        plot.setAutoscale(i, "OFF");
    fontText = plot.DefaultFont;
    FillGrid();
}

void PlotOptions::FillGrid() {
    matrix_.GetGridObject(plot_.objRef());
}

std::string PlotOptions::TextMatrix(int row, int col) const {
    if (row < 0 || row >= matrix_.rows() || col < 0 || col >= matrix_.cols())
        return {};
    return matrix_.TextMatrix(row, col);
}

// An empty result means the cell offers no list, so CellChanged takes it as free text. Row 0 and
// rows outside the grid give the same result.
std::vector<std::string> PlotOptions::choices(int row, int col) {
    if (row < 1 || row > rows() || col < 0 || col >= columns())
        return {};
    // "LIST", then each choice after a CR LF.
    const std::string hint = matrix_.ChoiceString(row, col);
    const std::string separator = "\r\n";
    if (hint.rfind("LIST", 0) != 0)
        return {};
    std::vector<std::string> out;
    // Each pass cuts the text between two separators, and the last choice runs to the end. With
    // "LIST", CR LF, "ON", CR LF, "OFF", the first separator is at 4, "ON" is cut from 6 to 8, and
    // "OFF" from 10 on.
    for (std::size_t at = hint.find(separator); at != std::string::npos;) {
        const std::size_t from = at + separator.size();
        at = hint.find(separator, from);
        out.push_back(hint.substr(from, at == std::string::npos ? std::string::npos : at - from));
    }
    return out;
}

// Returns an empty string when the text was taken, otherwise the message to show. The checks form
// one chain, so the first that fails gives the message and the grid keeps its old text.
std::string PlotOptions::CellChanged(int row, int col, const std::string& text) {
    if (row < 1 || row > rows() || col < colMin || col >= columns())
        return "This cell cannot be changed.";
    std::string message;
    // Only what the kernel can hold is taken: one of a list's choices, a
    // number for a number.
    const std::vector<std::string> offered = choices(row, col);
    const std::string type = matrix_.GetEType(row, col);
    double number = 0;
    if (!offered.empty() && std::find(offered.begin(), offered.end(), text) == offered.end())
        message = "\"" + text + "\" is not one of the choices of " + caption(col) +
                  ", restoring previous value.";
    else if ((type == "DOUBLE" || type == "LONG") && !isNumber(text, number))
        message = "\"" + text + "\" is not a number, restoring previous value.";
    else if (col == colMin && !(vb::Val(TextMatrix(row, colMax)) > vb::Val(text)))
        message = "New Min. Limit of " + text + " is not less than Max. Limit of " +
                  TextMatrix(row, colMax) + ", restoring previous value.";
    else if (col == colMax && vb::Val(TextMatrix(row, colMin)) >= vb::Val(text))
        message = "New Max. Limit of " + text + " is not more than Min. Limit of " +
                  TextMatrix(row, colMin) + ", restoring previous value.";
    if (col == colAutoScale && TextMatrix(row, colAutoScale) != text) {
        // Grid rows start at 1 and axes at 0, hence row - 1: row 1 sets axis 0.
        plot_.setAutoscale(row - 1, "DATA");
        plot_.setAutoNumDivs(row - 1, true);
        plot_.setAutoNumDP(row - 1, true);
    }
    if (message.empty())
        matrix_.setTextMatrix(row, col, text);
    return message;
}

bool PlotOptions::acceptZMax(const std::string& text, std::string& message) {
    auto first =
        plot_.Channels()->Count() ? plot_.Channels()->Item(vb::Variant(int32_t(1))) : nullptr;
    // The limit is held as a float, so the entry is compared as one too. With a maximum count of
    // 50, the entries 0 and 50 pass and 49 fails; without channels the limit is 0 and only
    // negative numbers fail.
    const float m = first ? float(first->MaxCounts()) : 0.0f;
    double v = 0;
    if (isNumber(text, v) && (float(v) == 0 || float(v) >= m)) {
        lastZMax = float(v);
        return true;
    }
    message = "Invalid entry, must be a number greater than " + vb::CStr(vb::Variant(m)) +
              " or equal to 0 (autoscale).";
    return false;
}

// Both ends of the range are accepted. The caller passes the field to update as last, and a
// refused entry leaves it unchanged.
bool PlotOptions::acceptAngle(const std::string& text, float& last, std::string& message) {
    double v = 0;
    if (isNumber(text, v) && v >= 0 && v <= 180) {
        last = float(v);
        return true;
    }
    message = "Invalid entry, must be a number between 0 and 180";
    return false;
}

void PlotOptions::SetAutoscaleAll(const std::string& mode) {
    plot_.setAutoscaleAll(mode);
}

// Changes settings without drawing; both callers call Draw afterwards. Each axis gets the font as
// separate name and size and also as the whole text.
void PlotOptions::ApplyToPlot() {
    const FontParts font = parseFont(fontText);
    for (int i = 0; i < plot_.NumAxes(); ++i) {
        plot_.setFaceName(i, font.name);
        plot_.setPointSize(i, font.size);
        plot_.setFont(i, fontText);
    }
    plot_.DefaultFont = fontText;
    plot_.setHistZMax(lastZMax);
    plot_.setHistHAngle(lastHAngle);
    plot_.setHistVAngle(lastVAngle);
    // An empty display text leaves the plot's own setting alone.
    if (!histogramDisplay.empty())
        plot_.setHistogramDisplay(histogramDisplay);
}

void PlotOptions::ApplyScalingNow() {
    plot_.AutoscalePlot = scaleToData;
    // The mode must be set before Draw, so that the drawing uses it. Switching to "OFF" afterwards
    // returns the axes to the state the constructor set, and the grid is refilled last to show the
    // plot after drawing.
    SetAutoscaleAll(scaleToData ? "DATA" : "USER");
    ApplyToPlot();
    plot_.Draw();
    SetAutoscaleAll("OFF");
    FillGrid();
}

void PlotOptions::Apply() {
    ApplyToPlot();
    SaveWholeGrid();
    plot_.Draw();
    // Read back what the plot holds; the restore point stays the one of the
    // last fill, so Cancel still undoes the edits.
    for (int r = 1; r <= rows(); ++r)
        for (int c = 1; c < columns(); ++c)
            matrix_.setTextMatrix(r, c, matrix_.GetGridItem(r, c));
}

} // namespace plots
