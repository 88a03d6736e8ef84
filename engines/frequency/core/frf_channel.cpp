/*
 * Gives a response spectrum its unit text, applies integration or differentiation and weighting on
 * request, and writes it out as one channel. The stored spectrum stays raw; Write processes a
 * fresh copy each time.
 */
#include "frf_channel.h"

#include "codes.h"
#include "number_text.h"

namespace morvath {

// Equal units cancel to an empty text, otherwise "g" over "N" gives "(g/N)". The comparison is by
// exact text.
std::string FrfChannel::GetUnits() const {
    const std::string& response = RawUnits();
    if (response == referenceUnits_)
        return "";
    return "(" + response + "/" + referenceUnits_ + ")";
}

ComplexVector FrfChannel::GetProcessedSpectrum() const {
    ComplexVector a = spectrum_;
    ApplyIntDiff(a, 1);
    ApplyWeighting(a, 1);
    return a;
}

// The steps run in order and the first failure skips the rest. The lambda gives all failures one
// exit, which closes the writer; after success the writer is left open for the caller.
bool FrfChannel::Write(OutputWriter& writer) const {
    auto body = [&] {
        if (!StartSpectrumChannel(writer, *this, ods_ ? "ODSFRF" : "FRF", true, GetUnits()))
            return false;
        const Keywords keywords{
            {"FRF_Blocksize", IntegerText(s_.blocksize)},
            {"FRF_DeltaFrequency", RealText(s_.deltaFrequency)},
            {"FRF_Overlap", RealText(s_.overlap)},
            {"FRF_Window", WindowText(s_.window)},
            {"FRF_Weighting", WeightingText(s_.weighting)},
            {"FRF_AverageType", AverageTypeText(s_.averageType)},
            {"FRF_IntDiff", IntegerText(s_.intDiff)},
            {"FRF_dBRef", RealText(s_.dbRef)},
            {"FRF_dBRef^2", RealText(s_.dbRef * s_.dbRef)},
            {"FRF_Averages", IntegerText(s_.averages)},
        };
        if (!WriteKeywords(writer, keywords))
            return false;
        ComplexVector p = GetProcessedSpectrum();
        return writer.WriteHeader(static_cast<int32_t>(p.size())) && writer.WriteComplexData(p) &&
               writer.FinishChannel();
    };
    if (body())
        return true;
    writer.Close();
    return false;
}

} // namespace morvath
