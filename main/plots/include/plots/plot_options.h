// The model of the plot options dialog: one row per axis element of the
// plot object, the limit checks of the grid, the 3D histogram inputs, the
// scaling of every axis and the font. Cancel puts the cells back.
#pragma once

#include <string>
#include <vector>

namespace plots {

class Plot;

class PlotOptions {
  public:
    // Columns of the grid; 0 and 1 are fixed (axis and its channel).
    enum Column {
        colAxis,
        colChannel,
        colMin,
        colMax,
        colTitle,
        colLabel,
        colTransformation,
        colDrawStyle,
        colAutoScale,
        columnCount
    };
    static const char* caption(int column);

    // Binds the plot and freezes autoscaling on every axis, as the grid shows it.
    explicit PlotOptions(Plot& plot);

    int rows() const { return int(cells_.size()); } // rows 1..rows(), one per axis
    std::string TextMatrix(int row, int col) const;
    // The grid check; "" when the text was taken, else the refusal to show.
    std::string CellChanged(int row, int col, const std::string& text);
    // The allowed texts of a choice column ("" for free text).
    std::vector<std::string> choices(int col) const;

    // 3D histogram boxes: true when taken; the refusal otherwise.
    bool acceptZMax(const std::string& text, std::string& message);
    bool acceptAngle(const std::string& text, float& last, std::string& message);
    float lastZMax = 0, lastHAngle = 0, lastVAngle = 0;
    std::string histogramDisplay;
    bool show3D = false;

    bool scaleToData = true;
    std::string fontText;

    void SetAutoscaleAll(const std::string& mode);
    void ApplyToPlot();
    // "Apply Now": one draw scaled as chosen, then the found limits stay.
    void ApplyScalingNow();
    void SaveWholeGrid();
    void Restore() { cells_ = original_; }
    void reload();

  private:
    void fill();
    Plot& plot_;
    std::vector<std::vector<std::string>> cells_, original_;
};

} // namespace plots
