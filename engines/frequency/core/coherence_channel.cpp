/*
 * Writes one coherence channel as a chain of steps (start, keywords, header, data, finish, user
 * range) that stops at the first one to fail.
 */
#include "coherence_channel.h"

#include "codes.h"
#include "number_text.h"

namespace morvath {

std::vector<double> CoherenceChannel::GetRealPart() const {
    std::vector<double> out;
    for (const Complex& v : spectrum_)
        out.push_back(v.real());
    return out;
}

bool CoherenceChannel::Write(OutputWriter& writer) const {
    auto body = [&] {
        if (!StartSpectrumChannel(writer, *this, "COHERENCE", false, ""))
            return false;
        const Keywords keywords{
            {"COH_Blocksize", IntegerText(s_.blocksize)},
            {"COH_DeltaFrequency", RealText(s_.deltaFrequency)},
            {"COH_Overlap", RealText(s_.overlap)},
            {"COH_Window", WindowText(s_.window)},
            {"COH_Weighting", WeightingText(s_.weighting)},
            {"COH_AverageType", AverageTypeText(s_.averageType)},
            {"COH_Averages", IntegerText(s_.averages)},
        };
        if (!WriteKeywords(writer, keywords))
            return false;
        // Taken once, so that the line count in the header and the data come from the same vector.
        std::vector<double> v = GetMagnitude();
        return writer.WriteHeader(static_cast<int32_t>(v.size())) && writer.WriteData(v) &&
               writer.FinishChannel() && writer.WriteUserRange(0.0, 1.0);
    };
    if (body())
        return true;
    // Whichever step failed, control arrives here, so the writer is closed in one place before the
    // failure is reported.
    writer.Close();
    return false;
}

} // namespace morvath
