// The model of the histogram dimension dialog: which histogram axis runs
// down the rows and which across the columns, and the range of bins summed
// over on every other axis. It edits the channel's HistogramCompression.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace objects {
class Channel;
class keloObject;
} // namespace objects

namespace plots {

class HistogramDimensions {
  public:
    // The dialog has rows for this many axes.
    static constexpr int kMaxAxes = 6;

    struct Axis {
        std::string caption; // label (units)
        int32_t bins = 0;
        // Range box entries: "All Values", "uflw", "#b = limit" ..., "oflw = limit".
        std::vector<std::string> choices;
        // Positions in the range boxes; position p is bin value p - 1, 0 is "All Values".
        int lowerPosition = 0, upperPosition = 0;
        int32_t lower = 0, upper = 0; // the stored range
    };

    explicit HistogramDimensions(objects::Channel& channel);

    // "" when the channel can be shown here, else why not.
    const std::string& refusal() const { return refusal_; }
    std::string caption;
    std::vector<Axis> axes;
    int row = 0, column = -1; // axis indices; column -1: one-dimensional
    bool showBinLimits = false;

    // Choosing a lower bin proposes the one-bin range.
    void setLower(int axis, int position);
    // The range boxes of an axis are shown unless it is the row or column axis.
    bool rangeShown(int axis) const { return axis != row && axis != column; }
    bool upperShown(int axis) const;

    // OK: stores the choice; "" when stored, else the refusal to show.
    std::string Accept();
    // With nobody to ask: stores the split the dialog proposes; false when
    // the histogram cannot be shown.
    static bool AcceptProposal(objects::Channel& channel);

  private:
    std::shared_ptr<objects::keloObject> compression_;
    std::string refusal_;
};

} // namespace plots
