#include "plots/plot_options.h"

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
    if (end == begin)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0' && std::isfinite(value);
}

std::string general(double v) {
    return vb::CStr(vb::Variant(v));
}

} // namespace

const char* PlotOptions::caption(int column) {
    static const char* const names[] = {"Axis",  "Channel",   "Min",   "Max",    "Title",
                                        "Label", "Axis type", "Style", "Scaling"};
    return names[column];
}

PlotOptions::PlotOptions(Plot& plot) : plot_(plot) {
    scaleToData = plot.AutoscalePlot;
    lastZMax = float(plot.HistZMax());
    lastHAngle = float(plot.HistHAngle());
    lastVAngle = float(plot.HistVAngle());
    histogramDisplay = plot.HistogramDisplay();
    auto first = plot.Channels() && plot.Channels()->Count()
                     ? plot.Channels()->Item(vb::Variant(int32_t(1)))
                     : nullptr;
    show3D = plot.PlotType() == "Histogram" && first && first->HistogramDisplayDims() == 2;
    for (int i = 0; i < plot.NumAxes(); ++i) {
        plot.setAutoscale(i, "OFF");
        plot.setAutoNumDivs(i, false);
        plot.setAutoNumDP(i, false);
    }
    fontText = plot.DefaultFont;
    fill();
    original_ = cells_;
}

void PlotOptions::fill() {
    cells_.clear();
    const bool xy = isXYType(plot_.PlotType());
    auto channels = plot_.Channels() ? plot_.Channels()->members()
                                     : std::vector<std::shared_ptr<objects::Channel>>{};
    for (int e = 0; e < plot_.NumAxes(); ++e) {
        std::vector<std::string> row(columnCount);
        row[colAxis] = e == 0 && !xy ? "X" : std::to_string(e);
        const int channel = xy ? e : e - 1;
        if (channel >= 0 && channel < int(channels.size()))
            row[colChannel] = vb::CStr(channels[std::size_t(channel)]->property("ChanName"));
        row[colMin] = general(plot_.AxisMin(e));
        row[colMax] = general(plot_.AxisMax(e));
        row[colTitle] = plot_.title(e);
        row[colLabel] = plot_.AxisLabel(e);
        row[colTransformation] = plot_.TransformationText(e);
        row[colDrawStyle] = plot_.DrawStyle(e);
        row[colAutoScale] = plot_.Autoscale(e);
        cells_.push_back(std::move(row));
    }
}

void PlotOptions::reload() {
    fill();
    original_ = cells_;
}

std::string PlotOptions::TextMatrix(int row, int col) const {
    if (row < 1 || row > rows() || col < 0 || col >= columnCount)
        return {};
    return cells_[std::size_t(row - 1)][std::size_t(col)];
}

std::vector<std::string> PlotOptions::choices(int col) const {
    if (col == colTransformation)
        return {"LINEAR", "LOG10"};
    if (col == colDrawStyle)
        return {"LinesOnly", "PointsOnly", "Lines+Points", "Bars"};
    if (col == colAutoScale)
        return {"USER", "DATA", "OFF"};
    return {};
}

std::string PlotOptions::CellChanged(int row, int col, const std::string& text) {
    std::string message;
    if (col == colMin && !(vb::Val(TextMatrix(row, colMax)) > vb::Val(text)))
        message = "New Min. Limit of " + text + " is not less than Max. Limit of " +
                  TextMatrix(row, colMax) + ", restoring previous value.";
    if (col == colMax && vb::Val(TextMatrix(row, colMin)) >= vb::Val(text))
        message = "New Max. Limit of " + text + " is not more than Min. Limit of " +
                  TextMatrix(row, colMin) + ", restoring previous value.";
    if (col == colAutoScale && TextMatrix(row, colAutoScale) != text) {
        plot_.setAutoscale(row - 1, "DATA");
        plot_.setAutoNumDivs(row - 1, true);
        plot_.setAutoNumDP(row - 1, true);
    }
    if (message.empty() && row >= 1 && row <= rows() && col >= colMin && col < columnCount)
        cells_[std::size_t(row - 1)][std::size_t(col)] = text;
    return message;
}

bool PlotOptions::acceptZMax(const std::string& text, std::string& message) {
    auto first =
        plot_.Channels()->Count() ? plot_.Channels()->Item(vb::Variant(int32_t(1))) : nullptr;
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
    for (int i = 0; i < plot_.NumAxes(); ++i) {
        plot_.setAutoscale(i, mode);
        plot_.setAutoNumDivs(i, mode != "OFF");
        plot_.setAutoNumDP(i, mode != "OFF");
    }
    if (plot_.PlotType() == "OverPlot" || plot_.PlotType() == "MultiPlot")
        plot_.setAutoscale(0, "OFF");
}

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
    if (!histogramDisplay.empty())
        plot_.setHistogramDisplay(histogramDisplay);
}

void PlotOptions::ApplyScalingNow() {
    plot_.AutoscalePlot = scaleToData;
    SetAutoscaleAll(scaleToData ? "DATA" : "USER");
    ApplyToPlot();
    plot_.Draw();
    SetAutoscaleAll("OFF");
    reload();
}

void PlotOptions::SaveWholeGrid() {
    for (int r = 1; r <= rows(); ++r) {
        const int e = r - 1;
        plot_.SetValue("Min", e, vb::Val(TextMatrix(r, colMin)));
        plot_.SetValue("Max", e, vb::Val(TextMatrix(r, colMax)));
        plot_.setTitle(e, TextMatrix(r, colTitle));
        plot_.setAxisLabel(e, TextMatrix(r, colLabel));
        plot_.SetValue("Transformation", e, TextMatrix(r, colTransformation));
        plot_.setDrawStyle(e, TextMatrix(r, colDrawStyle));
        plot_.setAutoscale(e, TextMatrix(r, colAutoScale));
    }
}

} // namespace plots
