/*
 * Turns material constants into one x-y curve channel, either stress against strain or strain
 * amplitude against reversals. Both writers test the constants they need before creating a
 * channel, so a missing one leaves no channel behind. They then compute the points, set the plot
 * command and pass the points to WriteCurve, where append decides whether the header is added to
 * the file or starts it.
 */
#include "analyses.h"
#include "curves.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

bool WriteStressStrainCurve(cls_fatigue& analysis, const StrainLifeMaterial& m, bool append) {
    ClearUndefinedList();
    NoteIfUndefined("E", m.E);
    NoteIfUndefined("KP", m.KP);
    NoteIfUndefined("NP", m.NP);
    if (!ShowUndefinedList())
        return false;
    StressStrainCurve curve = MakeStressStrainCurve(m.E, m.KP, m.NP);
    double top = NiceAxisTop(curve.stressAt2Percent).top;
    KeloHandle channel = CreateCurveChannel(analysis, "", "Strain", "", "Stress", "stressstrain");
    if (!channel)
        return false;
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=0, YUpper1=0.02" +
                          ", YLower2=0, YUpper2=" + FormatNumber(10, 3, top) + ", Title=" + m.name);
    return WriteCurve(analysis, channel, append, curve.points);
}

bool WriteStrainLifeCurve(cls_fatigue& analysis, const StrainLifeMaterial& m, double flc,
                          bool checkFlc, bool append) {
    ClearUndefinedList();
    NoteIfUndefined("E", m.E);
    NoteIfUndefined("SFP", m.SFP);
    NoteIfUndefined("B", m.B);
    NoteIfUndefined("EFP", m.EFP);
    NoteIfUndefined("C", m.C);
    if (checkFlc)
        NoteIfUndefined("FLC", flc);
    if (!ShowUndefinedList())
        return false;
    // Mode 4 computes the curve with 5e9 in place of flc, but only when checkFlc is set; an
    // unchecked call with 1e6 keeps 1e6. A missing FLC is still reported in mode 4, because the
    // test comes first.
    double nf = m.fatigueLimitMode == 4 && checkFlc ? 5e9 : flc;
    auto points =
        MakeStrainLifeCurve(m.E, m.SFP, m.B, m.EFP, m.C, nf, m.fatigueLimitMode, m.secondSlope);
    KeloHandle channel = CreateCurveChannel(analysis, "", "Reversals To Failure", "",
                                            "Strain Amplitude", "strainlife");
    if (!channel)
        return false;
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=1.0, YUpper1=1.0e10" +
                          ", YLower2=0.0001, YUpper2=1.0" + ", LogX=On, LogY=On" +
                          ", Title=" + m.name);
    return WriteCurve(analysis, channel, append, points);
}

} // namespace fatigue
