/*
 * Holds the fixed table of analysis types and answers lookups by type name. A dialog is made in
 * two steps: the name leads to a row, and the row's dialog kind leads to a factory registered at
 * run time, so registration has to come before the first request. The file also keeps the one
 * pointer to the installed services, which callers read either as a possibly null pointer or
 * through a check that raises an error.
 */
#include "analysis/type_registry.h"

#include <map>

#include "analysis/analysis_services.h"
#include "vbrt/error.h"

namespace analysis {

const std::vector<AnalysisType>& analysisTypes() {
    // PVMatrix and Rainflow share the second text "anPVMatrix", so that column does not identify a
    // row.
    static const std::vector<AnalysisType> table = {
        {"WriteFile", "anWriteFile", "WriteFile", "WriteFile"},
        {"Playback", "anPlayback", "Playback", ""},
        {"Statistics", "anStatistics", "StatisticsUI", "Statistics"},
        {"Calculator", "anCalculator", "CalculatorUI", "Calculator"},
        {"TimeHistory", "anTimeHistory", "TimeHistoryUI", "TimeHistory"},
        {"BurstHistory", "anBurstHistory", "BurstHistoryUI", "BurstHistory"},
        {"PeakValley", "anPeakValley", "PeakValleyUI", "PeakValley"},
        {"PVMatrix", "anPVMatrix", "PeakValleyMatrixUI", "PeakValleyMatrix"},
        {"Rainflow", "anPVMatrix", "RainflowUI", "Rainflow"},
        {"TimeAtLevel", "anTimeAtLevel", "TimeAtLevelUI", "TimeAtLevel"},
        {"Filter", "anFilter", "FilterUI", "Filter"},
        {"FFT", "anFFT", "FFTUI", "FFT"},
        {"MultiSplitter", "anMultiSplitter", "MultiSplitterUI", ""},
        {"IFFT", "anIFFT", "IFFTUI", "IFFT"},
        {"Resample", "anResample", "ResampleUI", "Resample"},
        {"Upsample", "anUpsample", "UpsampleUI", "Upsample"},
        {"RelativeDamage", "anRelativeDamage", "RelativeDamageUI", "RelativeDamage"},
        {"FRF", "anFRF", "FRFUI", "FRF"},
        {"AutoPower", "anAutoPower", "AutoPowerUI", "AutoPower"},
        {"Rosette", "anRosette", "RosetteUI", "Rosette"},
        {"StrainLife", "anStrainLife", "StrainLifeUI", "StrainLife"},
        {"StressLife", "anStressLife", "StressLifeUI", "StressLife"},
        {"LoadLife", "anLoadLife", "LoadLifeUI", "LoadLife"},
        {"WeldLife", "anWeldLife", "WeldLifeUI", "WeldLife"},
        {"CrackGrowth", "anCrackGrowth", "CrackGrowthUI", "CrackGrowth"},
        {"MaterialsList", "anMaterial", "MaterialsList", "MaterialsList"},
    };
    return table;
}

// Compares exactly, case included. The pointer leads into the static table, so it stays valid and
// must not be deleted; an unknown name gives null.
const AnalysisType* findType(const std::string& name) {
    for (const AnalysisType& t : analysisTypes())
        if (name == t.name)
            return &t;
    return nullptr;
}

std::string DefaultsName(const std::string& type) {
    // "Fatigue" has no row in the table; without this case it would come back unchanged from the
    // fallback below.
    if (type == "Fatigue")
        return "FatigueUI";
    const AnalysisType* t = findType(type);
    return t ? t->defaultsEntry : type;
}

std::unique_ptr<AnalysisDialog> DialogForm(const std::string& type) {
    const AnalysisType* t = findType(type);
    return t ? newDialogOfKind(t->dialogKind) : nullptr;
}

// Types outside this map give an empty string: "Rainflow" gives "RANFLW", "Statistics" gives "".
std::string DataModeCode(const std::string& type) {
    static const std::map<std::string, std::string> codes = {
        {"TimeHistory", "TIMHIS"}, {"BurstHistory", "BRSHIS"}, {"PeakValley", "PEKVAL"},
        {"PVMatrix", "PVMATR"},    {"Rainflow", "RANFLW"},     {"TimeAtLevel", "TIMLEV"},
        {"Calculator", "CALCUL"}};
    const auto found = codes.find(type);
    return found == codes.end() ? std::string() : found->second;
}

namespace {
std::map<std::string, DialogFactory>& dialogKinds() {
    static std::map<std::string, DialogFactory> kinds;
    return kinds;
}
AnalysisServices* installed = nullptr;
} // namespace

void registerDialogKind(const std::string& kind, DialogFactory factory) {
    // Registering a kind again replaces its earlier factory.
    dialogKinds()[kind] = std::move(factory);
}

std::unique_ptr<AnalysisDialog> newDialogOfKind(const std::string& kind) {
    const auto found = dialogKinds().find(kind);
    // A kind registered with an empty factory counts as unknown and gives null.
    return found == dialogKinds().end() || !found->second ? nullptr : found->second();
}

AnalysisServices* services() {
    return installed;
}

// The pointer is not owned: whoever installs an object has to pass null here before destroying it.
void setServices(AnalysisServices* s) {
    installed = s;
}

AnalysisServices& requireServices() {
    if (!installed)
        vb::raise(vb::errObjectRequired);
    return *installed;
}

} // namespace analysis
