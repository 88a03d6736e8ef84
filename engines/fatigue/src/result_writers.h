// The result file of a fatigue run: a text channel whose keywords carry the
// report, then histogram channels, x-y curve channels and the exceedance curve.
#pragma once

#include "curves.h"
#include "fatigue_analysis.h"

#include <string>
#include <vector>

namespace fatigue {

bool SetOutputFile(cls_fatigue& analysis, const std::string& path);
KeloHandle CreateTextChannel(cls_fatigue& analysis);
void WriteFirstHeader(cls_fatigue& analysis, KeloHandle channel);
bool WriteCycleHistogram(cls_fatigue& analysis, const std::string& plotName);
bool WriteDamageHistogram(cls_fatigue& analysis, const std::string& plotName,
                          const std::string& meanUnits, const std::string& meanLabel);
KeloHandle CreateCurveChannel(cls_fatigue& analysis, const std::string& xUnits,
                              const std::string& xLabel, const std::string& yUnits,
                              const std::string& yLabel, const std::string& name);
void AddCurvePoint(KeloHandle channel, float x, float y);
// False, with an error shown, when the kernel refused any point of the curve.
bool FlushCurvePoints(KeloHandle channel);
// Writes the header ("APPEND" or "WRITE") and the points of a finished curve.
bool WriteCurve(cls_fatigue& analysis, KeloHandle channel, bool append,
                const std::vector<CurvePoint>& points);
bool WriteExceedance(cls_fatigue& analysis);
void FreeOutputChannels();
void WriteInputInformation(cls_fatigue& analysis);
// The three report slots and the plot command of the text channel.
void SetReportKeywords(KeloHandle channel);

// A life curve on log-log axes, the cycles to failure across.
bool WriteLifeCurve(cls_fatigue& analysis, const LifeCurve& curve, const char* yLabel,
                    const char* name, const char* yUpper1, const std::string& title, bool append);
// The crack growth rate against the stress intensity range.
bool WriteGrowthRateChannel(cls_fatigue& analysis, double CGI, double CGE, double TSI, bool append);

// "PLOTXY Chan1=[Pars.Chan], Element1=1, Chan2=[Pars.Chan], Element2=2"
std::string PlotXYPrefix();

} // namespace fatigue
