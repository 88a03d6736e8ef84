// The counting and damage passes of the strain-life analysis: closed
// hysteresis loops with their notch mean stresses (the memory rule of the notch
// response), their damage by the strain-life model, and the table of the
// largest loops for the loop plot.
#pragma once

#include "damage_model.h"
#include "histogram.h"
#include "input_history.h"
#include "progress_sink.h"
#include "stress_strain.h"

#include <cstdint>
#include <vector>

namespace fatigue {

struct LoopEntry {
    int32_t bin;
    float meanStress;
    float meanStrain;
};

// Keeps the largest closed loops: by range bin, ties by the larger mean stress.
class LoopTable {
  public:
    explicit LoopTable(int32_t limit = 50) : limit_(limit) {}
    void Reset() {
        entries_.clear();
        smallest_ = 0;
    }
    void Record(int32_t bin, float meanStress, float meanStrain);
    const std::vector<LoopEntry>& Entries() const { return entries_; }

  private:
    int32_t limit_;
    std::vector<LoopEntry> entries_;
    size_t smallest_ = 0;
};

class StrainLifePass {
  public:
    StrainLifePass(cls_ssresponse& response, cls_damage& model, cls_histogram& cycles,
                   cls_histogram& damage)
        : response_(response), model_(model), cycles_(cycles), damage_(damage) {}

    // Counts the reader's history; needs CreateStressStrainArrays first.
    bool CountLoops(cls_datachan& reader, ProgressSink& progress = SilentProgress());
    // Blocks to failure over the loops counted (-1 when nothing does damage).
    float SumLoopDamage(double damageSum, ProgressSink& progress = SilentProgress());
    // A rainflow-matrix input: blocks from the peak estimate and from the
    // valley estimate of each cell's notch path.
    struct MatrixBlocks {
        float peak;
        float valley;
    };
    MatrixBlocks SumMatrixDamage(const cls_datachan& reader, double damageSum);

    bool recordLoops = false;
    bool loopsPresent = false;
    double meanStressWidth = 0;
    LoopTable loops;

  private:
    void RecordLoop(int32_t bin);
    float NotchStressOfBin(int32_t bin) const;
    cls_ssresponse& response_;
    cls_damage& model_;
    cls_histogram& cycles_;
    cls_histogram& damage_;
};

} // namespace fatigue
