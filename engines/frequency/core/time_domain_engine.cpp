/*
 * Supplies the steps an engine uses to turn an input time history into an output channel: create
 * and name it, copy the scale and axis texts, stream the processed blocks, then finish. A writer
 * step that fails after the channel exists closes the writer before false is returned.
 */
#include "time_domain_engine.h"

namespace morvath {

bool TimeDomainEngine::CreateOutputChannel(OutputWriter& writer, char suffix) {
    const char* type = input_.GetNumBursts() < 2 ? "TIMHIS" : "BRSHIS";
    if (!writer.CreateChannel(type, false))
        return false;
    if (!writer.SetChanName(input_.GetName() + "." + suffix)) {
        writer.Close();
        return false;
    }
    return true;
}

bool TimeDomainEngine::SetTimeScale(OutputWriter& writer, double rate) {
    const bool ok = writer.SetXScale(input_.GetBaseTime(), 1.0 / rate) &&
                    writer.SetXAxisText(input_.GetXLabel(), input_.GetXUnits()) &&
                    writer.SetYAxisText(input_.GetLabel(), input_.GetUnits());
    if (!ok)
        writer.Close();
    return ok;
}

bool TimeDomainEngine::FinishOutput(OutputWriter& writer) {
    double userMin = 0.0, userMax = 0.0;
    // The range is passed on only when both ends are known.
    if (input_.GetUserMin(userMin) && input_.GetUserMax(userMax))
        writer.WriteUserRange(userMin, userMax);
    if (!writer.FinishChannel()) {
        writer.Close();
        return false;
    }
    return true;
}

bool TimeDomainEngine::Stream(OutputWriter& writer, uint32_t blockSize, double totalPoints,
                              bool backward, int64_t& written) {
    double fraction = 0.0;
    written = 0;
    for (;;) {
        std::vector<double> block = ReadProcessedBlock(blockSize);
        if (block.empty())
            return true;
        // Checked before the write as well as after it, so a block read while a stop came in is
        // not written.
        if (StopRequested())
            return false;
        const bool ok = backward ? writer.WriteDataBackward(block) : writer.WriteData(block);
        if (!ok) {
            writer.Close();
            return false;
        }
        written += static_cast<int64_t>(block.size());
        if (StopRequested())
            return false;
        // Blocks of 2048 out of 8192 points add 0.25 each.
        fraction += block.size() / totalPoints;
        ReportProgress(fraction);
    }
}

} // namespace morvath
