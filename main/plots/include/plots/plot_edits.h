// The plot data edits: delete, interpolate, poke, or scale and offset the
// channels of the active plot over the selection's X range, and append the
// selected channels end to end. The kernel's "ChannelEdit" analysis (the
// Pevrin engine) and its "Append" analysis write each result into a new
// OutputFiles/TmpEdit_NNNNN.quf, which a new plot shows; the source files are
// never touched. The temporary files stay in OutputFiles.
#pragma once

#include <functional>
#include <string>

namespace plots {

class Plot;

// modPlot.LastScale and modPlot.LastOffset: the values last accepted in the
// scale-and-offset dialog, offered again next time; 0 when the program starts.
extern double LastScale;
extern double LastOffset;

// The toolbar keys and Edit menu entries; nothing without an active plot.
void EditDelete();
void EditInterpolate();
void EditPoke();
void EditScaleOffset();
// One edit of the active plot's channels; its result opens in a new plot of
// the same kind. Refusals are message boxes; a failed run says nothing more
// than the engine did.
void EditRegion(const std::string& operation, double scale, double offset);
// Y limits (axes 1 and up), fonts, draw styles, divisions, decimal places and
// labels of every axis.
void CopyAxisSettings(Plot& source, Plot& target);
// The scale-and-offset dialog in mode "SCALEOFFSET" or "POKE"; true when the
// user confirmed, the values then in LastScale and LastOffset.
bool AskScaleOffset(const std::string& mode);
// The selected channels joined into one file, shown in a new OverPlot.
void AppendChannels();

// frmScaleOffset without widgets: its four public values, what activation
// shows, and the OK check.
class ScaleOffsetForm {
  public:
    double sf = 0; // the scale
    double so = 0; // the offset, or the value to poke
    std::string Mode;
    bool OK = false;

    // What the controls show after Activate.
    std::string Caption, ScaleLabel = "Scale", ScaleText, OffsetText;
    bool ScaleBoxVisible = true, OffsetLabelVisible = true;
    // The offset box moves under the scale label (poke) instead of beside
    // the offset label at the scale box's left edge.
    bool OffsetBoxAtScaleLabel = false;

    void Activate();
    // OK with the two boxes' texts: "" when accepted (sf, so and OK set and
    // the dialog closes), else the message to show with the dialog kept open.
    std::string Accept(const std::string& scaleText, const std::string& offsetText);
    void Cancel() { OK = false; }
};

// Shows the dialog modally over the form's values; the windows install it.
// Without one, AskScaleOffset answers false.
using ScaleOffsetDialog = std::function<void(ScaleOffsetForm&)>;
void setScaleOffsetDialog(ScaleOffsetDialog dialog);

} // namespace plots
