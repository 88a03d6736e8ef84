// The base of the engines whose result is again a time history (filtering and
// resampling): the input, and the steps that start the output channel.
#pragma once

#include "output_writer.h"
#include "progress_reporter.h"
#include "time_history_data.h"

namespace morvath {

class TimeDomainEngine : public ProgressReporter {
  public:
    explicit TimeDomainEngine(TimeHistoryData& input) : input_(input) {}

    virtual std::vector<double> ReadProcessedBlock(uint32_t n) = 0;
    // The forward pass: the whole output channel.
    virtual bool Run(OutputWriter& writer) = 0;
    virtual bool WriteKeywords(OutputWriter& writer) { return true; }
    virtual bool SetupOutput(OutputWriter& writer) = 0;

  protected:
    // "TIMHIS" (fewer than 2 bursts) or "BRSHIS", named <input>.<suffix>.
    bool CreateOutputChannel(OutputWriter& writer, char suffix);
    // The input's base time, the given rate and the input's axis texts.
    bool SetTimeScale(OutputWriter& writer, double rate);
    // The input's user range, when it has one, then the value range.
    bool FinishOutput(OutputWriter& writer);
    // Writes blocks from ReadProcessedBlock until it is empty; the number of
    // points written goes to written.
    bool Stream(OutputWriter& writer, uint32_t blockSize, double totalPoints, bool backward,
                int64_t& written);

    TimeHistoryData& input_;
};

} // namespace morvath
