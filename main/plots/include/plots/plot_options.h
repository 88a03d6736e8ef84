// The model of the plot options dialog: a grid over the plot object's
// per-axis lists, one row per axis element and one column per key of the
// plot class's "SheetOrder" (through keloMatrix), the limit checks of the
// grid, the 3D histogram inputs, the scaling of every axis and the font.
// Cancel puts the cells back.
#pragma once

#include <string>
#include <vector>

#include "controls/kelo_matrix.h"

namespace plots {

class Plot;

class PlotOptions {
  public:
    // Matrix columns the dialog relies on; the plot class keeps them there.
    // Columns below colMin (the axis and its channel) are shown, not edited.
    static constexpr int colMin = 2, colMax = 3, colAutoScale = 8;

    // Binds the plot and freezes its limits on every axis, as the grid shows them.
    explicit PlotOptions(Plot& plot);

    int rows() const { return matrix_.rows() - 1; } // rows 1..rows(), one per axis
    int columns() const { return matrix_.cols(); }
    std::string caption(int col) const { return TextMatrix(0, col); }
    std::string TextMatrix(int row, int col) const;
    // The grid check; "" when the text was taken, else the refusal to show.
    std::string CellChanged(int row, int col, const std::string& text);
    // The texts a choice cell offers (its display choices), none for free text.
    std::vector<std::string> choices(int row, int col);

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
    // Apply: the cells to the plot, a draw, and the cells read back, so a
    // value the kernel did not take is not shown as if it held.
    void Apply();
    void SaveWholeGrid() { matrix_.SaveWholeGrid(); }
    void Restore() { matrix_.Restore(); }
    // Builds the grid again from the plot object (a new restore point).
    void FillGrid();

  private:
    Plot& plot_;
    controls::keloMatrix matrix_;
};

} // namespace plots
