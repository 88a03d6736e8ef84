// Time history: the triggered samples of every non-trigger channel, run after
// run, with an optional "Elapsed" channel holding the time of each kept sample.
// Also the run writer that the burst history and peak-valley engines reuse.
#pragma once

#include <vector>

#include "runs.h"
#include "triggered_io.h"

namespace timedomain {

class TimeHistoryIO : public TriggeredIO {
  public:
    explicit TimeHistoryIO(KeloHandle analysis);
    bool run() override;

  protected:
    // Called before a run's samples are written to channel c (run may be null).
    virtual bool runHook(int32_t channel, const Burst* run) { return writeHeaders(); }
    virtual int32_t elapsedSampleRate();

    // Writes the runs found in the block that starts at blockStart_ to the
    // channels [first, end) other than the trigger channel.
    bool writeBlockRuns(std::vector<Burst>& runs, int32_t first, int32_t end);
    // Writes a run that starts before the current block (or a whole burst).
    bool writeWholeRun(Burst& run, int32_t first, int32_t end);
    bool writeHeaders();
    bool writeElapsedHeader();
    bool writeData(KeloHandle output, int32_t count, const float* data);
    bool writeElapsedTimes(const Burst& run);

    OwnedHandle elapsed_;
    bool headersPending_ = true;
    int32_t blockStart_ = 0;
    int32_t numPoints_ = 0;
    int64_t pointsWritten_ = 0;
};

} // namespace timedomain
