// What every fatigue analysis shares: its common parameters, the input reader,
// the cycle and damage histograms, the counting pass and the life texts.
#pragma once

#include "damage_model.h"
#include "histogram.h"
#include "input_channel.h"
#include "kelo_binding.h"
#include "report_tables.h"

#include <functional>
#include <memory>
#include <string>

namespace fatigue {

class cls_ssresponse;

// Set when a loaded rainflow matrix held a cell outside its bins; every life
// text then says so. Cleared when a run prepares its input.
extern bool BinOverflow;
// The report slots, kept from one run to the next.
extern ReportTables reports;

class cls_fatigue {
  public:
    explicit cls_fatigue(const char* name);
    virtual ~cls_fatigue();

    virtual bool ReadParameters(KeloHandle analysisObject);
    bool PrepareInput();
    bool CountCycles();
    // Mode 1: opens and prepares the input channel; false ends the run.
    bool OpenPreparedInput();

    std::string LifeText(double life) const;
    std::string HoursText(double blocks) const;
    void WriteLifeLines(const std::string& label, double life);

    // The steps the analyses' runs share.
    // Mode 1 opens the input, mode 2 takes the entered extremes and the modes
    // 3 to lastCurveMode write only the material curve. False when the run
    // ends here; `result` is then what it returns.
    bool TakeInputByMode(const std::function<bool()>& writeCurve, int32_t& result,
                         int32_t lastCurveMode = 3);
    // A curve alone in the output file.
    bool WriteCurveFile(const std::function<bool()>& writeCurve);
    // A loaded rainflow matrix is already counted.
    bool CountUnlessMatrix();
    // The elastic response of the part to the input's extremes.
    std::unique_ptr<cls_ssresponse> ElasticResponse(double modulus) const;
    void PublishResults();
    void StartTable(const std::string& heading);
    // Closes the material table and opens the results table.
    void StartResultsTable(const std::string& heading);
    // The blank lines that close the results table and the material after it.
    void EndResultsTable();
    // The output file and its text channel with the report slots.
    bool OpenResultChannel(const std::string& output, KeloHandle& channel);
    void SetInputKeywords(KeloHandle channel, const char* method);
    // The header, the histograms, the curve and the exceedance the user asked
    // for; false also for a run that found no life.
    bool FinishResults(KeloHandle channel, const std::string& output,
                       const std::function<bool()>& appendCurve);

    KeloHandle inputChannel = 0;
    KeloHandle analysis = 0;
    std::string outputFile;
    std::string analysisModeText;
    int32_t analysisMode = 0;
    std::string analysisName;
    cls_histogram cycleHistogram;
    cls_histogram damageHistogram;
    cls_datachan reader;
    ChannelSource source;
    std::unique_ptr<cls_damage> damageModel;
    double DamageSum = 1e50, SCALE = 1e50, OFFSET = 1e50, KF = 1e50, FLC = 1e8;
    bool outputCycleHist = false, outputDamageHist = false, outputMaterials = false,
         outputExceedance = false;
    double MinInput = 1e50, MaxInput = 1e50;
    double inputMinimum = 0, inputMaximum = 0;
    bool cycleHistogramValid = false, damageHistogramValid = false;
    float blocks = 0;
    kelo::RunProgress progress;
};

} // namespace fatigue
